// Camera-facing ribbons: a line through given points (tracers) and a trail that follows its object and
// fades by age (rocket trails). Colours are sRGB; widths in metres. Neither casts shadows by default.
#pragma once

#include "platform/render/Curves.h"
#include "platform/render/Renderer.h"

#include <span>
#include <vector>

class LineRenderer : public Renderer {
public:
    LineRenderer();

    std::vector<vec3> points;
    bool useWorldSpace = true; // false: points are in the object's local space
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1.0f;
    vec4 startColor{1.0f};
    vec4 endColor{1.0f};

    void setPositions(std::span<const vec3> p) { points.assign(p.begin(), p.end()); }
    int positionCount() const { return static_cast<int>(points.size()); }

protected:
    Bounds computeBounds() override;
    uint64_t boundsKey() const override;
    void collect(render_detail::Collector& c) override;
};

class TrailRenderer : public Renderer {
public:
    TrailRenderer();

    float time = 5.0f;                // seconds a point lives
    Curve widthCurve = Curve::constant(1.0f); // over the trail, 0 at the head, 1 at the tail
    float widthMultiplier = 1.0f;
    Gradient colorGradient;           // over the trail, 0 at the head
    float minVertexDistance = 0.1f;   // a new point after moving this far
    bool emitting = true;

    void clear();
    int positionCount() const { return static_cast<int>(points_.size()); }
    vec3 position(int i) const { return points_[static_cast<size_t>(i)].position; }

protected:
    void lateUpdate(float dt) override;
    Bounds computeBounds() override;
    uint64_t boundsKey() const override;
    void collect(render_detail::Collector& c) override;

private:
    struct Point {
        vec3 position;
        float born; // game clock
    };
    std::vector<Point> points_; // oldest first; the object's own position is drawn as the head
    uint64_t changes_ = 0;
};
