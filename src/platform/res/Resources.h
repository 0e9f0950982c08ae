// The resource store: assets loaded by name without extension ("Modelos/roca") from resources/ beside the
// executable, then $TARVOK_RECURSOS (see ResourcePaths.h), by extension:
//   mesh     .glb  every mesh of the file's scene in one Mesh, node transforms applied, one sub-mesh per material
//   model    .glb  the node tree with meshes, materials, skins and animation clips (Model.h)
//   material .mat.json (MaterialFile.h); its textures load through texture()
//   texture  .png  sRGB or linear as asked
//   shader   .glsl passes for Shader::fromSource
//   clip     .wav, then .ogg
// Results are cached by name, a missing asset too (as null), so callers may ask every frame. A file that
// exists but cannot be read is logged once with its path and treated as missing. Main thread only.
#pragma once

#include "platform/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>

class AudioClip;
class Material;
class Mesh;
class Model;
class Shader;

class Resources {
public:
    static std::shared_ptr<Mesh> mesh(std::string_view name);
    static std::shared_ptr<Model> model(std::string_view name);
    static std::shared_ptr<Material> material(std::string_view name);
    static std::shared_ptr<Texture> texture(std::string_view name, bool srgb = true);
    static std::shared_ptr<Texture> texture(std::string_view name, const Texture::Options& options);
    static std::shared_ptr<Shader> shader(std::string_view name);
    static std::shared_ptr<AudioClip> clip(std::string_view name);

    // Forgets every cached result (tests; assets replaced on disk). Objects already handed out live on.
    static void clear();
    // Cached entries of every kind, missing ones included.
    static size_t cachedCount();
};
