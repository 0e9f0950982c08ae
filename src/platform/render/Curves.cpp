/*
 * Evaluates keyed curves and gradients and draws start values for the "constant or random" types.
 * Lookups clamp outside the key range, then scan for the first key at or after t and blend
 * linearly from the one before it. That scan relies on keys sorted by time, which is not checked
 * here.
 */
#include "platform/render/Curves.h"

#include "platform/util/Random.h"

#include <algorithm>

float Curve::evaluate(float t) const {
    if (keys.empty()) return 1.0f;
    if (t <= keys.front().x) return keys.front().y;
    if (t >= keys.back().x) return keys.back().y;
    for (size_t i = 1; i < keys.size(); i++) {
        if (t <= keys[i].x) {
            const vec2& a = keys[i - 1];
            const vec2& b = keys[i];
            float span = b.x - a.x;
            // Keys (0, 2) and (0.5, 4) at t = 0.25 give 2 + 2 * 0.25 / 0.5 = 3.
            return span > 0.0f ? a.y + (b.y - a.y) * (t - a.x) / span : b.y;
        }
    }
    return keys.back().y;
}

Gradient Gradient::constant(vec4 c) {
    Gradient g;
    g.colorKeys = {{0.0f, vec3(c)}};
    g.alphaKeys = {{0.0f, c.w}};
    return g;
}

Gradient Gradient::between(vec4 from, vec4 to) {
    Gradient g;
    g.colorKeys = {{0.0f, vec3(from)}, {1.0f, vec3(to)}};
    g.alphaKeys = {{0.0f, from.w}, {1.0f, to.w}};
    return g;
}

namespace {
// The member pointer picks the value to blend, so colour and alpha keys share one search although
// their times are independent.
template <class K, class V> V sampleKeys(const std::vector<K>& keys, float t, V fallback, V K::*field) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return keys.front().*field;
    if (t >= keys.back().time) return keys.back().*field;
    for (size_t i = 1; i < keys.size(); i++) {
        if (t <= keys[i].time) {
            const K& a = keys[i - 1];
            const K& b = keys[i];
            float span = b.time - a.time;
            float f = span > 0.0f ? (t - a.time) / span : 1.0f;
            return a.*field + (b.*field - a.*field) * f;
        }
    }
    return keys.back().*field;
}
} // namespace

vec4 Gradient::evaluate(float t) const {
    vec3 c = sampleKeys(colorKeys, t, vec3(1.0f), &ColorKey::color);
    float a = sampleKeys(alphaKeys, t, 1.0f, &AlphaKey::alpha);
    return vec4(c, a);
}

// A constant takes nothing from the generator, so switching random on shifts the numbers later
// draws get.
float MinMax::sample(Random& r) const { return random ? min + (max - min) * r.value() : min; }

vec4 MinMaxColor::sample(Random& r) const {
    if (!random) return min;
    // One fraction serves all four channels, which keeps the result on the straight line between
    // the two colours.
    float f = r.value();
    return min + (max - min) * f;
}
