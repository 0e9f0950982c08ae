/*
 * Keeps the shared list of renderers and the cached world bounds used for culling. awake() adds a
 * renderer to the list and onDestroy() removes it without a search, so the order of the list is
 * not stable.
 */
#include "platform/render/Renderer.h"

#include "platform/render/LodGroup.h"
#include "platform/render/Render_local.h"
#include "platform/scene/Object.h"

namespace render_detail {
std::vector<Renderer*>& Access::renderers() {
    static std::vector<Renderer*> list;
    return list;
}
} // namespace render_detail

using render_detail::Access;

const std::shared_ptr<Material>& Renderer::material() const {
    static const std::shared_ptr<Material> none;
    return materials.empty() ? none : materials.front();
}

void Renderer::setMaterial(std::shared_ptr<Material> m) {
    if (materials.empty()) materials.push_back(std::move(m));
    else materials.front() = std::move(m);
}

MaterialPropertyBlock& Renderer::properties() {
    if (!properties_) properties_ = std::make_unique<MaterialPropertyBlock>();
    return *properties_;
}

const Bounds& Renderer::bounds() {
    uint32_t v = transform().version();
    uint64_t k = boundsKey();
    // The transform version covers movement and boundsKey() covers changes of shape; either one
    // alone makes the bounds stale.
    if (v != boundsVersion_ || k != boundsKey_) {
        bounds_ = computeBounds();
        boundsVersion_ = v;
        boundsKey_ = k;
    }
    return bounds_;
}

bool Renderer::isVisible() const {
    return visibleFrame_ != 0 && visibleFrame_ == render_detail::frameNumber();
}

void Renderer::awake() {
    auto& list = Access::renderers();
    registryIndex_ = list.size();
    list.push_back(this);
}

void Renderer::onDestroy() {
    render_detail::forgetBatched(*this);
    auto& list = Access::renderers();
    if (registryIndex_ < list.size() && list[registryIndex_] == this) {
        // The last entry fills the gap: when A leaves A, B, C, C moves to slot 0 and must get
        // index 0, or its own removal would miss it.
        list[registryIndex_] = list.back();
        list[registryIndex_]->registryIndex_ = registryIndex_;
        list.pop_back();
    }
    lod_ = nullptr;
}
