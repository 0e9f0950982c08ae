// Screen-size culling for an object and its children: every renderer under it is hidden while the object's
// height on screen is below cullFraction of the screen height (scaled by Render::settings().lodBias).
#pragma once

#include "platform/render/Bounds.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <vector>

class Renderer;
class Camera;
namespace render_detail {
struct Access;
}

class LodGroup : public Component {
public:
    LodGroup() = default;
    explicit LodGroup(float fraction) : cullFraction(fraction) {}

    float cullFraction = 0.01f;

    // Collects the renderers under the object again (after adding or removing some). Runs at start.
    void recalculate();
    // The object's size used for the test: the largest side of its renderers' world bounds, refreshed when
    // the object moves (children moving on their own are not followed).
    float size();
    // Its height on screen as a fraction of the screen height, as the test sees it (lodBias included).
    float screenFraction(const Camera& cam);
    bool culledFor(const Camera& cam) { return screenFraction(cam) < cullFraction; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    friend struct render_detail::Access;
    void release();
    void refreshBounds();
    std::vector<Ref<Renderer>> renderers_;
    Bounds bounds_;
    uint32_t boundsVersion_ = 0xFFFFFFFFu;
    bool culled_ = false; // for the camera being drawn
    size_t registryIndex_ = 0;
};
