// Seeded uniform random numbers (xoshiro128** seeded through splitmix32). Each generator is independent;
// Random::global() is the one shared generator for code that needs no fixed sequence.
#pragma once

#include "platform/util/Vec.h"

#include <cstdint>

class Random {
public:
    explicit Random(uint32_t seed = 0x9E3779B9u) { setSeed(seed); }
    void setSeed(uint32_t seed);

    uint32_t nextU32();
    float value();                            // [0, 1)
    float range(float minInclusive, float maxInclusive);
    int range(int minInclusive, int maxExclusive); // maxExclusive <= minInclusive gives minInclusive
    vec3 insideUnitSphere();
    vec3 onUnitSphere();
    vec2 insideUnitCircle();

    static Random& global(); // main thread only

private:
    uint32_t s_[4]{};
};
