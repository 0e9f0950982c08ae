/*
 * Maps a game mode to the rule pieces its room runs and tells whether the mode can be played, both
 * by asking the factories, where null means no such piece.
 */
#include "servidor/ReglasSala.h"

namespace servidor {

std::vector<std::unique_ptr<ReglasSala>> ReglasSala::Para(Modo m) {
    std::vector<std::unique_ptr<ReglasSala>> v;
    std::unique_ptr<ReglasSala> propias;
    switch (m) {
    case Modo::Batalla:
        propias = CrearReglasRoyale();
        break;
    case Modo::Bandera:
        propias = CrearReglasBandera();
        break;
    case Modo::Asesino:
        propias = CrearReglasAsesino();
        break;
    case Modo::Escolta:
        propias = CrearReglasEscolta();
        break;
    default:
        break;
    }
    // Null pieces are left out, so the list may be empty but never holds a null; Batalla with both
    // pieces gives royale at 0, vehicles at 1.
    if (propias) v.push_back(std::move(propias));
    if (auto vehiculos = CrearReglasVehiculos(m)) v.push_back(std::move(vehiculos));
    return v;
}

bool ReglasSala::Jugable(Modo m) {
    switch (m) {
    case Modo::Coop:
    case Modo::Todos:
    case Modo::Asesino:
        return true;
    case Modo::Batalla:
        // Builds a whole piece just to test for null; the temporary is destroyed at once, without
        // Iniciar.
        return CrearReglasRoyale() != nullptr;
    case Modo::Bandera:
        return CrearReglasBandera() != nullptr;
    case Modo::Escolta:
        return CrearReglasEscolta() != nullptr;
    default:
        return false;
    }
}

} // namespace servidor
