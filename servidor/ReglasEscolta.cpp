// The rules of escort.
#include "servidor/ReglasSala.h"
#include "servidor/Sala_local.h"

namespace servidor {

// This server does not play escort yet.
std::unique_ptr<ReglasSala> CrearReglasEscolta() {
    return nullptr;
}

} // namespace servidor
