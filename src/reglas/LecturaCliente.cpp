/*
 * Turns one client text into a typed record, or into nothing plus a reason. Leer parses the text
 * under a byte limit, takes the message type from "t" and hands the object to Interpretar, which
 * picks the record and pulls its fields through the small checked getters. A getter that meets a
 * missing or mistyped field throws Invalido, and the catch in Leer turns that into an empty
 * optional, so this exception stays inside the reader. No state is kept between calls.
 */
#include "reglas/LecturaCliente.h"

#include "platform/util/Json.h"

#include <climits>
#include <cmath>

namespace MsgCliente {
namespace {

// A failed field throws this inside the reader; Leer turns it into a null result.
struct Invalido {
    const char* motivo;
};

const Json& Requerido(const Json& j, const char* k) {
    auto it = j.find(k);
    if (it == j.end()) throw Invalido{k};
    return *it;
}

float Real(const Json& v, const char* k) {
    if (!v.is_number()) throw Invalido{k};
    double d = v.get<double>();
    // The magnitude is tested while the value is still a double, so the narrowing to float below
    // cannot overflow; 2.0e9 is refused, not clamped.
    if (!std::isfinite(d) || std::abs(d) > 1.0e9) throw Invalido{k};
    return static_cast<float>(d);
}

int Entero(const Json& v, const char* k) {
    if (!v.is_number()) throw Invalido{k};
    double d = v.get<double>();
    // Casting a double outside the int range is undefined, so the range test comes first; inside
    // it the fraction is cut, and 2.9 reads as 2.
    if (!std::isfinite(d) || d > static_cast<double>(INT_MAX) || d < static_cast<double>(INT_MIN)) throw Invalido{k};
    return static_cast<int>(d);
}

// The unnamed bool carries no value: it only separates this lookup by key from the overload above,
// whose first argument is the field itself.
float Real(const Json& j, const char* k, bool) {
    return Real(Requerido(j, k), k);
}

int Entero(const Json& j, const char* k, bool) {
    return Entero(Requerido(j, k), k);
}

vec3 Vector(const Json& j, const char* k) {
    const Json& v = Requerido(j, k);
    if (!v.is_array() || v.size() != 3) throw Invalido{k};
    return {Real(v[0], k), Real(v[1], k), Real(v[2], k)};
}

std::string Cadena(const Json& j, const char* k) {
    const Json& v = Requerido(j, k);
    if (!v.is_string()) throw Invalido{k};
    return v.get<std::string>();
}

MensajeCliente Interpretar(const Json& j, const std::string& t) {
    if (t == "e") {
        CliEstado m;
        m.p = Vector(j, "p");
        const Json& r = Requerido(j, "r");
        if (!r.is_array() || r.size() != 2) throw Invalido{"r"};
        m.yaw = Real(r[0], "r");
        m.pitch = Real(r[1], "r");
        m.a = Entero(j, "a", true);
        m.m = Entero(j, "m", true);
        m.tc = Real(j, "tc", true);
        if (j.contains("vy")) m.vy = Real(j, "vy", true);
        return m;
    }
    // Braces evaluate their initialisers left to right, so the first bad field in this order is
    // the one reported.
    if (t == "tiro") return CliTiro{Entero(j, "a", true), Vector(j, "o"), Vector(j, "f")};
    if (t == "granada") return CliGranada{Vector(j, "o"), Vector(j, "v")};
    if (t == "accion") return CliAccion{Cadena(j, "a")};
    if (t == "golpe")
        return CliGolpe{Entero(j, "v", true), Real(j, "d", true), Entero(j, "a", true), Entero(j, "c", true) == 1};
    if (t == "golpeE") return CliGolpeEnemigo{Entero(j, "e", true), Real(j, "d", true), Entero(j, "a", true)};
    if (t == "golpeV") return CliGolpeProtegido{Real(j, "d", true), Entero(j, "a", true), Entero(j, "c", true) == 1};
    if (t == "golpeVeh") return CliGolpeVehiculo{Entero(j, "k", true), Real(j, "d", true), Entero(j, "a", true)};
    if (t == "atropello") {
        CliAtropello m;
        if (j.contains("v")) m.v = Entero(j, "v", true);
        if (j.contains("e")) m.e = Entero(j, "e", true);
        if (j.contains("vip")) m.vip = Entero(j, "vip", true) == 1;
        // At least one target must remain: {"t":"atropello","vip":0} leaves v and e absent and vip
        // false, so it is refused under the name "v". The optionals test presence, so an id of 0
        // still counts.
        if (!m.v && !m.e && !m.vip) throw Invalido{"v"};
        return m;
    }
    if (t == "dano") return CliDano{Real(j, "d", true), Vector(j, "o"), Entero(j, "a", true)};
    if (t == "voz") return CliVoz{Cadena(j, "d")};
    if (t == "auto") return CliAuto{Entero(j, "k", true)};
    if (t == "tomar") return CliTomar{Entero(j, "k", true)};
    if (t == "saltar") return CliSaltar{};
    return std::monostate{};
}

} // namespace

std::optional<MensajeCliente> Leer(std::string_view texto, std::string* motivo, size_t maxBytes) {
    auto fallar = [&](std::string por) -> std::optional<MensajeCliente> {
        if (motivo) *motivo = std::move(por);
        return std::nullopt;
    };
    std::optional<Json> j = json::parse(texto, maxBytes);
    if (!j || !j->is_object()) return fallar("no es un objeto JSON");
    auto t = j->find("t");
    if (t == j->end() || !t->is_string()) return fallar("sin tipo");
    const std::string tipo = t->get<std::string>();
    try {
        return Interpretar(*j, tipo);
    } catch (const Invalido& e) {
        return fallar(tipo + ": campo " + e.motivo);
    }
}

} // namespace MsgCliente
