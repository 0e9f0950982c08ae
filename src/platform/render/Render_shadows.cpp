// The sun's cascaded shadow maps: one or two square tiles side by side in a depth atlas, each covering a
// slice of the camera's view up to the shadow distance.
#include "platform/render/Camera.h"
#include "platform/render/Device.h"
#include "platform/render/Light.h"
#include "platform/render/Render_gpu_local.h"
#include "platform/scene/Transform.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace render_detail {
namespace {

// Casters up to this far behind a cascade (towards the sun) still throw their shadow into it.
constexpr float kCasterReach = 300.0f;
// Share of the shadow distance covered by the first of two cascades.
constexpr float kSplit = 0.3f;

int resolutionOf(ShadowResolution r) {
    switch (r) {
    case ShadowResolution::Low: return 512;
    case ShadowResolution::Medium: return 1024;
    case ShadowResolution::High: return 2048;
    case ShadowResolution::VeryHigh: return 4096;
    }
    return 2048;
}

void ensureAtlas(Gpu& g, int width, int height) {
    if (g.shadowWidth == width && g.shadowHeight == height) return;
    g.shadowWidth = width;
    g.shadowHeight = height;
    gl::bindTexture(gl::kUploadUnit, GL_TEXTURE_2D, g.shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl::bindFramebuffer(g.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTexture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

Collector& shadowCollector() {
    static Collector c;
    return c;
}

} // namespace

void renderShadows(const Camera& cam, const View& camView, Light& sun, FrameBlock& f) {
    const RenderSettings& rs = Render::settings();
    Gpu& g = gpu();
    int cascades = std::clamp(rs.shadowCascades, 1, kMaxCascades);
    int res = std::min(resolutionOf(rs.shadowResolution), Device::caps().maxTextureSize / cascades);
    ensureAtlas(g, res * cascades, res);

    float distance = std::min(rs.shadowDistance, cam.farPlane);
    float splits[kMaxCascades] = {cascades == 2 ? distance * kSplit : distance, distance};
    vec3 dir = glm::normalize(sun.direction());
    quat lightRot = math::lookRotation(dir, std::abs(dir.y) > 0.99f ? math::kForward : math::kUp);
    mat4 toLight = glm::mat4_cast(glm::conjugate(lightRot));
    float ty = std::tan(std::clamp(cam.fov, 0.1f, 179.0f) * 0.5f * math::kDeg2Rad);
    float tx = ty * cam.aspect();
    quat camRot = cam.transform().rotation();

    gl::bindFramebuffer(g.shadowFbo);
    glViewport(0, 0, g.shadowWidth, g.shadowHeight);
    gl::setDepth(true, true);
    glClear(GL_DEPTH_BUFFER_BIT);

    for (int c = 0; c < cascades; c++) {
        // The sphere around this slice of the view: its size does not change as the camera turns, which
        // keeps the shadow edges from crawling.
        float n0 = c == 0 ? cam.nearPlane : splits[0];
        float n1 = splits[c];
        vec3 corners[8];
        vec3 centre(0.0f);
        int k = 0;
        for (float d : {n0, n1})
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    corners[k] = camView.position + camRot * vec3(sx * tx * d, sy * ty * d, d);
                    centre += corners[k++];
                }
        centre /= 8.0f;
        float radius = 0.0f;
        for (const vec3& p : corners) radius = std::max(radius, glm::length(p - centre));
        radius = std::ceil(radius * 16.0f) / 16.0f;
        float texel = 2.0f * radius / static_cast<float>(res);

        // Whole texels in light space, so the map moves in texel steps with the camera.
        vec3 lc = vec3(toLight * vec4(centre, 1.0f));
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        mat4 view = glm::translate(mat4(1.0f), -lc) * toLight;
        float zNear = -radius - kCasterReach, zFar = radius;
        mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, zNear, zFar);
        mat4 viewProj = proj * view;

        Collector& sc = shadowCollector();
        sc.clear();
        sc.view = View{};
        sc.view.camera = &cam;
        sc.view.shadowPass = true;
        sc.view.position = camView.position;
        sc.view.forward = dir;
        sc.view.view = view;
        sc.view.viewProj = viewProj;
        sc.view.frustum = Frustum::fromMatrix(viewProj);
        sc.view.frustum.planes[4] = vec4(0.0f, 0.0f, 0.0f, 1.0f); // nothing is too close to the sun
        sc.view.mask = cam.cullingMask;
        collectScene(sc);

        timePass(c == 0 ? RenderPass::Shadow0 : RenderPass::Shadow1);
        gl::bindFramebuffer(g.shadowFbo);
        glViewport(c * res, 0, res, res);
        FrameBlock sf = f;
        sf.view = view;
        sf.viewProj = viewProj;
        uploadFrame(sf);
        uploadInstances(sc.instances);
        drawItems(sc.opaque, true);

        // Clip space to the cascade's tile of the atlas, depth to 0-1.
        mat4 bias(1.0f);
        bias[0][0] = 0.5f / static_cast<float>(cascades);
        bias[3][0] = (0.5f + static_cast<float>(c)) / static_cast<float>(cascades);
        bias[1][1] = 0.5f;
        bias[3][1] = 0.5f;
        bias[2][2] = 0.5f;
        bias[3][2] = 0.5f;
        f.shadowMatrix[c] = bias * viewProj;
        float depthBias = sun.shadowBias * texel / (zFar - zNear);
        f.shadowCascade[c] = vec4(texel, depthBias, static_cast<float>(c) / static_cast<float>(cascades),
                                  static_cast<float>(c + 1) / static_cast<float>(cascades));
    }
    stopPassTimer();
    bool soft = sun.shadows == LightShadows::Soft && rs.shadows == ShadowQuality::All;
    f.shadowParams = vec4(std::clamp(sun.shadowStrength, 0.0f, 1.0f), static_cast<float>(cascades), soft ? 1.0f : 0.0f,
                          distance * 0.85f);
    f.shadowParams2 = vec4(distance, sun.shadowNormalBias, splits[0], 0.0f);
    f.shadowTexel = vec4(1.0f / static_cast<float>(g.shadowWidth), 1.0f / static_cast<float>(g.shadowHeight), 0.0f, 0.0f);
}

} // namespace render_detail
