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
#include <limits>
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
    std::vector<Member> members; // in a space-filling order over the cell: neighbours are drawn in one run
    // World space. Sub-mesh k holds every member at the k-th step of its chain of stand-ins (Mesh::lod;
    // its last one where the chain is shorter), all in member order: a view draws each run of neighbouring
    // members that it sees at one detail as one range. At least two sub-meshes: the shadow map takes the
    // first stand-ins.
    std::shared_ptr<Mesh> mesh;
    static constexpr int kLevels = 4;
    struct Part {
        Bounds bounds;                // world
        uint32_t first[kLevels] = {}; // index offset in each sub-mesh
        uint32_t count[kLevels] = {}; // indexes
        // The next step below this share of the view's height, for each step that has one.
        float share[kLevels - 1] = {};
        int levels = 1; // steps of its own
    };
    std::vector<Part> parts; // one per member, same order
    Bounds bounds;
    bool dirty = true;
    // Screen-size culling of the members, one entry each: its group's centre and the ratio of the group's
    // size to its cull fraction (LodGroup); infinite for a member without culling.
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
// The vertex arrays of a merged mesh, with members' meshes moved into the world.
struct Merger {
    std::vector<vec3> pos, nrm;
    std::vector<vec4> tan, col;
    std::vector<vec2> uv;
    std::vector<uint32_t> idx[Batch::kLevels];
    int levels = 2;
    bool colours = false;

    // Appends m's vertices moved by model; returns the first one's index.
    uint32_t addVertices(const Mesh& m, const mat4& model) {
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
        return base;
    }

    // Appends m's triangles over vertices added at base to sub-mesh s; returns how many indexes.
    uint32_t addTriangles(const Mesh& m, uint32_t base, bool mirrored, int s) {
        std::vector<uint32_t>& out = idx[s];
        size_t before = out.size(), n = m.vertexCount();
        const std::vector<uint32_t>& src = m.indices(0);
        for (size_t t = 0; t + 2 < src.size(); t += 3) {
            // A mirrored member's triangles wind the other way once in the world.
            uint32_t a = src[t], b = src[t + 1], c = src[t + 2];
            if (a >= n || b >= n || c >= n) continue;
            if (mirrored) std::swap(b, c);
            out.insert(out.end(), {base + a, base + b, base + c});
        }
        return static_cast<uint32_t>(out.size() - before);
    }

    std::shared_ptr<Mesh> finish(const std::string& name) {
        auto m = Mesh::create(name);
        m->setPositions(std::move(pos));
        m->setNormals(std::move(nrm));
        m->setTangents(std::move(tan));
        if (colours) m->setColors(std::move(col));
        m->setUVs(std::move(uv));
        for (int k = 0; k < levels; k++) m->setIndices(std::move(idx[k]), k);
        return m;
    }
};

// Position along a Z-order curve of 4 m squares: members close on the ground come close in the list.
uint32_t zOrder(vec3 p) {
    auto spread = [](uint32_t v) {
        v &= 0xFFFFu;
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        v = (v | (v << 1)) & 0x55555555u;
        return v;
    };
    auto cell = [](float x) { return static_cast<uint32_t>(static_cast<int32_t>(std::floor(x / 4.0f))); };
    return spread(cell(p.x)) | (spread(cell(p.z)) << 1);
}

void rebuild(Batch& b) {
    b.dirty = false;
    std::stable_sort(b.members.begin(), b.members.end(), [](const Batch::Member& x, const Batch::Member& y) {
        return zOrder(x.renderer->bounds().center) < zOrder(y.renderer->bounds().center);
    });
    Merger merged;
    b.parts.clear();
    for (Batch::Member& m : b.members) {
        const mat4& model = m.renderer->transform().localToWorld();
        bool mirrored = glm::determinant(mat3(model)) < 0.0f;
        Mesh& mesh = *m.renderer->mesh;
        Batch::Part part;
        part.bounds = m.renderer->bounds();
        // The member's own chain, as far as a renderer would walk it.
        const Mesh* steps[Batch::kLevels] = {&mesh};
        while (part.levels < Batch::kLevels) {
            const Mesh* prev = steps[part.levels - 1];
            if (!prev->lod || prev->lod->vertexCount() == 0) break;
            part.share[part.levels - 1] = prev->lodScreenShare;
            steps[part.levels++] = prev->lod.get();
        }
        merged.levels = std::max(merged.levels, part.levels);
        uint32_t base = 0;
        for (int k = 0; k < Batch::kLevels; k++) {
            part.first[k] = static_cast<uint32_t>(merged.idx[k].size());
            if (k < part.levels) base = merged.addVertices(*steps[k], model);
            part.count[k] = merged.addTriangles(*steps[std::min(k, part.levels - 1)], base, mirrored, k);
        }
        b.parts.push_back(part);
    }
    b.mesh = merged.finish("batch " + b.material->name);
    b.bounds = b.mesh->bounds();
}

// Members' groups start after the batch is made and may move: read every frame (a few thousand members).
void refreshCulling(Batch& b) {
    b.culling.clear();
    for (Batch::Member& m : b.members) {
        LodGroup* g = Access::lod(*m.renderer);
        if (!g || !g->isActiveAndEnabled() || g->cullFraction <= 0.0f) {
            b.culling.push_back({vec3(0.0f), std::numeric_limits<float>::infinity()});
            continue;
        }
        Bounds gb = Access::lodBounds(*g);
        b.culling.push_back({gb.center, g->size() / g->cullFraction});
    }
}

// True when member i is too small on the view's screen to be drawn, by the same test as its LodGroup.
bool memberCulled(const Batch& b, size_t i, const View& v, float halfView) {
    if (b.culling.size() != b.members.size()) return false;
    const Batch::Culled& c = b.culling[i];
    float d = glm::length(c.centre - v.position);
    return c.sizeOverFraction * Render::settings().lodBias < 2.0f * d * halfView;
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
    // Its part and culling entry go with it, so that the batch draws the others until it is rebuilt.
    for (size_t i = b->members.size(); i-- > 0;) {
        if (b->members[i].renderer != &r) continue;
        if (b->parts.size() == b->members.size()) b->parts.erase(b->parts.begin() + static_cast<std::ptrdiff_t>(i));
        if (b->culling.size() == b->members.size())
            b->culling.erase(b->culling.begin() + static_cast<std::ptrdiff_t>(i));
        b->members.erase(b->members.begin() + static_cast<std::ptrdiff_t>(i));
    }
    Access::batch(r) = nullptr;
    b->dirty = true;
}

void collectBatches(Collector& c) {
    const View& v = c.view;
    const float halfView = v.camera ? std::tan(std::clamp(v.camera->fov, 0.1f, 179.0f) * 0.5f * math::kDeg2Rad) : 1.0f;
    for (auto& bp : batches()) {
        Batch& b = *bp;
        if (b.members.empty() || !b.mesh || b.parts.size() != b.members.size()) continue;
        if (!Layers::contains(v.mask, b.layer)) continue;
        if (v.shadowPass ? b.cast == ShadowMode::Off : b.cast == ShadowMode::ShadowsOnly) continue;
        if (v.shadowPass && b.material->renderQueue >= 2500) continue;
        if (!v.frustum.intersects(b.bounds)) continue;
        DrawItem item;
        item.kind = ItemKind::Mesh;
        item.mesh = b.mesh.get();
        item.material = b.material.get();
        item.model = &identity();
        item.receiveShadows = b.receive;
        item.staticCaster = true;
        if (v.shadowPass) {
            // The sun's map takes every member's stand-in in one draw, kept while the casters stand still.
            item.submesh = 1;
            item.distance = glm::length(b.bounds.center - v.position);
            c.add(item);
            continue;
        }
        item.lightMask = c.lightMask(b.bounds, b.layer);
        const bool screenCulled = v.camera != nullptr;
        // Each member the view sees at the detail its own renderer would pick; runs of neighbours drawn
        // at one detail go in one draw. The vertices of members behind the camera, off the sides or too
        // small to see are never shaded.
        int runDetail = -1; // sub-mesh of the open run, -1 none
        DrawItem run;
        auto close = [&] {
            if (runDetail >= 0) c.add(run);
            runDetail = -1;
        };
        for (size_t i = 0; i < b.parts.size(); i++) {
            const Batch::Part& part = b.parts[i];
            int detail = -1;
            if (v.frustum.intersects(part.bounds) && !(screenCulled && memberCulled(b, i, v, halfView))) {
                float share = part.levels > 1 ? c.screenShare(part.bounds) : 1.0f;
                detail = 0;
                while (detail + 1 < part.levels && share < part.share[detail]) detail++;
                Access::visibleFrame(*b.members[i].renderer) = frameNumber();
            }
            float distance = glm::length(part.bounds.center - v.position);
            if (detail >= 0 && detail == runDetail && part.first[detail] == run.rangeFirst + run.rangeCount) {
                run.rangeCount += part.count[detail];
                run.distance = std::min(run.distance, distance);
                continue;
            }
            close();
            if (detail < 0 || part.count[detail] == 0) continue;
            run = item;
            run.submesh = detail;
            run.rangeFirst = part.first[detail];
            run.rangeCount = part.count[detail];
            run.distance = distance;
            runDetail = detail;
        }
        close();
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
