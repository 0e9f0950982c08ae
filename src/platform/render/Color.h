// Colour helpers: data colours are sRGB, lighting runs in linear light. Values above 1 (HDR emission) follow
// the power curve so that bright colours keep growing.
#pragma once

#include "platform/scene/Math.h"

#include <cmath>

namespace color {

inline float srgbToLinear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    if (c <= 1.0f) return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.2f);
}

inline float linearToSrgb(float c) {
    if (c <= 0.0031308f) return c * 12.92f;
    if (c <= 1.0f) return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return std::pow(c, 1.0f / 2.2f);
}

// Alpha is never converted.
inline vec4 toLinear(vec4 c) { return {srgbToLinear(c.x), srgbToLinear(c.y), srgbToLinear(c.z), c.w}; }
inline vec4 toSrgb(vec4 c) { return {linearToSrgb(c.x), linearToSrgb(c.y), linearToSrgb(c.z), c.w}; }
inline vec3 toLinear(vec3 c) { return {srgbToLinear(c.x), srgbToLinear(c.y), srgbToLinear(c.z)}; }

} // namespace color
