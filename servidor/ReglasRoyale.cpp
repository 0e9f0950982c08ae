// The rules of battle royale.
#include "servidor/ReglasSala.h"
#include "servidor/Sala_local.h"

namespace servidor {

// This server does not play battle royale yet.
std::unique_ptr<ReglasSala> CrearReglasRoyale() {
    return nullptr;
}

} // namespace servidor
