// The texts the match server sends, written in the form the client's reader takes them: one compact JSON
// object per message, "t" first, then the record's fields in declaration order. Numbers are written with
// at most three decimals; a value that is not finite is written 0, because JSON has no place for it.
// Names from players are escaped, so no nickname can break a message.
#pragma once

#include "platform/util/Vec.h"
#include "reglas/MensajesServidor.h"
#include "reglas/Progreso.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace MsgServidor {

// --- Number and text writing, shared by the message writers ---
void Real(std::string& s, float v);             // at most three decimals, trailing zeros dropped
void Vector(std::string& s, vec3 v);            // [x,y,z]
void Texto(std::string& s, std::string_view v); // a JSON string literal, escaped; invalid UTF-8 replaced

// One roster row ("lista" holds them as parallel arrays).
struct FilaLista {
    int Id = 0;
    std::string Apodo;
    int Color = 0;
    int Bajas = 0, Muertes = 0, Puntos = 0;
    int Equipo = -1;
    bool Bot = false;
    int Avatar = 0;
    int Rango = -1;
    int Puesto = 0; // battle royale: the final place, 0 while standing or elsewhere
};

// The welcome's parts that only some modes have.
struct HolaModo {
    bool Espectador = false;                  // joined a battle-royale round in progress
    std::optional<std::array<vec3, 2>> Bases; // capture the flag: red base, then blue base
    std::optional<vec3> Extraccion;           // escort: where the escorted person is taken
};

// The snapshot's parts that are present; an absent alien list is left out, so the client keeps its aliens.
struct Instantanea {
    float Ts = 0.0f;
    std::span<const JugadorEnEstado> Jugadores;
    std::optional<std::span<const EnemigoEnEstado>> Enemigos;
    int Quedan = 0;
    int Oleada = 0;
    int Segundos = 0;
    std::span<const int> Armas; // availability per weapon point, 1 available; left out when empty
    // The modes' parts, each left out when absent (empty for the vehicle lists).
    std::span<const VehiculoEnEstado> Vehiculos; // vehicle k in world order
    std::span<const DanoVehiculo> DanosVehiculos;
    std::optional<ZonaEnEstado> Zona;
    std::optional<std::span<const int>> EnAvion;       // ids still in the drop plane
    std::optional<std::span<const int>> ConParacaidas; // ids under an open parachute
    std::optional<std::array<BanderaEnEstado, 2>> Banderas;
    std::optional<std::array<int, 2>> Capturas;
    std::optional<ProtegidoEnEstado> Protegido;
};

std::string Hola(int id, std::string_view modo, std::string_view sala, vec3 p, float yaw, int oleada, int equipo,
                 const HolaModo& extra = {});
std::string Lista(std::span<const FilaLista> filas);
std::string Estado(const Instantanea& s);
// Appends the snapshot to `s` (cleared first), so a room can keep one buffer between ticks.
void Estado(std::string& s, const Instantanea& i);
std::string Tiro(int id, int arma, vec3 o, vec3 f);
std::string Granada(int id, vec3 o, vec3 v);
std::string Plasma(int enemigo, int tipo, vec3 o, vec3 v, float dano);
std::string Muerte(int victima, int asesino, int arma, bool enemigo, bool cabeza, int puesto = 0);
std::string Golpeado(int atacante, float dano, vec3 o, bool roto);
std::string Aparece(int id, vec3 p, float yaw);
std::string Oleada(int n, int bono);
std::string Fin(std::string_view titulo, std::string_view texto, int reinicio);
std::string Accion(int id, std::string_view accion);
std::string Voz(int id, std::string_view base64);
// The experience report of the match that just ended, for one person.
std::string Xp(const Progreso::Resultado& r);
std::string Arma(int punto, int id, bool disponible, int tipo);
std::string Aviso(std::string_view texto, bool grande);
std::string Entra(int id, std::string_view apodo);
std::string Sale(int id, std::string_view apodo);
std::string Actualiza();
// Battle royale: a phase ("espera" with its seconds, or "juego" with the plane's route a -> b in x, z, its
// altitude, flight time and the seconds of it already flown); the loot layout; the jump order.
std::string Fase(std::string_view f, int seg, vec2 a, vec2 b, float alto, float dur, float trans);
std::string Botin(std::span<const vec4> lugares, std::span<const int> disponibles); // x, y, z, point kind
std::string Salta(vec3 p);
// A vehicle's driver changed ("auto"), it came back ("vrevive") or it blew up ("vexplota").
std::string Auto(std::string_view tipo, int k, int conductor, vec3 p, float yaw);
std::string Suelta(int k, vec3 p, int tipo);
// The body of GET /salas.
std::string Salas(const MsgSalas& s);

} // namespace MsgServidor
