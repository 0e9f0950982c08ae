#include "game/MensajesServidor.h"

#include <cfloat>
#include <climits>
#include <cmath>

// Sections: number conversion and fields, helpers, readers.

namespace Msg {
namespace {

// --- Number conversion and fields ---
// Numbers from outside are saturated, never cast out of range.
int ADouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);
}

float AFloat(double d) {
    if (std::isnan(d)) return 0.0f;
    if (d > static_cast<double>(FLT_MAX)) return FLT_MAX;
    if (d < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(d);
}

bool ComoEntero(const Json& v, int& out) {
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        out = u > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(u);
    } else if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        out = i > INT_MAX ? INT_MAX : i < INT_MIN ? INT_MIN : static_cast<int>(i);
    } else if (v.is_number_float()) {
        out = ADouble(v.get<double>());
    } else {
        return false;
    }
    return true;
}

bool ComoReal(const Json& v, float& out) {
    if (!v.is_number()) return false;
    out = AFloat(v.get<double>());
    return true;
}

const Json* Buscar(const Json& j, const char* clave) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(clave);
    return it == j.end() ? nullptr : &*it;
}

void Campo(const Json& j, const char* k, int& v) {
    if (const Json* x = Buscar(j, k)) ComoEntero(*x, v);
}

void Campo(const Json& j, const char* k, float& v) {
    if (const Json* x = Buscar(j, k)) ComoReal(*x, v);
}

void Campo(const Json& j, const char* k, Cadena& v) {
    if (const Json* x = Buscar(j, k); x && x->is_string()) v = x->get<std::string>();
}

// Arrays: elements of the wrong kind read as the element's default.
void Campo(const Json& j, const char* k, Reales& v) {
    const Json* x = Buscar(j, k);
    if (!x || !x->is_array()) return;
    v.emplace();
    v->reserve(x->size());
    for (const Json& e : *x) {
        float f = 0.0f;
        ComoReal(e, f);
        v->push_back(f);
    }
}

void Campo(const Json& j, const char* k, Enteros& v) {
    const Json* x = Buscar(j, k);
    if (!x || !x->is_array()) return;
    v.emplace();
    v->reserve(x->size());
    for (const Json& e : *x) {
        int i = 0;
        ComoEntero(e, i);
        v->push_back(i);
    }
}

void Campo(const Json& j, const char* k, Cadenas& v) {
    const Json* x = Buscar(j, k);
    if (!x || !x->is_array()) return;
    v.emplace();
    v->reserve(x->size());
    for (const Json& e : *x) v->push_back(e.is_string() ? e.get<std::string>() : std::string());
}

} // namespace

// --- Helpers ---
vec3 V(const Reales& a) {
    if (!a || a->size() < 3) return vec3(0.0f);
    return vec3((*a)[0], (*a)[1], (*a)[2]);
}

int EnteroDe(const Json& j, const char* clave, int fallback) {
    int v = fallback;
    Campo(j, clave, v);
    return v;
}

int Entero(float f) {
    return ADouble(static_cast<double>(f));
}

int En(const Enteros& a, size_t i, int fallback) {
    return a && i < a->size() ? (*a)[i] : fallback;
}

float En(const Reales& a, size_t i, float fallback) {
    return a && i < a->size() ? (*a)[i] : fallback;
}

// --- Readers ---
void Leer(const Json& j, MsgBase& m) {
    Campo(j, "t", m.t);
}

void Leer(const Json& j, MsgHola& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "modo", m.modo);
    Campo(j, "sala", m.sala);
    Campo(j, "fin", m.fin);
    Campo(j, "p", m.p);
    Campo(j, "yaw", m.yaw);
    Campo(j, "oleada", m.oleada);
    Campo(j, "equipo", m.equipo);
    Campo(j, "espectador", m.espectador);
    Campo(j, "bases", m.bases);
    Campo(j, "ext", m.ext);
}

void Leer(const Json& j, MsgLista& m) {
    Campo(j, "t", m.t);
    Campo(j, "ids", m.ids);
    Campo(j, "apodos", m.apodos);
    Campo(j, "colores", m.colores);
    Campo(j, "bajas", m.bajas);
    Campo(j, "muertes", m.muertes);
    Campo(j, "puntos", m.puntos);
    Campo(j, "equipos", m.equipos);
    Campo(j, "puestos", m.puestos);
    Campo(j, "ia", m.ia);
    Campo(j, "avatares", m.avatares);
    Campo(j, "rangos", m.rangos);
}

void Leer(const Json& j, MsgEstado& m) {
    Campo(j, "t", m.t);
    Campo(j, "ts", m.ts);
    Campo(j, "j", m.j);
    Campo(j, "en", m.en);
    Campo(j, "quedan", m.quedan);
    Campo(j, "oleada", m.oleada);
    Campo(j, "segundos", m.segundos);
    Campo(j, "armas", m.armas);
    Campo(j, "veh", m.veh);
    Campo(j, "vv", m.vv);
    Campo(j, "zona", m.zona);
    Campo(j, "av", m.av);
    Campo(j, "pc", m.pc);
    Campo(j, "ban", m.ban);
    Campo(j, "cap", m.cap);
    Campo(j, "vip", m.vip);
}

void Leer(const Json& j, MsgFase& m) {
    Campo(j, "t", m.t);
    Campo(j, "f", m.f);
    Campo(j, "seg", m.seg);
    Campo(j, "a", m.a);
    Campo(j, "b", m.b);
    Campo(j, "alto", m.alto);
    Campo(j, "dur", m.dur);
    Campo(j, "trans", m.trans);
}

void Leer(const Json& j, MsgBotin& m) {
    Campo(j, "t", m.t);
    Campo(j, "p", m.p);
    Campo(j, "d", m.d);
}

void Leer(const Json& j, MsgSalta& m) {
    Campo(j, "t", m.t);
    Campo(j, "p", m.p);
}

void Leer(const Json& j, MsgTiro& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "a", m.a);
    Campo(j, "o", m.o);
    Campo(j, "f", m.f);
}

void Leer(const Json& j, MsgGranada& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "o", m.o);
    Campo(j, "v", m.v);
}

void Leer(const Json& j, MsgPlasma& m) {
    Campo(j, "t", m.t);
    Campo(j, "e", m.e);
    Campo(j, "tipo", m.tipo);
    Campo(j, "o", m.o);
    Campo(j, "v", m.v);
    Campo(j, "d", m.d);
}

void Leer(const Json& j, MsgMuerte& m) {
    Campo(j, "t", m.t);
    Campo(j, "v", m.v);
    Campo(j, "k", m.k);
    Campo(j, "a", m.a);
    Campo(j, "enemigo", m.enemigo);
    Campo(j, "cabeza", m.cabeza);
    Campo(j, "puesto", m.puesto);
}

void Leer(const Json& j, MsgGolpeado& m) {
    Campo(j, "t", m.t);
    Campo(j, "k", m.k);
    Campo(j, "d", m.d);
    Campo(j, "o", m.o);
    Campo(j, "roto", m.roto);
}

void Leer(const Json& j, MsgAparece& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "p", m.p);
    Campo(j, "yaw", m.yaw);
}

void Leer(const Json& j, MsgOleada& m) {
    Campo(j, "t", m.t);
    Campo(j, "n", m.n);
    Campo(j, "bono", m.bono);
}

void Leer(const Json& j, MsgFin& m) {
    Campo(j, "t", m.t);
    Campo(j, "titulo", m.titulo);
    Campo(j, "texto", m.texto);
    Campo(j, "reinicio", m.reinicio);
}

void Leer(const Json& j, MsgAccion& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "a", m.a);
}

void Leer(const Json& j, MsgXp& m) {
    Campo(j, "t", m.t);
    Campo(j, "ganada", m.ganada);
    Campo(j, "gano", m.gano);
    Campo(j, "bajas", m.bajas);
    Campo(j, "antes", m.antes);
    Campo(j, "nivel", m.nivel);
    Campo(j, "xpNivel", m.xpNivel);
    Campo(j, "xpTramo", m.xpTramo);
    Campo(j, "nuevoRango", m.nuevoRango);
    Campo(j, "nombre", m.nombre);
    Campo(j, "ventaja", m.ventaja);
}

void Leer(const Json& j, MsgAuto& m) {
    Campo(j, "t", m.t);
    Campo(j, "k", m.k);
    Campo(j, "id", m.id);
    Campo(j, "p", m.p);
    Campo(j, "yaw", m.yaw);
}

void Leer(const Json& j, MsgVoz& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "d", m.d);
}

void Leer(const Json& j, MsgSuelta& m) {
    Campo(j, "t", m.t);
    Campo(j, "k", m.k);
    Campo(j, "p", m.p);
    Campo(j, "tipo", m.tipo);
}

void Leer(const Json& j, MsgArma& m) {
    Campo(j, "t", m.t);
    Campo(j, "k", m.k);
    Campo(j, "id", m.id);
    Campo(j, "disponible", m.disponible);
    Campo(j, "tipo", m.tipo);
}

void Leer(const Json& j, MsgAviso& m) {
    Campo(j, "t", m.t);
    Campo(j, "texto", m.texto);
    Campo(j, "grande", m.grande);
}

void Leer(const Json& j, MsgEntraSale& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "apodo", m.apodo);
}

} // namespace Msg
