// The rules of the assassin mode.
#include "servidor/ReglasSala.h"
#include "servidor/Sala_local.h"

namespace servidor {

// This server does not play the assassin mode yet.
std::unique_ptr<ReglasSala> CrearReglasAsesino() {
    return nullptr;
}

} // namespace servidor
