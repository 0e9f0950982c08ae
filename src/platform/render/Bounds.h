// Axis-aligned boxes and view frustums for culling. A Bounds with negative extents is empty.
#pragma once

#include "platform/scene/Math.h"

#include <array>

struct Bounds {
    vec3 center{0.0f};
    vec3 extents{-1.0f}; // half size; negative = empty

    static Bounds fromMinMax(vec3 mn, vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
    bool empty() const { return extents.x < 0.0f || extents.y < 0.0f || extents.z < 0.0f; }
    vec3 min() const { return center - extents; }
    vec3 max() const { return center + extents; }
    vec3 size() const { return extents * 2.0f; }
    void encapsulate(vec3 p);
    void encapsulate(const Bounds& b);
    void expand(float amount); // grows every side by amount
    bool contains(vec3 p) const;
    bool intersects(const Bounds& b) const;
    // The box around this box after the transform m.
    Bounds transformed(const mat4& m) const;
};

// Six planes (left, right, bottom, top, near, far) facing inwards, from a clip matrix in GL conventions.
struct Frustum {
    std::array<vec4, 6> planes{};

    static Frustum fromMatrix(const mat4& viewProj);
    bool intersects(const Bounds& b) const;
    bool intersectsSphere(vec3 c, float r) const;
};
