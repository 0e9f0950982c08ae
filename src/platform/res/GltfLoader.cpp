// The only file that includes tinygltf (a heavy header). Images embedded in a file are decoded by the
// resource store's own decoder, never by tinygltf.
//
// Sections: frame conversion, accessors, meshes, materials and images, nodes and skins, animations, loading.
#include "platform/res/GltfLoader.h"

#include "platform/store/Files.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <glm/gtx/matrix_decompose.hpp>

namespace gltf {
namespace tg = tinygltf;

namespace {

// The cap also keeps the later size arithmetic small: 67,108,864 elements of 16 numbers come to
// 2^30 values.
constexpr size_t kMaxElements = 1u << 26; // per accessor; far beyond any real model
// A sparse accessor without a base view costs nothing in the file whatever its count.
constexpr size_t kMaxSparseOnlyElements = 1u << 20;

// --- Frame conversion (glTF <-> engine: mirror x) ---

vec3 mirror(vec3 v) {
    return {-v.x, v.y, v.z};
}
// Mirroring x reverses the sense of a turn as well as its axis, which leaves x and w alone and
// negates y and z. A turn of +90 degrees about y takes +z to +x; mirrored it is -90 degrees and
// takes +z to -x.
quat mirror(quat q) {
    return quat(q.w, q.x, -q.y, -q.z);
} // quat(w, x, y, z)
// s is its own inverse, so s * m * s expresses the same transform in the mirrored frame, and
// mirrored matrices still multiply as before: mirror(a) * mirror(b) equals mirror(a * b). In
// effect row 0 and column 0 change sign, except for the element they share.
mat4 mirror(const mat4& m) {
    mat4 s(1.0f);
    s[0][0] = -1.0f;
    return s * m * s;
}

// --- Accessors ---

double component(const uint8_t* p, int type, bool normalized) {
    // Values are copied out with memcpy because the offsets and strides come from the file and p
    // may not be aligned for the type. A double holds each of these types exactly, including
    // 32-bit indices.
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? *p / 255.0 : *p;
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        int8_t v;
        std::memcpy(&v, p, 1);
        // Signed types have one more negative step than positive: -128 / 127 is about -1.008, so
        // the result is clamped to keep the range at -1 to 1.
        return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0.0;
    }
}

// The bytes of `count` elements of `elementSize` bytes every `stride` bytes, starting `offset` bytes into a
// buffer view; null when any of it lies outside the view or its buffer.
const uint8_t* viewBytes(const tg::Model& m, int viewIndex, size_t offset, size_t count, size_t elementSize,
                         size_t stride, std::string& err) {
    if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= m.bufferViews.size()) {
        err = "buffer view out of range";
        return nullptr;
    }
    const tg::BufferView& v = m.bufferViews[static_cast<size_t>(viewIndex)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size()) {
        err = "buffer out of range";
        return nullptr;
    }
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    // The offset is compared first so that the subtraction cannot wrap below zero; adding offset
    // and length instead could overflow.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) {
        err = "buffer view outside its buffer";
        return nullptr;
    }
    // With a count of 0 only the view itself is checked. load() uses this with offset 0 to get at
    // the whole of an image's view, whose byteLength bytes have then been checked against the
    // buffer.
    if (count > 0) {
        // The last element needs its own bytes but no padding after it: 3 elements of 12 bytes at
        // stride 16 from offset 4 end at 4 + 2 * 16 + 12 = 48, not 52.
        size_t last = offset + (count - 1) * stride + elementSize; // count <= kMaxElements: no overflow
        // The offset is tested on its own as well, because a huge one could wrap the sum into a
        // small, plausible end.
        if (offset > v.byteLength || last > v.byteLength) {
            err = "accessor outside its buffer view";
            return nullptr;
        }
    }
    return data.data() + v.byteOffset + offset;
}

// Reads accessor `index` as `n` numbers per element (normalised integers become 0-1 or -1-1). `allowed`
// lists the element types accepted (TINYGLTF_TYPE_*); an element with fewer components is padded with `pad`.
bool readNumbers(const tg::Model& m, int index, int n, std::initializer_list<int> allowed, std::vector<double>& out,
                 std::string& err, double pad = 0.0) {
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) {
        err = "accessor out of range";
        return false;
    }
    const tg::Accessor& a = m.accessors[static_cast<size_t>(index)];
    // The type is checked before any size is worked out from it, so callers can rely on the layout
    // they asked for.
    if (std::find(allowed.begin(), allowed.end(), a.type) == allowed.end()) {
        err = "accessor of an unexpected type";
        return false;
    }
    int comps = tg::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    int size = tg::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (comps <= 0 || size <= 0 || a.count > kMaxElements) {
        err = "accessor of an unsupported kind or size";
        return false;
    }
    // Nothing is allocated before the data is known to be there: a small file may claim any count.
    auto fill = [&](const uint8_t* p, size_t element, size_t strideBytes) {
        // Components beyond n are dropped and missing ones keep what out already holds. A VEC3
        // colour read with n = 4 and pad 1 writes out[8] to out[10] for element 2 and leaves
        // out[11] at 1. Both the base data and the sparse values go through here, so out must have
        // its full size first.
        for (int c = 0; c < std::min(comps, n); ++c)
            out[element * static_cast<size_t>(n) + static_cast<size_t>(c)] =
                component(p + strideBytes + static_cast<size_t>(c * size), a.componentType, a.normalized);
    };
    if (a.bufferView >= 0) {
        // ByteStride works out the distance between elements from the view and the accessor,
        // falling back to tightly packed elements when the view gives no stride. The view index is
        // checked first because the call needs a reference to the view.
        int stride = static_cast<size_t>(a.bufferView) < m.bufferViews.size()
                         ? a.ByteStride(m.bufferViews[static_cast<size_t>(a.bufferView)])
                         : -1;
        if (stride <= 0) {
            err = "accessor with a bad buffer view or stride";
            return false;
        }
        size_t elem = static_cast<size_t>(comps * size);
        const uint8_t* base = viewBytes(m, a.bufferView, a.byteOffset, a.count, elem, static_cast<size_t>(stride), err);
        if (!base) return false;
        // This allocation comes after viewBytes() has confirmed that the elements exist, so the
        // memory used is in proportion to the file's real data.
        out.assign(a.count * static_cast<size_t>(n), pad);
        for (size_t i = 0; i < a.count; ++i) fill(base, i, i * static_cast<size_t>(stride));
    } else if (!a.sparse.isSparse) {
        err = "accessor without data";
        return false;
    } else if (a.count > kMaxSparseOnlyElements) {
        err = "sparse accessor without a base view too large";
        return false;
    } else {
        // A sparse accessor without a base view starts from zeros.
        out.assign(a.count * static_cast<size_t>(n), pad);
        // Components the accessor has start at zero and those it lacks get the pad: with 3
        // components, n = 4 and pad 1, an element starts as 0, 0, 0, 1.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (static_cast<int>(i % static_cast<size_t>(n)) < comps) ? 0.0 : pad;
    }
    // Sparse entries replace whole elements of the array filled above, so this must come after the
    // base values. If an index occurs twice, the later entry wins.
    if (a.sparse.isSparse) {
        size_t k = static_cast<size_t>(std::max(a.sparse.count, 0));
        int isize = tg::GetComponentSizeInBytes(static_cast<uint32_t>(a.sparse.indices.componentType));
        // More replacements than elements is refused, which also brings k under the element cap
        // that viewBytes() relies on for its arithmetic.
        if (k > a.count || isize <= 0) {
            err = "bad sparse accessor";
            return false;
        }
        // Sparse indices and values are read as tightly packed, so the stride passed for both is
        // the element size.
        const uint8_t* ib =
            viewBytes(m, a.sparse.indices.bufferView, static_cast<size_t>(std::max(a.sparse.indices.byteOffset, 0)), k,
                      static_cast<size_t>(isize), static_cast<size_t>(isize), err);
        size_t elem = static_cast<size_t>(comps * size);
        const uint8_t* vb = viewBytes(m, a.sparse.values.bufferView,
                                      static_cast<size_t>(std::max(a.sparse.values.byteOffset, 0)), k, elem, elem, err);
        if (!ib || !vb) return false;
        for (size_t i = 0; i < k; ++i) {
            double target = component(ib + i * static_cast<size_t>(isize), a.sparse.indices.componentType, false);
            // The target decides where fill() writes in out, so it must be below the count before
            // it is used.
            if (target < 0.0 || target >= static_cast<double>(a.count)) {
                err = "sparse index out of range";
                return false;
            }
            fill(vb, static_cast<size_t>(target), i * elem);
        }
    }
    return true;
}

// Reads through a temporary array of doubles and narrows to V's own component type. N must match
// the number of components in V, since it is both the width asked of readNumbers() and the bound
// of the inner loop.
template <class V, int N>
bool readVectors(const tg::Model& m, int index, std::initializer_list<int> allowed, std::vector<V>& out,
                 std::string& err, double pad = 0.0) {
    std::vector<double> raw;
    if (!readNumbers(m, index, N, allowed, raw, err, pad)) return false;
    out.resize(raw.size() / N);
    for (size_t i = 0; i < out.size(); ++i)
        for (int c = 0; c < N; ++c)
            out[i][c] = static_cast<typename V::value_type>(raw[i * N + static_cast<size_t>(c)]);
    return true;
}

// --- Meshes ---

bool readPrimitive(const tg::Model& m, const tg::Primitive& p, Primitive& out, std::string& err) {
    // A missing attribute becomes -1, which lets the optional ones below be skipped, leaving their
    // arrays empty.
    auto attr = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    };
    int pos = attr("POSITION");
    if (pos < 0) {
        err = "primitive without positions";
        return false;
    }
    if (!readVectors<vec3, 3>(m, pos, {TINYGLTF_TYPE_VEC3}, out.positions, err)) return false;
    // The position count is the vertex count of the primitive: the other attributes must match it
    // and indices must stay below it.
    size_t n = out.positions.size();
    auto sameCount = [&](size_t c, const char* what) {
        if (c == n) return true;
        err = std::string(what) + " count differs from the positions'";
        return false;
    };
    if (int i = attr("NORMAL"); i >= 0)
        if (!readVectors<vec3, 3>(m, i, {TINYGLTF_TYPE_VEC3}, out.normals, err) ||
            !sameCount(out.normals.size(), "normal"))
            return false;
    if (int i = attr("TANGENT"); i >= 0)
        if (!readVectors<vec4, 4>(m, i, {TINYGLTF_TYPE_VEC4}, out.tangents, err) ||
            !sameCount(out.tangents.size(), "tangent"))
            return false;
    // Colours may come without alpha; the pad of 1 makes those opaque.
    if (int i = attr("COLOR_0"); i >= 0)
        if (!readVectors<vec4, 4>(m, i, {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, out.colors, err, 1.0) ||
            !sameCount(out.colors.size(), "colour"))
            return false;
    if (int i = attr("TEXCOORD_0"); i >= 0)
        if (!readVectors<vec2, 2>(m, i, {TINYGLTF_TYPE_VEC2}, out.uvs, err) ||
            !sameCount(out.uvs.size(), "texture coordinate"))
            return false;
    if (int i = attr("JOINTS_0"); i >= 0) {
        std::vector<vec4> j;
        if (!readVectors<vec4, 4>(m, i, {TINYGLTF_TYPE_VEC4}, j, err) || !sameCount(j.size(), "joint")) return false;
        out.joints.resize(j.size());
        // The joint numbers have passed through floats, which hold whole numbers up to 2^24
        // exactly, more than a 16-bit joint index needs.
        for (size_t k = 0; k < j.size(); ++k) out.joints[k] = glm::ivec4(j[k]);
        int w = attr("WEIGHTS_0");
        if (w < 0 || !readVectors<vec4, 4>(m, w, {TINYGLTF_TYPE_VEC4}, out.weights, err) ||
            !sameCount(out.weights.size(), "weight")) {
            // A missing weight attribute stops the test above before anything has set err, so the
            // message is filled in here. This depends on err being empty on entry, and load()
            // passes a fresh string for each primitive.
            if (err.empty()) err = "joints without weights";
            return false;
        }
    }

    // Triangles, from lists, strips or fans; other modes (points, lines) are not meshes we draw.
    std::vector<uint32_t> ind;
    if (p.indices >= 0) {
        std::vector<double> raw;
        if (!readNumbers(m, p.indices, 1, {TINYGLTF_TYPE_SCALAR}, raw, err)) return false;
        // The accessor index can be used directly because readNumbers() has just checked it.
        int ct = m.accessors[static_cast<size_t>(p.indices)].componentType;
        // Allowing unsigned types alone also means no value in raw is negative, so the loop below
        // needs just the upper bound.
        if (ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            err = "indices of a non-integer type";
            return false;
        }
        ind.reserve(raw.size());
        for (double d : raw) {
            if (d >= static_cast<double>(n)) {
                err = "index beyond the vertex count";
                return false;
            }
            ind.push_back(static_cast<uint32_t>(d));
        }
    } else {
        // Without an index accessor the vertices are used in order, as indices 0 to n - 1, so the
        // triangle code below has one form of input.
        ind.resize(n);
        for (size_t i = 0; i < n; ++i) ind[i] = static_cast<uint32_t>(i);
    }
    // A negative mode means none was given, for which glTF's default is triangles.
    int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
    std::vector<uint32_t> tri;
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        // Leftover indices that do not fill a triangle are dropped: 8 indices give 2 triangles and
        // the last 2 are ignored.
        tri.assign(ind.begin(), ind.begin() + static_cast<long>(ind.size() - ind.size() % 3));
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        for (size_t i = 2; i < ind.size(); ++i) {
            // In a strip the winding alternates, so odd triangles swap their first two corners to
            // keep all of them facing the same way. The strip 0, 1, 2, 3 gives (0, 1, 2) and (2,
            // 1, 3).
            if (i % 2 == 0)
                tri.insert(tri.end(), {ind[i - 2], ind[i - 1], ind[i]});
            else
                tri.insert(tri.end(), {ind[i - 1], ind[i - 2], ind[i]});
        }
    } else if (mode == TINYGLTF_MODE_TRIANGLE_FAN) {
        // Triangles of a fan share the first vertex: 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3).
        for (size_t i = 2; i < ind.size(); ++i) tri.insert(tri.end(), {ind[0], ind[i - 1], ind[i]});
    } else {
        err = "primitive is not made of triangles";
        return false;
    }

    // Into the engine's frame.
    for (vec3& v : out.positions) v = mirror(v);
    for (vec3& v : out.normals) v = mirror(v);
    // The sign in w tells which way the bitangent points along cross(normal, tangent). A mirror
    // reverses that cross product relative to the mirrored bitangent, so w has to flip together
    // with x.
    for (vec4& t : out.tangents) t = vec4(-t.x, t.y, t.z, -t.w);
    // glTF counts v from the top of the image; here it runs from the bottom, so 0.25 becomes 0.75.
    for (vec2& t : out.uvs) t.y = 1.0f - t.y;
    out.indices.resize(tri.size());
    // Mirroring turns the triangles inside out, so the last two corners are swapped to restore the
    // facing: (0, 1, 2) is stored as (0, 2, 1). Leaving this out while still mirroring the
    // positions would make back-face culling hide the wrong side.
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        out.indices[i] = tri[i];
        out.indices[i + 1] = tri[i + 2];
        out.indices[i + 2] = tri[i + 1];
    }
    out.material = p.material;
    return true;
}

// --- Materials and images ---

TextureRef textureRef(const tg::Model& m, int textureIndex) {
    // A texture or image index out of range gives the default reference instead of an error, so a
    // material with a broken texture link still loads.
    TextureRef r;
    if (textureIndex < 0 || static_cast<size_t>(textureIndex) >= m.textures.size()) return r;
    const tg::Texture& t = m.textures[static_cast<size_t>(textureIndex)];
    if (t.source < 0 || static_cast<size_t>(t.source) >= m.images.size()) return r;
    r.image = t.source;
    // The clamp flag follows the horizontal wrap mode alone. Without a valid sampler it keeps its
    // default.
    if (t.sampler >= 0 && static_cast<size_t>(t.sampler) < m.samplers.size())
        r.clamp = m.samplers[static_cast<size_t>(t.sampler)].wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    return r;
}

MaterialData readMaterial(const tg::Model& m, const tg::Material& g) {
    MaterialData d;
    d.name = g.name;
    const auto& pbr = g.pbrMetallicRoughness;
    // The loops stop at the shorter of the two sizes, so a factor array with too few numbers
    // leaves the remaining defaults in place.
    for (size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i)
        d.baseColor[static_cast<int>(i)] = static_cast<float>(pbr.baseColorFactor[i]);
    d.metallic = static_cast<float>(pbr.metallicFactor);
    d.roughness = static_cast<float>(pbr.roughnessFactor);
    for (size_t i = 0; i < 3 && i < g.emissiveFactor.size(); ++i)
        d.emissive[static_cast<int>(i)] = static_cast<float>(g.emissiveFactor[i]);
    d.baseColorTexture = textureRef(m, pbr.baseColorTexture.index);
    d.normalTexture = textureRef(m, g.normalTexture.index);
    d.normalScale = static_cast<float>(g.normalTexture.scale);
    // An alpha mode that is neither MASK nor BLEND counts as opaque.
    d.alphaMode = g.alphaMode == "MASK"    ? AlphaMode::Mask
                  : g.alphaMode == "BLEND" ? AlphaMode::Blend
                                           : AlphaMode::Opaque;
    d.alphaCutoff = static_cast<float>(g.alphaCutoff);
    d.doubleSided = g.doubleSided;
    return d;
}

// Decoded images of the file being loaded, by image index, with the pixels spent so far.
struct ImageSink {
    std::vector<ImageData> images;
    long long pixels = 0;

    // Grows the list on demand, since the callback and load() may ask for an index not seen yet.
    // Growing moves the images, so a reference from here must not be kept across a call with a
    // higher index.
    ImageData& at(size_t index) {
        if (images.size() <= index) images.resize(index + 1);
        return images[index];
    }
    void decode(size_t index, std::span<const uint8_t> bytes) {
        ImageData& out = at(index);
        // Once the budget is spent, further images are refused before decoding, which saves their
        // time and memory.
        if (pixels >= kMaxDocumentPixels) {
            out.error = "the file's images are above the size limit";
            return;
        }
        out.pixels = resources::decodeImage(bytes, out.error);
        // A failed decode leaves its message in the image's own error and costs nothing from the
        // budget.
        if (!out.pixels.valid()) return;
        // The product is widened first because it may not fit an int: 50,000 x 50,000 is 2.5
        // billion.
        pixels += static_cast<long long>(out.pixels.width) * out.pixels.height;
        // The size is known after decoding, so the image that crosses the limit is dropped here.
        // Its pixels stay counted, and later images are therefore refused by the test at the top.
        if (pixels > kMaxDocumentPixels) {
            out.pixels = {};
            out.error = "the file's images are above the size limit";
        }
    }
};

// tinygltf hands image bytes here. Those of a data: URI are its own decoded copy and safe to read. Those of
// a buffer view come straight from the buffer without a bounds check, so they are left alone here and
// decoded after loading, once the view has been checked.
bool decodeImage(tg::Image* img, const int index, std::string*, std::string*, int, int, const unsigned char* bytes,
                 int size, void* user) {
    // The callback returns true in all cases, so a bad image does not make tinygltf reject the
    // model; the failure is kept in the sink and ends up in that image's error.
    if (index < 0) return true;
    if (img->bufferView < 0)
        static_cast<ImageSink*>(user)->decode(static_cast<size_t>(index),
                                              std::span<const uint8_t>(bytes, static_cast<size_t>(std::max(size, 0))));
    // tinygltf's own image is left empty because the pixels live in the sink; holding them here
    // too would double the memory.
    img->width = img->height = 0;
    img->component = 4;
    img->bits = 8;
    img->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    img->image.clear();
    return true;
}

// Only the file itself is read: any reference to another file is refused, so a model cannot make the game
// read something outside it.
bool noFileExists(const std::string&, void*) {
    return false;
}
std::string sameFilePath(const std::string& p, void*) {
    return p;
}
bool noFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    // The text is appended because tinygltf gathers several messages in one string; load() strips
    // the line break at the end.
    if (err) *err += "refusing to read the external file \"" + path + "\"\n";
    return false;
}
bool noFileWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not supported\n";
    return false;
}

// --- Nodes and skins ---

bool readNodes(const tg::Model& m, Document& d, std::string& err) {
    d.nodes.resize(m.nodes.size());
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const tg::Node& g = m.nodes[i];
        NodeData& n = d.nodes[i];
        n.name = g.name;
        // A bad mesh or skin index is turned into -1, meaning none, while bad child links further
        // down fail the load because the hierarchy depends on them.
        n.mesh = g.mesh >= 0 && static_cast<size_t>(g.mesh) < m.meshes.size() ? g.mesh : -1;
        n.skin = g.skin >= 0 && static_cast<size_t>(g.skin) < m.skins.size() ? g.skin : -1;
        if (g.matrix.size() == 16) {
            mat4 a(1.0f);
            // Both glTF and glm store matrices column by column, so number 12 of the file lands in
            // a[3][0], the x translation.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) a[c][r] = static_cast<float>(g.matrix[static_cast<size_t>(c * 4 + r)]);
            vec3 skew;
            vec4 persp;
            // The matrix is mirrored before it is split, so the three parts are already in the
            // engine's frame. Skew and perspective are discarded, as NodeData is rebuilt from
            // translation, rotation and scale alone.
            glm::decompose(mirror(a), n.scale, n.rotation, n.translation, skew, persp);
        } else {
            if (g.translation.size() == 3)
                n.translation = mirror(vec3(static_cast<float>(g.translation[0]), static_cast<float>(g.translation[1]),
                                            static_cast<float>(g.translation[2])));
            // The file stores a rotation as x, y, z, w but the quat constructor takes w first,
            // hence index 3 in front. Normalising removes rounding left by the file.
            if (g.rotation.size() == 4)
                n.rotation =
                    glm::normalize(mirror(quat(static_cast<float>(g.rotation[3]), static_cast<float>(g.rotation[0]),
                                               static_cast<float>(g.rotation[1]), static_cast<float>(g.rotation[2]))));
            // Scale needs no mirroring: negating x before and after scaling along the axes cancels
            // out.
            if (g.scale.size() == 3)
                n.scale = vec3(static_cast<float>(g.scale[0]), static_cast<float>(g.scale[1]),
                               static_cast<float>(g.scale[2]));
        }
        for (int c : g.children) {
            if (c < 0 || static_cast<size_t>(c) >= m.nodes.size() || static_cast<size_t>(c) == i) {
                err = "node child out of range";
                return false;
            }
            n.children.push_back(c);
        }
    }
    // Every node has at most one parent and the parent links hold no loop: the nodes form trees.
    for (size_t i = 0; i < d.nodes.size(); ++i)
        for (int c : d.nodes[i].children) {
            NodeData& child = d.nodes[static_cast<size_t>(c)];
            // This also catches a child listed twice by the same node, since the first link has
            // already set its parent.
            if (child.parent >= 0) {
                err = "node with two parents";
                return false;
            }
            child.parent = static_cast<int>(i);
        }
    // A chain without a loop has fewer links than there are nodes, so taking more steps than that
    // proves a loop. worldMatrix() walks the same links without a counter and relies on this check
    // to end.
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        size_t steps = 0;
        for (int p = d.nodes[i].parent; p >= 0; p = d.nodes[static_cast<size_t>(p)].parent)
            if (++steps > d.nodes.size()) {
                err = "node hierarchy with a loop";
                return false;
            }
    }
    // A file that names no default scene uses its first one.
    int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (static_cast<size_t>(scene) < m.scenes.size()) {
        // Entries that are out of range or have a parent are passed over, so a subtree is not
        // reached both from the root list and through its parent.
        for (int r : m.scenes[static_cast<size_t>(scene)].nodes)
            if (r >= 0 && static_cast<size_t>(r) < d.nodes.size() && d.nodes[static_cast<size_t>(r)].parent < 0)
                d.roots.push_back(r);
    } else {
        // Without a usable scene, the nodes that have no parent become the roots.
        for (size_t i = 0; i < d.nodes.size(); ++i)
            if (d.nodes[i].parent < 0) d.roots.push_back(static_cast<int>(i));
    }
    for (const tg::Skin& s : m.skins) {
        SkinData k;
        k.name = s.name;
        for (int j : s.joints) {
            if (j < 0 || static_cast<size_t>(j) >= m.nodes.size()) {
                err = "skin joint out of range";
                return false;
            }
            k.joints.push_back(j);
        }
        k.skeleton = s.skeleton >= 0 && static_cast<size_t>(s.skeleton) < m.nodes.size() ? s.skeleton : -1;
        // Identity is the value glTF prescribes when a skin has no inverse bind matrices.
        k.inverseBind.assign(k.joints.size(), mat4(1.0f));
        if (s.inverseBindMatrices >= 0) {
            std::vector<double> raw;
            if (!readNumbers(m, s.inverseBindMatrices, 16, {TINYGLTF_TYPE_MAT4}, raw, err)) return false;
            // Surplus matrices are tolerated and ignored, but a joint without one is an error,
            // since the loop below reads 16 numbers per joint.
            if (raw.size() / 16 < k.joints.size()) {
                err = "fewer inverse bind matrices than joints";
                return false;
            }
            for (size_t j = 0; j < k.joints.size(); ++j) {
                mat4 a;
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r)
                        a[c][r] = static_cast<float>(raw[j * 16 + static_cast<size_t>(c * 4 + r)]);
                // These matrices are combined with node matrices and positions that have been
                // mirrored, so they must be brought into the same frame.
                k.inverseBind[j] = mirror(a);
            }
        }
        d.skins.push_back(std::move(k));
    }
    return true;
}

// --- Animations ---

bool readAnimations(const tg::Model& m, Document& d, std::string& err) {
    for (const tg::Animation& a : m.animations) {
        AnimationData out;
        out.name = a.name;
        for (const tg::AnimationChannel& c : a.channels) {
            // A channel without a valid target node has nothing to move and is skipped; a missing
            // sampler, by contrast, fails the load.
            if (c.target_node < 0 || static_cast<size_t>(c.target_node) >= m.nodes.size()) continue;
            if (c.sampler < 0 || static_cast<size_t>(c.sampler) >= a.samplers.size()) {
                err = "animation channel without a sampler";
                return false;
            }
            Channel ch;
            ch.node = c.target_node;
            if (c.target_path == "translation")
                ch.path = ChannelPath::Translation;
            else if (c.target_path == "rotation")
                ch.path = ChannelPath::Rotation;
            else if (c.target_path == "scale")
                ch.path = ChannelPath::Scale;
            else
                continue; // morph weights are not animated here
            const tg::AnimationSampler& s = a.samplers[static_cast<size_t>(c.sampler)];
            // Unknown interpolation names fall back to linear, the glTF default.
            ch.interpolation = s.interpolation == "STEP"          ? Interpolation::Step
                               : s.interpolation == "CUBICSPLINE" ? Interpolation::CubicSpline
                                                                  : Interpolation::Linear;
            std::vector<double> t;
            if (!readNumbers(m, s.input, 1, {TINYGLTF_TYPE_SCALAR}, t, err)) return false;
            for (size_t i = 0; i < t.size(); ++i) {
                // Equal neighbouring times are accepted, falling ones are not. The finite test is
                // needed separately because a comparison with NaN is false and would let it
                // through.
                if (!std::isfinite(t[i]) || (i > 0 && t[i] < t[i - 1])) {
                    err = "animation key times not increasing";
                    return false;
                }
                ch.times.push_back(static_cast<float>(t[i]));
            }
            bool rot = ch.path == ChannelPath::Rotation;
            // Translations and scales have three components and get 0 in w, so that one vec4 array
            // serves all three paths.
            if (!readVectors<vec4, 4>(m, s.output, {rot ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3}, ch.values, err))
                return false;
            // A cubic spline stores an in-tangent, a value and an out-tangent for each key, so 4
            // keys need 12 values.
            size_t perKey = ch.interpolation == Interpolation::CubicSpline ? 3 : 1;
            if (ch.values.size() != ch.times.size() * perKey) {
                err = "animation values do not match its key times";
                return false;
            }
            // Spline tangents are converted by the same sign changes as the values, which is right
            // because the mirror is linear. Scale values pass through unchanged.
            for (vec4& v : ch.values) {
                if (rot)
                    v = vec4(v.x, -v.y, -v.z, v.w); // mirror of a rotation, stored x, y, z, w
                else if (ch.path == ChannelPath::Translation)
                    v.x = -v.x;
            }
            // Key times are in order, so the last one is the channel's end; the animation lasts as
            // long as its longest channel.
            if (!ch.times.empty()) out.duration = std::max(out.duration, ch.times.back());
            out.channels.push_back(std::move(ch));
        }
        d.animations.push_back(std::move(out));
    }
    return true;
}

} // namespace

// --- Loading ---

std::optional<Document> load(std::span<const uint8_t> bytes, std::string& error) {
    // tinygltf takes the length as a 32-bit unsigned number, so a larger size would be cut short
    // by the cast below.
    if (bytes.size() > 0xFFFFFFFFu) {
        error = "file too large";
        return std::nullopt;
    }
    tg::TinyGLTF loader;
    ImageSink sink;
    // The loader keeps a plain pointer to sink, so sink must outlive the parse. It is filled
    // during that call for data: URIs and afterwards for images in buffer views.
    loader.SetImageLoader(decodeImage, &sink);
    loader.SetFsCallbacks({noFileExists, sameFilePath, noFileRead, noFileWrite, nullptr});
    tg::Model m;
    std::string err, warn;
    bool ok = false;
    // An exception thrown while parsing becomes an ordinary error message, with ok still false,
    // and does not reach the caller.
    try {
        ok = loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), "");
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!ok) {
        error = err.empty() ? "not a binary glTF file" : err;
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        return std::nullopt;
    }

    Document d;
    for (size_t i = 0; i < m.images.size(); ++i) {
        const tg::Image& img = m.images[i];
        if (img.bufferView >= 0) {
            std::string verr;
            // A stride of 1 and zero counts ask for the view check alone; the length is then taken
            // from the view that passed it.
            const uint8_t* data = viewBytes(m, img.bufferView, 0, 0, 0, 1, verr);
            if (data)
                sink.decode(i, std::span(data, m.bufferViews[static_cast<size_t>(img.bufferView)].byteLength));
            else
                sink.at(i).error = verr;
        } else if (sink.at(i).error.empty() && !sink.at(i).pixels.valid()) {
            // Reached when the callback left neither pixels nor a message, so a consumer can tell
            // why the image is empty.
            sink.at(i).error = "image without data";
        }
        ImageData& im = sink.at(i);
        im.name = img.name;
        // Failed images are added too, which keeps the positions equal to the glTF image indices
        // that textureRef() stored in the materials.
        d.images.push_back(std::move(im));
    }
    // Materials are read before meshes because the primitives' material indices are checked
    // against this list.
    for (const tg::Material& g : m.materials) d.materials.push_back(readMaterial(m, g));
    for (const tg::Mesh& g : m.meshes) {
        MeshData md;
        md.name = g.name;
        for (const tg::Primitive& p : g.primitives) {
            Primitive out;
            std::string perr;
            if (!readPrimitive(m, p, out, perr)) {
                error = "mesh \"" + g.name + "\": " + perr;
                return std::nullopt;
            }
            // readPrimitive() passes the material index on unchecked; one beyond the list becomes
            // -1, meaning no material.
            if (out.material >= static_cast<int>(d.materials.size())) out.material = -1;
            md.primitives.push_back(std::move(out));
        }
        d.meshes.push_back(std::move(md));
    }
    if (!readNodes(m, d, error) || !readAnimations(m, d, error)) return std::nullopt;
    return d;
}

std::optional<Document> loadFile(const std::string& path, std::string& error, size_t maxBytes) {
    // Opening at the end lets tellg() report the file size, which is why the position is set back
    // to 0 before reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot open the file";
        return std::nullopt;
    }
    std::streamoff size = in.tellg();
    // The limit is applied before the buffer is allocated, so an oversized file costs no memory.
    if (size < 0 || static_cast<size_t>(size) > maxBytes) {
        error = "file too large";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // An empty file skips the read and goes on to load() as an empty span.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read the file";
        return std::nullopt;
    }
    return load(bytes, error);
}

mat4 localMatrix(const NodeData& n) {
    return math::trs(n.translation, n.rotation, n.scale);
}

// Climbs from the node to its root, multiplying each parent on the left: for node 5 under 2 under
// 0 the result is L0 * L2 * L5, where L is the local matrix. An index outside the document gives
// the identity.
mat4 worldMatrix(const Document& d, int node) {
    mat4 m(1.0f);
    for (int i = node; i >= 0 && static_cast<size_t>(i) < d.nodes.size(); i = d.nodes[static_cast<size_t>(i)].parent)
        m = localMatrix(d.nodes[static_cast<size_t>(i)]) * m;
    return m;
}

} // namespace gltf
