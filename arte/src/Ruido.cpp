/*
 * Turns integer lattice coordinates and a seed into repeatable pseudo-random numbers, then builds
 * gradient, value and cellular noise from them. One integer mixer feeds both hash overloads, which
 * supply the gradient angles, lattice values and feature points. Nothing is kept between calls, so
 * equal arguments give equal results in any call order. The periodic noises wrap cell indices
 * before hashing, so opposite edges of a tile read the same lattice data.
 */
#include "Ruido.h"

#include <cmath>

namespace ruido {

uint32_t mezclar(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

float azar(int x, int y, uint32_t semilla) {
    uint32_t h =
        mezclar(static_cast<uint32_t>(x) * 0x8DA6B343u ^ mezclar(static_cast<uint32_t>(y) * 0xD8163841u ^ semilla));
    // Dropping 8 bits leaves 24, which a float holds exactly, so the largest result is
    // 16777215/16777216 and never rounds up to 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float azar(uint32_t i, uint32_t semilla) {
    return static_cast<float>(mezclar(i * 0x9E3779B9u ^ mezclar(semilla)) >> 8) * (1.0f / 16777216.0f);
}

static int envolver(int i, int n) {
    // The remainder takes the sign of i: with n = 4, -1 gives -1 and is moved to 3, the last cell.
    int r = i % n;
    return r < 0 ? r + n : r;
}

static float quintica(float t) {
    // Slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float gradiente(vec2 p, int periodo, uint32_t semilla) {
    return gradiente(p, periodo, periodo, semilla);
}

float gradiente(vec2 p, int periodoX, int periodoY, uint32_t semilla) {
    if (periodoX < 1) periodoX = 1;
    if (periodoY < 1) periodoY = 1;
    float fx = std::floor(p.x);
    float fy = std::floor(p.y);
    int ix = static_cast<int>(fx);
    int iy = static_cast<int>(fy);
    float dx = p.x - fx;
    float dy = p.y - fy;
    auto g = [&](int cx, int cy, float ox, float oy) {
        float a = azar(envolver(cx, periodoX), envolver(cy, periodoY), semilla) * 2.0f * math::kPi;
        return std::cos(a) * ox + std::sin(a) * oy;
    };
    float u = quintica(dx);
    float v = quintica(dy);
    float n00 = g(ix, iy, dx, dy);
    float n10 = g(ix + 1, iy, dx - 1.0f, dy);
    float n01 = g(ix, iy + 1, dx, dy - 1.0f);
    float n11 = g(ix + 1, iy + 1, dx - 1.0f, dy - 1.0f);
    float a = n00 + u * (n10 - n00);
    float b = n01 + u * (n11 - n01);
    // Unit gradients give values within about +-0.7; stretch to about 0-1.
    return 0.5f + 0.75f * (a + v * (b - a));
}

float fbm(vec2 p, int periodo, int octavas, uint32_t semilla) {
    return fbm(p, periodo, periodo, octavas, semilla);
}

float fbm(vec2 p, int periodoX, int periodoY, int octavas, uint32_t semilla) {
    float suma = 0.0f;
    float peso = 0.5f;
    float total = 0.0f;
    for (int o = 0; o < octavas; ++o) {
        suma += peso * gradiente(p, periodoX, periodoY, semilla + static_cast<uint32_t>(o) * 1013u);
        total += peso;
        p *= 2.0f;
        // The period must double along with p: a period of 3 becomes 6 just as p = 3 becomes 6, so
        // the sum still repeats every 3 original units.
        periodoX *= 2;
        periodoY *= 2;
        peso *= 0.5f;
    }
    // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875; dividing by that keeps the range of a single
    // octave. Needs octavas of at least 1, or total is zero.
    return suma / total;
}

float valor3(vec3 p, uint32_t semilla) {
    vec3 f = glm::floor(p);
    vec3 d = p - f;
    int ix = static_cast<int>(f.x);
    int iy = static_cast<int>(f.y);
    int iz = static_cast<int>(f.z);
    // The lattice hash wraps like the C integer it is meant to be: multiply unsigned, then reinterpret.
    auto h = [&](int x, int y, int z) {
        // Folds x and z into one integer because the hash takes only two coordinates.
        uint32_t mezcla = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 83492791u;
        return azar(static_cast<int>(mezcla), y, semilla);
    };
    vec3 s = d * d * (3.0f - 2.0f * d);
    float c000 = h(ix, iy, iz), c100 = h(ix + 1, iy, iz), c010 = h(ix, iy + 1, iz), c110 = h(ix + 1, iy + 1, iz);
    float c001 = h(ix, iy, iz + 1), c101 = h(ix + 1, iy, iz + 1), c011 = h(ix, iy + 1, iz + 1);
    float c111 = h(ix + 1, iy + 1, iz + 1);
    float x00 = c000 + s.x * (c100 - c000), x10 = c010 + s.x * (c110 - c010);
    float x01 = c001 + s.x * (c101 - c001), x11 = c011 + s.x * (c111 - c011);
    float y0 = x00 + s.y * (x10 - x00), y1 = x01 + s.y * (x11 - x01);
    return y0 + s.z * (y1 - y0);
}

Celda voronoi(vec2 p, int periodo, uint32_t semilla) {
    if (periodo < 1) periodo = 1;
    Celda r;
    r.f1 = 1e9f;
    r.f2 = 1e9f;
    int ix = static_cast<int>(std::floor(p.x));
    int iy = static_cast<int>(std::floor(p.y));
    for (int y = iy - 1; y <= iy + 1; ++y) {
        for (int x = ix - 1; x <= ix + 1; ++x) {
            int wx = envolver(x, periodo);
            int wy = envolver(y, periodo);
            // The hash uses the wrapped cell but the position keeps the unwrapped one: with period
            // 5, cell -1 borrows the offsets of cell 4 yet stays beside cell 0, so distances run
            // on across the seam.
            vec2 punto(static_cast<float>(x) + azar(wx, wy, semilla),
                       static_cast<float>(y) + azar(wx, wy, semilla ^ 0x5bd1e995u));
            float d = glm::length(punto - p);
            if (d < r.f1) {
                // The old nearest distance must move to second place before it is overwritten.
                r.f2 = r.f1;
                r.f1 = d;
                r.id = mezclar(static_cast<uint32_t>(wx * 977 + wy) ^ semilla);
                r.centro = punto;
            } else if (d < r.f2) {
                r.f2 = d;
            }
        }
    }
    return r;
}

} // namespace ruido
