/*
 * Writes server messages as JSON by appending straight to a string, with no document tree in
 * between. Most writers open the object with its "t" field, add a key and a value in turn, and
 * close the brace; a key brings its own leading comma, so something must already stand before it.
 * Lists of records are flattened into one array of numbers, which means the reader has to know how
 * many numbers make a record and in which order. Booleans travel as 0 or 1. The snapshot writer
 * fills a buffer owned by the caller, while the other messages return a new string.
 */
#include "reglas/EscrituraServidor.h"

#include "platform/util/Utf8.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Sections: numbers and text, messages.

namespace MsgServidor {
namespace {

// Digits come out lowest first and are then popped in reverse: 305 is stored as 5, 0, 3 and
// written "305". The do-while gives zero its one digit. Negation is done in unsigned arithmetic
// because the smallest long long has no positive counterpart, and 24 characters hold the 20 digits
// of the largest 64-bit value.
void Entero(std::string& s, long long v) {
    char buf[24];
    int n = 0;
    bool negativo = v < 0;
    unsigned long long u = negativo ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (negativo) s += '-';
    while (n) s += buf[--n];
}

void Entero(std::string& s, int v) {
    Entero(s, static_cast<long long>(v));
}

// "key": with the comma before it.
void Clave(std::string& s, const char* k) {
    // The comma is unconditional, so this cannot write the first key of an object. The key is
    // copied unescaped and must be a plain literal.
    s += ",\"";
    s += k;
    s += "\":";
}

// Leaves the object open without a trailing comma, ready for Clave or Cerrar. The type is not
// escaped, so pass only literals; Auto goes through Texto for its variable type.
std::string Inicio(const char* t) {
    std::string s = "{\"t\":\"";
    s += t;
    s += '"';
    return s;
}

void Cerrar(std::string& s) {
    s += '}';
}

// Commas between elements are written here; the callback writes one element with commas only
// between its own numbers, none at either end. An empty span gives "[]". T is deduced from a span,
// which is why callers wrap plain arrays in std::span first.
template <class T, class F> void Lista(std::string& s, const char* k, std::span<const T> v, F&& cada) {
    Clave(s, k);
    s += '[';
    for (size_t i = 0; i < v.size(); i++) {
        if (i) s += ',';
        cada(v[i]);
    }
    s += ']';
}

} // namespace

// --- Numbers and text ---
void Real(std::string& s, float v) {
    // A NaN or an infinity must be caught before the conversion to integer, which would be
    // undefined for it.
    if (!std::isfinite(v)) {
        s += '0';
        return;
    }
    // Thousandths as an integer: exact enough for positions, angles and health, and far cheaper than the
    // shortest-form writer on a snapshot of sixteen players.
    double d = std::round(static_cast<double>(v) * 1000.0);
    // Keeps the cast to long long in range, as a float can reach about 3.4e38. The bound also lies
    // below 2^53, where a double still holds every whole number exactly.
    if (std::abs(d) >= 9.0e15) d = std::copysign(9.0e15, d);
    long long m = static_cast<long long>(d);
    // Testing after rounding avoids a "-0": -0.0004 becomes -0.4 thousandths, rounds to zero and
    // is written "0".
    if (m == 0) {
        s += '0';
        return;
    }
    if (m < 0) {
        s += '-';
        m = -m;
    }
    Entero(s, m / 1000);
    // Example: -1.25 becomes -1250; the sign is written, then 1, and 250 remains here.
    int frac = static_cast<int>(m % 1000);
    if (frac == 0) return;
    // All three places are filled so that leading zeros survive: 3.007 leaves 7, which becomes
    // "007" and gives "3.007".
    char d3[4] = {static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                  static_cast<char>('0' + frac % 10), 0};
    // Trailing zeros are cut, so "250" becomes "25". The fraction is not zero at this point, so at
    // least one digit stays after the point.
    int largo = 3;
    while (largo > 0 && d3[largo - 1] == '0') largo--;
    s += '.';
    s.append(d3, static_cast<size_t>(largo));
}

void Vector(std::string& s, vec3 v) {
    s += '[';
    Real(s, v.x);
    s += ',';
    Real(s, v.y);
    s += ',';
    Real(s, v.z);
    s += ']';
}

// Works on whole code points, not bytes. Quotes, backslashes and control characters are the ones
// JSON forbids raw inside a string; the rest is written back as UTF-8.
void Texto(std::string& s, std::string_view v) {
    s += '"';
    size_t i = 0;
    while (i < v.size()) {
        // Moves i past the character it returns; the loop has no other step.
        char32_t c = utf8::next(v, i);
        switch (c) {
        case '"':
            s += "\\\"";
            break;
        case '\\':
            s += "\\\\";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\r':
            s += "\\r";
            break;
        case '\t':
            s += "\\t";
            break;
        default:
            if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                s += "\\u00";
                s += hex[(c >> 4) & 0xF];
                s += hex[c & 0xF];
            } else {
                utf8::append(s, c);
            }
        }
    }
    s += '"';
}

// --- Messages ---
std::string Hola(int id, std::string_view modo, std::string_view sala, vec3 p, float yaw, int oleada, int equipo,
                 const HolaModo& extra) {
    std::string s = Inicio("hola");
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "modo");
    Texto(s, modo);
    Clave(s, "sala");
    Texto(s, sala);
    // Written as a constant 0; no argument of this function changes it.
    Clave(s, "fin");
    s += '0';
    Clave(s, "p");
    Vector(s, p);
    Clave(s, "yaw");
    Real(s, yaw);
    Clave(s, "oleada");
    Entero(s, oleada);
    Clave(s, "equipo");
    Entero(s, equipo);
    Clave(s, "espectador");
    s += extra.Espectador ? '1' : '0';
    // Both bases go into one flat array of six numbers, x, y, z of the first and then of the
    // second. In modes without bases the key is missing altogether, not null or empty.
    if (extra.Bases) {
        Clave(s, "bases");
        s += '[';
        for (size_t k = 0; k < 2; k++) {
            if (k) s += ',';
            const vec3 b = (*extra.Bases)[k];
            Real(s, b.x);
            s += ',';
            Real(s, b.y);
            s += ',';
            Real(s, b.z);
        }
        s += ']';
    }
    if (extra.Extraccion) {
        Clave(s, "ext");
        Vector(s, *extra.Extraccion);
    }
    Cerrar(s);
    return s;
}

// Every column walks the same rows in the same order, so index n in each array belongs to the same
// player. A new column must cover all rows too, or the arrays stop lining up. The inner calls pick
// the private template by their argument count.
std::string Lista(std::span<const FilaLista> f) {
    std::string s = Inicio("lista");
    Lista(s, "ids", f, [&](const FilaLista& x) { Entero(s, x.Id); });
    Lista(s, "apodos", f, [&](const FilaLista& x) { Texto(s, x.Apodo); });
    Lista(s, "colores", f, [&](const FilaLista& x) { Entero(s, x.Color); });
    Lista(s, "bajas", f, [&](const FilaLista& x) { Entero(s, x.Bajas); });
    Lista(s, "muertes", f, [&](const FilaLista& x) { Entero(s, x.Muertes); });
    Lista(s, "puntos", f, [&](const FilaLista& x) { Entero(s, x.Puntos); });
    Lista(s, "equipos", f, [&](const FilaLista& x) { Entero(s, x.Equipo); });
    Lista(s, "puestos", f, [&](const FilaLista& x) { Entero(s, x.Puesto); });
    Lista(s, "ia", f, [&](const FilaLista& x) { s += x.Bot ? '1' : '0'; });
    Lista(s, "avatares", f, [&](const FilaLista& x) { Entero(s, x.Avatar); });
    Lista(s, "rangos", f, [&](const FilaLista& x) { Entero(s, x.Rango); });
    Cerrar(s);
    return s;
}

// Replaces whatever the buffer held. The time, players and three counters are written in each
// snapshot; the other parts are optional, and their absence means "not sent" rather than "empty".
void Estado(std::string& s, const Instantanea& i) {
    s.clear();
    s += "{\"t\":\"s\"";
    Clave(s, "ts");
    Real(s, i.Ts);
    // Twelve numbers per player: id, position, yaw, pitch, weapon, animation, health, shield,
    // alive flag and sample. Adding or moving one shifts all that follow, so the reader must
    // change with it.
    Lista(s, "j", i.Jugadores, [&](const JugadorEnEstado& j) {
        Entero(s, j.Id);
        s += ',';
        Real(s, j.Posicion.x);
        s += ',';
        Real(s, j.Posicion.y);
        s += ',';
        Real(s, j.Posicion.z);
        s += ',';
        Real(s, j.Yaw);
        s += ',';
        Real(s, j.Pitch);
        s += ',';
        Entero(s, j.Arma);
        s += ',';
        Entero(s, j.Anim);
        s += ',';
        Real(s, j.Vida);
        s += ',';
        Real(s, j.Escudo);
        s += ',';
        s += j.Vivo ? '1' : '0';
        s += ',';
        Real(s, j.Muestra);
    });
    // The optional tells two cases apart: no value leaves "en" out, while a present but empty list
    // writes "en":[]. Each entry takes six numbers.
    if (i.Enemigos) {
        Lista(s, "en", *i.Enemigos, [&](const EnemigoEnEstado& e) {
            Entero(s, e.Id);
            s += ',';
            Entero(s, e.Tipo);
            s += ',';
            Real(s, e.Posicion.x);
            s += ',';
            Real(s, e.Posicion.y);
            s += ',';
            Real(s, e.Posicion.z);
            s += ',';
            Real(s, e.Yaw);
        });
    }
    Clave(s, "quedan");
    Entero(s, i.Quedan);
    Clave(s, "oleada");
    Entero(s, i.Oleada);
    Clave(s, "segundos");
    Entero(s, i.Segundos);
    // This list and the two for vehicles have no optional, so an empty span is what leaves the key
    // out.
    if (!i.Armas.empty()) Lista(s, "armas", i.Armas, [&](int a) { Entero(s, a); });
    // Five numbers per vehicle: position, yaw and driver. No index is sent, so the position in the
    // list identifies the vehicle.
    if (!i.Vehiculos.empty())
        Lista(s, "veh", i.Vehiculos, [&](const VehiculoEnEstado& v) {
            Real(s, v.Posicion.x);
            s += ',';
            Real(s, v.Posicion.y);
            s += ',';
            Real(s, v.Posicion.z);
            s += ',';
            Real(s, v.Yaw);
            s += ',';
            Entero(s, v.Conductor);
        });
    // Two integers per vehicle. Health is rounded to the nearest whole number, 99.6 to 100, and a
    // value that is not finite is replaced by 0 first because lround has no defined result for it.
    if (!i.DanosVehiculos.empty())
        Lista(s, "vv", i.DanosVehiculos, [&](const DanoVehiculo& v) {
            // Whole numbers: the vehicles' health travels as an int array.
            Entero(s, static_cast<int>(std::lround(std::isfinite(v.Vida) ? v.Vida : 0.0f)));
            s += ',';
            Entero(s, v.Dano);
        });
    if (i.Zona) {
        const ZonaEnEstado& z = *i.Zona;
        // The flag and the phase are turned into floats so that nine values fit one array. Real
        // writes whole floats without decimals, so they still appear as 1 or 3. The order is
        // current circle, next circle, seconds, closing flag, phase.
        const float n[9] = {z.Actual.x,
                            z.Actual.y,
                            z.Actual.z,
                            z.Siguiente.x,
                            z.Siguiente.y,
                            z.Siguiente.z,
                            z.Segundos,
                            z.Cerrando ? 1.0f : 0.0f,
                            static_cast<float>(z.Fase)};
        Lista(s, "zona", std::span<const float>(n), [&](float v) { Real(s, v); });
    }
    // A present but empty list is still written as [], which lets the reader see that nobody is
    // left in it.
    if (i.EnAvion) Lista(s, "av", *i.EnAvion, [&](int v) { Entero(s, v); });
    if (i.ConParacaidas) Lista(s, "pc", *i.ConParacaidas, [&](int v) { Entero(s, v); });
    // Two flags of five numbers each: state, position, carrier. The array always holds ten numbers
    // when it is present.
    if (i.Banderas)
        Lista(s, "ban", std::span<const BanderaEnEstado>(*i.Banderas), [&](const BanderaEnEstado& b) {
            Entero(s, b.Estado);
            s += ',';
            Real(s, b.Posicion.x);
            s += ',';
            Real(s, b.Posicion.y);
            s += ',';
            Real(s, b.Posicion.z);
            s += ',';
            Entero(s, b.Portador);
        });
    if (i.Capturas) Lista(s, "cap", std::span<const int>(*i.Capturas), [&](int v) { Entero(s, v); });
    // Six numbers in one array: position, yaw, health and state, with the state passed through
    // float like the zone's phase.
    if (i.Protegido) {
        const ProtegidoEnEstado& p = *i.Protegido;
        const float n[6] = {p.Posicion.x, p.Posicion.y, p.Posicion.z, p.Yaw, p.Vida, static_cast<float>(p.Estado)};
        Lista(s, "vip", std::span<const float>(n), [&](float v) { Real(s, v); });
    }
    Cerrar(s);
}

// Convenience form that builds a new string on each call; code that sends snapshots repeatedly can
// reuse a buffer with the overload above.
std::string Estado(const Instantanea& i) {
    std::string s;
    Estado(s, i);
    return s;
}

std::string Tiro(int id, int arma, vec3 o, vec3 f) {
    std::string s = Inicio("tiro");
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "a");
    Entero(s, arma);
    Clave(s, "o");
    Vector(s, o);
    Clave(s, "f");
    Vector(s, f);
    Cerrar(s);
    return s;
}

std::string Granada(int id, vec3 o, vec3 v) {
    std::string s = Inicio("granada");
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "o");
    Vector(s, o);
    Clave(s, "v");
    Vector(s, v);
    Cerrar(s);
    return s;
}

std::string Plasma(int enemigo, int tipo, vec3 o, vec3 v, float dano) {
    std::string s = Inicio("pe");
    Clave(s, "e");
    Entero(s, enemigo);
    Clave(s, "tipo");
    Entero(s, tipo);
    Clave(s, "o");
    Vector(s, o);
    Clave(s, "v");
    Vector(s, v);
    Clave(s, "d");
    Real(s, dano);
    Cerrar(s);
    return s;
}

// The two flags follow the 0 or 1 convention, and the final place is written even when it is the
// default 0.
std::string Muerte(int victima, int asesino, int arma, bool enemigo, bool cabeza, int puesto) {
    std::string s = Inicio("muerte");
    Clave(s, "v");
    Entero(s, victima);
    Clave(s, "k");
    Entero(s, asesino);
    Clave(s, "a");
    Entero(s, arma);
    Clave(s, "enemigo");
    s += enemigo ? '1' : '0';
    Clave(s, "cabeza");
    s += cabeza ? '1' : '0';
    Clave(s, "puesto");
    Entero(s, puesto);
    Cerrar(s);
    return s;
}

std::string Golpeado(int atacante, float dano, vec3 o, bool roto) {
    std::string s = Inicio("golpeado");
    Clave(s, "k");
    Entero(s, atacante);
    Clave(s, "d");
    Real(s, dano);
    Clave(s, "o");
    Vector(s, o);
    Clave(s, "roto");
    s += roto ? '1' : '0';
    Cerrar(s);
    return s;
}

std::string Aparece(int id, vec3 p, float yaw) {
    std::string s = Inicio("aparece");
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "p");
    Vector(s, p);
    Clave(s, "yaw");
    Real(s, yaw);
    Cerrar(s);
    return s;
}

std::string Oleada(int n, int bono) {
    std::string s = Inicio("oleada");
    Clave(s, "n");
    Entero(s, n);
    Clave(s, "bono");
    Entero(s, bono);
    Cerrar(s);
    return s;
}

std::string Fin(std::string_view titulo, std::string_view texto, int reinicio) {
    std::string s = Inicio("fin");
    Clave(s, "titulo");
    Texto(s, titulo);
    Clave(s, "texto");
    Texto(s, texto);
    Clave(s, "reinicio");
    Entero(s, reinicio);
    Cerrar(s);
    return s;
}

std::string Accion(int id, std::string_view accion) {
    std::string s = Inicio("accion");
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "a");
    Texto(s, accion);
    Cerrar(s);
    return s;
}

// The base64 alphabet contains none of the characters Texto escapes, so the audio text passes
// through unchanged apart from the quotes.
std::string Voz(int id, std::string_view base64) {
    std::string s = Inicio("voz");
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "d");
    Texto(s, base64);
    Cerrar(s);
    return s;
}

// The rank name and the perk are quoted strings, and the two flags are 0 or 1; the remaining
// fields are integers.
std::string Xp(const Progreso::Resultado& r) {
    std::string s = Inicio("xp");
    Clave(s, "ganada");
    Entero(s, r.Ganada);
    Clave(s, "gano");
    s += r.Gano ? '1' : '0';
    Clave(s, "bajas");
    Entero(s, r.Bajas);
    Clave(s, "antes");
    Entero(s, r.Antes);
    Clave(s, "nivel");
    Entero(s, r.Nivel);
    Clave(s, "xpNivel");
    Entero(s, r.XpNivel);
    Clave(s, "xpTramo");
    Entero(s, r.XpTramo);
    Clave(s, "nuevoRango");
    s += r.NuevoRango ? '1' : '0';
    Clave(s, "nombre");
    Texto(s, r.Nombre);
    Clave(s, "ventaja");
    Texto(s, r.Ventaja);
    Cerrar(s);
    return s;
}

std::string Arma(int punto, int id, bool disponible, int tipo) {
    std::string s = Inicio("arma");
    Clave(s, "k");
    Entero(s, punto);
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "disponible");
    s += disponible ? '1' : '0';
    Clave(s, "tipo");
    Entero(s, tipo);
    Cerrar(s);
    return s;
}

std::string Aviso(std::string_view texto, bool grande) {
    std::string s = Inicio("aviso");
    Clave(s, "texto");
    Texto(s, texto);
    Clave(s, "grande");
    s += grande ? '1' : '0';
    Cerrar(s);
    return s;
}

std::string Entra(int id, std::string_view apodo) {
    std::string s = Inicio("entra");
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "apodo");
    Texto(s, apodo);
    Cerrar(s);
    return s;
}

std::string Sale(int id, std::string_view apodo) {
    std::string s = Inicio("sale");
    Clave(s, "id");
    Entero(s, id);
    Clave(s, "apodo");
    Texto(s, apodo);
    Cerrar(s);
    return s;
}

std::string Actualiza() {
    std::string s = Inicio("actualiza");
    Cerrar(s);
    return s;
}

// All fields are written whatever the phase is, so the reader can rely on each key being there.
// The two route points are bracketed by hand because Vector takes three components.
std::string Fase(std::string_view f, int seg, vec2 a, vec2 b, float alto, float dur, float trans) {
    std::string s = Inicio("fase");
    Clave(s, "f");
    Texto(s, f);
    Clave(s, "seg");
    Entero(s, seg);
    Clave(s, "a");
    s += '[';
    Real(s, a.x);
    s += ',';
    Real(s, a.y);
    s += ']';
    Clave(s, "b");
    s += '[';
    Real(s, b.x);
    s += ',';
    Real(s, b.y);
    s += ']';
    Clave(s, "alto");
    Real(s, alto);
    Clave(s, "dur");
    Real(s, dur);
    Clave(s, "trans");
    Real(s, trans);
    Cerrar(s);
    return s;
}

// Four numbers per place, the last being the kind carried in w and cut to an integer. The
// availability list is separate and matched by index; the two lengths are not compared here, so
// the caller must pass one entry per place.
std::string Botin(std::span<const vec4> lugares, std::span<const int> disponibles) {
    std::string s = Inicio("botin");
    Lista(s, "p", lugares, [&](const vec4& l) {
        Real(s, l.x);
        s += ',';
        Real(s, l.y);
        s += ',';
        Real(s, l.z);
        s += ',';
        Entero(s, static_cast<int>(l.w));
    });
    Lista(s, "d", disponibles, [&](int v) { Entero(s, v); });
    Cerrar(s);
    return s;
}

std::string Salta(vec3 p) {
    std::string s = Inicio("salta");
    Clave(s, "p");
    Vector(s, p);
    Cerrar(s);
    return s;
}

// The type is chosen by the caller, so the opening is written by hand and the value goes through
// Texto, which adds the quotes and escapes it. One layout serves all the vehicle events.
std::string Auto(std::string_view tipo, int k, int conductor, vec3 p, float yaw) {
    std::string s = "{\"t\":";
    Texto(s, tipo);
    Clave(s, "k");
    Entero(s, k);
    Clave(s, "id");
    Entero(s, conductor);
    Clave(s, "p");
    Vector(s, p);
    Clave(s, "yaw");
    Real(s, yaw);
    Cerrar(s);
    return s;
}

// Carries the index, place and kind of the drop, so the reader needs no earlier message to know
// what lies there.
std::string Suelta(int k, vec3 p, int tipo) {
    std::string s = Inicio("suelta");
    Clave(s, "k");
    Entero(s, k);
    Clave(s, "p");
    Vector(s, p);
    Clave(s, "tipo");
    Entero(s, tipo);
    Cerrar(s);
    return s;
}

// This object has no "t" field. The first key is written by hand because Clave would put a comma
// right after the opening brace.
std::string Salas(const MsgSalas& m) {
    std::string s = "{\"coop\":";
    Entero(s, m.coop);
    Clave(s, "todos");
    Entero(s, m.todos);
    Clave(s, "br");
    Entero(s, m.br);
    Clave(s, "bandera");
    Entero(s, m.bandera);
    Clave(s, "asesino");
    Entero(s, m.asesino);
    Clave(s, "escolta");
    Entero(s, m.escolta);
    Cerrar(s);
    return s;
}

} // namespace MsgServidor
