// Values over a normalised time 0-1 (particle life, trail length): piecewise-linear curves, colour gradients
// with separate colour and alpha keys, and "constant or random between two" values drawn per particle.
#pragma once

#include "platform/scene/Math.h"

#include <vector>

class Random;

struct Curve {
    std::vector<vec2> keys; // (time 0-1, value), sorted by time; empty evaluates to 1

    static Curve constant(float v) { return Curve{{{0.0f, v}}}; }
    static Curve linear(float from, float to) { return Curve{{{0.0f, from}, {1.0f, to}}}; }
    // Clamped to the first and last key outside their times.
    float evaluate(float t) const;
};

struct Gradient {
    struct ColorKey {
        float time = 0.0f;
        vec3 color{1.0f}; // sRGB
    };
    struct AlphaKey {
        float time = 0.0f;
        float alpha = 1.0f;
    };
    std::vector<ColorKey> colorKeys; // sorted by time; empty = white
    std::vector<AlphaKey> alphaKeys; // sorted by time; empty = opaque

    static Gradient constant(vec4 c);
    static Gradient between(vec4 from, vec4 to);
    vec4 evaluate(float t) const; // sRGB colour and alpha
};

// A start value: one constant, or uniformly random between two per particle.
struct MinMax {
    float min = 0.0f;
    float max = 0.0f;
    bool random = false;

    MinMax() = default;
    MinMax(float v) : min(v), max(v) {} // NOLINT: a plain number reads as a constant
    static MinMax between(float a, float b) {
        MinMax m;
        m.min = a;
        m.max = b;
        m.random = true;
        return m;
    }
    float sample(Random& r) const;
    float largest() const { return min > max ? min : max; }
};

struct MinMaxColor {
    vec4 min{1.0f}; // sRGB
    vec4 max{1.0f};
    bool random = false;

    MinMaxColor() = default;
    MinMaxColor(vec4 c) : min(c), max(c) {} // NOLINT
    static MinMaxColor between(vec4 a, vec4 b) {
        MinMaxColor m;
        m.min = a;
        m.max = b;
        m.random = true;
        return m;
    }
    vec4 sample(Random& r) const; // sRGB
};
