// The records the match server's messages are read into, one per message type, and their reader. Fields
// are matched by name; unknown fields are ignored and a missing field keeps its default (0 for numbers,
// absent for strings and arrays), so the server may leave out anything optional. The snapshot's packed
// arrays are decoded here into typed entries, complete entries only, so no handler reads raw offsets.
#pragma once

#include "platform/util/Vec.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Optional text and arrays: absent is not the same as empty (an empty alien list removes every alien, a
// missing one leaves them alone).
using Cadena = std::optional<std::string>;
using Reales = std::optional<std::vector<float>>;
using Enteros = std::optional<std::vector<int>>;
using Cadenas = std::optional<std::vector<std::string>>;

namespace Msg {

// Position helper of the array form: the first three elements when there are at least three, else zero.
vec3 V(const Reales& a);
// A float slot holding an id or a code: truncated toward zero (7.9 reads 7), saturated at the int range.
int Entero(float f);
// Element i of an optional array, or the fallback when the array is absent or too short.
int En(const Enteros& a, size_t i, int fallback);
float En(const Reales& a, size_t i, float fallback);
inline size_t Largo(const Reales& a) {
    return a ? a->size() : 0;
}
inline size_t Largo(const Enteros& a) {
    return a ? a->size() : 0;
}

} // namespace Msg

// --- Records, fields in declaration order ---
struct MsgHola {
    Cadena t;
    int id = 0;
    Cadena modo;
    Cadena sala;
    int fin = 0;
    Reales p;
    float yaw = 0.0f;
    int oleada = 0;
    int equipo = 0;
    int espectador = 0;
    Reales bases;
    Reales ext;
};

struct MsgLista {
    Cadena t;
    Enteros ids;
    Cadenas apodos;
    Enteros colores;
    Enteros bajas;
    Enteros muertes;
    Enteros puntos;
    Enteros equipos;
    Enteros puestos;
    Enteros ia;
    Enteros avatares;
    Enteros rangos;
};

// One player of the snapshot ("j", 12 numbers each).
struct JugadorEnEstado {
    int Id = 0; // read from a float slot, truncated toward zero
    vec3 Posicion{0.0f};
    float Yaw = 0.0f, Pitch = 0.0f;
    int Arma = 0; // weapon kind shown in the hands
    int Anim = 0; // stance code
    float Vida = 0.0f, Escudo = 0.0f;
    bool Vivo = false;
    float Muestra = 0.0f; // server time of the sample
};
// One server alien ("en", 6 numbers each).
struct EnemigoEnEstado {
    int Id = 0;
    int Tipo = 0; // 0 grunt, 1 elite
    vec3 Posicion{0.0f};
    float Yaw = 0.0f;
};
// The world's vehicle k ("veh", 5 numbers each).
struct VehiculoEnEstado {
    vec3 Posicion{0.0f};
    float Yaw = 0.0f;
    int Conductor = -1;
};
// Vehicle k's health and damage stage ("vv", 2 numbers each).
struct DanoVehiculo {
    float Vida = 0.0f;
    int Dano = 0; // 2 = destroyed and burning
};
// The battle-royale zone ("zona", at least 9 numbers).
struct ZonaEnEstado {
    vec3 Actual{0.0f}, Siguiente{0.0f}; // centre x, centre z, radius
    float Segundos = 0.0f;
    bool Cerrando = false;
    int Fase = 0;
};
// One flag ("ban", 5 numbers each, both flags or neither).
struct BanderaEnEstado {
    int Estado = 0;
    vec3 Posicion{0.0f};
    int Portador = -1;
};
// The escorted person ("vip", at least 6 numbers).
struct ProtegidoEnEstado {
    vec3 Posicion{0.0f};
    float Yaw = 0.0f;
    float Vida = 0.0f;
    int Estado = 0; // 3 = down
};

// The snapshot. Arrays absent from the message stay absent: an empty alien list removes every server alien,
// a missing one leaves them alone. Entries cut short at the end of an array are dropped.
struct MsgEstado {
    Cadena t;
    float ts = 0.0f;
    std::optional<std::vector<JugadorEnEstado>> j;
    std::optional<std::vector<EnemigoEnEstado>> en;
    int quedan = 0;
    int oleada = 0;
    int segundos = 0;
    Enteros armas; // availability of the active weapon-point list, 1 available
    std::optional<std::vector<VehiculoEnEstado>> veh;
    std::optional<std::vector<DanoVehiculo>> vv;
    std::optional<ZonaEnEstado> zona; // absent also when too short
    Enteros av;                       // ids in the plane
    Enteros pc;                       // ids under a parachute
    std::optional<std::array<BanderaEnEstado, 2>> ban;
    std::optional<std::array<int, 2>> cap; // read only with exactly two values
    std::optional<ProtegidoEnEstado> vip;

    static constexpr size_t PasoJ = 12, PasoEn = 6, PasoVeh = 5, PasoVv = 2, PasoBan = 5;
};

struct MsgFase {
    Cadena t;
    Cadena f;
    int seg = 0;
    Reales a;
    Reales b;
    float alto = 0.0f;
    float dur = 0.0f;
    float trans = 0.0f;
};

struct MsgBotin {
    Cadena t;
    Reales p; // stride 4: x, y, z, kind
    Enteros d;
};

struct MsgSalta {
    Cadena t;
    Reales p;
};

struct MsgTiro {
    Cadena t;
    int id = 0;
    int a = 0;
    Reales o;
    Reales f;
};

struct MsgGranada {
    Cadena t;
    int id = 0;
    Reales o;
    Reales v;
};

struct MsgPlasma {
    Cadena t;
    int e = 0;
    int tipo = 0;
    Reales o;
    Reales v;
    float d = 0.0f;
};

struct MsgMuerte {
    Cadena t;
    int v = 0;
    int k = 0;
    int a = 0;
    int enemigo = 0;
    int cabeza = 0;
    int puesto = 0;
};

struct MsgGolpeado {
    Cadena t;
    int k = 0;
    float d = 0.0f;
    Reales o;
    int roto = 0;
};

struct MsgAparece {
    Cadena t;
    int id = 0;
    Reales p;
    float yaw = 0.0f;
};

struct MsgOleada {
    Cadena t;
    int n = 0;
    int bono = 0;
};

struct MsgFin {
    Cadena t;
    Cadena titulo;
    Cadena texto;
    int reinicio = 0;
};

struct MsgAccion {
    Cadena t;
    int id = 0;
    Cadena a;
};

struct MsgXp {
    Cadena t;
    int ganada = 0;
    int gano = 0;
    int bajas = 0;
    int antes = 0;
    int nivel = 0;
    int xpNivel = 0;
    int xpTramo = 0;
    int nuevoRango = 0;
    Cadena nombre;
    Cadena ventaja;
};

// "auto", "vrevive" and "vexplota".
struct MsgAuto {
    Cadena t;
    int k = 0;
    int id = 0;
    Reales p;
    float yaw = 0.0f;
};

struct MsgVoz {
    Cadena t;
    int id = 0;
    Cadena d;
};

struct MsgSuelta {
    Cadena t;
    int k = 0;
    Reales p;
    int tipo = 0;
};

struct MsgArma {
    Cadena t;
    int k = 0;
    int id = 0;
    int disponible = 0;
    int tipo = 0;
};

struct MsgAviso {
    Cadena t;
    Cadena texto;
    int grande = 0;
};

// "entra" and "sale".
struct MsgEntraSale {
    Cadena t;
    int id = 0;
    Cadena apodo;
};

// "actualiza": a newer build is required; the match ends.
struct MsgActualiza {
    Cadena t;
};

// The room counts of GET /salas: players now in each online mode.
struct MsgSalas {
    int coop = 0, todos = 0, br = 0, bandera = 0, asesino = 0, escolta = 0;
};

// Every message the server sends, by its type; std::monostate for a type this client does not know.
using MensajeServidor =
    std::variant<std::monostate, MsgHola, MsgLista, MsgEstado, MsgFase, MsgBotin, MsgSalta, MsgTiro, MsgGranada,
                 MsgPlasma, MsgMuerte, MsgGolpeado, MsgAparece, MsgOleada, MsgFin, MsgAccion, MsgXp, MsgAuto, MsgVoz,
                 MsgSuelta, MsgArma, MsgAviso, MsgEntraSale, MsgActualiza>;

// --- Reader ---
namespace Msg {

// Reads one server text into the record of its type and sets `tipo` to its "t" ("" when missing). Throws
// std::runtime_error with the reason when the text is not a JSON object or misses data a handler needs
// (a roster without ids, or with a required array shorter than its ids), so the message is dropped whole.
MensajeServidor Leer(std::string_view texto, std::string& tipo);
// The room counts in an answer body; null when it is not a JSON object (the counts then stay as they were).
std::optional<MsgSalas> LeerSalas(std::string_view cuerpo);

} // namespace Msg
