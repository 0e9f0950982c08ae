/*
 * Grows, tests and transforms centre-and-half-size boxes, and tests them against frustum planes
 * taken from a clip matrix. Empty boxes are caught before the arithmetic, because their negative
 * extents would distort it. The frustum tests may accept a box just outside a corner, but a
 * rejection means it lies wholly behind one plane.
 */
#include "platform/render/Bounds.h"

#include <cmath>

void Bounds::encapsulate(vec3 p) {
    if (empty()) {
        center = p;
        // A single point is a zero-size box, which counts as not empty.
        extents = vec3(0.0f);
        return;
    }
    *this = fromMinMax(glm::min(min(), p), glm::max(max(), p));
}

void Bounds::encapsulate(const Bounds& b) {
    if (b.empty()) return;
    if (empty()) {
        *this = b;
        return;
    }
    *this = fromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
}

void Bounds::expand(float amount) {
    // A negative amount can make the box empty.
    if (!empty()) extents += vec3(amount);
}

bool Bounds::contains(vec3 p) const {
    if (empty()) return false;
    vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::intersects(const Bounds& b) const {
    if (empty() || b.empty()) return false;
    vec3 d = glm::abs(b.center - center);
    vec3 e = extents + b.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

Bounds Bounds::transformed(const mat4& m) const {
    if (empty()) return *this;
    // The new half size is the absolute rotation-scale part applied to the old one.
    vec3 c = vec3(m * vec4(center, 1.0f));
    // A quarter turn about z takes extents (1, 2, 3) to (2, 1, 3).
    vec3 e(0.0f);
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++) e[row] += std::abs(m[col][row]) * extents[col];
    return {c, e};
}

Frustum Frustum::fromMatrix(const mat4& m) {
    // Gribb and Hartmann: rows of the clip matrix combined; glm indexes [column][row].
    auto row = [&](int r) { return vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    Frustum f;
    f.planes[0] = row(3) + row(0);
    f.planes[1] = row(3) - row(0);
    f.planes[2] = row(3) + row(1);
    f.planes[3] = row(3) - row(1);
    f.planes[4] = row(3) + row(2);
    f.planes[5] = row(3) - row(2);
    for (vec4& p : f.planes) {
        float len = glm::length(vec3(p));
        // Unit normals make p.w a distance, which intersectsSphere needs to compare with its
        // radius.
        if (len > 0.0f) p /= len;
    }
    return f;
}

bool Frustum::intersects(const Bounds& b) const {
    if (b.empty()) return false;
    for (const vec4& p : planes) {
        vec3 n(p);
        // The box's reach along n: (0.6, 0.8, 0) with extents (1, 2, 3) gives 2.2.
        float r = std::abs(n.x) * b.extents.x + std::abs(n.y) * b.extents.y + std::abs(n.z) * b.extents.z;
        if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    return true;
}

bool Frustum::intersectsSphere(vec3 c, float r) const {
    for (const vec4& p : planes)
        if (glm::dot(vec3(p), c) + p.w < -r) return false;
    return true;
}
