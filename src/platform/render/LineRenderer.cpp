/*
 * Turns lists of points into camera-facing strips and queues each strip as one draw item. In
 * collect, both renderers fill a shared scratch with world-space points, work out each point's
 * fraction of the total length, derive width and linear colour from it, then append vertices and
 * add an item covering them. The trail also records its object's path in lateUpdate and drops
 * points by age. Both build their bounds key from state that changes when their stored points do.
 */
#include "platform/render/LineRenderer.h"

#include "platform/render/Color.h"
#include "platform/render/Render_local.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cstring>

// Sections: ribbons, line renderer, trail renderer.

// --- Ribbons ---
namespace {

// A camera-facing strip through the points; width and colour per point. Writes 2 vertices per point.
void ribbon(render_detail::Collector& c, std::span<const vec3> pts, const float* widths, const vec4* colors,
            const float* along, uint32_t& first, uint32_t& count) {
    // The strip starts where the shared vertex list ends now, so this is read before anything is
    // pushed. With fewer than two points count stays 0, and addRibbonItem then queues nothing.
    first = static_cast<uint32_t>(c.ribbons.size());
    count = 0;
    size_t n = pts.size();
    if (n < 2) return;
    vec3 eye = c.view.position;
    for (size_t i = 0; i < n; i++) {
        // Inner points take the direction between both neighbours, which evens out a bend; the two
        // ends use their single segment.
        vec3 prev = pts[i > 0 ? i - 1 : i];
        vec3 next = pts[i + 1 < n ? i + 1 : i];
        vec3 t = next - prev;
        // Neighbours that coincide, as in a line going A, B, A, give no direction, so one
        // adjoining segment is used instead.
        if (glm::dot(t, t) < 1e-12f) t = i + 1 < n ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
        // Perpendicular to both the line and the ray to the eye, so the flat of the strip faces
        // the camera. With t (2, 0, 0) and the eye 5 m away along +z, the cross product is (0,
        // -10, 0) and side becomes (0, -1, 0); a width of 0.1 puts the edges 0.05 m to either
        // side.
        vec3 side = glm::cross(t, eye - pts[i]);
        float l = glm::length(side);
        // A line pointing straight at the eye has no perpendicular; the fixed +y avoids a division
        // by zero.
        side = l > 1e-9f ? side / l : vec3(0.0f, 1.0f, 0.0f);
        side *= widths[i] * 0.5f;
        c.ribbons.push_back({pts[i] - side, {along[i], 0.0f}, colors[i]});
        c.ribbons.push_back({pts[i] + side, {along[i], 1.0f}, colors[i]});
    }
    count = static_cast<uint32_t>(n * 2);
}

void addRibbonItem(render_detail::Collector& c, Renderer& r, uint32_t first, uint32_t count, const Bounds& b) {
    if (count == 0) return;
    render_detail::DrawItem item;
    item.kind = render_detail::ItemKind::Ribbon;
    item.renderer = &r;
    item.material = r.material().get();
    // The vertices are already in world space, so the model matrix must not move them again.
    item.model = &render_detail::identity();
    item.block = r.hasProperties() ? &r.properties() : nullptr;
    item.receiveShadows = r.receiveShadows;
    item.lightMask = c.lightMask(b, r.object().layer());
    item.first = first;
    item.count = count;
    item.distance = glm::length(b.center - c.view.position);
    c.add(item, r.sortingOrder);
}

// Scratch shared by every ribbon of a frame (main thread only).
struct Scratch {
    std::vector<vec3> points;
    std::vector<float> widths, along;
    std::vector<vec4> colors;
    void resize(size_t n) {
        points.resize(n);
        widths.resize(n);
        along.resize(n);
        colors.resize(n);
    }
};
Scratch& scratch() {
    // Kept between calls so the vectors reuse their memory. ribbon copies the values into the
    // collector, so the next renderer may overwrite them.
    static Scratch s;
    return s;
}

// Fractions of the length along the polyline, 0 at the first point and 1 at the last.
void fractions(std::span<const vec3> pts, std::vector<float>& out) {
    out.resize(pts.size());
    float total = 0.0f;
    for (size_t i = 0; i < pts.size(); i++) {
        if (i > 0) total += glm::length(pts[i] - pts[i - 1]);
        out[i] = total;
    }
    // Running distances 0, 3 and 4 become 0, 0.75 and 1. Points that all coincide have no length
    // and get 0 throughout.
    for (float& f : out) f = total > 0.0f ? f / total : 0.0f;
}

} // namespace

// --- Line renderer ---
LineRenderer::LineRenderer() { castShadows = ShadowMode::Off; }

Bounds LineRenderer::computeBounds() {
    Bounds b;
    const mat4& m = transform().localToWorld();
    for (const vec3& p : points) b.encapsulate(useWorldSpace ? p : vec3(m * vec4(p, 1.0f)));
    // Widths run linearly between the two ends, so the larger one covers the whole line, and half
    // of it sticks out on each side.
    b.expand(std::max(startWidth, endWidth) * widthMultiplier * 0.5f);
    return b;
}

uint64_t LineRenderer::boundsKey() const {
    // Points are a public array: hash them (lines are short).
    uint64_t h = 1469598103934665603ull ^ (useWorldSpace ? 1u : 0u);
    // Xor followed by multiply makes the order of the values count. The float's bits are copied
    // with memcpy because reading them through a cast pointer would be undefined behaviour.
    auto mix = [&](float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        h = (h ^ u) * 1099511628211ull;
    };
    for (const vec3& p : points) {
        mix(p.x);
        mix(p.y);
        mix(p.z);
    }
    mix(startWidth);
    mix(endWidth);
    mix(widthMultiplier);
    return h;
}

void LineRenderer::collect(render_detail::Collector& c) {
    if (c.view.shadowPass || points.size() < 2) return;
    Scratch& s = scratch();
    s.resize(points.size());
    const mat4& m = transform().localToWorld();
    for (size_t i = 0; i < points.size(); i++) s.points[i] = useWorldSpace ? points[i] : vec3(m * vec4(points[i], 1.0f));
    fractions(s.points, s.along);
    // Converted before the blend below, so colours mix in linear light.
    vec4 a = color::toLinear(startColor), b = color::toLinear(endColor);
    for (size_t i = 0; i < points.size(); i++) {
        float t = s.along[i];
        // Width and colour follow length, not point index, so uneven spacing does not distort the
        // taper: from 0.1 to 0.3, t = 0.75 gives 0.25.
        s.widths[i] = (startWidth + (endWidth - startWidth) * t) * widthMultiplier;
        s.colors[i] = a + (b - a) * t;
    }
    uint32_t first = 0, count = 0;
    ribbon(c, s.points, s.widths.data(), s.colors.data(), s.along.data(), first, count);
    addRibbonItem(c, *this, first, count, bounds());
}

// --- Trail renderer ---
TrailRenderer::TrailRenderer() { castShadows = ShadowMode::Off; }

void TrailRenderer::clear() {
    points_.clear();
    // boundsKey returns this count, so every edit of points_ has to raise it.
    changes_++;
}

void TrailRenderer::lateUpdate(float /*dt*/) {
    float now = Time::now();
    // Points older than the trail's time fall off the tail.
    size_t dead = 0;
    while (dead < points_.size() && now - points_[dead].born > time) dead++;
    if (dead > 0) {
        points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(dead));
        changes_++;
    }
    // Tested after the expiry above, so recorded points still age away once emitting is off.
    if (!emitting) return;
    vec3 p = transform().position();
    // Distance is measured from the last recorded point, not the last frame, so slow movement adds
    // up: at 0.04 m a frame and 0.1 m spacing, a point lands every third frame.
    if (points_.empty() || glm::length(p - points_.back().position) >= minVertexDistance) {
        points_.push_back({p, now});
        changes_++;
    }
}

Bounds TrailRenderer::computeBounds() {
    Bounds b;
    for (const Point& p : points_) b.encapsulate(p.position);
    // The strip's head is drawn at the object itself, which may lie beyond the newest recorded
    // point.
    b.encapsulate(transform().position());
    float w = 0.0f;
    for (const vec2& k : widthCurve.keys) w = std::max(w, k.y);
    if (widthCurve.keys.empty()) w = 1.0f;
    b.expand(w * widthMultiplier * 0.5f);
    return b;
}

uint64_t TrailRenderer::boundsKey() const { return changes_; }

void TrailRenderer::collect(render_detail::Collector& c) {
    if (c.view.shadowPass) return;
    // Head first: the object's position now, then the recorded points from newest to oldest.
    Scratch& s = scratch();
    s.points.clear();
    vec3 head = transform().position();
    s.points.push_back(head);
    // Counts an unsigned index down safely, even for an empty list. Points almost on top of the
    // last kept one are skipped: a point recorded this frame can equal the head and would add a
    // zero-length segment.
    for (size_t i = points_.size(); i-- > 0;)
        if (glm::length(points_[i].position - s.points.back()) > 1e-5f) s.points.push_back(points_[i].position);
    if (s.points.size() < 2) return;
    size_t n = s.points.size();
    s.widths.resize(n);
    s.colors.resize(n);
    fractions(s.points, s.along);
    for (size_t i = 0; i < n; i++) {
        float t = s.along[i];
        s.widths[i] = widthCurve.evaluate(t) * widthMultiplier;
        s.colors[i] = color::toLinear(colorGradient.evaluate(t));
    }
    uint32_t first = 0, count = 0;
    ribbon(c, s.points, s.widths.data(), s.colors.data(), s.along.data(), first, count);
    addRibbonItem(c, *this, first, count, bounds());
}
