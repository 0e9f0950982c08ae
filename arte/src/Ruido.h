// Seeded hashes and noise for the art pack. Texture noise is periodic (it tiles with the texture); shape noise
// is three-dimensional value noise. Everything is a pure function of its seed, so every run writes the same
// files.
#pragma once

#include "platform/scene/Math.h"

#include <cstdint>

namespace ruido {

uint32_t mezclar(uint32_t x);
// Uniform [0, 1) from integer coordinates and a seed.
float azar(int x, int y, uint32_t semilla);
float azar(uint32_t i, uint32_t semilla);

// Gradient noise with values about 0-1 that repeats every `periodo` lattice cells on each axis.
float gradiente(vec2 p, int periodo, uint32_t semilla);
// The same with a separate period per axis (stretched patterns that still tile).
float gradiente(vec2 p, int periodoX, int periodoY, uint32_t semilla);
// Sum of `octavas` octaves of gradient noise, each twice the frequency and half the weight; repeats every
// `periodo` units of p (the first octave's lattice). About 0-1.
float fbm(vec2 p, int periodo, int octavas, uint32_t semilla);
float fbm(vec2 p, int periodoX, int periodoY, int octavas, uint32_t semilla);

// Smooth three-dimensional value noise, 0-1.
float valor3(vec3 p, uint32_t semilla);

struct Celda {
    float f1 = 0.0f;   // distance to the nearest feature point
    float f2 = 0.0f;   // distance to the second nearest
    uint32_t id = 0;   // hash of the nearest cell
    vec2 centro{0.0f}; // nearest feature point
};
// Cellular noise on a lattice that repeats every `periodo` cells.
Celda voronoi(vec2 p, int periodo, uint32_t semilla);

inline float suave(float t) {
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace ruido
