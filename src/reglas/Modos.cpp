/*
 * Turns a game mode into its text key and back; the reverse search calls the forward switch, so
 * the two directions cannot disagree.
 */
#include "reglas/Modos.h"

namespace Modos {

std::string Clave(Modo m) {
    switch (m) {
    case Modo::Coop:
        return "coop";
    case Modo::Todos:
        return "todos";
    case Modo::Batalla:
        return "br";
    case Modo::Bandera:
        return "bandera";
    case Modo::Asesino:
        return "asesino";
    case Modo::Escolta:
        return "escolta";
    default:
        return "todos";
    }
}

std::optional<Modo> DeClave(const std::string& clave) {
    for (Modo m : {Modo::Coop, Modo::Todos, Modo::Batalla, Modo::Bandera, Modo::Asesino, Modo::Escolta})
        if (Clave(m) == clave) return m;
    return std::nullopt;
}

} // namespace Modos
