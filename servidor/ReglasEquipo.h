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
// One tick of a bot walking (or running) toward destino on its own, stance and heading included.
void Caminar(Sala& sala, Sala::Jugador& b, vec3 destino, float velocidad, float dt);
float YawHacia(vec3 desde, vec3 hacia); // degrees, 0 along +z
// A team's round is won by the whole team: j shares the win of `ganador` (the team's best, whom the round's
// end names) when both are on the same team.
bool DelEquipoGanador(const Sala& sala, const Sala::Jugador& j, int ganador);

} // namespace Equipos
} // namespace servidor
