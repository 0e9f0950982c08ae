// A triangle mesh: vertex arrays (positions, normals, tangents, linear colours, UVs, bone weights), 32-bit
// index lists per sub-mesh and bounds. The CPU arrays stay (headless runs and physics read them); GPU buffers
// are made on first draw and refreshed after a change. Triangles wind clockwise seen from their front.
// A dynamic mesh (lines, effects) keeps its capacity when cleared and refilled, on the CPU and the GPU.
#pragma once

#include "platform/render/Bounds.h"
#include "platform/scene/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Mesh {
public:
    static std::shared_ptr<Mesh> create(std::string name = "");
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    // --- Vertex arrays (each either empty or one entry per position) ---
    // setPositions also recalculates the bounds.
    void setPositions(std::vector<vec3> v);
    void setPositions(std::span<const vec3> v);
    void setNormals(std::vector<vec3> v);
    void setNormals(std::span<const vec3> v);
    void setTangents(std::vector<vec4> v); // xyz tangent, w bitangent sign
    void setTangents(std::span<const vec4> v);
    void setColors(std::vector<vec4> v); // linear 0-1, not converted
    void setColors(std::span<const vec4> v);
    void setUVs(std::vector<vec2> v);
    void setUVs(std::span<const vec2> v);
    const std::vector<vec3>& positions() const { return positions_; }
    const std::vector<vec3>& normals() const { return normals_; }
    const std::vector<vec4>& tangents() const { return tangents_; }
    const std::vector<vec4>& colors() const { return colors_; }
    const std::vector<vec2>& uvs() const { return uvs_; }
    size_t vertexCount() const { return positions_.size(); }

    // --- Triangles ---
    void setSubmeshCount(int n); // at least 1; new sub-meshes start empty
    int submeshCount() const { return static_cast<int>(submeshes_.size()); }
    // Grows the sub-mesh count when needed.
    void setIndices(std::vector<uint32_t> indices, int submesh = 0);
    void setIndices(std::span<const uint32_t> indices, int submesh = 0);
    const std::vector<uint32_t>& indices(int submesh = 0) const;
    size_t triangleCount() const;

    // --- Derived data ---
    void recalculateNormals();  // area-weighted, over every sub-mesh
    void recalculateTangents(); // needs normals and UVs; without UVs tangents are cleared
    void recalculateBounds();
    const Bounds& bounds() const { return bounds_; }
    void setBounds(const Bounds& b); // until the next setPositions / recalculateBounds

    // --- Skinning ---
    void setBoneWeights(std::vector<glm::ivec4> joints, std::vector<vec4> weights);
    void setBindPoses(std::vector<mat4> poses); // inverse bind matrices, one per bone
    const std::vector<glm::ivec4>& joints() const { return joints_; }
    const std::vector<vec4>& weights() const { return weights_; }
    const std::vector<mat4>& bindPoses() const { return bindPoses_; }
    bool isSkinned() const { return !joints_.empty() && joints_.size() == positions_.size(); }

    // --- Dynamic use ---
    void markDynamic(bool on = true) { dynamic_ = on; }
    bool isDynamic() const { return dynamic_; }
    // Empties every array and index list; capacity is kept.
    void clear();

    // --- Level of detail and cells (read by the renderer) ---
    // A coarser stand-in drawn instead when the mesh covers less than lodScreenShare of the view's height
    // (scaled by the settings' lodBias), and in shadow maps unless lodInShadows is off. Same sub-meshes as
    // this one. A stand-in may have its own, smaller, stand-in: a mesh renderer walks the chain as far as
    // the share allows (shadow maps take the first step only).
    std::shared_ptr<Mesh> lod;
    float lodScreenShare = 0.1f;
    bool lodInShadows = true; // off for surfaces that shadow themselves (terrain): their own depth is needed
    // A static mesh of one sub-mesh with at least kChunkTriangles triangles is cut into square cells of
    // kChunkSize metres on its local x-z plane, so that views skip the cells they do not see; its GPU index
    // order follows the cells (the CPU index list keeps its order). Empty for meshes that are not cut.
    static constexpr size_t kChunkTriangles = 16384;
    static constexpr float kChunkSize = 32.0f;
    struct Chunk {
        uint32_t first = 0; // index offset inside the sub-mesh's GPU range
        uint32_t count = 0; // indexes
        Bounds bounds;      // local space
    };
    const std::vector<Chunk>& chunks();

    // --- For the renderer (main thread, with a GL context) ---
    uint32_t version() const { return version_; }
    // Uploads when changed; false when there is nothing drawable.
    bool prepareGpu();
    unsigned vertexArray() const { return vao_; }
    // The same vertex layout with the per-instance slots enabled (pointers set per draw by the renderer).
    unsigned instancedVertexArray();
    struct Range {
        uint32_t first = 0; // index offset into the shared index buffer
        uint32_t count = 0;
    };
    // Index range of a sub-mesh on the GPU; count 0 when it has invalid indices or none.
    Range gpuRange(int submesh) const;
    // Which attributes the GPU buffer holds (bit per ShaderAttribute).
    uint32_t gpuAttributes() const { return gpuAttributes_; }

private:
    Mesh() = default;
    void changed() { version_++; }
    void setupVertexArray(unsigned vao) const;
    void destroyGl();

    std::vector<vec3> positions_;
    std::vector<vec3> normals_;
    std::vector<vec4> tangents_;
    std::vector<vec4> colors_;
    std::vector<vec2> uvs_;
    std::vector<glm::ivec4> joints_;
    std::vector<vec4> weights_;
    std::vector<mat4> bindPoses_;
    std::vector<std::vector<uint32_t>> submeshes_{1};
    Bounds bounds_;
    bool dynamic_ = false;
    uint32_t version_ = 1;

    // GPU state
    uint32_t generation_ = 0; // device generation of the names below
    uint32_t uploaded_ = 0;   // version uploaded
    unsigned vao_ = 0;
    unsigned vaoInstanced_ = 0;
    unsigned vbo_ = 0;
    unsigned ibo_ = 0;
    size_t vboCapacity_ = 0; // bytes
    size_t iboCapacity_ = 0;
    uint32_t gpuAttributes_ = 0;
    size_t stride_ = 0;
    std::vector<Range> ranges_;
    std::vector<float> staging_; // interleaved vertices, kept for dynamic meshes
    std::vector<uint32_t> indexStaging_;
    std::vector<Chunk> chunks_;
    std::vector<uint32_t> chunkOrder_; // sub-mesh 0's indexes in cell order
    uint32_t chunksVersion_ = 0;       // version the cells were cut at
};
