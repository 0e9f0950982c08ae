// The match server's reader of what clients send (the texts of MensajesCliente.h): one record per message
// type. Fields are matched by name and checked for kind; a number that is not finite, a position of the
// wrong length or a missing required field makes the message invalid, so nothing the server applies ever
// holds a value the client could not have written.
#pragma once

#include "platform/util/Vec.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace MsgCliente {

// "e": the sender's own position, view, weapon and stance.
struct CliEstado {
    vec3 p{0.0f};
    float yaw = 0.0f, pitch = 0.0f;
    int a = 0;
    int m = 0;
    float tc = 0.0f;
    std::optional<float> vy; // present while seated in a vehicle
};
struct CliTiro {
    int a = 0;
    vec3 o{0.0f}, f{0.0f};
};
struct CliGranada {
    vec3 o{0.0f}, v{0.0f};
};
struct CliAccion {
    std::string a;
};
struct CliGolpe {
    int v = 0;
    float d = 0.0f;
    int a = 0;
    bool c = false;
};
struct CliGolpeEnemigo {
    int e = 0;
    float d = 0.0f;
    int a = 0;
};
struct CliGolpeProtegido {
    float d = 0.0f;
    int a = 0;
    bool c = false;
};
struct CliGolpeVehiculo {
    int k = 0;
    float d = 0.0f;
    int a = 0;
};
struct CliAtropello {
    std::optional<int> v, e; // one of the two, or neither with vip
    bool vip = false;
};
struct CliDano {
    float d = 0.0f;
    vec3 o{0.0f};
    int a = 0;
};
struct CliVoz {
    std::string d;
};
struct CliAuto {
    int k = 0;
};
struct CliTomar {
    int k = 0;
};
struct CliSaltar {};

// std::monostate for a well-formed object whose "t" this server does not know.
using MensajeCliente =
    std::variant<std::monostate, CliEstado, CliTiro, CliGranada, CliAccion, CliGolpe, CliGolpeEnemigo,
                 CliGolpeProtegido, CliGolpeVehiculo, CliAtropello, CliDano, CliVoz, CliAuto, CliTomar, CliSaltar>;

// Null when the text is not a JSON object of at most `maxBytes`, or a known message misses or mistypes a
// field it needs; `motivo` then says why, in a few printable words.
std::optional<MensajeCliente> Leer(std::string_view texto, std::string* motivo = nullptr, size_t maxBytes = 65536);

} // namespace MsgCliente
