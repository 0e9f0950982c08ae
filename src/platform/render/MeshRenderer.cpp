/*
 * Hands meshes to the render collector, either rigid at the object's transform or deformed by
 * bones. The rigid renderer picks a level of detail per view before adding its mesh. The skinned
 * one builds a palette of world-space bone matrices at most once per frame, and boneTexture copies
 * that palette into a float texture for the GPU. Bounds and their keys follow the mesh pointer and
 * version, and for skinned meshes the frame as well.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/Device.h"
#include "platform/render/Gl_local.h"
#include "platform/render/Render_local.h"
#include "platform/scene/Object.h"

#include <algorithm>

// Sections: mesh renderer, skinned mesh renderer.

namespace {
// Mixes the address with the version, so the key changes when another mesh is assigned or the same
// one is edited. No mesh gives 0.
uint64_t meshKey(const Mesh* m) {
    return m ? (reinterpret_cast<uintptr_t>(m) * 0x9E3779B97F4A7C15ull) ^ m->version() : 0;
}
} // namespace

// --- Mesh renderer ---
MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)) {
    materials.push_back(std::move(mat));
}

Bounds MeshRenderer::computeBounds() {
    if (!mesh) return Bounds{};
    return mesh->bounds().transformed(transform().localToWorld());
}

uint64_t MeshRenderer::boundsKey() const {
    return meshKey(mesh.get());
}

void MeshRenderer::collect(render_detail::Collector& c) {
    if (!mesh || mesh->vertexCount() == 0) return;
    Mesh* m = mesh.get();
    // Small on screen or only a shadow: the coarser stand-in, where the mesh has one (and further down
    // the chain while it is still small enough).
    if (c.view.shadowPass) {
        // One step only, and the on-screen share plays no part here.
        if (m->lod && m->lod->vertexCount() > 0 && m->lodInShadows) m = m->lod.get();
    } else if (m->lod) {
        float share = c.screenShare(bounds());
        while (m->lod && m->lod->vertexCount() > 0 && share < m->lodScreenShare) m = m->lod.get();
    }
    c.addMesh(*this, *m, transform().localToWorld(), render_detail::ItemKind::Mesh);
}

// --- Skinned mesh renderer ---
SkinnedMeshRenderer::SkinnedMeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)) {
    materials.push_back(std::move(mat));
}

// Fills the palette once per frame however many callers ask, so bones moved after the first call
// show up in the next frame. Bones past kMaxBones are left out, which keeps the palette within the
// texture's rows.
void SkinnedMeshRenderer::updateBones() {
    uint64_t frame = render_detail::frameNumber();
    if (paletteFrame_ == frame) return;
    paletteFrame_ = frame;
    size_t n = std::min<size_t>(bones.size(), kMaxBones);
    palette_.resize(n);
    const std::vector<mat4>* poses = mesh ? &mesh->bindPoses() : nullptr;
    for (size_t i = 0; i < n; i++) {
        Object* b = bones[i].get();
        // A bone that is gone keeps the renderer's own transform, so the mesh stays where it was.
        mat4 world = b ? b->transform().localToWorld() : transform().localToWorld();
        // The bind pose applies first and takes a vertex from mesh space into bone space, then
        // world places it. A bone without a bind pose uses its world matrix alone.
        palette_[i] = poses && i < poses->size() ? world * (*poses)[i] : world;
    }
}

const std::vector<mat4>& SkinnedMeshRenderer::boneMatrices() {
    updateBones();
    return palette_;
}

// Encloses the bone positions instead of posing every vertex, then pads because the surface lies
// outside the joints. Without bones, skin data or a living bone it falls back to the mesh's box at
// the object's transform.
Bounds SkinnedMeshRenderer::computeBounds() {
    if (!mesh) return Bounds{};
    if (bones.empty() || !mesh->isSkinned()) return mesh->bounds().transformed(transform().localToWorld());
    Bounds b;
    for (auto& r : bones)
        if (Object* o = r.get()) b.encapsulate(o->transform().position());
    if (b.empty()) return mesh->bounds().transformed(transform().localToWorld());
    float pad = boundsPadding;
    // For a mesh of 1 x 2 x 0.5 m the padding is 0.2 * 2 = 0.4 m.
    if (pad < 0.0f) {
        vec3 s = mesh->bounds().size();
        pad = 0.2f * std::max({s.x, s.y, s.z});
    }
    b.expand(pad);
    return b;
}

uint64_t SkinnedMeshRenderer::boundsKey() const {
    // Bones move without the renderer's transform changing: recompute every frame.
    return meshKey(mesh.get()) ^ (render_detail::frameNumber() * 0x100000001B3ull);
}

// Bone matrices already lead to world space, so the skinned case passes identity; adding the
// object's transform would apply it twice. A mesh without usable skinning is drawn as a rigid one.
void SkinnedMeshRenderer::collect(render_detail::Collector& c) {
    if (!mesh || mesh->vertexCount() == 0) return;
    if (mesh->isSkinned() && !bones.empty())
        c.addMesh(*this, *mesh, render_detail::identity(), render_detail::ItemKind::Skinned);
    else
        c.addMesh(*this, *mesh, transform().localToWorld(), render_detail::ItemKind::Mesh);
}

// Returns the texture with this frame's palette, creating it on first use, or 0 without a device.
// The palette is refreshed before the device check, so it is current either way.
unsigned render_detail::Access::boneTexture(SkinnedMeshRenderer& r) {
    r.updateBones();
    if (!Device::available()) return 0;
    uint32_t gen = Device::generation();
    // The old name belonged to an earlier context, so it is forgotten, not deleted. Clearing
    // uploadedFrame_ forces a new upload even if this frame's palette had gone up before.
    if (r.boneTextureGeneration_ != gen) {
        r.boneTexture_ = 0;
        r.uploadedFrame_ = ~0ull;
        r.boneTextureGeneration_ = gen;
    }
    int rows = std::max<int>(1, static_cast<int>(r.palette_.size()));
    if (!r.boneTexture_) {
        glGenTextures(1, &r.boneTexture_);
        gl::bindTexture(gl::kUploadUnit, GL_TEXTURE_2D, r.boneTexture_);
        // Room for kMaxBones rows is reserved at once, so a change in the bone count never
        // reallocates.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, SkinnedMeshRenderer::kMaxBones, 0, GL_RGBA, GL_FLOAT, nullptr);
        // Texels are matrix columns, so filtering would blend neighbouring bones. GL_NEAREST also
        // avoids the default minifying filter, which needs mipmaps this texture does not have.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    uint64_t frame = render_detail::frameNumber();
    // Later passes in the same frame reuse the upload. With no bones there is nothing to copy.
    if (r.uploadedFrame_ != frame && !r.palette_.empty()) {
        r.uploadedFrame_ = frame;
        gl::bindTexture(gl::kUploadUnit, GL_TEXTURE_2D, r.boneTexture_);
        // One row per bone: the four columns of its matrix.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, rows, GL_RGBA, GL_FLOAT, r.palette_.data());
    }
    return r.boneTexture_;
}
