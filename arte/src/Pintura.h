// Small colour helpers shared by the texture painters.
#pragma once

#include "Colores.h"
#include "Ruido.h"

#include <algorithm>

namespace pintura {

inline vec3 tono(Tono t) {
    return colores::base(t);
}
inline vec3 mezclar(vec3 a, vec3 b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
inline vec4 opaco(vec3 c) {
    return vec4(glm::clamp(c, vec3(0.0f), vec3(1.0f)), 1.0f);
}
inline float paso(float a, float b, float x) {
    return ruido::suave((x - a) / (b - a));
}
// Noise over a tiling texture in texture units: `escala` lattice cells across the texture.
inline float fbm(vec2 uv, int escala, int octavas, uint32_t semilla) {
    return ruido::fbm(uv * static_cast<float>(escala), escala, octavas, semilla);
}

// Stretched tiling noise: ex by ey lattice cells across the texture.
inline float fbm(vec2 uv, int ex, int ey, int octavas, uint32_t semilla) {
    return ruido::fbm(vec2(uv.x * static_cast<float>(ex), uv.y * static_cast<float>(ey)), ex, ey, octavas, semilla);
}
// Cellular noise over a tiling texture: `escala` cells across.
inline ruido::Celda celdas(vec2 uv, int escala, uint32_t semilla) {
    return ruido::voronoi(uv * static_cast<float>(escala), escala, semilla);
}

} // namespace pintura
