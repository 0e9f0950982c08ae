/*
 * Generates repeatable pseudo-random numbers from four 32-bit words of state. Each draw goes
 * through nextU32(), so any call shifts the results of all later ones.
 */
#include "platform/util/Random.h"

#include <glm/geometric.hpp>

#include <cmath>

static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

void Random::setSeed(uint32_t seed) {
    uint32_t z = seed;
    for (uint32_t& s : s_) {
        z += 0x9E3779B9u;
        uint32_t x = z;
        x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
        x = (x ^ (x >> 13)) * 0xC2B2AE35u;
        s = x ^ (x >> 16);
    }
    // An all-zero state would stay zero for good.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::nextU32() {
    // Taken from the old state, before the words are mixed.
    uint32_t result = rotl(s_[1] * 5u, 7) * 9u;
    uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

// Uses the top 24 bits, which a float holds exactly, so the result stays below 1.
float Random::value() { return static_cast<float>(nextU32() >> 8) * (1.0f / 16777216.0f); }

float Random::range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint32_t span = static_cast<uint32_t>(maxExclusive - minInclusive);
    // Scales by the high half of the product: a draw of 0x80000000 with span 10 gives 5.
    return minInclusive + static_cast<int>(static_cast<uint64_t>(nextU32()) * span >> 32);
}

vec3 Random::insideUnitSphere() {
    for (;;) {
        vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        // Points in the cube's corners are redrawn, which keeps the density even.
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

vec3 Random::onUnitSphere() {
    for (;;) {
        vec3 p = insideUnitSphere();
        float l = glm::length(p);
        // Very short vectors are redrawn, since dividing by a length near zero is unreliable.
        if (l > 1e-4f) return p / l;
    }
}

vec2 Random::insideUnitCircle() {
    for (;;) {
        vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Random& Random::global() {
    static Random r(0x5EED1234u);
    return r;
}
