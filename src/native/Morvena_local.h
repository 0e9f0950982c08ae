// Arithmetic shared by the generation and the queries of the native core: the smooth step, the float
// to integer conversion, the value noise, the placement random generator and the sine and cosine calls.
// Every client and the server must reach the same bits from the same seed, so each operation here is
// written in the order it is meant to be rounded.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <math.h>

#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif
#if defined(__FAST_MATH__)
#error "the native core needs IEEE single-precision arithmetic: build it without -ffast-math"
#endif
static_assert(FLT_EVAL_METHOD == 0, "the native core needs float expressions evaluated in float, not wider");

namespace morvena_interno {

// 2π rounded to float (bits 0x40C90FDB).
inline constexpr float DosPi = 6.28318530718f;
static_assert(std::bit_cast<uint32_t>(DosPi) == 0x40C90FDBu);

// The compiler folds sinf of a constant with its own exact arithmetic and may merge sinf and cosf of one
// angle into sincosf; either can differ from the library's routine in the last bit, and only in some
// builds. Calling through these pointers keeps Debug and Release on the same library routines.
extern float (*volatile const Seno)(float);
extern float (*volatile const Coseno)(float);

inline float Suave(float t) {
    return t * t * (3.0f - 2.0f * t);
}

inline float Recortar01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Truncation toward zero that saturates instead of overflowing; NaN reads as 0.
inline int32_t Truncar(float v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0f) return INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Lattice value at the integer corner (i, k) for the octave seed s, in [0, 1].
inline float ValorRed(uint32_t i, uint32_t k, uint32_t s) {
    uint32_t h = i * 0x165667B1u + k * 0x27D4EB2Fu + s;
    h = h ^ (h >> 13);
    h = h * 0x4BF19F61u;
    h = (h & 0xFFFFFFu) ^ (h >> 16);
    return static_cast<float>(h) / 16777215.0f;
}

// Fractal value noise in [0, 1]: `octavas` octaves, frequency ×2.03 and amplitude ×0.5 per octave.
inline float Ruido(int32_t semilla, int octavas, float x, float z) {
    float a = 1.0f;
    float f = 1.0f;
    float suma = 0.0f;
    float peso = 0.0f;
    uint32_t s = static_cast<uint32_t>(semilla) * 0x85EBCA77u;
    for (int o = 0; o < octavas; ++o) {
        peso += a;
        const float px = f * x;
        const float pz = f * z;
        f = f * 2.03f;
        const float bx = floorf(px);
        const float bz = floorf(pz);
        const uint32_t ix = static_cast<uint32_t>(static_cast<int32_t>(bx));
        const uint32_t iz = static_cast<uint32_t>(static_cast<int32_t>(bz));
        const float sx = Suave(px - bx);
        const float sz = Suave(pz - bz);
        const float v00 = ValorRed(ix, iz, s);
        const float v10 = ValorRed(ix + 1u, iz, s);
        const float v01 = ValorRed(ix, iz + 1u, s);
        const float v11 = ValorRed(ix + 1u, iz + 1u, s);
        const float abajo = v00 + (v10 - v00) * sx;
        const float arriba = v01 + (v11 - v01) * sx;
        suma += (abajo + (arriba - abajo) * sz) * a;
        a = a * 0.5f;
        s = s + 0x378D8469u;
    }
    return suma / peso;
}

// The placement generator: 32-bit xorshift (13, 17, 5); each draw is uniform in [0, 1) with 24 bits.
struct Azar {
    uint32_t estado = 0;

    explicit Azar(int32_t semilla) : estado(static_cast<uint32_t>(semilla) * 0x2C9277B5u + 0xAC564B05u) {}

    float U() {
        estado ^= estado << 13;
        estado ^= estado >> 17;
        estado ^= estado << 5;
        return static_cast<float>(estado & 0xFFFFFFu) / 16777216.0f;
    }
};

} // namespace morvena_interno
