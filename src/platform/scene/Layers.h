// Layers 0-31 and masks over them. Layer 2 is left out of every physics query unless a mask names it.
#pragma once

#include <cstdint>
#include <initializer_list>

using LayerMask = uint32_t;

namespace Layers {

constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr LayerMask kAll = 0xFFFFFFFFu;
// Every layer except the one that queries ignore.
constexpr LayerMask kDefaultQuery = ~(1u << kIgnoreRaycast);

constexpr LayerMask bit(int layer) { return 1u << layer; }
constexpr LayerMask mask(std::initializer_list<int> layers) {
    LayerMask m = 0;
    for (int l : layers) m |= 1u << l;
    return m;
}
constexpr bool contains(LayerMask m, int layer) { return (m >> layer) & 1u; }

} // namespace Layers
