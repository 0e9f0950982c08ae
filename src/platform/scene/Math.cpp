/*
 * Builds and compares rotations, and interpolates, wraps and steps numbers, angles and vectors.
 * The functions hold no state and lean on a few shared pieces: normalizeSafe supplies the exact
 * zero that fromToRotation tests for, repeat underlies pingPong and deltaAngle, and deltaAngle
 * gives the angle functions their short way round. Degenerate input is mostly caught by small
 * thresholds that return a plain value in place of a division by zero.
 */
#include "platform/scene/Math.h"

#include <algorithm>
#include <cmath>

namespace math {

quat euler(float x, float y, float z) {
    // The rightmost factor acts first. eulerOf reads its matrix elements for exactly this order,
    // so the two must change together.
    return angleAxis(y, kUp) * angleAxis(x, kRight) * angleAxis(z, kForward);
}

static float wrap360(float degrees) {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 below. A tiny negative such as
    // -0.000001 rounds to 360 when 360 is added, which the last test brings back to 0.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

vec3 eulerOf(const quat& q) {
    // The matrix of y * x * z has -sin(x) at row 1, column 2; glm indexes [column][row].
    mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the element slightly past 1, where asin would give NaN.
    float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y = 0.0f;
    float z = 0.0f;
    // The limit lies about 0.26 degrees from vertical. Nearer than that, both arguments of each
    // atan2 shrink towards zero and the angles turn to noise.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: only y + z (or y - z) is defined, so z is taken as 0.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

quat angleAxis(float degrees, vec3 axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

quat lookRotation(vec3 fwd, vec3 up) {
    float len = glm::length(fwd);
    if (len < 1e-6f) return quat(1.0f, 0.0f, 0.0f, 0.0f);
    vec3 f = fwd / len;
    vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-10f) {
        // Forward parallel to up: pick any right axis perpendicular to forward.
        r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kRight, f);
    }
    r = glm::normalize(r);
    // The given up need not be perpendicular to f, so it is rebuilt from f and r. The matrix
    // columns are right, up and forward.
    vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(mat3(r, u, f)));
}

quat fromToRotation(vec3 from, vec3 to) {
    vec3 a = normalizeSafe(from);
    vec3 b = normalizeSafe(to);
    if (sqrMagnitude(a) == 0.0f || sqrMagnitude(b) == 0.0f) return quat(1.0f, 0.0f, 0.0f, 0.0f);
    float d = glm::dot(a, b);
    // Opposite directions leave the axis open, so any perpendicular one serves for the half turn.
    // For a = (1, 0, 0) the cross product with kRight vanishes and kUp gives (0, 0, -1).
    if (d < -0.999999f) {
        vec3 axis = glm::cross(kRight, a);
        if (sqrMagnitude(axis) < 1e-6f) axis = glm::cross(kUp, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    return glm::rotation(a, b);
}

quat slerp(const quat& a, const quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

float angle(const quat& a, const quat& b) {
    // q and -q are the same rotation, hence abs; min keeps rounding from taking acos out of range.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Angles below about 0.16 degrees read as 0, which makes rotateTowards snap to its target.
    return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

quat rotateTowards(const quat& from, const quat& to, float maxDegrees) {
    float total = angle(from, to);
    if (total == 0.0f) return to;
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / total));
}

float angleBetween(vec3 a, vec3 b) {
    float den = std::sqrt(sqrMagnitude(a) * sqrMagnitude(b));
    if (den < 1e-15f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }
vec3 lerp(vec3 a, vec3 b, float t) { return a + (b - a) * clamp01(t); }
vec3 lerpUnclamped(vec3 a, vec3 b, float t) { return a + (b - a) * t; }

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

vec3 moveTowards(vec3 current, vec3 target, float maxDistance) {
    vec3 d = target - current;
    float dist = glm::length(d);
    // The zero test matters for a negative maxDistance, which would otherwise reach 0 / 0.
    if (dist <= maxDistance || dist == 0.0f) return target;
    return current + d / dist * maxDistance;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
    float delta = deltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    // The result is not wrapped: from 350 towards 10 by 15 gives 365.
    return moveTowards(current, current + delta, maxDelta);
}

float repeat(float t, float length) {
    // floor also wraps negatives: -30 over 360 gives 330. The clamp absorbs rounding at the ends.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    // With length 5, t = 7 gives 5 - |7 - 5| = 3.
    return length - std::abs(t - length);
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    // From 350 to 10, repeat gives 20; from 10 to 350 it gives 340, which becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

vec3 projectOnPlane(vec3 v, vec3 normal) {
    float n2 = glm::dot(normal, normal);
    if (n2 < 1e-15f) return v;
    // Dividing by the squared length means the normal need not be unit length.
    return v - normal * (glm::dot(v, normal) / n2);
}

float sqrMagnitude(vec3 v) { return glm::dot(v, v); }

vec3 normalizeSafe(vec3 v) {
    float l = glm::length(v);
    return l > 1e-8f ? v / l : vec3(0.0f);
}

mat4 trs(vec3 position, const quat& rotation, vec3 scale) {
    mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns equals rotation times scale, so scale acts first, along the local axes.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = vec4(position, 1.0f);
    return m;
}

} // namespace math
