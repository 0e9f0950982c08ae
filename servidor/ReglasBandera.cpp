// The rules of capture the flag.
#include "servidor/ReglasSala.h"
#include "servidor/Sala_local.h"

namespace servidor {

// This server does not play capture the flag yet.
std::unique_ptr<ReglasSala> CrearReglasBandera() {
    return nullptr;
}

} // namespace servidor
