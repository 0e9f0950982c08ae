// The sun's cascaded shadow maps: one or two square tiles side by side in a depth atlas, each covering a
// slice of the camera's view up to the shadow distance.
//
// Static world geometry (batches and cut meshes) is drawn into a cached copy of each tile that covers a
// region half as wide again as the slice; while the slice stays inside that region, the sun keeps its
// direction and the static casters stay the same, the cached depth is copied into the atlas and only the
// moving casters are drawn over it; with no moving casters the cache itself is the frame's shadow map.
#include "platform/render/Camera.h"
#include "platform/render/Device.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/Render_gpu_local.h"
#include "platform/scene/Transform.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace render_detail {

void shadowMapStorage(GLuint tex, int width, int height) {
    gl::bindTexture(gl::kUploadUnit, GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Read as a shadow map: filtered depth comparisons.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

namespace {

// Casters up to this far behind a cascade (towards the sun) still throw their shadow into it.
constexpr float kCasterReach = 300.0f;
// Share of the shadow distance covered by the first of two cascades.
constexpr float kSplit = 0.3f;

int resolutionOf(ShadowResolution r) {
    switch (r) {
    case ShadowResolution::Low:
        return 512;
    case ShadowResolution::Medium:
        return 1024;
    case ShadowResolution::High:
        return 2048;
    case ShadowResolution::VeryHigh:
        return 4096;
    }
    return 2048;
}

// Region of the cached static tile, in units of the slice's radius.
constexpr float kCacheMargin = 1.5f;

struct CascadeCache {
    bool valid = false;
    uint32_t generation = 0; // device generation of the cache texture
    vec3 centre{0.0f};       // light space, snapped to texels
    float radius = 0.0f;
    vec3 sun{0.0f};
    int resolution = 0;
    uint64_t casters = 0; // hash of the static casters drawn
};

CascadeCache& cache(int c) {
    static std::array<CascadeCache, kMaxCascades> caches;
    return caches[static_cast<size_t>(c)];
}

void depthTexture(GLuint tex, GLuint fbo, int width, int height) {
    shadowMapStorage(tex, width, height);
    gl::bindFramebuffer(fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

void ensureAtlas(Gpu& g, int width, int height) {
    if (g.shadowWidth == width && g.shadowHeight == height && g.shadowCacheTexture) return;
    g.shadowWidth = width;
    g.shadowHeight = height;
    depthTexture(g.shadowTexture, g.shadowFbo, width, height);
    if (!g.shadowCacheTexture) {
        glGenTextures(1, &g.shadowCacheTexture);
        glGenFramebuffers(1, &g.shadowCacheFbo);
    }
    depthTexture(g.shadowCacheTexture, g.shadowCacheFbo, width, height);
    for (int c = 0; c < kMaxCascades; c++) cache(c).valid = false;
}

Collector& shadowCollector() {
    static Collector c;
    return c;
}

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// What the static casters of a tile are: which meshes, which parts, with which materials.
uint64_t staticHash(const std::vector<DrawItem>& items) {
    uint64_t h = 1469598103934665603ull;
    for (const DrawItem& it : items) {
        if (!it.staticCaster) continue;
        h = mix(h, reinterpret_cast<uintptr_t>(it.mesh));
        h = mix(h, it.mesh ? it.mesh->version() : 0);
        h = mix(h, (static_cast<uint64_t>(it.rangeFirst) << 32) | it.rangeCount);
        h = mix(h, it.material ? (static_cast<uint64_t>(it.material->id()) << 32 | it.material->version()) : 0);
        if (it.model) {
            // The whole placement: a static caster that was moved or turned anyway is drawn again.
            const float* m = &(*it.model)[0][0];
            for (int k = 0; k < 16; k++) h = mix(h, std::bit_cast<uint32_t>(m[k]));
        }
    }
    return h;
}

// Picks the static or the moving casters into scratch; false when there are none.
bool pick(const std::vector<DrawItem>& items, bool wantStatic, std::vector<DrawItem>& scratch) {
    scratch.clear();
    for (const DrawItem& it : items)
        if (it.staticCaster == wantStatic) scratch.push_back(it);
    return !scratch.empty();
}

// The cached static depth of a tile into the atlas.
void copyTile(const Gpu& g, int x0, int res) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.shadowCacheFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.shadowFbo);
    glBlitFramebuffer(x0, 0, x0 + res, res, x0, 0, x0 + res, res, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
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

    // Every tile of the atlas is the copy of its cached tile before moving casters are drawn over it.
    g.shadowSampled = g.shadowTexture;
    static std::vector<DrawItem> scratch;
    bool moving = false;
    std::array<bool, kMaxCascades> pending{}; // tiles not copied into the atlas yet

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
        float slice = 0.0f;
        for (const vec3& p : corners) slice = std::max(slice, glm::length(p - centre));
        slice = std::ceil(slice * 16.0f) / 16.0f;

        // The tile covers a region around the slice that is kept while the slice stays inside it: its
        // size does not change as the camera turns, and it moves in whole texels, which keeps the shadow
        // edges from crawling.
        CascadeCache& cc = cache(c);
        if (cc.generation != g.generation) cc = CascadeCache{false, g.generation};
        vec3 want = vec3(toLight * vec4(centre, 1.0f));
        float radius = std::ceil(slice * kCacheMargin * 16.0f) / 16.0f;
        bool keep = cc.valid && cc.resolution == res && std::abs(cc.radius - radius) < 1e-3f &&
                    glm::dot(cc.sun, dir) > 0.99999f && glm::length(want - cc.centre) + slice <= radius * 0.98f;
        float texel = 2.0f * radius / static_cast<float>(res);
        vec3 lc = keep ? cc.centre : want;
        if (!keep) {
            lc.x = std::floor(lc.x / texel) * texel;
            lc.y = std::floor(lc.y / texel) * texel;
        }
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
        FrameBlock sf = f;
        sf.view = view;
        sf.viewProj = viewProj;
        uploadFrame(sf);
        uploadInstances(sc.instances);
        uint64_t casters = staticHash(sc.opaque);
        int x0 = c * res;
        if (!keep || cc.casters != casters) {
            // The static casters again, into the cached tile.
            gl::bindFramebuffer(g.shadowCacheFbo);
            glViewport(x0, 0, res, res);
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, 0, res, res);
            gl::setDepth(true, true);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            if (pick(sc.opaque, true, scratch)) drawItems(scratch, true);
            cc.valid = true;
            cc.centre = lc;
            cc.radius = radius;
            cc.sun = dir;
            cc.resolution = res;
            cc.casters = casters;
            mutableStats().shadowCacheRedraws++;
        }
        if (pick(sc.opaque, false, scratch)) {
            copyTile(g, x0, res);
            gl::bindFramebuffer(g.shadowFbo);
            glViewport(x0, 0, res, res);
            drawItems(scratch, true);
            moving = true;
        } else {
            pending[static_cast<size_t>(c)] = true;
        }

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
    if (!moving) {
        g.shadowSampled = g.shadowCacheTexture;
    } else {
        for (int c = 0; c < cascades; c++)
            if (pending[static_cast<size_t>(c)]) copyTile(g, c * res, res);
        gl::bindFramebuffer(g.shadowFbo);
    }
    stopPassTimer();
    bool soft = sun.shadows == LightShadows::Soft && rs.shadows == ShadowQuality::All;
    f.shadowParams = vec4(std::clamp(sun.shadowStrength, 0.0f, 1.0f), static_cast<float>(cascades), soft ? 1.0f : 0.0f,
                          distance * 0.85f);
    f.shadowParams2 = vec4(distance, sun.shadowNormalBias, splits[0], 0.0f);
    f.shadowTexel =
        vec4(1.0f / static_cast<float>(g.shadowWidth), 1.0f / static_cast<float>(g.shadowHeight), 0.0f, 0.0f);
}

} // namespace render_detail
