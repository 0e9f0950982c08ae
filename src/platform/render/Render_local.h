// Renderer internals shared by Render*.cpp and the renderer components: the per-frame uniform block, draw
// items, the collector renderers add their draws to, and private access to component state.
#pragma once

#include "platform/render/Bounds.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Math.h"

#include <cstdint>
#include <vector>

class Camera;
class Mesh;
class RenderTarget;
class LodGroup;
class SkinnedMeshRenderer;

namespace render_detail {

constexpr int kMaxPointLights = 8;
constexpr int kMaxCascades = 2;

// std140 mirror of the "FrameData" block in the shaders: only vec4 and mat4 members.
struct FrameBlock {
    mat4 view{1.0f};
    mat4 proj{1.0f};
    mat4 viewProj{1.0f};
    mat4 invViewProj{1.0f};
    vec4 cameraPos{0.0f};     // xyz, w = game clock
    vec4 cameraForward{0.0f}; // xyz
    vec4 fogColor{0.0f};      // linear rgb, w = 1 when fog is on
    vec4 fogParams{0.0f};     // start, end, 1 / (end - start)
    vec4 ambientSky{0.0f};
    vec4 ambientEquator{0.0f};
    vec4 ambientGround{0.0f};
    vec4 sunDirection{0.0f};  // towards the light, w = 1 when a sun lights this camera
    vec4 sunColor{0.0f};      // linear rgb x intensity
    vec4 shadowParams{0.0f};  // strength, cascades (0 = none), soft, fade start distance
    vec4 shadowParams2{0.0f}; // shadow distance, normal bias (texels), split distance, 0
    vec4 shadowTexel{0.0f};   // 1 / atlas width, 1 / atlas height
    mat4 shadowMatrix[kMaxCascades]{mat4(1.0f), mat4(1.0f)};
    vec4 shadowCascade[kMaxCascades]{}; // texel world size, depth bias, tile u min, tile u max
    vec4 pointPosRange[kMaxPointLights]{};
    vec4 pointColor[kMaxPointLights]{};
    vec4 counts{0.0f}; // x = point lights
    vec4 screen{0.0f}; // width, height, 1 / width, 1 / height
};

enum class ItemKind : uint8_t { Mesh, Skinned, Instanced, Particles, Ribbon };

struct DrawItem {
    uint64_t key = 0;
    ItemKind kind = ItemKind::Mesh;
    bool receiveShadows = true;
    bool flip = false;            // mirrored transform: front faces wind the other way
    Material* material = nullptr; // null draws magenta
    Mesh* mesh = nullptr;
    int submesh = 0;
    Renderer* renderer = nullptr;
    const mat4* model = nullptr;
    const MaterialPropertyBlock* block = nullptr;
    uint32_t lightMask = 0;
    uint32_t first = 0; // instance floats or ribbon vertices
    uint32_t count = 0;
    uint32_t rangeFirst = 0; // a part of the sub-mesh's indexes (cells of a cut mesh); rangeCount 0 = all
    uint32_t rangeCount = 0;
    bool staticCaster = false; // static world geometry (batches, cut meshes): its shadow can be kept
    float distance = 0.0f;
};

struct RibbonVertex {
    vec3 position;
    vec2 uv;
    vec4 color; // linear
};

// What is being collected: a camera's view or one shadow cascade.
struct View {
    const Camera* camera = nullptr;
    bool shadowPass = false;
    vec3 position{0.0f};
    vec3 forward{0.0f, 0.0f, 1.0f};
    mat4 view{1.0f};
    mat4 viewProj{1.0f};
    Frustum frustum;
    LayerMask mask = Layers::kAll;
    const vec4* lights = nullptr; // point light spheres (xyz, range) of this camera
    const LayerMask* lightMasks = nullptr;
    int lightCount = 0;
};

class Collector {
public:
    View view;
    std::vector<DrawItem> opaque;      // queues below 2500
    std::vector<DrawItem> transparent; // 2500 and above
    std::vector<float> instances;      // per-instance floats for instanced and particle draws
    std::vector<RibbonVertex> ribbons;

    void clear();
    // Sorts into the queue order and adds; key and distance are filled here.
    void add(DrawItem item, int sortingOrder = 0);
    uint32_t lightMask(const Bounds& b, int layer) const;
    // Adds the draws of one mesh with a renderer's materials (camera pass or shadow pass). A mesh cut into
    // cells adds one draw per run of neighbouring cells in view.
    void addMesh(Renderer& r, Mesh& mesh, const mat4& model, ItemKind kind);
    // Share of the view's height a box covers, by the settings' lodBias (1 for shadow passes and views
    // without a camera).
    float screenShare(const Bounds& b) const;
};

// Private state of components the renderer reads and writes.
struct Access {
    static std::vector<Renderer*>& renderers();
    static uint64_t& visibleFrame(Renderer& r) { return r.visibleFrame_; }
    static LodGroup* lod(Renderer& r) { return r.lod_; }
    static Batch*& batch(Renderer& r) { return r.batch_; }
    static bool& neverBatch(Renderer& r) { return r.neverBatch_; }
    static void setLod(Renderer& r, LodGroup* g) { r.lod_ = g; }
    static void collect(Renderer& r, Collector& c) { r.collect(c); }
    static unsigned boneTexture(SkinnedMeshRenderer& r);
    static std::vector<LodGroup*>& lodGroups();
    static bool& lodCulled(LodGroup& g);
    static size_t& lodIndex(LodGroup& g);
    static Bounds lodBounds(LodGroup& g); // world bounds of the group's renderers
};

// Static batches (StaticBatch.cpp): members that changed leave and their batches are rebuilt, once per
// frame; collectBatches adds the batches a view sees; a renderer going away leaves its batch.
void updateBatches();
void collectBatches(Collector& c);
void forgetBatched(Renderer& r);

uint64_t frameNumber(); // frames rendered so far
const mat4& identity();
// Draws src with the encode pass (linear light to sRGB bytes) into dst, or into the back buffer when null.
void encodeInto(const RenderTarget& src, RenderTarget* dst);
// Encodes src into the back buffer of the given size, filtering it up when it is smaller (render scale).
void encodeToWindow(const RenderTarget& src, int width, int height);

} // namespace render_detail
