// The blast of an explosion this device caused (its own grenade or rocket): every target in reach takes
// the grenade's or the rocket's curve by its kind, crates take their own share, and so does the local
// player. Other players' explosions only show here; the server applies their damage.
#pragma once

#include "platform/scene/Math.h"

namespace Onda {

// An own blast at p of weapon code `arma`: 4 (grenade) or 11 (rocket).
void Propia(vec3 p, int arma);

} // namespace Onda
