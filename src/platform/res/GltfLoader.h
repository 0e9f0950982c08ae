// Reads binary glTF 2.0 (.glb) into plain CPU arrays in the engine's frame: glTF is right-handed with +x to
// the model's left, the engine left-handed with +x to its right, so x is mirrored, triangle winding is
// reversed to stay front-facing (clockwise seen from the front), and texture v is flipped ((0, 0) at the
// bottom-left). Meshes, materials, embedded images, the node tree, skins and animation clips are read;
// everything is bounds-checked, and a malformed file gives an error instead of a crash.
#pragma once

#include "platform/res/ImageDecoder.h"
#include "platform/scene/Math.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gltf {

struct Primitive {
    std::vector<vec3> positions;
    std::vector<vec3> normals;  // empty when the file has none
    std::vector<vec4> tangents; // xyz, w = bitangent sign
    std::vector<vec4> colors;   // linear
    std::vector<vec2> uvs;
    std::vector<glm::ivec4> joints; // skinned primitives only
    std::vector<vec4> weights;
    std::vector<uint32_t> indices; // triangles
    int material = -1;             // index into Document::materials; -1 = the default material
};

struct MeshData {
    std::string name;
    std::vector<Primitive> primitives;
};

struct TextureRef {
    int image = -1;     // index into Document::images; -1 = none
    bool clamp = false; // the sampler clamps instead of repeating
};

enum class AlphaMode { Opaque, Mask, Blend };

struct MaterialData {
    std::string name;
    vec4 baseColor{1.0f}; // linear, as glTF stores it
    float metallic = 1.0f;
    float roughness = 1.0f;
    vec3 emissive{0.0f}; // linear
    TextureRef baseColorTexture;
    TextureRef normalTexture;
    float normalScale = 1.0f;
    AlphaMode alphaMode = AlphaMode::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
};

struct ImageData {
    std::string name;
    resources::DecodedImage pixels; // RGBA8, first row at the top; invalid when it could not be decoded
    std::string error;              // why, when pixels are invalid
};

struct NodeData {
    std::string name;
    int parent = -1; // -1 for a root
    std::vector<int> children;
    vec3 translation{0.0f};
    quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 scale{1.0f};
    int mesh = -1;
    int skin = -1;
};

struct SkinData {
    std::string name;
    std::vector<int> joints;       // node indexes, in the order of the vertices' joint numbers
    std::vector<mat4> inverseBind; // one per joint (identity when the file has none)
    int skeleton = -1;             // the root node of the skeleton, when given
};

enum class ChannelPath { Translation, Rotation, Scale };
enum class Interpolation { Linear, Step, CubicSpline };

struct Channel {
    int node = -1;
    ChannelPath path = ChannelPath::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times; // seconds, increasing
    // One value per key (xyz, or a quaternion as x, y, z, w); cubic splines hold in-tangent, value,
    // out-tangent per key.
    std::vector<vec4> values;
};

struct AnimationData {
    std::string name;
    float duration = 0.0f; // the last key time of any channel
    std::vector<Channel> channels;
};

struct Document {
    std::vector<NodeData> nodes;
    std::vector<int> roots; // the scene's root nodes
    std::vector<MeshData> meshes;
    std::vector<MaterialData> materials;
    std::vector<ImageData> images;
    std::vector<SkinData> skins;
    std::vector<AnimationData> animations;
};

// Null with a reason on failure. Only self-contained files are read: buffers and images must be embedded
// (the binary chunk or data: URIs); a reference to another file is refused. Images decode as the resource
// store's own (PNG only, size-capped, see ImageDecoder.h); one that cannot be used is left invalid with its
// reason, and the file's images together stay under kMaxDocumentPixels.
constexpr long long kMaxDocumentPixels = 4 * resources::kMaxImagePixels;
std::optional<Document> load(std::span<const uint8_t> bytes, std::string& error);
// Files above maxBytes are refused without being read.
std::optional<Document> loadFile(const std::string& path, std::string& error, size_t maxBytes = 256u << 20);

// The node's local transform.
mat4 localMatrix(const NodeData& n);
// The node's transform relative to the scene root (its parents' transforms applied).
mat4 worldMatrix(const Document& d, int node);

} // namespace gltf
