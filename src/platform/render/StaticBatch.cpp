#include "platform/render/StaticBatch.h"

#include "platform/render/Camera.h"
#include "platform/render/LodGroup.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Render.h"
#include "platform/render/Render_local.h"
#include "platform/scene/Object.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

// Sections: state, merging, combine, per-frame upkeep and drawing.

namespace render_detail {

// --- State ---
struct Batch {
    std::shared_ptr<Material> material;
    int layer = 0;
    ShadowMode cast = ShadowMode::On;
    bool receive = true;
    struct Member {
        MeshRenderer* renderer = nullptr;
        uint32_t transformVersion = 0; // when merged
        const Mesh* mesh = nullptr;
        uint32_t meshVersion = 0;
    };
    std::vector<Member> members;
    std::shared_ptr<Mesh> mesh; // world space; its lod is the members' stand-ins merged
    Bounds bounds;
    bool dirty = true;
    // Screen-size culling of the members: each one's centre and the ratio of its size to its cull
    // fraction (LodGroup). The batch is skipped when every member would be culled; empty when any member
    // has no culling (then the batch is always drawn).
    struct Culled {
        vec3 centre{0.0f};
        float sizeOverFraction = 0.0f;
    };
    std::vector<Culled> culling;
};

namespace {

// Never destroyed: renderers that outlive static destruction (an exit without App::shutdown) still find
// their batch when they go.
std::vector<std::unique_ptr<Batch>>& batches() {
    static auto* list = new std::vector<std::unique_ptr<Batch>>();
    return *list;
}

// --- Merging ---
// Appends one member's mesh, moved into the world, to the arrays of a merged mesh.
struct Merger {
    std::vector<vec3> pos, nrm;
    std::vector<vec4> tan, col;
    std::vector<vec2> uv;
    std::vector<uint32_t> idx;
    bool colours = false;

    void add(const Mesh& m, const mat4& model) {
        uint32_t base = static_cast<uint32_t>(pos.size());
        size_t n = m.vertexCount();
        mat3 linear(model);
        mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        bool mirrored = glm::determinant(linear) < 0.0f;
        for (size_t i = 0; i < n; i++) {
            pos.push_back(vec3(model * vec4(m.positions()[i], 1.0f)));
            nrm.push_back(m.normals().size() == n ? glm::normalize(normalMatrix * m.normals()[i])
                                                  : vec3(0.0f, 1.0f, 0.0f));
            if (m.tangents().size() == n) {
                vec4 t = m.tangents()[i];
                tan.push_back(vec4(glm::normalize(linear * vec3(t)), mirrored ? -t.w : t.w));
            } else {
                tan.push_back(vec4(1.0f, 0.0f, 0.0f, 1.0f));
            }
            col.push_back(m.colors().size() == n ? m.colors()[i] : vec4(1.0f));
            uv.push_back(m.uvs().size() == n ? m.uvs()[i] : vec2(0.0f));
        }
        colours = colours || m.colors().size() == n;
        const std::vector<uint32_t>& src = m.indices(0);
        for (size_t t = 0; t + 2 < src.size(); t += 3) {
            // A mirrored member's triangles wind the other way once in the world.
            uint32_t a = src[t], b = src[t + 1], c = src[t + 2];
            if (a >= n || b >= n || c >= n) continue;
            if (mirrored) std::swap(b, c);
            idx.insert(idx.end(), {base + a, base + b, base + c});
        }
    }

    std::shared_ptr<Mesh> finish(const std::string& name) {
        auto m = Mesh::create(name);
        m->setPositions(std::move(pos));
        m->setNormals(std::move(nrm));
        m->setTangents(std::move(tan));
        if (colours) m->setColors(std::move(col));
        m->setUVs(std::move(uv));
        m->setIndices(std::move(idx));
        return m;
    }
};

void rebuild(Batch& b) {
    b.dirty = false;
    Merger full, coarse;
    bool anyLod = false;
    for (Batch::Member& m : b.members) {
        const mat4& model = m.renderer->transform().localToWorld();
        Mesh& mesh = *m.renderer->mesh;
        full.add(mesh, model);
        bool lod = mesh.lod && mesh.lod->vertexCount() > 0;
        anyLod = anyLod || lod;
        coarse.add(lod ? *mesh.lod : mesh, model);
    }
    std::string name = "batch " + b.material->name;
    b.mesh = full.finish(name);
    if (anyLod) {
        b.mesh->lod = coarse.finish(name + " lod");
        // A cell is large on screen even when its props are small: it takes the stand-ins once it lies
        // about a cell's width away.
        b.mesh->lodScreenShare = 1.2f;
    }
    b.bounds = b.mesh->bounds();
}

// Members' groups start after the batch is made and may move: read every frame (a few thousand members).
void refreshCulling(Batch& b) {
    b.culling.clear();
    for (Batch::Member& m : b.members) {
        LodGroup* g = Access::lod(*m.renderer);
        if (!g || !g->isActiveAndEnabled() || g->cullFraction <= 0.0f) {
            b.culling.clear();
            break;
        }
        Bounds gb = Access::lodBounds(*g);
        b.culling.push_back({gb.center, g->size() / g->cullFraction});
    }
}

// True when every member of the batch is too small on the view's screen to be drawn on its own, by the
// same test as its LodGroup.
bool allCulled(const Batch& b, const View& v) {
    if (b.culling.empty() || v.shadowPass || !v.camera) return false;
    float halfView = std::tan(std::clamp(v.camera->fov, 0.1f, 179.0f) * 0.5f * math::kDeg2Rad);
    float bias = Render::settings().lodBias;
    for (const Batch::Culled& c : b.culling) {
        float d = glm::length(c.centre - v.position);
        if (c.sizeOverFraction * bias >= 2.0f * d * halfView) return false;
    }
    return true;
}

bool eligible(MeshRenderer& r) {
    if (!r.isActiveAndEnabled() || Access::batch(r) || r.hasProperties()) return false;
    const Mesh* m = r.mesh.get();
    if (!m || m->vertexCount() == 0 || m->isDynamic() || m->isSkinned() || m->submeshCount() != 1) return false;
    if (m->triangleCount() >= Mesh::kChunkTriangles) return false;
    if (r.materials.size() != 1 || !r.materials[0]) return false;
    return r.materials[0]->kind() != ShaderKind::Terrain;
}

void release(Batch& b) {
    for (Batch::Member& m : b.members) Access::batch(*m.renderer) = nullptr;
    b.members.clear();
}

} // namespace

// --- Per-frame upkeep and drawing ---
void updateBatches() {
    auto& list = batches();
    for (auto& bp : list) {
        Batch& b = *bp;
        // Members that changed since they were merged go back to drawing themselves, for good.
        std::erase_if(b.members, [&](Batch::Member& m) {
            MeshRenderer& r = *m.renderer;
            bool same = r.isActiveAndEnabled() && r.transform().version() == m.transformVersion &&
                        r.mesh.get() == m.mesh && r.mesh && r.mesh->version() == m.meshVersion &&
                        r.materials.size() == 1 && r.materials[0] == b.material && r.object().layer() == b.layer &&
                        r.castShadows == b.cast && r.receiveShadows == b.receive && !r.hasProperties();
            if (!same) {
                Access::batch(r) = nullptr;
                Access::neverBatch(r) = true;
                b.dirty = true;
            }
            return !same;
        });
        if (b.members.size() < 2)
            release(b);
        else if (b.dirty)
            rebuild(b);
        refreshCulling(b);
    }
    std::erase_if(list, [](const std::unique_ptr<Batch>& b) { return b->members.empty(); });
}

void forgetBatched(Renderer& r) {
    Batch* b = Access::batch(r);
    if (!b) return;
    std::erase_if(b->members, [&](const Batch::Member& m) { return m.renderer == &r; });
    Access::batch(r) = nullptr;
    b->dirty = true;
}

void collectBatches(Collector& c) {
    const View& v = c.view;
    for (auto& bp : batches()) {
        Batch& b = *bp;
        if (b.members.empty() || !b.mesh) continue;
        if (!Layers::contains(v.mask, b.layer)) continue;
        if (v.shadowPass ? b.cast == ShadowMode::Off : b.cast == ShadowMode::ShadowsOnly) continue;
        if (v.shadowPass && b.material->renderQueue >= 2500) continue;
        if (!v.frustum.intersects(b.bounds)) continue;
        if (allCulled(b, v)) continue;
        Mesh* mesh = b.mesh.get();
        if (mesh->lod && (v.shadowPass || c.screenShare(b.bounds) < mesh->lodScreenShare)) mesh = mesh->lod.get();
        DrawItem item;
        item.kind = ItemKind::Mesh;
        item.mesh = mesh;
        item.material = b.material.get();
        item.model = &identity();
        item.receiveShadows = b.receive;
        item.staticCaster = true;
        item.distance = glm::length(b.bounds.center - v.position);
        if (!v.shadowPass) {
            item.lightMask = c.lightMask(b.bounds, b.layer);
            for (Batch::Member& m : b.members) Access::visibleFrame(*m.renderer) = frameNumber();
        }
        c.add(item);
    }
}

} // namespace render_detail

// --- Combine ---
namespace StaticBatch {

using namespace render_detail;

int combine(Object& root, const Options& options) {
    float cell = std::max(options.cellSize, 1.0f);
    using Key = std::tuple<const Material*, int, int, bool, int, int>;
    std::map<Key, std::vector<MeshRenderer*>> groups;
    for (MeshRenderer* r : root.getAllInChildren<MeshRenderer>()) {
        if (Access::neverBatch(*r) || !eligible(*r)) continue;
        vec3 c = r->bounds().center;
        Key k{r->materials[0].get(),
              r->object().layer(),
              static_cast<int>(r->castShadows),
              r->receiveShadows,
              static_cast<int>(std::floor(c.x / cell)),
              static_cast<int>(std::floor(c.z / cell))};
        groups[k].push_back(r);
    }
    int merged = 0;
    for (auto& [key, list] : groups) {
        if (static_cast<int>(list.size()) < std::max(2, options.minMembers)) {
            // Alone in its cell, it still stands as still as the batches: the sun's shadow map keeps its
            // depth with theirs instead of drawing it again every frame.
            for (MeshRenderer* r : list) r->isStatic = true;
            continue;
        }
        auto b = std::make_unique<Batch>();
        MeshRenderer& first = *list.front();
        b->material = first.materials[0];
        b->layer = first.object().layer();
        b->cast = first.castShadows;
        b->receive = first.receiveShadows;
        for (MeshRenderer* r : list) {
            b->members.push_back({r, r->transform().version(), r->mesh.get(), r->mesh->version()});
            Access::batch(*r) = b.get();
        }
        rebuild(*b);
        merged += static_cast<int>(list.size());
        batches().push_back(std::move(b));
    }
    return merged;
}

int batchCount() {
    return static_cast<int>(batches().size());
}

int memberCount() {
    int n = 0;
    for (auto& b : batches()) n += static_cast<int>(b->members.size());
    return n;
}

} // namespace StaticBatch
