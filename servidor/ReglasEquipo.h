// What the two team modes of the server share: putting a new player on the smaller team, keeping the
// teams within one player of each other as people come and go, finding dry ground near a wanted point and
// walking a bot there on its own (a flag carrier running home does not stop to trade shots).
#pragma once

#include "platform/util/Vec.h"
#include "servidor/Sala.h"

#include <array>
#include <string>

namespace servidor {

class Mapa;

namespace Equipos {

constexpr int Rojo = 0, Azul = 1;
// The names the players read, "ROJO" and "AZUL"; "" for no team.
const char* Nombre(int equipo);
// Players on each team, people and bots.
std::array<int, 2> Cuenta(const Sala& sala);
// The team a newcomer joins: the smaller one, red on a tie.
int Elegir(const Sala& sala);
// When one team has two players more than the other, a bot of the larger team (a dead one first) changes
// sides and respawns with its new team. True when somebody moved (the room then sends its roster).
bool Equilibrar(Sala& sala);
// The walkable ground point nearest to (x, z), searched in rings out to 40 m; (x, z) itself when none.
vec3 SueloCerca(const Mapa& mapa, float x, float z);
// A spawn point around centro, between 5 and 14 m away on walkable ground, facing hacia.
vec3 AlrededorDe(Sala& sala, vec3 centro, vec3 hacia, float& yaw);
// A walker the mode steers on its own (a flag carrier running home, the escorted person): the room's progress
// check and the detour it takes when the check finds it stalled in front of a solid record.
struct Andar {
    vec3 Control{0.0f};          // place of the last progress check
    float ProximoControl = 0.0f; // reloj of the next one
    float UltimoPaso = -99.0f;   // reloj of the last step: a walk resumed after a halt restarts the check
    vec3 Rodeo{0.0f};            // the detour's point
    float RodeoHasta = -1.0f;    // reloj until which it heads for Rodeo; -1 none
    float Lado = 1.0f;           // side of the next detour (+1 left of the way, -1 right), alternating
};
// One step of `velocidad` m/s from `desde` toward `destino` on walkable ground: at full speed around solid
// records and off the banks and the edge; three seconds that bring it less than a metre on send it to a point
// to one side of the way for a few seconds. The new ground point.
vec3 Avanzar(Sala& sala, Andar& a, vec3 desde, vec3 destino, float velocidad, float dt);
// One tick of a bot walking (or running) toward destino on its own, stance and heading included.
void Caminar(Sala& sala, Sala::Jugador& b, Andar& a, vec3 destino, float velocidad, float dt);
float YawHacia(vec3 desde, vec3 hacia); // degrees, 0 along +z
// A team's round is won by the whole team: j shares the win of `ganador` (the team's best, whom the round's
// end names) when both are on the same team.
bool DelEquipoGanador(const Sala& sala, const Sala::Jugador& j, int ganador);

} // namespace Equipos
} // namespace servidor
