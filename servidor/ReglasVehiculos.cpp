// The rules of vehicles.
#include "servidor/ReglasSala.h"
#include "servidor/Sala_local.h"

namespace servidor {

// This server has no vehicles yet.
std::unique_ptr<ReglasSala> CrearReglasVehiculos(Modo) {
    return nullptr;
}

} // namespace servidor
