// The base of everything drawn from the scene: mesh, skinned mesh, line and trail renderers and particle
// systems. It holds the materials, shadow flags and per-renderer property overrides, keeps the world bounds
// used for culling, and says whether it was drawn last frame. Subclasses that override awake() or
// onDestroy() call the base versions (they register the renderer).
#pragma once

#include "platform/render/Bounds.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

class LodGroup;
namespace render_detail {
class Collector;
struct Access;
struct Batch;
} // namespace render_detail

enum class ShadowMode {
    Off,         // casts no shadow
    On,          // drawn and casts a shadow
    ShadowsOnly, // only its shadow is drawn (a first-person player's own body)
};

class Renderer : public Component {
public:
    ShadowMode castShadows = ShadowMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0; // transparent renderers of one queue: higher draws later
    // Static world geometry (terrain): the sun's shadow map keeps its depth while the sun and the view's
    // region stay put, as for batches. Moving it anyway only costs a redraw of the kept depth.
    bool isStatic = false;

    // One material per sub-mesh; the last one repeats for extra sub-meshes. Null draws magenta.
    const std::shared_ptr<Material>& material() const;
    void setMaterial(std::shared_ptr<Material> m);
    std::vector<std::shared_ptr<Material>> materials;

    // Per-renderer overrides laid over the materials (made on first use).
    MaterialPropertyBlock& properties();
    bool hasProperties() const { return properties_ && !properties_->empty(); }
    void clearProperties() { properties_.reset(); }

    // World-space bounds used for culling (recomputed when the transform or the geometry changed).
    const Bounds& bounds();
    // Drawn by a camera or a shadow pass during the last rendered frame.
    bool isVisible() const;
    LodGroup* lodGroup() const { return lod_; }

protected:
    void awake() override;
    void onDestroy() override;
    virtual Bounds computeBounds() = 0;
    // Local-space state that changes the bounds (mesh version, particle count); compared every frame.
    virtual uint64_t boundsKey() const { return 0; }
    // Adds this renderer's draws for the camera or shadow pass being collected.
    virtual void collect(render_detail::Collector& c) = 0;

private:
    friend struct render_detail::Access;
    friend class LodGroup;
    std::unique_ptr<MaterialPropertyBlock> properties_;
    Bounds bounds_;
    uint32_t boundsVersion_ = 0xFFFFFFFFu; // transform version the bounds were computed at
    uint64_t boundsKey_ = ~0ull;
    uint64_t visibleFrame_ = 0; // frame number when last drawn
    LodGroup* lod_ = nullptr;   // set by the group, cleared when either goes away
    render_detail::Batch* batch_ = nullptr; // the static batch that draws this renderer, if any
    bool neverBatch_ = false;               // left a batch by changing: stays on its own
    size_t registryIndex_ = 0;
};
