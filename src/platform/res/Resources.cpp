// Sections: caches, meshes and models, materials, textures, shaders and clips.
#include "platform/res/Resources.h"

#include "platform/audio/AudioClip.h"
#include "platform/render/Color.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/res/GltfLoader.h"
#include "platform/res/ImageDecoder.h"
#include "platform/res/MaterialFile.h"
#include "platform/res/Model.h"
#include "platform/res/Printable.h"
#include "platform/res/ResourcePaths.h"
#include "platform/store/Files.h"
#include "platform/util/Log.h"

#include <map>
#include <unordered_map>

namespace {

// --- Caches (main thread only) ---

template <class T> using Cache = std::unordered_map<std::string, std::shared_ptr<T>>;

struct Caches {
    Cache<Mesh> meshes;
    Cache<Model> models;
    Cache<Material> materials;
    Cache<Texture> textures;
    Cache<Shader> shaders;
    Cache<AudioClip> clips;
};

Caches& caches() {
    static Caches c;
    return c;
}

// Looks `key` up in `cache`, else loads and remembers the result, null included.
template <class T, class F> std::shared_ptr<T> cached(Cache<T>& cache, const std::string& key, F load) {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // load() may re-enter the store for other kinds: a model asks for materials, and a material
    // for textures and shaders. The entry is written after load() returns, so a load that asked
    // for its own key would recurse without end.
    std::shared_ptr<T> v = load();
    cache[key] = v;
    return v;
}

using resources::printable;

// 4 * 2^20 = 4,194,304 bytes.
constexpr size_t kMaxShaderBytes = 4u << 20; // shader sources above this are refused unread

// One warning for a file that exists but cannot be used. Names, paths and reasons may carry bytes from the
// file itself, so they are logged printable, and a reason is always given.
void broken(std::string_view name, const std::string& path, const std::string& why) {
    std::string line = "\"";
    line.append(printable(name)).append("\" (").append(printable(path)).append(") cannot be used: ");
    // Trailing newlines and spaces go first, so that a final newline does not turn into a dangling
    // "; ". For example "a\nb\n" is trimmed to "a\nb" and logged as "a; b", which keeps the
    // warning on one line.
    std::string reason = why;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    for (size_t at = reason.find('\n'); at != std::string::npos; at = reason.find('\n', at))
        reason.replace(at, 1, "; ");
    // A reason made of nothing but newlines and spaces is empty by now, hence the test here and
    // not on `why`.
    line.append(reason.empty() ? std::string("unknown error") : printable(reason, 1000));
    logging::warn("Resources", line);
}

// The reason a whole-file read failed, for broken().
std::string readFailure(const files::ReadResult& r) {
    // The error text for TooLarge is worded to complete this sentence; other errors stand on their
    // own in brackets.
    if (r.status == files::ReadStatus::TooLarge) return "the file is " + r.error;
    return "the file cannot be read (" + r.error + ")";
}

// --- Meshes and models ---

// Appends a primitive to a mesh under construction, transformed by m.
struct MeshBuilder {
    // The vertex arrays run in parallel: add() pads each one to the primitive's position count, so
    // one index is valid in all of them even when primitives carry different attributes.
    std::vector<vec3> positions, normals;
    std::vector<vec4> tangents, colors;
    std::vector<vec2> uvs;
    std::vector<glm::ivec4> joints;
    std::vector<vec4> weights;
    // One index list per sub-mesh, already offset into the shared vertex arrays.
    std::vector<std::vector<uint32_t>> submeshes;
    // The all* flags fall when one primitive lacks the attribute, because padded normals or
    // tangents would shade wrongly and are better recomputed for the whole mesh. The any* flags
    // rise when one primitive has it, because the padding for colours, UVs and weights is usable
    // as it stands.
    bool allNormals = true, allTangents = true, anyColors = false, anyUvs = false, anySkin = false;

    void add(const gltf::Primitive& p, const mat4& m, size_t submesh) {
        // Taken before the positions are appended, since a primitive's indices count from its own
        // first vertex. With 24 vertices already present, its index 5 becomes 29.
        uint32_t base = static_cast<uint32_t>(positions.size());
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale.
        // Scaling by (2, 1, 1) turns the normal (1, 1, 0) into (0.5, 1, 0) before it is
        // normalized.
        mat3 nm = glm::transpose(glm::inverse(mat3(m)));
        for (vec3 v : p.positions) positions.push_back(vec3(m * vec4(v, 1.0f)));
        if (p.normals.empty()) allNormals = false;
        for (size_t i = 0; i < p.positions.size(); ++i)
            normals.push_back(i < p.normals.size() ? math::normalizeSafe(nm * p.normals[i]) : vec3(0.0f, 1.0f, 0.0f));
        if (p.tangents.empty()) allTangents = false;
        for (size_t i = 0; i < p.positions.size(); ++i) {
            vec4 t = i < p.tangents.size() ? p.tangents[i] : vec4(1.0f, 0.0f, 0.0f, 1.0f);
            // A tangent lies along the surface, so it takes the plain 3x3 matrix where the normal
            // needed nm.
            tangents.push_back(vec4(math::normalizeSafe(mat3(m) * vec3(t)), t.w));
        }
        anyColors |= !p.colors.empty();
        anyUvs |= !p.uvs.empty();
        anySkin |= !p.joints.empty();
        // The fill-in values are neutral: white leaves a vertex colour product unchanged, and full
        // weight on joint 0 keeps the weights summing to 1. An unskinned primitive merged with
        // skinned ones therefore follows joint 0.
        for (size_t i = 0; i < p.positions.size(); ++i) {
            colors.push_back(i < p.colors.size() ? p.colors[i] : vec4(1.0f));
            uvs.push_back(i < p.uvs.size() ? p.uvs[i] : vec2(0.0f));
            joints.push_back(i < p.joints.size() ? p.joints[i] : glm::ivec4(0));
            weights.push_back(i < p.weights.size() ? p.weights[i] : vec4(1.0f, 0.0f, 0.0f, 0.0f));
        }
        // Sub-meshes may arrive in any order; an index that gets skipped stays as an empty list.
        if (submeshes.size() <= submesh) submeshes.resize(submesh + 1);
        // A mirroring transform turns faces inside out; swap the winding back.
        bool flip = glm::determinant(mat3(m)) < 0.0f;
        std::vector<uint32_t>& out = submeshes[submesh];
        // Testing i + 2 drops an incomplete last triangle: 7 indices give the triangles at 0 and
        // 3, and the seventh is ignored. Fewer than 3 indices give none.
        for (size_t i = 0; i + 2 < p.indices.size(); i += 3) {
            out.push_back(base + p.indices[i]);
            // With base 10 and indices 4, 5, 6 this writes 14, 15, 16, or 14, 16, 15 when flipped.
            // The first corner stays in place; swapping the other two is enough to reverse the
            // winding.
            out.push_back(base + p.indices[i + (flip ? 2 : 1)]);
            out.push_back(base + p.indices[i + (flip ? 1 : 2)]);
        }
    }

    // Moves the arrays into the mesh, so a builder is good for one build(). Anything the caller
    // wants to know about the contents must be asked before, as loadMesh does with
    // positions.empty().
    std::shared_ptr<Mesh> build(const std::string& name) {
        auto mesh = Mesh::create(name);
        // Read before the move below, after which positions no longer tells the vertex count.
        size_t n = positions.size();
        mesh->setPositions(std::move(positions));
        if (anyUvs) mesh->setUVs(std::move(uvs));
        if (anyColors) mesh->setColors(std::move(colors));
        // Even a builder that received no primitives yields one sub-mesh. The count is set before
        // the index lists, which address sub-meshes by number.
        mesh->setSubmeshCount(static_cast<int>(std::max<size_t>(submeshes.size(), 1)));
        for (size_t i = 0; i < submeshes.size(); ++i) mesh->setIndices(std::move(submeshes[i]), static_cast<int>(i));
        // Without primitives allNormals is still true, so n is tested as well. Recalculated
        // normals come from the triangles, hence this step follows the positions and indices.
        if (allNormals && n > 0)
            mesh->setNormals(std::move(normals));
        else
            mesh->recalculateNormals();
        // Recalculated tangents follow the direction of the UVs across the surface, so they are
        // left out when no primitive had UVs, and they come after the normals they must agree
        // with.
        if (allTangents && n > 0)
            mesh->setTangents(std::move(tangents));
        else if (anyUvs)
            mesh->recalculateTangents();
        if (anySkin) mesh->setBoneWeights(std::move(joints), std::move(weights));
        return mesh;
    }
};

// Nodes of the scene's trees, parents before children.
std::vector<int> treeOrder(const gltf::Document& d) {
    std::vector<int> out;
    // Lists are pushed in reverse so that the first entry is popped first. With roots 0 and 3, and
    // 1 and 2 as children of 0, the result is 0, 1, 2, 3.
    std::vector<int> stack(d.roots.rbegin(), d.roots.rend());
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        out.push_back(n);
        // Nodes that no root leads to are not visited, so loadMesh leaves their meshes out. The
        // child lists must form trees, because the loop ends only when the stack runs dry.
        const auto& ch = d.nodes[static_cast<size_t>(n)].children;
        stack.insert(stack.end(), ch.rbegin(), ch.rend());
    }
    return out;
}

// Separates the two ways to fail: no such file returns nullopt silently, while a file that does
// not load is warned about first. `path` is handed back so that the caller can name the file in
// later warnings of its own.
std::optional<gltf::Document> readGlb(std::string_view name, std::string& path) {
    auto found = resources::find(name, {".glb"});
    if (!found) return std::nullopt;
    path = *found;
    std::string error;
    auto doc = gltf::loadFile(path, error);
    if (!doc) broken(name, path, error);
    return doc;
}

std::shared_ptr<Mesh> loadMesh(std::string_view name) {
    std::string path;
    auto doc = readGlb(name, path);
    if (!doc) return nullptr;
    MeshBuilder b;
    std::map<int, size_t> submeshOf; // glTF material -> sub-mesh, in order of first use
    std::vector<mat4> bind;
    for (int n : treeOrder(*doc)) {
        const gltf::NodeData& node = doc->nodes[static_cast<size_t>(n)];
        if (node.mesh < 0) continue;
        // A skinned mesh is placed by its bones; its own node transform does not apply.
        bool skinned = node.skin >= 0;
        mat4 m = skinned ? mat4(1.0f) : gltf::worldMatrix(*doc, n);
        // A mesh holds one set of bind poses, so the first skinned node in tree order that has any
        // supplies them.
        if (skinned && bind.empty()) bind = doc->skins[static_cast<size_t>(node.skin)].inverseBind;
        for (const gltf::Primitive& p : doc->meshes[static_cast<size_t>(node.mesh)].primitives) {
            // The size is read before the insertion, so a new material gets the next free number
            // and a known one keeps its own. Materials 4, 7, 4 go to sub-meshes 0, 1, 0.
            // Primitives without a material share one negative key and are grouped the same way.
            auto [it, fresh] = submeshOf.emplace(p.material, submeshOf.size());
            b.add(p, m, it->second);
        }
    }
    // Reached when no visited node has a mesh, or when their primitives hold no vertices.
    if (b.positions.empty()) {
        broken(name, path, "no mesh in the file's scene");
        return nullptr;
    }
    auto mesh = b.build(std::string(name));
    if (!bind.empty()) mesh->setBindPoses(std::move(bind));
    return mesh;
}

// Null stands for both "no texture" and "image unusable", and the caller then leaves the property
// unset. The result does not pass through the texture cache: each call makes a new texture, even
// for an image used before.
std::shared_ptr<Texture> imageTexture(const gltf::Document& d, const gltf::TextureRef& ref, bool srgb,
                                      const std::string& name) {
    if (ref.image < 0) return nullptr;
    const gltf::ImageData& image = d.images[static_cast<size_t>(ref.image)];
    // A bad embedded image costs the material one texture, not the whole model.
    if (!image.pixels.valid()) {
        logging::warn("Resources", "\"" + printable(name) + "\": embedded image " + std::to_string(ref.image) +
                                       " cannot be used: " + printable(image.error));
        return nullptr;
    }
    const resources::DecodedImage& p = image.pixels;
    Texture::Options o;
    o.srgb = srgb;
    o.wrap = ref.clamp ? TextureWrap::Clamp : TextureWrap::Repeat;
    auto t = Texture::fromPixels(p.width, p.height, p.rgba.get(), o);
    t->name = name;
    return t;
}

// A material of the file: our own .mat.json when one goes by its name, else one made from its PBR values.
std::shared_ptr<Material> fileMaterial(const gltf::Document& d, int index, const std::string& modelName) {
    // A primitive without a material still needs something to draw with, so it gets a plain Lit
    // one.
    if (index < 0) return Material::create(ShaderKind::Lit, modelName);
    const gltf::MaterialData& g = d.materials[static_cast<size_t>(index)];
    // find() is asked first so that names with no file of their own do not leave null entries in
    // the material cache. If the file exists but fails to load, material() returns null and the
    // PBR values below are used instead.
    if (!g.name.empty() && resources::find(g.name, {".mat.json"}))
        if (auto m = Resources::material(g.name)) return m;
    auto m = Material::create(ShaderKind::Lit, g.name.empty() ? modelName : g.name);
    // glTF colours are linear; materials take sRGB.
    m->setColor("_Color", color::toSrgb(g.baseColor));
    m->setFloat("_Metallic", g.metallic);
    // Glossiness is the complement of roughness: roughness 0.25 becomes 0.75.
    m->setFloat("_Glossiness", 1.0f - g.roughness);
    if (g.emissive != vec3(0.0f)) m->setColor("_EmissionColor", color::toSrgb(vec4(g.emissive, 1.0f)));
    if (auto t = imageTexture(d, g.baseColorTexture, true, modelName)) m->setTexture("_MainTex", t);
    // A normal map stores directions, not colours, so it is read as linear; the base colour above
    // is read as sRGB.
    if (auto t = imageTexture(d, g.normalTexture, false, modelName)) {
        m->setTexture("_BumpMap", t);
        m->setFloat("_BumpScale", g.normalScale);
    }
    // An opaque material matches neither branch and keeps the queue it was created with.
    if (g.alphaMode == gltf::AlphaMode::Mask) {
        m->renderQueue = RenderQueue::kAlphaTest;
        m->setFloat("_Cutoff", g.alphaCutoff);
    } else if (g.alphaMode == gltf::AlphaMode::Blend) {
        m->renderQueue = RenderQueue::kTransparent;
    }
    if (g.doubleSided) m->cull = CullMode::Off;
    return m;
}

// Keeps the node tree, where loadMesh flattens it: meshes stay in their node's local space and the
// transforms are stored beside them.
std::shared_ptr<Model> loadModel(std::string_view name) {
    std::string path;
    auto doc = readGlb(name, path);
    if (!doc) return nullptr;
    auto model = std::make_shared<Model>();
    model->name = std::string(name);
    std::vector<std::shared_ptr<Material>> materials(doc->materials.size());
    // Makes each numbered material on first use and hands the same object to later primitives.
    // Primitives without a material get a new one per call.
    auto materialOf = [&](int i) {
        if (i < 0) return fileMaterial(*doc, -1, model->name);
        if (!materials[static_cast<size_t>(i)]) materials[static_cast<size_t>(i)] = fileMaterial(*doc, i, model->name);
        return materials[static_cast<size_t>(i)];
    };
    // Filled on first use, so nodes that refer to the same glTF mesh share one Mesh.
    std::vector<std::shared_ptr<Mesh>> meshes(doc->meshes.size());
    // Copies the nodes in document order, including those outside the scene's trees, because
    // parents, roots and skin joints refer to nodes by index.
    for (const gltf::NodeData& n : doc->nodes) {
        Model::Node out;
        out.name = n.name;
        out.parent = n.parent;
        out.position = n.translation;
        out.rotation = n.rotation;
        out.scale = n.scale;
        out.skin = n.skin;
        if (n.mesh >= 0) {
            const gltf::MeshData& md = doc->meshes[static_cast<size_t>(n.mesh)];
            if (!meshes[static_cast<size_t>(n.mesh)]) {
                MeshBuilder b;
                // One sub-mesh per primitive, with no merging by material, so that
                // out.materials[i] below belongs to sub-mesh i. The identity matrix leaves the
                // placing to the node.
                for (size_t i = 0; i < md.primitives.size(); ++i) b.add(md.primitives[i], mat4(1.0f), i);
                meshes[static_cast<size_t>(n.mesh)] = b.build(md.name.empty() ? n.name : md.name);
                if (n.skin >= 0)
                    meshes[static_cast<size_t>(n.mesh)]->setBindPoses(
                        doc->skins[static_cast<size_t>(n.skin)].inverseBind);
            }
            out.mesh = meshes[static_cast<size_t>(n.mesh)];
            for (const gltf::Primitive& p : md.primitives) out.materials.push_back(materialOf(p.material));
        }
        model->nodes.push_back(std::move(out));
    }
    model->roots = doc->roots;
    for (const gltf::SkinData& s : doc->skins) model->skins.push_back({s.joints, s.skeleton});
    model->animations = std::move(doc->animations);
    return model;
}

// --- Materials ---

std::shared_ptr<Material> loadMaterial(std::string_view name) {
    // A missing file returns null silently; from here on, each failure is reported through
    // broken() before null is returned.
    auto path = resources::find(name, {".mat.json"});
    if (!path) return nullptr;
    files::ReadResult file = files::readFile(*path, kMaxMaterialBytes);
    if (file.status != files::ReadStatus::Ok) {
        broken(name, *path, readFailure(file));
        return nullptr;
    }
    std::string error;
    auto desc = parseMaterialFile(file.bytes, error);
    if (!desc) {
        broken(name, *path, error);
        return nullptr;
    }
    std::shared_ptr<Material> m;
    // Built-in shader names win over .glsl files of the same name. Custom is excluded because it
    // needs an actual Shader object, so that name is looked up as a file like an unknown one.
    if (auto kind = Material::kindFromName(desc->shader); kind && *kind != ShaderKind::Custom) {
        m = Material::create(*kind, std::string(name));
    } else if (auto s = Resources::shader(desc->shader)) {
        m = Material::create(s, std::string(name));
    } else {
        broken(name, *path, "unknown shader \"" + printable(desc->shader, 80) + "\"");
        return nullptr;
    }
    // An unset queue, like Cull::Default below, leaves what Material::create chose.
    if (desc->queue) m->renderQueue = *desc->queue;
    switch (desc->cull) {
    case MaterialDesc::Cull::Back:
        m->cull = CullMode::Back;
        break;
    case MaterialDesc::Cull::Front:
        m->cull = CullMode::Front;
        break;
    case MaterialDesc::Cull::Off:
        m->cull = CullMode::Off;
        break;
    case MaterialDesc::Cull::Default:
        break;
    }
    for (const std::string& w : desc->warnings)
        logging::warn("Resources", "material \"" + printable(name) + "\" (" + printable(*path) + "): " + w);
    for (const MaterialDesc::Property& p : desc->properties) {
        switch (p.type) {
        case MaterialDesc::Property::Type::Float:
            m->setFloat(p.name, p.value.x);
            break;
        case MaterialDesc::Property::Type::Vector:
            m->setVector(p.name, p.value);
            break;
        case MaterialDesc::Property::Type::Color:
            m->setColor(p.name, p.value);
            break;
        case MaterialDesc::Property::Type::Texture: {
            Texture::Options o;
            o.srgb = p.texture.srgb;
            o.wrap = p.texture.clamp ? TextureWrap::Clamp : TextureWrap::Repeat;
            // Any other filter value keeps the default from Texture::Options.
            if (p.texture.filter == 0)
                o.filter = TextureFilter::Point;
            else if (p.texture.filter == 1)
                o.filter = TextureFilter::Bilinear;
            // A missing texture costs a warning, not the material. The options are part of the
            // texture's cache key, so materials that want different filtering of one image do not
            // disturb each other.
            if (auto t = Resources::texture(p.texture.name, o))
                m->setTexture(p.name, t);
            else
                logging::warn("Resources", "material \"" + printable(name) + "\" (" + printable(*path) +
                                               "): texture \"" + printable(p.texture.name) + "\" is missing");
            break;
        }
        }
    }
    return m;
}

// --- Textures ---

std::string textureKey(std::string_view name, const Texture::Options& o) {
    // Options that change the resulting texture must appear in the key, or two different requests
    // would share whichever loaded first. For "a/b" with sRGB, mipmaps, wrap 0 and filter 1 the
    // key starts "a/b|sm01|", followed by the anisotropy.
    return std::string(name) + "|" + (o.srgb ? "s" : "l") + (o.mipmaps ? "m" : "-") +
           std::to_string(static_cast<int>(o.wrap)) + std::to_string(static_cast<int>(o.filter)) + "|" +
           std::to_string(o.anisotropy);
}

std::shared_ptr<Texture> loadTexture(std::string_view name, const Texture::Options& o) {
    auto path = resources::find(name, {".png"});
    if (!path) return nullptr;
    std::string error;
    resources::DecodedImage p = resources::decodeImageFile(*path, error);
    if (!p.valid()) {
        broken(name, *path, error);
        return nullptr;
    }
    auto t = Texture::fromPixels(p.width, p.height, p.rgba.get(), o);
    t->name = std::string(name);
    return t;
}

// --- Shaders and clips ---

std::shared_ptr<Shader> loadShader(std::string_view name) {
    auto path = resources::find(name, {".glsl"});
    if (!path) return nullptr;
    files::ReadResult file = files::readFile(*path, kMaxShaderBytes);
    if (file.status != files::ReadStatus::Ok) {
        broken(name, *path, readFailure(file));
        return nullptr;
    }
    // Named by its path so that compile errors point at the file.
    auto s = Shader::fromSource(std::move(file.bytes), *path);
    // fromSource returns an object even when it fails, with the reason inside. Turning that into
    // null lets callers test for null alone.
    if (!s->valid()) {
        broken(name, *path, s->error());
        return nullptr;
    }
    return s;
}

std::shared_ptr<AudioClip> loadClip(std::string_view name) {
    auto path = resources::find(name, {".wav", ".ogg"});
    if (!path) return nullptr;
    return AudioClip::loadFile(*path); // logs its own failure with the path
}

} // namespace

// The name is copied into an owned key, since the view may not outlive the call. The lambda can
// capture it by reference because cached() runs it before returning or not at all.
std::shared_ptr<Mesh> Resources::mesh(std::string_view name) {
    return cached(caches().meshes, std::string(name), [&] { return loadMesh(name); });
}

std::shared_ptr<Model> Resources::model(std::string_view name) {
    return cached(caches().models, std::string(name), [&] { return loadModel(name); });
}

std::shared_ptr<Material> Resources::material(std::string_view name) {
    return cached(caches().materials, std::string(name), [&] { return loadMaterial(name); });
}

// Goes through the other overload, so it shares the cache entry of a call that passes equal
// options.
std::shared_ptr<Texture> Resources::texture(std::string_view name, bool srgb) {
    Texture::Options o;
    o.srgb = srgb;
    return texture(name, o);
}

std::shared_ptr<Texture> Resources::texture(std::string_view name, const Texture::Options& options) {
    return cached(caches().textures, textureKey(name, options), [&] { return loadTexture(name, options); });
}

std::shared_ptr<Shader> Resources::shader(std::string_view name) {
    return cached(caches().shaders, std::string(name), [&] { return loadShader(name); });
}

std::shared_ptr<AudioClip> Resources::clip(std::string_view name) {
    return cached(caches().clips, std::string(name), [&] { return loadClip(name); });
}

// Later requests read from disk again. A holder of an older result keeps it, so two objects for
// one name can exist side by side afterwards.
void Resources::clear() {
    caches() = Caches{};
}

// A texture counts once for each set of options it was asked with.
size_t Resources::cachedCount() {
    Caches& c = caches();
    return c.meshes.size() + c.models.size() + c.materials.size() + c.textures.size() + c.shaders.size() +
           c.clips.size();
}
