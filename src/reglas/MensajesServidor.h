// The records the match server's messages are read into, one per message type, and their reader. Fields
// are matched by name; unknown fields are ignored and a missing field keeps its default (0 for numbers,
// absent for strings and arrays), so the server may leave out anything optional.
#pragma once

#include "platform/scene/Math.h"
#include "platform/util/Json.h"

#include <optional>
#include <string>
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
// A whole-number field of any record (missing or of another kind: the fallback).
int EnteroDe(const Json& j, const char* clave, int fallback);
inline size_t Largo(const Reales& a) {
    return a ? a->size() : 0;
}
inline size_t Largo(const Enteros& a) {
    return a ? a->size() : 0;
}

} // namespace Msg

// --- Records, fields in declaration order ---
struct MsgBase {
    Cadena t;
};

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

struct MsgEstado {
    Cadena t;
    float ts = 0.0f;
    Reales j;  // players, stride 12
    Reales en; // aliens, stride 6
    int quedan = 0;
    int oleada = 0;
    int segundos = 0;
    Enteros armas;
    Reales veh; // vehicles, stride 5
    Enteros vv; // vehicle health, stride 2
    Reales zona;
    Enteros av;
    Enteros pc;
    Reales ban;
    Enteros cap;
    Reales vip;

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

// --- Reader ---
namespace Msg {

void Leer(const Json& j, MsgBase& m);
void Leer(const Json& j, MsgHola& m);
void Leer(const Json& j, MsgLista& m);
void Leer(const Json& j, MsgEstado& m);
void Leer(const Json& j, MsgFase& m);
void Leer(const Json& j, MsgBotin& m);
void Leer(const Json& j, MsgSalta& m);
void Leer(const Json& j, MsgTiro& m);
void Leer(const Json& j, MsgGranada& m);
void Leer(const Json& j, MsgPlasma& m);
void Leer(const Json& j, MsgMuerte& m);
void Leer(const Json& j, MsgGolpeado& m);
void Leer(const Json& j, MsgAparece& m);
void Leer(const Json& j, MsgOleada& m);
void Leer(const Json& j, MsgFin& m);
void Leer(const Json& j, MsgAccion& m);
void Leer(const Json& j, MsgXp& m);
void Leer(const Json& j, MsgAuto& m);
void Leer(const Json& j, MsgVoz& m);
void Leer(const Json& j, MsgSuelta& m);
void Leer(const Json& j, MsgArma& m);
void Leer(const Json& j, MsgAviso& m);
void Leer(const Json& j, MsgEntraSale& m);

template <class T> T Leer(const Json& j) {
    T m{};
    Leer(j, m);
    return m;
}

} // namespace Msg
