// Draws a mesh with one material per sub-mesh at its object's transform; the skinned variant deforms the
// mesh on the GPU by up to four bone weights per vertex.
#pragma once

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Ref.h"

#include <memory>
#include <vector>

class Object;

class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat);

    std::shared_ptr<Mesh> mesh;

protected:
    Bounds computeBounds() override;
    uint64_t boundsKey() const override;
    void collect(render_detail::Collector& c) override;
};

// The bones are objects of the same hierarchy, in the order of the mesh's bind poses; vertex positions are
// bone.localToWorld * bindPose[i] * position blended by the weights (the object's own transform is not
// applied). At most kMaxBones bones.
class SkinnedMeshRenderer : public Renderer {
public:
    static constexpr int kMaxBones = 256;

    SkinnedMeshRenderer() = default;
    SkinnedMeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat);

    std::shared_ptr<Mesh> mesh;
    std::vector<Ref<Object>> bones;
    Ref<Object> rootBone;
    // The animator reads this: keep posing the skeleton while the renderer is off screen (shadow-only bodies).
    bool updateWhenOffscreen = false;
    // Added around the bone positions for culling (metres); negative = a fifth of the mesh's largest size.
    float boundsPadding = -1.0f;

    // Bone matrices of this frame (world space), as the GPU receives them.
    const std::vector<mat4>& boneMatrices();

protected:
    Bounds computeBounds() override;
    uint64_t boundsKey() const override;
    void collect(render_detail::Collector& c) override;

private:
    friend struct render_detail::Access;
    void updateBones();
    std::vector<mat4> palette_;
    uint64_t paletteFrame_ = ~0ull;
    unsigned boneTexture_ = 0;
    uint32_t boneTextureGeneration_ = 0;
    uint64_t uploadedFrame_ = ~0ull;
};
