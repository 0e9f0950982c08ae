/*
 * Decodes one server text into the record for its type. The public Leer checks size and shape,
 * reads "t", and through Como fills a default record with the matching private Leer, which copies
 * fields by name with the Campo overloads. A field of the wrong kind leaves the default, and an
 * oversized list is cut, mostly by Acotar. A position out of range either throws from Posicion,
 * which refuses the message, or drops that part of a snapshot. Nothing is kept between calls.
 */
#include "reglas/MensajesServidor.h"

#include "platform/util/Json.h"
#include "platform/util/Log.h"
#include "reglas/Limites.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <stdexcept>

// Sections: number conversion and fields, helpers, readers.

namespace Msg {
namespace {

// --- Number conversion and fields ---
// Numbers from outside are saturated, never cast out of range.
int ADouble(double d) {
    // NaN compares false with both limits and would reach the cast, which is undefined for it, so
    // it is caught first. Beyond the limits the value sticks: 3e9 reads as 2147483647.
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);
}

float AFloat(double d) {
    if (std::isnan(d)) return 0.0f;
    // An infinity or 1e39 becomes the largest finite float. For a coordinate that is still far
    // above MaxCoordenada, so the later bounds tests refuse it by size.
    if (d > static_cast<double>(FLT_MAX)) return FLT_MAX;
    if (d < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(d);
}

bool ComoEntero(const Json& v, int& out) {
    // Unsigned is tested first because is_number_integer also holds for unsigned values; read as
    // int64_t, 18446744073709551615 would turn into -1 instead of saturating at INT_MAX.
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

// A missing key or a value of another kind leaves v as it was, which is how the record defaults
// survive.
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
bool Elemento(const Json& e, float& out) {
    return ComoReal(e, out);
}
bool Elemento(const Json& e, int& out) {
    return ComoEntero(e, out);
}
bool Elemento(const Json& e, std::string& out) {
    if (!e.is_string()) return false;
    out = e.get<std::string>();
    return true;
}

template <class T> void Campo(const Json& j, const char* k, std::optional<std::vector<T>>& v) {
    const Json* x = Buscar(j, k);
    if (!x || !x->is_array()) return;
    // From here the field counts as present, even for []. An element of the wrong kind still takes
    // its slot, so indexes keep matching parallel arrays: [4,"x",6] read as integers gives 4, 0,
    // 6.
    v.emplace();
    v->reserve(x->size());
    for (const Json& e : *x) {
        T valor{};
        Elemento(e, valor);
        v->push_back(std::move(valor));
    }
}

} // namespace

// --- Helpers ---
vec3 V(const Reales& a) {
    if (!a || a->size() < 3) return vec3(0.0f);
    return vec3((*a)[0], (*a)[1], (*a)[2]);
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

// --- Bounds ---
// A position from the wire: every coordinate finite and within the worlds' reach.
bool Plausible(vec3 p) {
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(p[i]) || std::abs(p[i]) > Limites::MaxCoordenada) return false;
    return true;
}

// A position field present but out of reach refuses the whole message.
void Posicion(const Reales& a, const char* campo) {
    // An absent field passes, and length is not judged here: V reads fewer than three elements as
    // zero. Every number in the array is tested, including those that are not coordinates, such as
    // the kind in each group of four of "botin".
    if (!a) return;
    for (float v : *a)
        if (!std::isfinite(v) || std::abs(v) > Limites::MaxCoordenada)
            throw std::runtime_error(std::string("coordenada fuera de alcance en \"") + campo + "\"");
}

// Entries beyond what a room can hold are dropped, with one warning for the message.
template <class T> void Acotar(std::optional<std::vector<T>>& v, size_t maximo, const char* campo, bool& avisado) {
    // avisado is shared by the calls made for one message, so a second list that is cut stays
    // silent. The cut takes the tail, so the places of the remaining entries do not shift.
    if (!v || v->size() <= maximo) return;
    v->resize(maximo);
    if (!avisado)
        logging::warn("Red", std::string("mensaje con más entradas en \"") + campo +
                                 "\" de las que caben en una sala: " + "se ignoran las demás");
    avisado = true;
}

// --- Readers, one per record ---
namespace {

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
    // A throw here abandons the half-filled record in Como, so the caller of the public Leer gets
    // no part of the message.
    Posicion(m.p, "p");
    Posicion(m.bases, "bases");
    Posicion(m.ext, "ext");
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
    // Required arrays are checked here, so a short roster changes nothing; a room holds at most so many.
    if (!m.ids) throw std::runtime_error("lista sin ids");
    bool avisado = false;
    // The ids are cut before n is taken, so the other arrays are measured against the kept
    // players: with 40 ids and 35 nicknames, n is 32 and the nicknames suffice. The optional
    // arrays, such as "equipos" and "rangos", are not measured; reading them by index needs En or
    // a length check.
    Acotar(m.ids, Limites::MaxJugadores, "ids", avisado);
    size_t n = m.ids->size();
    auto requerido = [n](size_t largo, const char* nombre) {
        if (largo < n) throw std::runtime_error(std::string("lista: faltan ") + nombre);
    };
    // Largo has no overload for text arrays, so the length is taken by hand; an absent array
    // counts as 0 and fails unless the roster is empty.
    requerido(m.apodos ? m.apodos->size() : 0, "apodos");
    requerido(Largo(m.colores), "colores");
    requerido(Largo(m.bajas), "bajas");
    requerido(Largo(m.muertes), "muertes");
    requerido(Largo(m.puntos), "puntos");
}

// The snapshot's packed arrays, decoded into complete entries.
void Leer(const Json& j, MsgEstado& m) {
    Campo(j, "t", m.t);
    Campo(j, "ts", m.ts);
    Campo(j, "quedan", m.quedan);
    Campo(j, "oleada", m.oleada);
    Campo(j, "segundos", m.segundos);
    Campo(j, "armas", m.armas);
    Campo(j, "av", m.av);
    Campo(j, "pc", m.pc);

    Reales r;
    Campo(j, "j", r);
    if (r) {
        const std::vector<float>& a = *r;
        m.j.emplace();
        // Only whole groups are decoded: 25 numbers give players at 0 and 12, and at 24 the test
        // 24 + 12 <= 25 fails, so the last number is dropped.
        for (size_t b = 0; b + MsgEstado::PasoJ <= a.size(); b += MsgEstado::PasoJ) {
            JugadorEnEstado e;
            e.Id = Entero(a[b]);
            e.Posicion = vec3(a[b + 1], a[b + 2], a[b + 3]);
            e.Yaw = a[b + 4];
            e.Pitch = a[b + 5];
            e.Arma = Entero(a[b + 6]);
            e.Anim = Entero(a[b + 7]);
            e.Vida = a[b + 8];
            e.Escudo = a[b + 9];
            e.Vivo = a[b + 10] > 0.5f;
            e.Muestra = a[b + 11];
            if (Plausible(e.Posicion)) m.j->push_back(e);
        }
    }
    // r is reused, and Campo does not touch it when the key is missing. Without the reset, a
    // snapshot with no "en" would decode the player numbers as aliens.
    r.reset();
    Campo(j, "en", r);
    if (r) {
        const std::vector<float>& a = *r;
        m.en.emplace();
        for (size_t b = 0; b + MsgEstado::PasoEn <= a.size(); b += MsgEstado::PasoEn) {
            EnemigoEnEstado e{Entero(a[b]), Entero(a[b + 1]), vec3(a[b + 2], a[b + 3], a[b + 4]), a[b + 5]};
            if (Plausible(e.Posicion)) m.en->push_back(e);
        }
    }
    r.reset();
    Campo(j, "veh", r);
    if (r) {
        const std::vector<float>& a = *r;
        m.veh.emplace();
        for (size_t b = 0; b + MsgEstado::PasoVeh <= a.size(); b += MsgEstado::PasoVeh)
            m.veh->push_back({vec3(a[b], a[b + 1], a[b + 2]), a[b + 3], Entero(a[b + 4])});
        // Vehicles are named by their place in the list, so one out of reach voids the whole list.
        for (const VehiculoEnEstado& v : *m.veh)
            if (!Plausible(v.Posicion)) {
                // reset destroys the vector this loop is walking, so the break must follow at
                // once. The list then counts as absent, not as empty.
                m.veh.reset();
                break;
            }
    }
    Enteros vv;
    // Read as integers, so health arrives whole: 87.6 is stored as 87. An entry belongs to the
    // vehicle at the same place, so none is skipped.
    Campo(j, "vv", vv);
    if (vv) {
        m.vv.emplace();
        for (size_t b = 0; b + MsgEstado::PasoVv <= vv->size(); b += MsgEstado::PasoVv)
            m.vv->push_back({static_cast<float>((*vv)[b]), (*vv)[b + 1]});
    }
    r.reset();
    Campo(j, "zona", r);
    if (Largo(r) >= 9) {
        const std::vector<float>& z = *r;
        ZonaEnEstado zona{vec3(z[0], z[1], z[2]), vec3(z[3], z[4], z[5]), z[6], z[7] > 0.5f, Entero(z[8])};
        // The third component is the radius, so Plausible bounds it along with the centre. If
        // either circle fails, the zone stays absent.
        if (Plausible(zona.Actual) && Plausible(zona.Siguiente)) m.zona = zona;
    }
    r.reset();
    Campo(j, "ban", r);
    // Two groups of five make at least 10 numbers; a shorter list leaves both flags absent.
    if (Largo(r) >= 2 * MsgEstado::PasoBan) {
        const std::vector<float>& a = *r;
        m.ban.emplace();
        for (size_t i = 0; i < 2; i++) {
            size_t b = MsgEstado::PasoBan * i;
            (*m.ban)[i] = {Entero(a[b]), vec3(a[b + 1], a[b + 2], a[b + 3]), Entero(a[b + 4])};
        }
        if (!Plausible((*m.ban)[0].Posicion) || !Plausible((*m.ban)[1].Posicion)) m.ban.reset();
    }
    Enteros cap;
    Campo(j, "cap", cap);
    // Unlike the packed lists above, extra values are not tolerated: three numbers leave cap
    // absent.
    if (Largo(cap) == 2) m.cap = std::array<int, 2>{(*cap)[0], (*cap)[1]};
    r.reset();
    Campo(j, "vip", r);
    if (Largo(r) >= 6) {
        const std::vector<float>& v = *r;
        ProtegidoEnEstado vip{vec3(v[0], v[1], v[2]), v[3], v[4], Entero(v[5])};
        if (Plausible(vip.Posicion)) m.vip = vip;
    }

    // No more entries than a room holds.
    bool avisado = false;
    // The caps count decoded entries, not raw numbers, so players skipped for their position do
    // not use up the 32 places.
    Acotar(m.j, Limites::MaxJugadores, "j", avisado);
    Acotar(m.en, Limites::MaxEnemigos, "en", avisado);
    Acotar(m.veh, Limites::MaxVehiculos, "veh", avisado);
    Acotar(m.vv, Limites::MaxVehiculos, "vv", avisado);
    Acotar(m.armas, Limites::MaxPuntosArma, "armas", avisado);
    Acotar(m.av, Limites::MaxJugadores, "av", avisado);
    Acotar(m.pc, Limites::MaxJugadores, "pc", avisado);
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
    Posicion(m.p, "p");
    // Entries are four numbers wide, so the limit is 4 * 256 = 1024 numbers and the cut falls
    // between two entries. Posicion ran on the full array, so a bad number past the limit still
    // refuses the message.
    if (m.p && m.p->size() > 4 * Limites::MaxBotin) {
        m.p->resize(4 * Limites::MaxBotin);
        logging::warn("Red", "botín con más puestos de los que caben en una ronda: se ignoran los demás");
    }
}

void Leer(const Json& j, MsgSalta& m) {
    Campo(j, "t", m.t);
    Campo(j, "p", m.p);
    Posicion(m.p, "p");
}

void Leer(const Json& j, MsgTiro& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "a", m.a);
    Campo(j, "o", m.o);
    Campo(j, "f", m.f);
    Posicion(m.o, "o");
    Posicion(m.f, "f");
}

void Leer(const Json& j, MsgGranada& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "o", m.o);
    Campo(j, "v", m.v);
    Posicion(m.o, "o");
    Posicion(m.v, "v");
}

void Leer(const Json& j, MsgPlasma& m) {
    Campo(j, "t", m.t);
    Campo(j, "e", m.e);
    Campo(j, "tipo", m.tipo);
    Campo(j, "o", m.o);
    Campo(j, "v", m.v);
    Campo(j, "d", m.d);
    Posicion(m.o, "o");
    Posicion(m.v, "v");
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
    Posicion(m.o, "o");
}

void Leer(const Json& j, MsgAparece& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "p", m.p);
    Campo(j, "yaw", m.yaw);
    Posicion(m.p, "p");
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
    Posicion(m.p, "p");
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
    Posicion(m.p, "p");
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

void Leer(const Json& j, MsgActualiza& m) {
    Campo(j, "t", m.t);
}

void Leer(const Json& j, MsgEntraSale& m) {
    Campo(j, "t", m.t);
    Campo(j, "id", m.id);
    Campo(j, "apodo", m.apodo);
}

template <class T> MensajeServidor Como(const Json& j) {
    // The record starts from its defaults, and overload resolution on T picks the reader. A new
    // message type needs a record, a reader above this template, a place in the variant and a line
    // in the dispatch below.
    T m{};
    Leer(j, m);
    return m;
}

} // namespace

// --- Dispatch by type ---
MensajeServidor Leer(std::string_view texto, std::string& tipo) {
    if (texto.size() > Limites::MaxTexto)
        throw std::runtime_error("mensaje de " + std::to_string(texto.size()) + " bytes, más de los " +
                                 std::to_string(Limites::MaxTexto) + " que admite");
    auto j = json::parse(texto, Limites::MaxTexto);
    if (!j) throw std::runtime_error(json::describeError(texto));
    if (!j->is_object()) throw std::runtime_error("no es un objeto JSON");
    Cadena t;
    Campo(*j, "t", t);
    // tipo is set before the record is read, so a caller still learns the type when a reader
    // throws; on the size and parse errors above it keeps its old value. A "t" that is not a
    // string gives "", which ends in std::monostate.
    tipo = t.value_or("");
    const std::string& k = tipo;
    if (k == "hola") return Como<MsgHola>(*j);
    if (k == "lista") return Como<MsgLista>(*j);
    if (k == "s") return Como<MsgEstado>(*j);
    if (k == "fase") return Como<MsgFase>(*j);
    if (k == "botin") return Como<MsgBotin>(*j);
    if (k == "salta") return Como<MsgSalta>(*j);
    if (k == "tiro") return Como<MsgTiro>(*j);
    if (k == "granada") return Como<MsgGranada>(*j);
    if (k == "pe") return Como<MsgPlasma>(*j);
    if (k == "muerte") return Como<MsgMuerte>(*j);
    if (k == "golpeado") return Como<MsgGolpeado>(*j);
    if (k == "aparece") return Como<MsgAparece>(*j);
    if (k == "oleada") return Como<MsgOleada>(*j);
    if (k == "fin") return Como<MsgFin>(*j);
    if (k == "accion") return Como<MsgAccion>(*j);
    if (k == "xp") return Como<MsgXp>(*j);
    // Three types share one record; tipo and the record's own t tell them apart.
    if (k == "auto" || k == "vrevive" || k == "vexplota") return Como<MsgAuto>(*j);
    if (k == "voz") return Como<MsgVoz>(*j);
    if (k == "suelta") return Como<MsgSuelta>(*j);
    if (k == "arma") return Como<MsgArma>(*j);
    if (k == "aviso") return Como<MsgAviso>(*j);
    if (k == "entra" || k == "sale") return Como<MsgEntraSale>(*j);
    if (k == "actualiza") return Como<MsgActualiza>(*j);
    return std::monostate{};
}

std::optional<MsgSalas> LeerSalas(std::string_view cuerpo) {
    auto j = json::parse(cuerpo);
    // Failure is a null here, while the message reader above throws. A missing or mistyped count
    // stays 0, so {"coop":3} gives 3 and five zeros.
    if (!j || !j->is_object()) return std::nullopt;
    MsgSalas s;
    Campo(*j, "coop", s.coop);
    Campo(*j, "todos", s.todos);
    Campo(*j, "br", s.br);
    Campo(*j, "bandera", s.bandera);
    Campo(*j, "asesino", s.asesino);
    Campo(*j, "escolta", s.escolta);
    return s;
}

} // namespace Msg
