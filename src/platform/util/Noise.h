// Two-dimensional gradient noise (improved Perlin) with values about 0-1, 0.5 on the integer lattice.
#pragma once

namespace noise {

float perlin(float x, float y);

} // namespace noise
