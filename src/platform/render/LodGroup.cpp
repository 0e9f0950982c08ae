/*
 * Estimates how tall a group of renderers looks on screen. A group registers on awake, then on
 * start claims the renderers below it by setting a link on each, which it takes back when
 * destroyed. Size queries share one cached bounds, rebuilt when the transform's version changes.
 */
#include "platform/render/LodGroup.h"

#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/render/Render_local.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Object.h"

#include <algorithm>
#include <cmath>

namespace render_detail {
std::vector<LodGroup*>& Access::lodGroups() {
    static std::vector<LodGroup*> list;
    return list;
}
bool& Access::lodCulled(LodGroup& g) {
    return g.culled_;
}
size_t& Access::lodIndex(LodGroup& g) {
    return g.registryIndex_;
}
Bounds Access::lodBounds(LodGroup& g) {
    g.refreshBounds();
    return g.bounds_;
}
} // namespace render_detail

using render_detail::Access;

void LodGroup::awake() {
    auto& list = Access::lodGroups();
    registryIndex_ = list.size();
    list.push_back(this);
}

void LodGroup::start() {
    recalculate();
}

void LodGroup::onDestroy() {
    release();
    auto& list = Access::lodGroups();
    // Swap and pop: the last group takes the freed slot, and its stored index must follow. With A,
    // B, C, destroying A puts C at index 0. The test skips a group that is not in the list.
    if (registryIndex_ < list.size() && list[registryIndex_] == this) {
        list[registryIndex_] = list.back();
        Access::lodIndex(*list[registryIndex_]) = registryIndex_;
        list.pop_back();
    }
}

void LodGroup::release() {
    // Another group may have claimed a renderer since, so only links still pointing here are
    // cleared.
    for (auto& r : renderers_)
        if (Renderer* p = r.get())
            if (Access::lod(*p) == this) Access::setLod(*p, nullptr);
    renderers_.clear();
}

void LodGroup::recalculate() {
    release();
    for (Renderer* r : object().getAllInChildren<Renderer>(true)) {
        renderers_.emplace_back(r);
        Access::setLod(*r, this);
    }
    // Meant to differ from the transform's version, so the next query rebuilds the bounds.
    boundsVersion_ = 0xFFFFFFFFu;
}

void LodGroup::refreshBounds() {
    uint32_t v = transform().version();
    if (v == boundsVersion_) return;
    boundsVersion_ = v;
    bounds_ = Bounds{};
    for (auto& r : renderers_)
        if (Renderer* p = r.get()) bounds_.encapsulate(p->bounds());
}

float LodGroup::size() {
    refreshBounds();
    if (bounds_.empty()) return 0.0f;
    vec3 s = bounds_.size();
    return std::max({s.x, s.y, s.z});
}

float LodGroup::screenFraction(const Camera& cam) {
    refreshBounds();
    if (bounds_.empty()) return 0.0f;
    // Height of a sphere of the group's size at its distance, over the height the view covers there.
    float d = glm::length(bounds_.center - cam.transform().position());
    float halfView = std::tan(cam.fov * 0.5f * math::kDeg2Rad);
    // A camera at the centre or a zero field of view would divide by zero; both count as filling
    // the view.
    if (d < 1e-4f || halfView <= 0.0f) return 1.0f;
    // Size 2 at 10 m with a 90 degree fov gives 2 / (2 * 10 * 1) = 0.1 before the bias.
    return size() / (2.0f * d * halfView) * Render::settings().lodBias;
}
