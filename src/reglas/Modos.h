// The game modes and the rules that follow from the mode alone: the keys the wire and the account service
// use for the online modes, which modes are free-for-all or played by teams, who counts as an ally and how
// long a dead player waits to come back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class Modo : int32_t { Solo = 0, Coop = 1, Todos = 2, Batalla = 3, Bandera = 4, Asesino = 5, Escolta = 6 };

namespace Modos {

// The online mode's key ("coop", "todos", "br", "bandera", "asesino", "escolta"); Solo has none and gives "todos".
std::string Clave(Modo m);
std::optional<Modo> DeClave(const std::string& clave);

constexpr bool EnLinea(Modo m) {
    return m != Modo::Solo;
}
constexpr bool Libre(Modo m) {
    return m == Modo::Todos || m == Modo::Asesino;
}
constexpr bool PorEquipos(Modo m) {
    return m == Modo::Bandera || m == Modo::Escolta;
}
// Co-op: everybody; team modes: a player on our team; otherwise nobody.
constexpr bool Aliado(Modo m, int suEquipo, int miEquipo) {
    if (m == Modo::Coop) return true;
    return PorEquipos(m) && suEquipo == miEquipo;
}
// Seconds between the local player's death and the respawn the countdown shows; 0 when the server decides.
constexpr float EsperaReaparicion(Modo m) {
    return Libre(m) ? 3.0f : PorEquipos(m) ? 5.0f : 0.0f;
}

} // namespace Modos
