/*
 * Keeps a list of the cameras that have awoken and converts points between world, viewport and
 * pixel space. The screen functions only scale by the pixel size and leave the projection to the
 * viewport functions. Going out uses the view-projection matrix; coming back uses the field of
 * view and the transform, without a matrix inverse. In both directions z is metres along the
 * forward axis, so a result can be fed back in.
 */
#include "platform/render/Camera.h"

#include "platform/app/App.h"
#include "platform/render/RenderTarget.h"
#include "platform/scene/Transform.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace {
std::vector<Camera*>& registry() {
    static std::vector<Camera*> list;
    return list;
}
} // namespace

void Camera::awake() { registry().push_back(this); }
// The list holds raw pointers, so a camera must leave it before its memory goes.
void Camera::onDestroy() { std::erase(registry(), this); }

const std::vector<Camera*>& Camera::all() { return registry(); }

// A marked camera wins at once; otherwise the first active one in awake order is remembered as
// fallback.
Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : registry()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->isMain) return c;
        if (!first) first = c;
    }
    return first;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : std::max(1, App::width()); }
// At least one pixel, so that a window of height 0 does not make aspect() divide by zero.
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : std::max(1, App::height()); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

mat4 Camera::viewMatrix() const {
    // The inverse of the camera's rotation and position; scale is ignored.
    mat4 r = glm::mat4_cast(glm::conjugate(transform().rotation()));
    return r * glm::translate(mat4(1.0f), -transform().position());
}

mat4 Camera::projectionMatrix() const {
    // Near stays positive and far stays beyond it, since the projection divides by their
    // difference.
    float n = std::max(nearPlane, 1e-4f);
    float f = std::max(farPlane, n * 1.001f);
    return glm::perspectiveLH_NO(std::clamp(fov, 0.1f, 179.0f) * math::kDeg2Rad, aspect(), n, f);
}

vec3 Camera::worldToViewportPoint(vec3 p) const {
    vec4 clip = viewProjectionMatrix() * vec4(p, 1.0f);
    float z = glm::dot(p - transform().position(), transform().forward());
    // w is 0 in the plane through the camera, where the divide would blow up; the viewport centre
    // stands in.
    if (std::abs(clip.w) < 1e-12f) return {0.5f, 0.5f, z};
    vec2 ndc = vec2(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, z};
}

vec3 Camera::worldToScreenPoint(vec3 p) const {
    vec3 v = worldToViewportPoint(p);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

vec3 Camera::viewportToWorldPoint(vec3 v) const {
    float t = std::tan(std::clamp(fov, 0.1f, 179.0f) * 0.5f * math::kDeg2Rad);
    // Offset at one metre depth. With fov 60, aspect 2 and v = (1, 0.5, 10), t is 0.577, local is
    // (1.155, 0, 1), and the point lies 11.55 m right and 10 m ahead.
    vec3 local((v.x * 2.0f - 1.0f) * t * aspect(), (v.y * 2.0f - 1.0f) * t, 1.0f);
    return transform().position() + transform().rotation() * (local * v.z);
}

vec3 Camera::screenToWorldPoint(vec3 s) const {
    return viewportToWorldPoint({s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z});
}

Ray Camera::viewportPointToRay(vec2 v) const {
    vec3 far = viewportToWorldPoint({v.x, v.y, 1.0f});
    Ray r;
    r.origin = transform().position();
    r.direction = glm::normalize(far - r.origin);
    return r;
}

Ray Camera::screenPointToRay(vec2 s) const {
    return viewportPointToRay({s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight())});
}
