/*
 * Runs the frame: gathers what each camera sees, sorts it, draws it into a linear picture and
 * encodes that to the window. The app's render hook calls renderFrame, which draws the active
 * cameras in depth order through renderCamera. That picks lights, fills the shared Collector
 * through collectScene, draws shadows if the sun casts them, then opaque items, sky, transparent
 * items and any post pass. Immediate draws wait in groups until the frame's end empties them. One
 * static State holds it all, and its light arrays and Collector are overwritten by the next
 * camera, so nothing may keep views or items beyond their camera.
 */
#include "platform/render/Render.h"

#include "platform/app/App.h"
#include "platform/render/BuiltinShaders_local.h"
#include "platform/render/Camera.h"
#include "platform/render/Color.h"
#include "platform/render/Device.h"
#include "platform/render/Light.h"
#include "platform/render/LodGroup.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Render_gpu_local.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

// Sections: state, install, defaults, GPU objects, immediate draws, collecting, lights, cameras, frame.

namespace render_detail {
namespace {

// --- State ---
struct Group {
    // mesh, material and options form the key by which drawInstanced finds a group again. The
    // shared pointers keep both assets alive while the group waits to be drawn.
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    InstanceOptions options;
    std::vector<mat4> transforms; // this frame's; capacity kept between frames
    // The frame number of the latest drawInstanced call, by which clearImmediate judges whether
    // the group is still in use.
    uint64_t lastFrame = 0;
};

struct State {
    bool installed = false;
    RenderSettings settings;
    RenderStats stats;
    uint64_t frame = 0;
    std::vector<Group> groups;
    std::shared_ptr<RenderTarget> screen; // the picture every camera draws into, encoded at the end
    // This frame's picture to encode: the screen, or the last screen camera's own smaller picture when it
    // draws at a lower render scale without a post pass (which saves stretching it into the screen first).
    std::shared_ptr<RenderTarget> picture;
    Gpu gpu;
    Shaders shaders;
    Collector camera; // per-camera collection, reused
    std::vector<Camera*> cameras;
    std::vector<Light*> points;
    // View holds pointers into these two arrays. Entry i belongs to points[i], and the same i is
    // the bit number in a draw's light mask.
    std::array<vec4, kMaxPointLights> lightSpheres{};
    std::array<LayerMask, kMaxPointLights> lightMasks{};
    AnisotropicFiltering appliedAniso = AnisotropicFiltering::Enable;
};

State& st() {
    static State s;
    return s;
}

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void destroyGpu() {
    State& s = st();
    Gpu& g = s.gpu;
    // Names may be deleted just in the context that made them. When the device is gone or its
    // generation has moved on, the same numbers could belong to other objects, so they are simply
    // forgotten.
    if (g.generation != 0 && Device::available() && g.generation == Device::generation()) {
        GLuint buffers[] = {g.frameUbo, g.quadVbo};
        glDeleteBuffers(2, buffers);
        glDeleteBuffers(kStreamRing, g.instanceVbos.data());
        glDeleteBuffers(kStreamRing, g.ribbonVbos.data());
        GLuint vaos[] = {g.ribbonVao, g.particleVao, g.quadVao};
        glDeleteVertexArrays(3, vaos);
        if (g.shadowTexture) glDeleteTextures(1, &g.shadowTexture);
        if (g.shadowFbo) glDeleteFramebuffers(1, &g.shadowFbo);
        if (g.shadowCacheTexture) glDeleteTextures(1, &g.shadowCacheTexture);
        if (g.shadowCacheFbo) glDeleteFramebuffers(1, &g.shadowCacheFbo);
    }
    g = Gpu{};
}

} // namespace

RenderStats& mutableStats() {
    return st().stats;
}
uint64_t frameNumber() {
    return st().frame;
}
const mat4& identity() {
    static const mat4 m(1.0f);
    return m;
}

// --- GPU objects ---
Shaders& shaders() {
    // Called for its side effect: it compiles the built-in shaders if this context has not been
    // set up yet.
    gpu();
    return st().shaders;
}

Gpu& gpu() {
    State& s = st();
    uint32_t gen = Device::generation();
    if (s.gpu.generation == gen) return s.gpu;
    s.gpu = Gpu{}; // names of an older context are meaningless now
    Gpu& g = s.gpu;
    // Recorded before the device check, so without a device the empty set of names counts as
    // current and setup is not tried again until the generation changes.
    g.generation = gen;
    if (!Device::available()) return g;

    glGenBuffers(1, &g.frameUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, g.frameUbo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glGenBuffers(kStreamRing, g.instanceVbos.data());
    glGenBuffers(kStreamRing, g.ribbonVbos.data());
    g.instanceVbo = g.instanceVbos[0];

    // Full-screen quad as a strip of clip-space corners.
    const float quad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glGenBuffers(1, &g.quadVbo);
    glGenVertexArrays(1, &g.quadVao);
    gl::bindVertexArray(g.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(kAttributePosition);
    glVertexAttribPointer(kAttributePosition, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    // Ribbons: position, uv, colour (pointed at the ring buffer of the pass when it is filled).
    glGenVertexArrays(1, &g.ribbonVao);
    gl::bindVertexArray(g.ribbonVao);
    glEnableVertexAttribArray(kAttributePosition);
    glEnableVertexAttribArray(kAttributeUV);
    glEnableVertexAttribArray(kAttributeColor);

    // Particles: no vertex arrays, two per-instance vectors (pointers set per draw).
    glGenVertexArrays(1, &g.particleVao);
    gl::bindVertexArray(g.particleVao);
    for (unsigned i = 0; i < 2; i++) {
        glEnableVertexAttribArray(kAttributeInstance + i);
        // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
        glVertexAttribDivisor(kAttributeInstance + i, 1);
    }
    // Unbinds the particle array so that later attribute calls cannot alter it by accident.
    gl::bindVertexArray(0);

    // A 1x1 shadow map until a sun needs a real one, so the shadow sampler always has a depth texture.
    glGenTextures(1, &g.shadowTexture);
    shadowMapStorage(g.shadowTexture, 1, 1);
    g.shadowWidth = g.shadowHeight = 1;
    glGenFramebuffers(1, &g.shadowFbo);

    // The engine's shaders, compiled now so that a broken one is reported at start.
    Shaders& sh = s.shaders;
    // Shaders outlive a change of context in their slots, so a second setup compiles just those
    // still missing. The bound must cover the built-in kinds.
    for (int k = 0; k < 8; k++) {
        auto kind = static_cast<ShaderKind>(k);
        if (!sh.kinds[static_cast<size_t>(k)])
            sh.kinds[static_cast<size_t>(k)] =
                Shader::fromSource(builtinSource(kind), std::string("builtin/") + Material::kindName(kind));
    }
    if (!sh.blit) sh.blit = Shader::fromSource(blitSource(), "builtin/Blit");
    if (!sh.shadow) sh.shadow = Shader::fromSource(shadowSource(), "builtin/Shadow");
    if (!sh.fallback) sh.fallback = Shader::fromSource(fallbackSource(), "builtin/Fallback");
    return g;
}

// --- Collecting ---
void Collector::clear() {
    // Empties the lists but keeps their capacity for the next camera. The view is left as it was,
    // so the caller sets it separately.
    opaque.clear();
    transparent.clear();
    instances.clear();
    ribbons.clear();
}

namespace {
uint64_t quantise(float distance, int bits) {
    // Maps 0 to 20000 metres onto the full range of the given bits; anything farther shares the
    // last step. Doubles are used because a float cannot hold 28 or 32 bits exactly. With 28 bits
    // a step is about 0.07 mm.
    double f = std::clamp(static_cast<double>(distance) / 20000.0, 0.0, 1.0);
    return static_cast<uint64_t>(f * static_cast<double>((1ull << bits) - 1));
}
} // namespace

void Collector::add(DrawItem item, int sortingOrder) {
    // The queue takes the top 12 bits of the key, hence the limit of 4095: a queue of 5000 would
    // otherwise lose its high bits and sort among low ones.
    int queue = item.material ? std::clamp(item.material->renderQueue, 0, 4095) : RenderQueue::kGeometry;
    uint64_t q = static_cast<uint64_t>(queue) << 52;
    uint64_t mat = item.material ? item.material->id() : 0;
    if (queue < RenderQueue::kAlphaTest && !view.shadowPass) {
        // Opaque: front to back first, so that nearer surfaces hide what lies behind them before it is
        // shaded; state (kind, material) breaks ties among equally far draws.
        uint64_t kind = item.material ? static_cast<uint64_t>(item.material->kind()) : 15;
        // From the top: 12 bits of queue, 28 of distance, 4 of kind, 20 of material. Cutting the
        // material id short affects the grouping alone, as the item keeps its material pointer.
        item.key = q | quantise(item.distance, 28) << 24 | (kind & 0xF) << 20 | (mat & 0xFFFFF);
        opaque.push_back(item);
    } else if (queue < 2500 || view.shadowPass) {
        // Alpha-tested and shadow casters: by state (kind, material) first, then front to back.
        uint64_t kind = item.material ? static_cast<uint64_t>(item.material->kind()) : 15;
        // The same fields with state above distance: kind at bit 48, material at 28, distance in
        // the low 28. Shadow casters come here whatever their queue, so the opaque list is the one
        // a shadow pass fills.
        item.key = q | (kind & 0xF) << 48 | (mat & 0xFFFFF) << 28 | quantise(item.distance, 28);
        opaque.push_back(item);
    } else {
        // Sorting orders from -128 to 127 stay distinct in 8 bits; 0 becomes 128 and 200 is held
        // at 255. Within an order the distance is subtracted from its maximum, so that ascending
        // keys draw the farthest first, as blending needs.
        uint64_t order = static_cast<uint64_t>(std::clamp(sortingOrder + 128, 0, 255));
        item.key = q | order << 44 | (((1ull << 32) - 1) - quantise(item.distance, 32)) << 12 | (mat & 0xFFF);
        transparent.push_back(item);
    }
}

uint32_t Collector::lightMask(const Bounds& b, int layer) const {
    uint32_t m = 0;
    for (int i = 0; i < view.lightCount; i++) {
        const vec4& s = view.lights[i];
        if (!Layers::contains(view.lightMasks[i], layer)) continue;
        // The gap between the light and the box on each axis, zero where the light lies within the
        // box's span. A light 5 m away along x from a box with extents 1 has a gap of 4, so a
        // range of 4 just reaches it.
        vec3 d = glm::max(glm::abs(vec3(s) - b.center) - b.extents, vec3(0.0f));
        if (glm::dot(d, d) <= s.w * s.w) m |= 1u << i;
    }
    return m;
}

void Collector::addMesh(Renderer& r, Mesh& mesh, const mat4& model, ItemKind kind) {
    // The item keeps plain pointers to the mesh, the matrix, the renderer and its properties. They
    // must stay alive and in place until the lists are drawn, so model may not be a temporary.
    const Bounds& b = r.bounds();
    DrawItem item;
    item.kind = kind;
    item.renderer = &r;
    item.mesh = &mesh;
    item.model = &model;
    item.block = r.hasProperties() ? &r.properties() : nullptr;
    item.receiveShadows = r.receiveShadows;
    // A mirrored matrix, such as scale (-1, 1, 1) with determinant -1, reverses the winding of
    // triangles. The flag tells the draw, or front faces would be taken for back faces.
    item.flip = kind == ItemKind::Mesh && glm::determinant(mat3(model)) < 0.0f;
    item.distance = glm::length(b.center - view.position);
    item.staticCaster = r.isStatic;
    if (!view.shadowPass) item.lightMask = lightMask(b, r.object().layer());
    // A mesh cut into cells: one draw per run of consecutive cells that the view sees.
    if (kind == ItemKind::Mesh) {
        const std::vector<Mesh::Chunk>& cells = mesh.chunks();
        if (!cells.empty()) {
            // A mesh with cells uses its first material alone and skips the submesh loop below,
            // even when no cell is in view.
            item.material = r.materials.empty() ? nullptr : r.materials[0].get();
            if (view.shadowPass && item.material && item.material->renderQueue >= 2500) return;
            size_t i = 0;
            while (i < cells.size()) {
                Bounds wb = cells[i].bounds.transformed(model);
                if (!view.frustum.intersects(wb)) {
                    i++;
                    continue;
                }
                DrawItem run = item;
                // Cells count as static casters here, whatever the renderer's own flag says.
                run.staticCaster = true;
                run.rangeFirst = cells[i].first;
                run.rangeCount = cells[i].count;
                run.distance = glm::length(wb.center - view.position);
                // A cell joins the run if its indices follow on directly and it is in view. Cells
                // at 0 (300 indices) and 300 (150) become one draw of 450, while a next cell at
                // 600 starts another. On a break, i stays on the cell that failed, and the outer
                // loop looks at it again.
                for (i++; i < cells.size() && cells[i].first == run.rangeFirst + run.rangeCount; i++) {
                    Bounds nb = cells[i].bounds.transformed(model);
                    if (!view.frustum.intersects(nb)) break;
                    run.rangeCount += cells[i].count;
                    // The run sorts by its nearest cell.
                    run.distance = std::min(run.distance, glm::length(nb.center - view.position));
                }
                add(run, r.sortingOrder);
            }
            return;
        }
    }
    int subs = mesh.submeshCount();
    for (int s = 0; s < subs; s++) {
        // Skipped without renumbering, so later submeshes still meet their own materials.
        if (mesh.indices(s).empty()) continue;
        item.submesh = s;
        // With fewer materials than submeshes the last one serves the rest: with two materials,
        // submesh 3 takes index min(3, 1) = 1.
        item.material =
            r.materials.empty()
                ? nullptr
                : r.materials[static_cast<size_t>(std::min<int>(s, static_cast<int>(r.materials.size()) - 1))].get();
        // Transparent surfaces cast no shadow.
        if (view.shadowPass && item.material && item.material->renderQueue >= 2500) continue;
        add(item, r.sortingOrder);
    }
}

namespace {
// A value in [0, 1) fixed by a position (to the centimetre): decides which thinned instances stay.
float thinValue(vec3 p) {
    // floor keeps cells equally wide on both sides of zero, and the step through int32_t lets
    // negative coordinates wrap into the unsigned hash. Because the value depends on position
    // alone, a standing instance gets the same answer from frame to frame and does not flicker.
    uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(std::floor(p.x * 100.0f))) * 73856093u ^
                 static_cast<uint32_t>(static_cast<int32_t>(std::floor(p.z * 100.0f))) * 19349663u ^
                 static_cast<uint32_t>(static_cast<int32_t>(std::floor(p.y * 100.0f))) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps 24 bits, which a float holds exactly, so that dividing by 2^24 cannot round up to 1.
    return static_cast<float>(h & 0xFFFFFFu) / 16777216.0f;
}
} // namespace

float Collector::screenShare(const Bounds& b) const {
    // Shadow passes and views without a camera report a full share, so that distance plays no part
    // there.
    if (view.shadowPass || !view.camera) return 1.0f;
    float d = std::max(glm::length(b.center - view.position), 1e-3f);
    float halfView = std::tan(std::clamp(view.camera->fov, 0.1f, 179.0f) * 0.5f * math::kDeg2Rad);
    // The diameter of the bounding sphere over the view's extent at that distance. A 1 m cube
    // (half diagonal 0.866) 10 m away at a fov of 60 gives 1.732 / 11.547 = 0.15. The clamps above
    // keep the divisor above zero.
    return 2.0f * glm::length(b.extents) / (2.0f * d * halfView) * st().settings.lodBias;
}

void collectScene(Collector& c) {
    // Expects c.view to be set and the lists to be empty. It serves camera and shadow views alike;
    // statistics of visible and culled renderers are counted for camera views alone.
    State& s = st();
    RenderStats& stats = s.stats;
    const View& v = c.view;
    for (Renderer* r : Access::renderers()) {
        // A renderer that belongs to a batch is passed over here, or it would be drawn twice once
        // collectBatches adds the batches.
        if (!r->isActiveAndEnabled() || Access::batch(*r)) continue;
        if (!Layers::contains(v.mask, r->object().layer())) continue;
        // The two modes mirror each other: Off is seen but casts nothing, ShadowsOnly casts but is
        // not seen.
        if (v.shadowPass ? r->castShadows == ShadowMode::Off : r->castShadows == ShadowMode::ShadowsOnly) continue;
        if (LodGroup* g = Access::lod(*r))
            if (Access::lodCulled(*g)) continue;
        if (!v.frustum.intersects(r->bounds())) {
            if (!v.shadowPass) stats.culledRenderers++;
            continue;
        }
        if (!v.shadowPass) stats.visibleRenderers++;
        // Stamped in shadow views too, so a renderer whose shadow alone is needed also counts as
        // seen this frame.
        Access::visibleFrame(*r) = s.frame;
        Access::collect(*r, c);
    }

    collectBatches(c);

    // Immediate instanced draws: every transform is tested on its own.
    for (Group& g : s.groups) {
        // Groups without transforms are normal: they are kept between frames for their storage.
        if (g.transforms.empty() || !g.mesh || g.mesh->vertexCount() == 0) continue;
        if (!Layers::contains(v.mask, g.options.layer)) continue;
        if (v.shadowPass ? g.options.castShadows == ShadowMode::Off : g.options.castShadows == ShadowMode::ShadowsOnly)
            continue;
        if (v.shadowPass && g.material && g.material->renderQueue >= 2500) continue;
        const Bounds& mb = g.mesh->bounds();
        float radius = glm::length(mb.extents);
        // first counts elements of the instance array, 16 to a matrix, whereas count below counts
        // matrices.
        uint32_t first = static_cast<uint32_t>(c.instances.size());
        Bounds all;
        uint32_t count = 0;
        // Room for the case that no instance is culled, so the array does not grow while the loop
        // fills it.
        c.instances.reserve(c.instances.size() + g.transforms.size() * 16);
        const bool thin = g.options.thinEnd > g.options.thinStart && g.options.thinEnd > 0.0f;
        const float thinSpan = std::max(g.options.thinEnd - g.options.thinStart, 1e-3f);
        for (const mat4& m : g.transforms) {
            vec3 centre = vec3(m * vec4(mb.center, 1.0f));
            if (thin) {
                float d = glm::length(vec3(m[3]) - v.position);
                if (d > g.options.thinStart) {
                    // Falls from 1 at thinStart to 0 at thinEnd. With 50 and 100, an instance 75 m
                    // away has keep 0.5, so one whose thinValue is 0.3 stays and one with 0.7
                    // goes. More drop out with distance, and none return.
                    float keep = 1.0f - (d - g.options.thinStart) / thinSpan;
                    if (keep <= 0.0f || thinValue(vec3(m[3])) >= keep) continue;
                }
            }
            // The largest axis scale, so that the sphere still encloses an unevenly scaled mesh:
            // radius 0.5 with scale (1, 2, 1) becomes 1.
            float scale = std::max({glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2]))});
            float r = radius * scale;
            if (!v.frustum.intersectsSphere(centre, r)) continue;
            const float* f = &m[0][0];
            c.instances.insert(c.instances.end(), f, f + 16);
            all.encapsulate(Bounds{centre, vec3(r)});
            count++;
        }
        if (count == 0) continue;
        DrawItem item;
        item.kind = ItemKind::Instanced;
        item.mesh = g.mesh.get();
        item.material = g.material.get();
        // The real matrices are in the instance data, so the model matrix must change nothing.
        item.model = &identity();
        item.receiveShadows = g.options.receiveShadows;
        item.submesh = g.options.submesh;
        item.first = first;
        item.count = count;
        // The group sorts as one draw by the centre of its surviving instances; the instances
        // inside keep the order in which they were submitted.
        item.distance = glm::length(all.center - v.position);
        if (!v.shadowPass) {
            item.lightMask = c.lightMask(all, g.options.layer);
            stats.instances += static_cast<int>(count);
        }
        c.add(item);
    }
    auto byKey = [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; };
    // Ascending keys give the order built in add. The sort is not stable, so items with equal keys
    // may come out in either order.
    std::sort(c.opaque.begin(), c.opaque.end(), byKey);
    std::sort(c.transparent.begin(), c.transparent.end(), byKey);
}

namespace {

// --- Lights ---
// The sun of a camera: the one the settings name, else the directional light that best matches the camera's
// layers: brightness times the share of the camera's layers it reaches times the share of its layers the
// camera draws. A scene of its own on one layer (the title backdrop) thus keeps its own sun, and the world
// camera keeps the world's.
// The named sun wins ties and anything within half its score, so the world camera keeps it even beside a
// brighter lamp of the world, while a backdrop's own sun still beats a world sun that reaches every layer.
Light* chooseSun(const Camera& cam) {
    Light* named = st().settings.sun.get();
    // Stays null, meaning no sun, when no active directional light shares a layer with the camera.
    Light* best = nullptr;
    float bestScore = 0.0f;
    for (Light* l : Light::all()) {
        if (l->type != LightType::Directional || !l->isActiveAndEnabled() || l->intensity <= 0.0f) continue;
        int shared = std::popcount(l->cullingMask & cam.cullingMask);
        if (shared == 0) continue;
        float f = static_cast<float>(shared);
        // Neither count can be zero, as a shared layer exists. For a camera on one layer, a sun of
        // intensity 1 reaching 32 layers scores 1/32, or 1/16 when named, and one of intensity 1
        // on that layer alone scores 1.
        float score = l->intensity * (f / static_cast<float>(std::popcount(cam.cullingMask))) *
                      (f / static_cast<float>(std::popcount(l->cullingMask)));
        if (l == named) score *= 2.0f;
        if (score > bestScore) {
            bestScore = score;
            best = l;
        }
    }
    return best;
}

// Up to eight point lights that touch the view, brightest and nearest first.
void choosePoints(const Camera& cam, const View& v) {
    State& s = st();
    s.points.clear();
    for (Light* l : Light::all()) {
        if (l->type != LightType::Point || !l->isActiveAndEnabled() || l->intensity <= 0.0f || l->range <= 0.0f)
            continue;
        if (!(l->cullingMask & cam.cullingMask)) continue;
        if (!v.frustum.intersectsSphere(l->transform().position(), l->range)) continue;
        s.points.push_back(l);
    }
    auto score = [&](Light* l) {
        // Distance to the edge of the light's sphere, zero inside it. Intensity 2 and range 5 seen
        // from 8 m give d = 3 and a score of 10 / 10 = 1.
        float d = std::max(0.0f, glm::length(l->transform().position() - v.position) - l->range);
        return l->intensity * l->range / (1.0f + d * d);
    };
    // The order matters just for choosing; when the lights fit, they stay in the order of
    // Light::all(). After this the order must not change, since mask bits refer to it.
    if (s.points.size() > static_cast<size_t>(kMaxPointLights)) {
        std::partial_sort(s.points.begin(), s.points.begin() + kMaxPointLights, s.points.end(),
                          [&](Light* a, Light* b) { return score(a) > score(b); });
        s.points.resize(kMaxPointLights);
    }
}

// --- Cameras ---
FrameBlock cameraBlock(const Camera& cam, const View& v, Light* sun, int w, int h) {
    const RenderSettings& rs = st().settings;
    // Reads the lights left in State, so choosePoints must have run for this same camera.
    FrameBlock f;
    f.view = v.view;
    f.proj = cam.projectionMatrix();
    f.viewProj = v.viewProj;
    f.invViewProj = glm::inverse(v.viewProj);
    f.cameraPos = vec4(v.position, Time::now());
    f.cameraForward = vec4(v.forward, 0.0f);
    bool fog = rs.fog && cam.fog;
    f.fogColor = vec4(vec3(color::toLinear(rs.fogColor)), fog ? 1.0f : 0.0f);
    // The floor keeps the division finite when start and end coincide. A fog from 20 to 120 gets 1
    // / 100 = 0.01.
    float span = std::max(rs.fogEnd - rs.fogStart, 1e-3f);
    f.fogParams = vec4(rs.fogStart, rs.fogEnd, 1.0f / span, 0.0f);
    // Converted to linear first and scaled after, so that doubling the intensity doubles the
    // light.
    f.ambientSky = color::toLinear(rs.ambientSky) * rs.ambientIntensity;
    f.ambientEquator = color::toLinear(rs.ambientEquator) * rs.ambientIntensity;
    f.ambientGround = color::toLinear(rs.ambientGround) * rs.ambientIntensity;
    if (sun) {
        // Turned round to point from the surface towards the sun, where direction() is the way the
        // light travels.
        f.sunDirection = vec4(-glm::normalize(sun->direction()), 1.0f);
        f.sunColor = vec4(vec3(color::toLinear(sun->color)) * sun->intensity, 1.0f);
    }
    const State& s = st();
    for (size_t i = 0; i < s.points.size(); i++) {
        Light* l = s.points[i];
        f.pointPosRange[i] = vec4(l->transform().position(), l->range);
        f.pointColor[i] = vec4(vec3(color::toLinear(l->color)) * l->intensity, 1.0f);
    }
    f.counts = vec4(static_cast<float>(s.points.size()), 0.0f, 0.0f, 0.0f);
    // w and h are the size actually drawn, which is smaller than the output under a render scale.
    f.screen =
        vec4(static_cast<float>(w), static_cast<float>(h), 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    return f;
}

void clearTarget(const Camera& cam, bool color) {
    GLbitfield bits = GL_DEPTH_BUFFER_BIT;
    if (color) {
        vec4 c = color::toLinear(cam.backgroundColor);
        glClearColor(c.x, c.y, c.z, 1.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    // glClear obeys the write masks, so depth and colour writing must be on or the clear would
    // leave old contents behind.
    gl::setDepth(true, true);
    gl::setColorMask(true);
    glClear(bits);
}

void renderCamera(Camera& cam, bool lastOnScreen) {
    State& s = st();
    const RenderSettings& rs = s.settings;
    const Device::Caps& caps = Device::caps();
    // Comes before the camera's fields are read, so changes the callback makes to it count in this
    // frame.
    if (cam.onPreRender) cam.onPreRender(cam);

    // Where it draws: straight into its output unless it needs HDR, multisampling or a post pass.
    // A render scale below 1 draws fewer pixels and stretches them over the screen.
    std::shared_ptr<RenderTarget> output = cam.targetTexture ? cam.targetTexture : s.screen;
    // The scale applies to the screen alone; a camera with its own target texture draws at that
    // texture's size.
    float scale = cam.targetTexture ? 1.0f : std::clamp(rs.renderScale, 0.25f, 1.0f);
    int w = output->width(), h = output->height();
    if (scale < 1.0f) {
        w = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
        h = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
    }
    // Compares the rounded sizes, not the scale: a very small output can round back to its own
    // size, and then no stretching is needed.
    bool scaled = w != output->width() || h != output->height();
    bool post = static_cast<bool>(cam.postProcess);
    bool hdr = post && cam.allowHdr && rs.hdr && caps.floatTargets;
    int samples = cam.allowMsaa ? std::clamp(rs.msaaSamples, 1, caps.maxSamples) : 1;
    // Each condition names something the output cannot give by itself. If one fails, the camera
    // draws into a temporary target, which has to be brought to the output and released below.
    bool direct = !scaled && !hdr && samples <= 1 && !post && output->hasDepth() && output->samples() <= 1;
    std::shared_ptr<RenderTarget> work =
        direct ? output
               : RenderTarget::getTemporary(w, h, hdr ? RenderFormat::Hdr : RenderFormat::Color, true, samples);

    auto t0 = std::chrono::steady_clock::now();
    View v;
    v.camera = &cam;
    // Position and frustum have to be filled before choosePoints, which tests and ranks lights
    // against them.
    v.position = cam.transform().position();
    v.forward = cam.transform().forward();
    v.view = cam.viewMatrix();
    v.viewProj = cam.projectionMatrix() * v.view;
    v.frustum = Frustum::fromMatrix(v.viewProj);
    v.mask = cam.cullingMask;
    Light* sun = chooseSun(cam);
    choosePoints(cam, v);
    for (size_t i = 0; i < s.points.size(); i++) {
        s.lightSpheres[i] = vec4(s.points[i]->transform().position(), s.points[i]->range);
        s.lightMasks[i] = s.points[i]->cullingMask;
    }
    v.lights = s.lightSpheres.data();
    v.lightMasks = s.lightMasks.data();
    v.lightCount = static_cast<int>(s.points.size());
    // The decision depends on the camera, so it is made afresh before collecting. collectScene
    // reads the same flags for whichever view it is given.
    for (LodGroup* g : Access::lodGroups()) Access::lodCulled(*g) = g->isActiveAndEnabled() && g->culledFor(cam);
    Collector& c = s.camera;
    c.clear();
    c.view = v;
    collectScene(c);
    s.stats.cullMs += msSince(t0);

    FrameBlock f = cameraBlock(cam, v, sun, w, h);
    // A sun with no shadows, shadows disabled in the settings, or a distance of zero saves the
    // whole pass.
    bool shadows = sun && sun->shadows != LightShadows::None && rs.shadows != ShadowQuality::Disable &&
                   rs.shadowDistance > 0.0f && sun->intensity > 0.0f;
    // Done before the block is uploaded and the working target bound, so the camera's own target
    // is the one in place for the draws that follow.
    if (shadows) renderShadows(cam, v, *sun, f);

    auto t1 = std::chrono::steady_clock::now();
    timePass(RenderPass::Opaque);
    gpu().multisampled = samples > 1 && !direct;
    uploadFrame(f);
    work->bind();
    bool clearsColor = cam.clearFlags == CameraClear::Sky || cam.clearFlags == CameraClear::Color;
    if (!direct && !clearsColor) {
        // Draws over the earlier cameras' picture: bring it into the working target first.
        Render::blit(*output, *work);
        // The copy draws too, so the target and the frame block are set again before the scene's
        // draws.
        work->bind();
        uploadFrame(f);
    }
    // A flag that is neither Sky, Color nor Nothing clears depth alone, which lets this camera
    // draw over the earlier picture without being hidden by it.
    if (cam.clearFlags != CameraClear::Nothing) clearTarget(cam, clearsColor);
    // Items refer to ranges in these arrays, so the upload comes before the draws.
    uploadInstances(c.instances);
    uploadRibbons(c.ribbons);
    drawItems(c.opaque, false);
    // After the opaque items, whose pixels need no sky, and before the transparent ones, which
    // must blend over it. Without a skybox the background colour from the clear remains.
    if (cam.clearFlags == CameraClear::Sky && rs.skybox) {
        timePass(RenderPass::Opaque);
        drawSky(*rs.skybox);
    }
    drawItems(c.transparent, false);
    s.stats.submitMs += msSince(t1);

    timePass(RenderPass::Post);
    if (post) {
        // The post pass reads the work target, so its samples are resolved first. Filling output
        // is up to the handler, as nothing is copied after it.
        work->resolve();
        invalidateMaterialCache();
        cam.postProcess(PostContext{cam, work, output});
        // The handler may have bound shaders and textures of its own, so remembered material state
        // no longer holds.
        invalidateMaterialCache();
    } else if (!direct && lastOnScreen && !cam.targetTexture && scaled) {
        // Nothing draws over it: the encode reads it and stretches it to the window in the same pass.
        work->resolve();
        // Keeps the target out of the pool: the release below is skipped, and renderFrame gives it
        // back after encoding.
        s.picture = work;
    } else if (!direct && !work->resolveInto(*output)) {
        // Reached when resolveInto returns false: resolve in place, then copy by a draw.
        work->resolve();
        Render::blit(*work, *output);
    }
    if (!direct && s.picture != work) RenderTarget::releaseTemporary(work);
    stopPassTimer();
    s.stats.cameras++;
    if (cam.onPostRender) cam.onPostRender(cam);
}

void clearImmediate() {
    State& s = st();
    // clear keeps the capacity, so a group drawn again next frame need not allocate.
    for (Group& g : s.groups) g.transforms.clear();
    // Batches nobody drew for a few seconds let go of their mesh and material.
    std::erase_if(s.groups, [&](const Group& g) { return s.frame - g.lastFrame > 300; });
}

} // namespace
} // namespace render_detail

using namespace render_detail;

// --- Install ---
namespace Render {

void install() {
    State& s = st();
    s.installed = true;
    App::hooks().render = [] { renderFrame(); };
    // The earlier shutdown hook is kept by value and run first, so that its owner can clean up
    // while the GPU objects still exist.
    auto previous = App::hooks().shutdown;
    App::hooks().shutdown = [previous] {
        if (previous) previous();
        State& st2 = st();
        st2.screen.reset();
        RenderTarget::freeTemporaries();
        releaseGpuTimers();
        destroyGpu();
        st2.groups.clear();
        st2.camera = Collector{};
        st2.installed = false;
        // Last on purpose: destroyGpu deletes names just while the device is available at the same
        // generation.
        Device::contextLost();
    };
}

bool installed() {
    return st().installed;
}
// Returned by reference, so a change takes effect when the next frame reads it, with no call to
// apply it.
RenderSettings& settings() {
    return st().settings;
}
const RenderStats& stats() {
    return st().stats;
}

// --- Defaults ---
std::shared_ptr<Material> defaultMaterial() {
    // One material shared by everything that asks for the default; changing it changes them all.
    static std::shared_ptr<Material> m = [] {
        auto x = Material::create(ShaderKind::Lit, "Default");
        x->setFloat("_Glossiness", 0.3f);
        return x;
    }();
    return m;
}

std::shared_ptr<Texture> whiteTexture() {
    static std::shared_ptr<Texture> t = Texture::solid(255, 255, 255, 255);
    return t;
}

std::shared_ptr<Texture> blackTexture() {
    static std::shared_ptr<Texture> t = Texture::solid(0, 0, 0, 255);
    return t;
}

std::shared_ptr<Texture> normalTexture() {
    static std::shared_ptr<Texture> t = [] {
        // Decodes to about (0, 0, 1), a normal straight out of the surface, since 128 / 255 * 2 -
        // 1 is about 0.004.
        const uint8_t px[4] = {128, 128, 255, 255};
        Texture::Options o;
        // The bytes are a direction, not a colour. Read as sRGB, 128 would become about 0.22
        // instead of 0.5 and tilt the normal.
        o.srgb = false;
        o.mipmaps = false;
        o.filter = TextureFilter::Point;
        return Texture::fromPixels(1, 1, px, o);
    }();
    return t;
}

std::shared_ptr<Shader> builtinShader(ShaderKind kind) {
    // Custom has no built-in source, so the caller gets null. The other kinds share their slots
    // with gpu(), and whichever runs first fills them.
    if (kind == ShaderKind::Custom) return nullptr;
    Shaders& sh = st().shaders;
    auto& slot = sh.kinds[static_cast<size_t>(kind)];
    if (!slot) slot = Shader::fromSource(builtinSource(kind), std::string("builtin/") + Material::kindName(kind));
    return slot;
}

// --- Immediate draws ---
void drawInstanced(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material,
                   std::span<const mat4> transforms, const InstanceOptions& options) {
    State& s = st();
    // Draws made before install are dropped, as no render hook would ever empty the groups.
    if (!s.installed || !mesh || transforms.empty()) return;
    Group* g = nullptr;
    for (Group& x : s.groups)
        if (x.mesh == mesh && x.material == material && x.options.layer == options.layer &&
            x.options.castShadows == options.castShadows && x.options.receiveShadows == options.receiveShadows &&
            x.options.thinStart == options.thinStart && x.options.thinEnd == options.thinEnd &&
            x.options.submesh == options.submesh && (!material || material->enableInstancing || x.transforms.empty())) {
            // Matching calls share a group and thus one draw. If the material has instancing off,
            // a group that already has transforms is refused: two such calls in a frame make two
            // groups, and both are empty and ready again next frame.
            g = &x;
            break;
        }
    if (!g) {
        s.groups.push_back(Group{mesh, material, options, {}, s.frame});
        g = &s.groups.back();
    }
    g->lastFrame = s.frame;
    // Copied, so the caller's span need last just for the call. The list is emptied at the end of
    // the frame, so whoever wants a lasting object submits it again each frame.
    g->transforms.insert(g->transforms.end(), transforms.begin(), transforms.end());
}

void drawMesh(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material, const mat4& transform,
              const InstanceOptions& options) {
    drawInstanced(mesh, material, std::span<const mat4>(&transform, 1), options);
}

// --- Frame ---
void renderFrame() {
    State& s = st();
    // Counted first, so the draws submitted since the last frame carry the number before this one.
    s.frame++;
    const RenderStats previous = s.stats;
    s.stats = RenderStats{};
    updateBatches();
    if (!Device::available()) {
        // Immediate draws are dropped without a device as well, or their lists would grow for as
        // long as it is missing.
        clearImmediate();
        return;
    }
    if (s.settings.anisotropicFiltering != s.appliedAniso) {
        s.appliedAniso = s.settings.anisotropicFiltering;
        // Done on a change alone, so that an unchanged filter setting costs nothing.
        Device::bumpSamplingEpoch();
    }
    gpu();
    beginGpuFrame(s.stats, previous);
    // Code outside the renderer may have touched GL since the last frame, so cached state is set
    // anew before anything relies on it.
    gl::resetState();
    invalidateMaterialCache();
    // Attribute values for arrays a mesh does not have.
    glVertexAttrib4f(kAttributeNormal, 0.0f, 1.0f, 0.0f, 0.0f);
    glVertexAttrib4f(kAttributeTangent, 1.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(kAttributeColor, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(kAttributeUV, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(kAttributeJoints, 0.0f, 0.0f, 0.0f, 0.0f);
    // With joint 0 in the array above, this gives the full weight to the first joint.
    glVertexAttrib4f(kAttributeWeights, 1.0f, 0.0f, 0.0f, 0.0f);

    // A minimised window can report a size of 0, which no render target can have.
    int w = std::max(1, App::width()), h = std::max(1, App::height());
    if (!s.screen || s.screen->width() != w || s.screen->height() != h)
        s.screen = RenderTarget::create(w, h, RenderFormat::Color, true, 1);
    s.screen->bind();
    // Black is what the window shows where no camera draws.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    s.cameras.clear();
    for (Camera* c : Camera::all())
        if (c->isActiveAndEnabled()) s.cameras.push_back(c);
    // By depth, in creation order among equals; an insertion sort, as stable_sort would allocate.
    for (size_t i = 1; i < s.cameras.size(); i++)
        for (size_t j = i; j > 0 && s.cameras[j]->depth < s.cameras[j - 1]->depth; j--)
            std::swap(s.cameras[j], s.cameras[j - 1]);
    // Starts one past the end, meaning no camera draws to the screen. For cameras on screen,
    // screen and texture it ends at 1, the one whose smaller picture may go straight to the
    // encode.
    size_t lastOnScreen = s.cameras.size();
    for (size_t i = 0; i < s.cameras.size(); i++)
        if (!s.cameras[i]->targetTexture) lastOnScreen = i;
    // The default for the encode; renderCamera may replace it with its own target.
    s.picture = s.screen;
    for (size_t i = 0; i < s.cameras.size(); i++) renderCamera(*s.cameras[i], i == lastOnScreen);

    // The picture holds linear light; the back buffer takes sRGB bytes.
    timePass(RenderPass::Post);
    encodeToWindow(*s.picture, w, h);
    stopPassTimer();
    // Not before the encode has read it. A picture other than the screen is the temporary that
    // renderCamera held back.
    if (s.picture != s.screen) RenderTarget::releaseTemporary(s.picture);
    s.picture.reset();
    gl::restoreDefaults(w, h);
    clearImmediate();
    // After the releases, so that the pool sees this frame's targets as free.
    RenderTarget::collectTemporaries();
}

} // namespace Render
