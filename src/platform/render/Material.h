// A material: a shader kind (or a loaded Shader) plus named properties, a render queue and the states that
// follow from them. Colours are given in sRGB and used in linear light; vectors and floats are used as given.
//
// Properties by kind (defaults in brackets; every kind has _Color [white], _MainTex [white] and _MainTex_ST
// [1, 1, 0, 0]):
//   Lit      _Metallic [0], _Glossiness (smoothness) [0.5], _EmissionColor (HDR) [black] times _EmissionMap
//            [white], _BumpMap (normal map, linear texture, optional), _BumpScale [1], _Cutoff [0.5] in the
//            alpha-test queue.
//   Unlit    _Cutoff [0.5] in the alpha-test queue. Ignores vertex colours.
//   Glow     unlit, _Color x vertex colour x _MainTex, alpha blended, both faces, no fog.
//   Terrain  _Layer0.._Layer3 with _Layer0_ST.._Layer3_ST: each layer is laid over the base _MainTex by the
//            vertex colour channel r, g, b, a in that order (a missing layer texture leaves its channel
//            unused; a mesh without colours shows the base alone); _Metallic [0], _Glossiness [0.1].
//   Water    _Color (shallow, alpha = opacity) [0.25, 0.55, 0.6, 0.6], _DeepColor [0.03, 0.16, 0.24, 0.92],
//            _WaveScale (metres of wave height) [0.08], _WaveSpeed [1], _Glossiness [0.92], _MainTex as an
//            optional ripple normal texture (_MainTex_Present).
//   Sky      _SkyTop [0.22, 0.42, 0.75], _SkyHorizon [0.72, 0.8, 0.9], _SkyBottom [0.35, 0.35, 0.36],
//            _SunColor [1, 0.95, 0.85], _SunSize (angular radius in degrees) [1.6], _Exposure [1], optional
//            _MainTex as an equirectangular texture laid over the gradient by its alpha, _StarDensity [0]
//            (0-1, procedural stars above the horizon). Used as Render::settings().skybox or on a mesh.
//   Particle _Color x vertex colour x _MainTex; _Blend [0] 0 alpha blended, 1 additive; both faces.
//   Grass    _Cutoff [0.5], _Wind (sway in metres at the tip) [0.04]; diffuse light only; both faces.
//   Custom   the uniforms of its Shader whose names start with '_'.
// Render queues: below 2450 opaque (front to back), 2450-2499 alpha-tested, 2500 and above alpha blended
// (back to front, no depth writes).
#pragma once

#include "platform/scene/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Shader;
class Texture;
class RenderTarget;

enum class ShaderKind { Lit, Unlit, Glow, Terrain, Water, Sky, Particle, Grass, Custom };
enum class BlendMode { Opaque, Cutout, Alpha, Additive };
enum class CullMode { Back, Front, Off };

namespace RenderQueue {
constexpr int kBackground = 1000;
constexpr int kGeometry = 2000;
constexpr int kAlphaTest = 2450;
constexpr int kTransparent = 3000;
constexpr int kOverlay = 4000;
} // namespace RenderQueue

// Property names are interned once; ids are stable for the life of the program.
namespace MaterialProperty {
int id(std::string_view name);
const std::string& name(int id);
} // namespace MaterialProperty

enum class PropertyType : uint8_t { Float, Vector, Color, Texture };

// One property value. Colours keep the sRGB value given and its linear conversion.
struct PropertyValue {
    int id = -1;
    PropertyType type = PropertyType::Float;
    vec4 value{0.0f};  // as given (sRGB for colours; x for floats)
    vec4 linear{0.0f}; // what shaders receive
    std::shared_ptr<Texture> texture;
    std::shared_ptr<RenderTarget> target; // a render target's colour used as a texture
};

// Per-renderer overrides laid over the material without copying it (a burnt vehicle's colour and
// smoothness). Unset names fall through to the material.
class MaterialPropertyBlock {
public:
    void setColor(std::string_view name, vec4 srgb);
    void setVector(std::string_view name, vec4 v);
    void setFloat(std::string_view name, float v);
    void setTexture(std::string_view name, std::shared_ptr<Texture> t);
    void clear();
    bool empty() const { return values_.empty(); }
    const PropertyValue* find(int id) const;
    const std::vector<PropertyValue>& values() const { return values_; }
    uint32_t version() const { return version_; }

private:
    PropertyValue& slot(std::string_view name, PropertyType type);
    std::vector<PropertyValue> values_;
    uint32_t version_ = 1;
};

class Material {
public:
    static std::shared_ptr<Material> create(ShaderKind kind, std::string name = "");
    // A Custom material drawn with pass 0 of the shader.
    static std::shared_ptr<Material> create(std::shared_ptr<Shader> shader, std::string name = "");
    // An independent copy: same kind, shader, queue, states and property values (textures are shared).
    std::shared_ptr<Material> copy() const;
    // "Lit", "Unlit", "Glow", "Terrain", "Water", "Sky", "Particle", "Grass", "Custom".
    static std::optional<ShaderKind> kindFromName(std::string_view name);
    static const char* kindName(ShaderKind kind);

    ShaderKind kind() const { return kind_; }
    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void setShader(std::shared_ptr<Shader> s); // makes the material Custom

    // --- Properties ---
    void setColor(std::string_view name, vec4 srgb);
    void setVector(std::string_view name, vec4 v);
    void setFloat(std::string_view name, float v);
    void setTexture(std::string_view name, std::shared_ptr<Texture> t);
    void setTexture(std::string_view name, std::shared_ptr<RenderTarget> t);
    // Getters answer the value set, else the kind's default (colours in sRGB; black / 0 / null otherwise).
    vec4 getColor(std::string_view name) const;
    vec4 getVector(std::string_view name) const;
    float getFloat(std::string_view name) const;
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    // Set on this material, or one of its kind's properties listed above.
    bool hasProperty(std::string_view name) const;
    // Shorthands for _Color and _MainTex.
    vec4 color() const { return getColor("_Color"); }
    void setColor(vec4 srgb) { setColor("_Color", srgb); }
    std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> t) { setTexture("_MainTex", std::move(t)); }

    // --- States ---
    BlendMode blendMode() const; // from the kind, the queue and _Blend
    bool isTransparent() const { return renderQueue >= 2500; }
    bool isAlphaTested() const { return blendMode() == BlendMode::Cutout; }

    std::string name;
    int renderQueue = RenderQueue::kGeometry; // defaults by kind (see above)
    CullMode cull = CullMode::Back;           // Off by default for Glow, Particle, Grass, Water and Sky
    bool enableInstancing = true;             // drawInstanced may merge batches of this material

    // --- For the renderer ---
    const std::vector<PropertyValue>& values() const { return values_; }
    const PropertyValue* find(int id) const;
    uint32_t version() const { return version_; } // grows with every change
    uint32_t id() const { return id_; }           // unique per material, for sorting
    // The value a shader receives for a property this material does not set (linear).
    static vec4 defaultValue(ShaderKind kind, int propertyId);

private:
    Material() = default;
    PropertyValue& slot(std::string_view name, PropertyType type);
    void touch() { version_++; }

    ShaderKind kind_ = ShaderKind::Lit;
    std::shared_ptr<Shader> shader_; // Custom only
    std::vector<PropertyValue> values_;
    uint32_t version_ = 1;
    uint32_t id_ = 0;
};
