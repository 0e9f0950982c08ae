/*
 * Holds a mesh's vertex and index arrays on the CPU, derives normals, tangents and bounds from
 * them, and copies them into OpenGL buffers on demand. The array setters raise a version number,
 * and prepareGpu and chunks compare it with the version they last handled, so several edits
 * between two draws cost one upload. prepareGpu interleaves the usable arrays, joins the sub-mesh
 * index lists and records a range for each. It has to run before vertexArray, instancedVertexArray
 * or gpuRange give current results. GL names belong to one device generation and are dropped when
 * that changes.
 */
#include "platform/render/Mesh.h"

#include "platform/render/Device.h"
#include "platform/render/Gl_local.h"
#include "platform/render/Shader.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <cmath>

// Sections: arrays, derived data, GPU upload.

std::shared_ptr<Mesh> Mesh::create(std::string name) {
    // The constructor is private, so std::make_shared cannot reach it and the object is made with
    // new.
    auto m = std::shared_ptr<Mesh>(new Mesh());
    m->name = std::move(name);
    return m;
}

// destroyGl checks the device first, so a mesh may outlive the GL context or never have had one.
Mesh::~Mesh() { destroyGl(); }

// --- Arrays ---
namespace {
// Unlike the moving setters, assign copies into the storage dst already has, so refilling with no
// more elements than before does not allocate. src must not view dst itself.
template <class T> void assignSpan(std::vector<T>& dst, std::span<const T> src) { dst.assign(src.begin(), src.end()); }
} // namespace

void Mesh::setPositions(std::vector<vec3> v) {
    positions_ = std::move(v);
    recalculateBounds();
    changed();
}
void Mesh::setPositions(std::span<const vec3> v) {
    assignSpan(positions_, v);
    recalculateBounds();
    changed();
}
void Mesh::setNormals(std::vector<vec3> v) {
    normals_ = std::move(v);
    changed();
}
void Mesh::setNormals(std::span<const vec3> v) {
    assignSpan(normals_, v);
    changed();
}
void Mesh::setTangents(std::vector<vec4> v) {
    tangents_ = std::move(v);
    changed();
}
void Mesh::setTangents(std::span<const vec4> v) {
    assignSpan(tangents_, v);
    changed();
}
void Mesh::setColors(std::vector<vec4> v) {
    colors_ = std::move(v);
    changed();
}
void Mesh::setColors(std::span<const vec4> v) {
    assignSpan(colors_, v);
    changed();
}
void Mesh::setUVs(std::vector<vec2> v) {
    uvs_ = std::move(v);
    changed();
}
void Mesh::setUVs(std::span<const vec2> v) {
    assignSpan(uvs_, v);
    changed();
}

// Shrinking drops the last index lists; zero or negative counts give one empty or existing
// sub-mesh, so sub-mesh 0 is there for the default argument of setIndices.
void Mesh::setSubmeshCount(int n) {
    submeshes_.resize(static_cast<size_t>(std::max(1, n)));
    changed();
}

// A negative sub-mesh is ignored without a version change. Setting sub-mesh 3 on a mesh that has
// one grows it to four, with 1 and 2 left empty. Index values are not checked here; prepareGpu
// does that against the vertex count at upload, so positions and indices can be set in either
// order.
void Mesh::setIndices(std::vector<uint32_t> indices, int submesh) {
    if (submesh < 0) return;
    if (submesh >= submeshCount()) submeshes_.resize(static_cast<size_t>(submesh) + 1);
    submeshes_[static_cast<size_t>(submesh)] = std::move(indices);
    changed();
}

void Mesh::setIndices(std::span<const uint32_t> indices, int submesh) {
    if (submesh < 0) return;
    if (submesh >= submeshCount()) submeshes_.resize(static_cast<size_t>(submesh) + 1);
    assignSpan(submeshes_[static_cast<size_t>(submesh)], indices);
    changed();
}

// Out-of-range sub-meshes get a shared empty list, which is static so that the returned reference
// stays valid.
const std::vector<uint32_t>& Mesh::indices(int submesh) const {
    static const std::vector<uint32_t> none;
    return submesh >= 0 && submesh < submeshCount() ? submeshes_[static_cast<size_t>(submesh)] : none;
}

// Divides per sub-mesh, so leftovers never combine across lists: 7 and 5 indexes give 2 + 1 = 3
// triangles, not 4.
size_t Mesh::triangleCount() const {
    size_t n = 0;
    for (auto& s : submeshes_) n += s.size() / 3;
    return n;
}

// The sizes are not compared here. prepareGpu uploads the pair only when both have one entry per
// vertex, while isSkinned looks at the joints alone.
void Mesh::setBoneWeights(std::vector<glm::ivec4> joints, std::vector<vec4> weights) {
    joints_ = std::move(joints);
    weights_ = std::move(weights);
    changed();
}

void Mesh::setBindPoses(std::vector<mat4> poses) {
    bindPoses_ = std::move(poses);
    changed();
}

// The sub-mesh count and the bind poses stay; only the lists inside the sub-meshes are emptied.
void Mesh::clear() {
    positions_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    uvs_.clear();
    joints_.clear();
    weights_.clear();
    for (auto& s : submeshes_) s.clear();
    bounds_ = Bounds{};
    changed();
}

// --- Derived data ---
void Mesh::recalculateNormals() {
    // Built in a separate array and moved in at the end. Vertices that share an index get a
    // smoothed normal; a hard edge needs duplicated vertices.
    std::vector<vec3> n(positions_.size(), vec3(0.0f));
    size_t count = positions_.size();
    for (auto& s : submeshes_) {
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            // Triangles that point past the positions are skipped, as the arrays may be set in any
            // order and may not match yet.
            if (a >= count || b >= count || c >= count) continue;
            // Clockwise seen from the front in the left-handed frame: (b - a) x (c - a) points outwards.
            // Its length is twice the area, which weights large faces more.
            vec3 f = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
            n[a] += f;
            n[b] += f;
            n[c] += f;
        }
    }
    for (vec3& v : n) {
        float l = glm::length(v);
        // Vertices with no triangle, or whose face normals cancel out, get +y instead of a
        // division by almost zero.
        v = l > 1e-20f ? v / l : vec3(0.0f, 1.0f, 0.0f);
    }
    normals_ = std::move(n);
    changed();
}

// Solves each triangle for the directions in which U and V grow, sums them per vertex, then makes
// the tangent perpendicular to the normal. Run it after recalculateNormals, since it reads
// normals_. A missing or mismatched UV or normal array clears the tangents, so stale ones are not
// uploaded.
void Mesh::recalculateTangents() {
    size_t count = positions_.size();
    if (uvs_.size() != count || normals_.size() != count) {
        tangents_.clear();
        changed();
        return;
    }
    std::vector<vec3> tan(count, vec3(0.0f)), bit(count, vec3(0.0f));
    for (auto& s : submeshes_) {
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            if (a >= count || b >= count || c >= count) continue;
            vec3 e1 = positions_[b] - positions_[a], e2 = positions_[c] - positions_[a];
            vec2 d1 = uvs_[b] - uvs_[a], d2 = uvs_[c] - uvs_[a];
            float det = d1.x * d2.y - d2.x * d1.y;
            // The determinant is twice the triangle's signed area in UV space. Near zero the UVs
            // collapse to a line or point and 1 / det would blow up, so the triangle adds nothing.
            if (std::abs(det) < 1e-20f) continue;
            float r = 1.0f / det;
            // Inverts the 2x2 UV matrix. With e1 = (1,0,0), e2 = (0,1,0), d1 = (1,0) and d2 =
            // (0,1), det is 1, sdir is e1 and tdir is e2.
            vec3 sdir = (e1 * d2.y - e2 * d1.y) * r;
            vec3 tdir = (e2 * d1.x - e1 * d2.x) * r;
            for (uint32_t v : {a, b, c}) {
                tan[v] += sdir;
                bit[v] += tdir;
            }
        }
    }
    tangents_.resize(count);
    for (size_t i = 0; i < count; i++) {
        vec3 n = normals_[i];
        // Removes the part along the normal (Gram-Schmidt), because summed triangle tangents are
        // seldom exactly perpendicular to a smoothed normal.
        vec3 t = tan[i] - n * glm::dot(n, tan[i]);
        float l = glm::length(t);
        if (l < 1e-12f) {
            // No UV gradient here: any direction perpendicular to the normal.
            vec3 ref = std::abs(n.y) < 0.99f ? vec3(0.0f, 1.0f, 0.0f) : vec3(1.0f, 0.0f, 0.0f);
            t = glm::normalize(glm::cross(ref, n));
        } else {
            t /= l;
        }
        // The sign lets the bitangent be rebuilt as cross(n, t) * w. For n = (0,0,1) and t =
        // (1,0,0) the cross product is +y; if V grows towards -y, as on mirrored UVs, w becomes
        // -1.
        float w = glm::dot(glm::cross(n, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
        tangents_[i] = vec4(t, w);
    }
    changed();
}

// Starts from the first position rather than the origin, so a mesh far from its origin does not
// get a box stretched back to it. Without positions the default Bounds remain.
void Mesh::recalculateBounds() {
    bounds_ = Bounds{};
    if (positions_.empty()) return;
    vec3 mn = positions_[0], mx = positions_[0];
    for (const vec3& p : positions_) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    bounds_ = Bounds::fromMinMax(mn, mx);
}

// Counts as a change because chunks lays its grid over bounds_.
void Mesh::setBounds(const Bounds& b) {
    bounds_ = b;
    changed();
}

// --- GPU upload ---
namespace {

// One float attribute of the interleaved vertex. The order of kLayout must match the order in
// which prepareGpu writes the staging data, as setupVertexArray derives byte offsets by walking
// this table.
struct AttributeLayout {
    unsigned location;
    int components;
};
// In buffer order.
constexpr AttributeLayout kLayout[] = {
    {kAttributePosition, 3}, {kAttributeNormal, 3}, {kAttributeTangent, 4}, {kAttributeColor, 4},
    {kAttributeUV, 2},       {kAttributeJoints, 4}, {kAttributeWeights, 4},
};

} // namespace

// Names are deleted only while the generation that made them is current; in a newer context the
// same numbers could belong to other objects. Resetting uploaded_ to 0 makes a later prepareGpu
// upload again.
void Mesh::destroyGl() {
    if (generation_ != 0 && Device::available() && generation_ == Device::generation()) {
        if (vao_) glDeleteVertexArrays(1, &vao_);
        if (vaoInstanced_) glDeleteVertexArrays(1, &vaoInstanced_);
        if (vbo_) glDeleteBuffers(1, &vbo_);
        if (ibo_) glDeleteBuffers(1, &ibo_);
    }
    vao_ = vaoInstanced_ = vbo_ = ibo_ = 0;
    vboCapacity_ = iboCapacity_ = 0;
    generation_ = 0;
    uploaded_ = 0;
}

// Records the layout in the given vertex array. The buffers are bound after it because the element
// buffer binding is vertex array state and glVertexAttribPointer captures the current
// GL_ARRAY_BUFFER. With positions, normals and UVs the stride is 32 bytes and the offsets are 0,
// 12 and 24.
void Mesh::setupVertexArray(unsigned vao) const {
    gl::bindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    size_t offset = 0;
    for (const AttributeLayout& a : kLayout) {
        if (gpuAttributes_ & (1u << a.location)) {
            glEnableVertexAttribArray(a.location);
            glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride_),
                                  reinterpret_cast<const void*>(offset));
            offset += static_cast<size_t>(a.components) * sizeof(float);
        } else {
            // The same vertex array is reused when the layout changes, so a slot left enabled
            // would keep reading through its old pointer.
            glDisableVertexAttribArray(a.location);
        }
    }
}

// Brings the GPU copy up to the current version. The steps depend on each other: choose
// attributes, interleave, join indexes, fill the buffers, then set up vertex arrays if the layout
// is new.
bool Mesh::prepareGpu() {
    if (!Device::available()) return false;
    uint32_t gen = Device::generation();
    if (generation_ != gen) {
        // Names from an older context: forget them without deleting.
        vao_ = vaoInstanced_ = vbo_ = ibo_ = 0;
        vboCapacity_ = iboCapacity_ = 0;
        uploaded_ = 0;
        generation_ = gen;
    }
    if (uploaded_ == version_) return vao_ != 0 && !positions_.empty();
    // Marked before the empty check, so an emptied mesh takes the early return above until it
    // changes again.
    uploaded_ = version_;
    if (positions_.empty()) return false;

    // Which arrays go up: those with one entry per vertex.
    size_t n = positions_.size();
    uint32_t attrs = 1u << kAttributePosition;
    // An empty array is simply left out, while a wrong size is also logged. Both keep the copy
    // loop below from reading past the end of an array.
    auto check = [&](size_t size, unsigned loc, const char* what) {
        if (size == n) attrs |= 1u << loc;
        else if (size != 0)
            logging::warn("Render", "mesh \"" + name + "\": " + what + " has " + std::to_string(size) +
                                        " entries for " + std::to_string(n) + " vertices; ignored");
    };
    check(normals_.size(), kAttributeNormal, "normals");
    check(tangents_.size(), kAttributeTangent, "tangents");
    check(colors_.size(), kAttributeColor, "colours");
    check(uvs_.size(), kAttributeUV, "uvs");
    // Joints and weights go up together or not at all, since one is useless without the other.
    if (joints_.size() == n && weights_.size() == n) attrs |= (1u << kAttributeJoints) | (1u << kAttributeWeights);

    // Positions, normals and UVs give 3 + 3 + 2 = 8 floats, so a stride of 32 bytes.
    int floats = 0;
    for (const AttributeLayout& a : kLayout)
        if (attrs & (1u << a.location)) floats += a.components;
    bool layoutChanged = attrs != gpuAttributes_;
    gpuAttributes_ = attrs;
    stride_ = static_cast<size_t>(floats) * sizeof(float);

    staging_.resize(n * static_cast<size_t>(floats));
    float* out = staging_.data();
    for (size_t i = 0; i < n; i++) {
        *out++ = positions_[i].x;
        *out++ = positions_[i].y;
        *out++ = positions_[i].z;
        if (attrs & (1u << kAttributeNormal)) {
            for (int k = 0; k < 3; k++) *out++ = normals_[i][k];
        }
        if (attrs & (1u << kAttributeTangent)) {
            for (int k = 0; k < 4; k++) *out++ = tangents_[i][k];
        }
        if (attrs & (1u << kAttributeColor)) {
            for (int k = 0; k < 4; k++) *out++ = colors_[i][k];
        }
        if (attrs & (1u << kAttributeUV)) {
            *out++ = uvs_[i].x;
            *out++ = uvs_[i].y;
        }
        if (attrs & (1u << kAttributeJoints)) {
            // Joint numbers are sent as floats because setupVertexArray declares each attribute as
            // GL_FLOAT. Negative ones become 0.
            for (int k = 0; k < 4; k++) *out++ = static_cast<float>(std::max(0, joints_[i][k]));
            for (int k = 0; k < 4; k++) *out++ = weights_[i][k];
        }
    }

    // Sub-meshes share one index buffer; a sub-mesh with an index past the vertices is not drawn.
    indexStaging_.clear();
    ranges_.assign(submeshes_.size(), Range{});
    for (size_t s = 0; s < submeshes_.size(); s++) {
        const auto& idx = submeshes_[s];
        // Drops a trailing incomplete triangle: 8 indexes give 6.
        size_t tri = idx.size() - idx.size() % 3;
        bool ok = std::all_of(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(tri),
                              [n](uint32_t v) { return v < n; });
        // The range stays at its default count of 0, which is how gpuRange reports the sub-mesh as
        // having nothing to draw.
        if (!ok) {
            logging::warn("Render", "mesh \"" + name + "\": sub-mesh " + std::to_string(s) +
                                        " has indexes past its " + std::to_string(n) + " vertices; not drawn");
            continue;
        }
        // The offset is taken before the indexes are appended. Sub-meshes of 6 and 9 indexes get
        // {0, 6} and {6, 9}.
        ranges_[s] = {static_cast<uint32_t>(indexStaging_.size()), static_cast<uint32_t>(tri)};
        // Cell order holds the same triangles as the CPU list, so the count of tri stays right.
        // chunks is non-empty only for a single sub-mesh.
        if (s == 0 && !chunks().empty())
            indexStaging_.insert(indexStaging_.end(), chunkOrder_.begin(), chunkOrder_.end());
        else
            indexStaging_.insert(indexStaging_.end(), idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(tri));
    }

    if (!vbo_) glGenBuffers(1, &vbo_);
    if (!ibo_) glGenBuffers(1, &ibo_);
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        layoutChanged = true;
    }
    GLenum usage = dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    size_t vbytes = staging_.size() * sizeof(float);
    // At least one index's worth of storage is reserved, so the buffer never has size zero.
    size_t ibytes = std::max<size_t>(indexStaging_.size(), 1) * sizeof(uint32_t);
    // Binding an element buffer changes the bound vertex array, so unbind first or another mesh's
    // vertex array would pick up this index buffer.
    gl::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (vbytes > vboCapacity_ || !dynamic_) {
        // Dynamic meshes grow with headroom so that refilling them does not reallocate.
        vboCapacity_ = dynamic_ ? std::max(vbytes, vboCapacity_ * 3 / 2) : vbytes;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, usage);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), staging_.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    if (ibytes > iboCapacity_ || !dynamic_) {
        // A dynamic buffer of 1000 bytes that needs 1100 grows to 1500; one that needs 4000 grows
        // to 4000. Static meshes get the exact size on each upload.
        iboCapacity_ = dynamic_ ? std::max(ibytes, iboCapacity_ * 3 / 2) : ibytes;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboCapacity_), nullptr, usage);
    }
    if (!indexStaging_.empty())
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexStaging_.size() * sizeof(uint32_t)),
                        indexStaging_.data());
    // Vertex arrays refer to buffers by name, so new storage in the same buffers needs no new
    // setup; only a different attribute set or a new vertex array does. The instanced one shares
    // the layout and must follow.
    if (layoutChanged) {
        setupVertexArray(vao_);
        if (vaoInstanced_) setupVertexArray(vaoInstanced_);
    }
    gl::bindVertexArray(0);
    if (!dynamic_) {
        staging_ = {};
        indexStaging_ = {};
    }
    return true;
}

// Cuts a large static mesh into grid cells with a counting sort and caches the result per version.
// An empty result is cached too. prepareGpu uploads chunkOrder_, so the offsets in the chunks
// match the GPU index buffer and not the CPU list.
const std::vector<Mesh::Chunk>& Mesh::chunks() {
    if (chunksVersion_ == version_) return chunks_;
    chunksVersion_ = version_;
    chunks_.clear();
    chunkOrder_.clear();
    if (dynamic_ || submeshes_.size() != 1 || isSkinned() || submeshes_[0].size() / 3 < kChunkTriangles) return chunks_;
    const std::vector<uint32_t>& idx = submeshes_[0];
    const size_t n = positions_.size();
    // Checked before any position is read through an index; a bad index leaves the mesh uncut.
    if (!std::all_of(idx.begin(), idx.end(), [n](uint32_t v) { return v < n; })) return chunks_;

    // Each triangle goes to the cell of its centroid; cells in row order, triangles in their first order.
    vec3 mn = bounds_.min();
    // A mesh 70 m wide and 20 m deep gets ceil(70 / 32) = 3 columns and 1 row. A flat or empty
    // extent still gets one.
    int cols = std::max(1, static_cast<int>(std::ceil(bounds_.size().x / kChunkSize)));
    int rows = std::max(1, static_cast<int>(std::ceil(bounds_.size().z / kChunkSize)));
    size_t tris = idx.size() / 3;
    std::vector<uint32_t> cellOf(tris);
    std::vector<uint32_t> counts(static_cast<size_t>(cols * rows), 0);
    for (size_t t = 0; t < tris; t++) {
        vec3 c = (positions_[idx[t * 3]] + positions_[idx[t * 3 + 1]] + positions_[idx[t * 3 + 2]]) / 3.0f;
        // The clamp catches centroids on the far edge: at 64 m in a 64 m mesh the division gives
        // 2, but the last column is 1. It also covers bounds from setBounds that do not enclose
        // the mesh.
        int cx = std::clamp(static_cast<int>((c.x - mn.x) / kChunkSize), 0, cols - 1);
        int cz = std::clamp(static_cast<int>((c.z - mn.z) / kChunkSize), 0, rows - 1);
        cellOf[t] = static_cast<uint32_t>(cz * cols + cx);
        counts[cellOf[t]]++;
    }
    // Running sums turn triangle counts into index offsets: counts 2, 0, 1 give starts 0, 6, 6, 9.
    std::vector<uint32_t> start(counts.size() + 1, 0);
    for (size_t i = 0; i < counts.size(); i++) start[i + 1] = start[i] + counts[i] * 3;
    chunks_.resize(counts.size());
    for (size_t i = 0; i < counts.size(); i++) chunks_[i].first = start[i];
    chunkOrder_.resize(tris * 3);
    // A write cursor per cell, kept apart from start; the final total is left off as no cell
    // begins there.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t t = 0; t < tris; t++) {
        Chunk& ch = chunks_[cellOf[t]];
        uint32_t& at = fill[cellOf[t]];
        for (int k = 0; k < 3; k++) {
            uint32_t v = idx[t * 3 + static_cast<size_t>(k)];
            chunkOrder_[at++] = v;
            // Bounds grow by the triangle's corners, so they may reach past the cell's square.
            // Culling has to use these bounds, not the grid.
            ch.bounds.encapsulate(positions_[v]);
        }
        ch.count += 3;
    }
    // Removed last, because until here chunks_ is indexed by cell number.
    std::erase_if(chunks_, [](const Chunk& c) { return c.count == 0; });
    return chunks_;
}

// Made on first request from the buffers that prepareGpu filled, and 0 before that. The divisor of
// 1 makes the four instance slots advance once per instance instead of once per vertex.
unsigned Mesh::instancedVertexArray() {
    if (!vao_) return 0;
    if (!vaoInstanced_) {
        glGenVertexArrays(1, &vaoInstanced_);
        setupVertexArray(vaoInstanced_);
        for (unsigned i = 0; i < 4; i++) {
            glEnableVertexAttribArray(kAttributeInstance + i);
            glVertexAttribDivisor(kAttributeInstance + i, 1);
        }
        gl::bindVertexArray(0);
    }
    return vaoInstanced_;
}

// Before the first upload ranges_ is empty, so any sub-mesh gives a count of 0.
Mesh::Range Mesh::gpuRange(int submesh) const {
    if (submesh < 0 || submesh >= static_cast<int>(ranges_.size())) return {};
    return ranges_[static_cast<size_t>(submesh)];
}
