// A camera on a scene object: looks along its object's forward (+z) with y up, in the left-handed frame.
// Enabled cameras draw by increasing depth into the screen (or their target texture). Each may have a
// post-processing hook that receives the camera's picture and the destination.
#pragma once

#include "platform/render/Bounds.h"
#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Math.h"

#include <functional>
#include <memory>
#include <vector>

class RenderTarget;
class Material;
class Camera;

enum class CameraClear {
    Sky,     // the settings' skybox (the background colour when there is none), clears depth
    Color,   // the background colour, clears depth
    Depth,   // keeps the picture of earlier cameras, clears depth
    Nothing, // keeps both
};

struct Ray {
    vec3 origin{0.0f};
    vec3 direction{0.0f, 0.0f, 1.0f}; // unit length
};

// What a post-processing hook gets once per rendered frame of its camera. The source holds the camera's
// picture in linear light (HDR when the camera and the settings allow it); the hook must fill the whole
// destination, also in linear light: the renderer encodes the screen for display. Temporary targets come
// from RenderTarget::getTemporary, drawing from Render::blit.
struct PostContext {
    Camera& camera;
    const std::shared_ptr<RenderTarget>& source;
    const std::shared_ptr<RenderTarget>& destination;
};

class Camera : public Component {
public:
    float fov = 60.0f;  // vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    LayerMask cullingMask = Layers::kAll;
    float depth = 0.0f; // drawing order: lower first
    CameraClear clearFlags = CameraClear::Sky;
    vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f}; // sRGB
    bool fog = true;        // the settings' fog applies to this camera
    bool allowHdr = true;   // HDR picture for the post hook when the settings allow it
    bool allowMsaa = true;  // multisampling by the settings' sample count
    bool isMain = false;    // Camera::main() prefers it
    std::shared_ptr<RenderTarget> targetTexture; // null = the screen

    std::function<void(const PostContext&)> postProcess;
    std::function<void(Camera&)> onPreRender;  // just before this camera draws
    std::function<void(Camera&)> onPostRender; // just after (post-processing included)

    // The enabled camera marked main, else the first enabled one; null when none.
    static Camera* main();
    static const std::vector<Camera*>& all();

    // --- Projection (works headless; pixel sizes come from the target or the window) ---
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    mat4 viewMatrix() const;
    mat4 projectionMatrix() const;
    mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }
    // Pixels from the bottom-left corner; z = distance along the view direction in metres (negative behind).
    vec3 worldToScreenPoint(vec3 p) const;
    // 0-1 from the bottom-left corner; z as above.
    vec3 worldToViewportPoint(vec3 p) const;
    // The point at viewport (x, y) and z metres in front of the camera.
    vec3 viewportToWorldPoint(vec3 v) const;
    vec3 screenToWorldPoint(vec3 s) const;
    Ray viewportPointToRay(vec2 v) const;
    Ray screenPointToRay(vec2 s) const;
    Frustum frustum() const { return Frustum::fromMatrix(viewProjectionMatrix()); }

protected:
    void awake() override;
    void onDestroy() override;
};
