/*
 * Stores named shader properties for materials and per-renderer blocks, and supplies per-kind
 * defaults for those not set. A name is first turned into an integer id, and from then on lookups
 * compare ids in a short linear scan. Setters find or add a slot, raise the owner's version and
 * write the value both as given and in linear light; getters answer the slot, then the default of
 * the material's kind. The version tells a reader that something may have changed, so each
 * property write must go through slot().
 */
#include "platform/render/Material.h"

#include "platform/render/Color.h"
#include "platform/render/Shader.h"

#include <array>
#include <unordered_map>

// Sections: property names, defaults, property blocks, materials.

// --- Property names ---
namespace MaterialProperty {
namespace {
// ids maps a name to its index in names, so the two must grow together.
struct Names {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
Names& names() {
    static Names n;
    return n;
}
} // namespace

int id(std::string_view name) {
    Names& n = names();
    auto it = n.ids.find(std::string(name));
    if (it != n.ids.end()) return it->second;
    // The next id is the count before the push, so the first name gets 0. Entries are never
    // removed or reordered, which keeps ids valid.
    int i = static_cast<int>(n.names.size());
    n.names.emplace_back(name);
    n.ids.emplace(std::string(name), i);
    return i;
}

const std::string& name(int i) {
    static const std::string none;
    Names& n = names();
    // An id that was never handed out, such as the -1 of a fresh PropertyValue, answers the empty
    // string.
    return i >= 0 && i < static_cast<int>(n.names.size()) ? n.names[static_cast<size_t>(i)] : none;
}

} // namespace MaterialProperty

// --- Defaults ---
namespace {

// Must match the number of ShaderKind values: it sizes the defaults table, which is indexed by
// kind, and bounds the search in kindFromName.
constexpr int kKinds = 9;

struct Default {
    int id;
    vec4 value; // linear
    bool texture;
    vec4 given{0.0f}; // as written (sRGB for colours)
};

struct KindDefaults {
    std::vector<Default> entries;
    void color(const char* n, vec4 srgb) {
        // Both forms are kept so that getColor can answer sRGB and defaultValue linear without
        // converting back.
        entries.push_back({MaterialProperty::id(n), color::toLinear(srgb), false, srgb});
    }
    void value(const char* n, vec4 v) { entries.push_back({MaterialProperty::id(n), v, false, v}); }
    void value(const char* n, float v) {
        vec4 x(v, 0.0f, 0.0f, 0.0f);
        entries.push_back({MaterialProperty::id(n), x, false, x});
    }
    void texture(const char* n) { entries.push_back({MaterialProperty::id(n), vec4(1.0f), true, vec4(1.0f)}); }
    // The first match wins, so a kind that changes a shared default must replace that entry; one
    // appended later would not be found.
    const Default* find(int id) const {
        for (auto& e : entries)
            if (e.id == id) return &e;
        return nullptr;
    }
};

const std::array<KindDefaults, kKinds>& defaults() {
    // Built once, on the first call; this also interns the names of all the defaults.
    static const std::array<KindDefaults, kKinds> table = [] {
        std::array<KindDefaults, kKinds> t;
        // Each kind, Custom included, starts with these three entries in this order. The water
        // block below relies on _Color being first.
        for (auto& k : t) {
            k.color("_Color", vec4(1.0f));
            k.texture("_MainTex");
            k.value("_MainTex_ST", vec4(1.0f, 1.0f, 0.0f, 0.0f));
        }
        auto& lit = t[static_cast<int>(ShaderKind::Lit)];
        lit.value("_Metallic", 0.0f);
        lit.value("_Glossiness", 0.5f);
        lit.color("_EmissionColor", vec4(0.0f, 0.0f, 0.0f, 1.0f));
        lit.texture("_EmissionMap");
        lit.value("_EmissionMap_ST", vec4(1.0f, 1.0f, 0.0f, 0.0f));
        lit.texture("_BumpMap");
        lit.value("_BumpScale", 1.0f);
        lit.value("_Cutoff", 0.5f);
        t[static_cast<int>(ShaderKind::Unlit)].value("_Cutoff", 0.5f);
        auto& terrain = t[static_cast<int>(ShaderKind::Terrain)];
        const char* layers[] = {"_Layer0", "_Layer1", "_Layer2", "_Layer3"};
        const char* tiling[] = {"_Layer0_ST", "_Layer1_ST", "_Layer2_ST", "_Layer3_ST"};
        for (int i = 0; i < 4; i++) {
            terrain.texture(layers[i]);
            terrain.value(tiling[i], vec4(1.0f, 1.0f, 0.0f, 0.0f));
        }
        terrain.value("_Metallic", 0.0f);
        terrain.value("_Glossiness", 0.1f);
        auto& water = t[static_cast<int>(ShaderKind::Water)];
        vec4 shallow(0.25f, 0.55f, 0.6f, 0.6f);
        // Replaces the shared white _Color at index 0 in place, since find would stop at the white
        // one if this were appended.
        water.entries[0] = {MaterialProperty::id("_Color"), color::toLinear(shallow), false, shallow};
        water.color("_DeepColor", vec4(0.03f, 0.16f, 0.24f, 0.92f));
        water.value("_WaveScale", 0.08f);
        water.value("_WaveSpeed", 1.0f);
        water.value("_Glossiness", 0.92f);
        auto& sky = t[static_cast<int>(ShaderKind::Sky)];
        sky.color("_SkyTop", vec4(0.22f, 0.42f, 0.75f, 1.0f));
        sky.color("_SkyHorizon", vec4(0.72f, 0.8f, 0.9f, 1.0f));
        sky.color("_SkyBottom", vec4(0.35f, 0.35f, 0.36f, 1.0f));
        sky.color("_SunColor", vec4(1.0f, 0.95f, 0.85f, 1.0f));
        sky.value("_SunSize", 1.6f);
        sky.value("_Exposure", 1.0f);
        sky.value("_StarDensity", 0.0f);
        t[static_cast<int>(ShaderKind::Particle)].value("_Blend", 0.0f);
        auto& grass = t[static_cast<int>(ShaderKind::Grass)];
        grass.value("_Cutoff", 0.5f);
        grass.value("_Wind", 0.04f);
        return t;
    }();
    return table;
}

const KindDefaults& defaultsOf(ShaderKind k) {
    return defaults()[static_cast<size_t>(k)];
}

// Finds the slot for a name or appends one. The reference holds only until the vector next grows,
// so callers write through it at once.
PropertyValue& slotIn(std::vector<PropertyValue>& values, std::string_view name, PropertyType type) {
    int id = MaterialProperty::id(name);
    for (auto& v : values)
        if (v.id == id) {
            // Setting a name again with another type retags its slot, so a name never takes up
            // two.
            v.type = type;
            return v;
        }
    values.push_back(PropertyValue{});
    values.back().id = id;
    values.back().type = type;
    return values.back();
}

// What each setter writes into its slot; materials and per-renderer blocks share them.
void putColor(PropertyValue& v, vec4 srgb) {
    v.value = srgb;
    v.linear = color::toLinear(srgb);
}

void putVector(PropertyValue& v, vec4 x) {
    // Vectors and floats have no colour space, so shaders get exactly what was given.
    v.value = v.linear = x;
}

void putFloat(PropertyValue& v, float x) {
    v.value = v.linear = vec4(x, 0.0f, 0.0f, 0.0f);
}

void putTexture(PropertyValue& v, std::shared_ptr<Texture> t) {
    v.texture = std::move(t);
    // A slot shows either a texture or a render target, so setting one drops the other.
    v.target.reset();
}

const PropertyValue* findIn(const std::vector<PropertyValue>& values, int id) {
    for (auto& v : values)
        if (v.id == id) return &v;
    return nullptr;
}

uint32_t nextMaterialId() {
    static uint32_t n = 0;
    // Numbers start at 1, leaving 0 for a material that has not been given an id yet.
    return ++n;
}

} // namespace

// --- Property blocks ---
PropertyValue& MaterialPropertyBlock::slot(std::string_view name, PropertyType type) {
    // Raised on each write, even when the new value equals the old one.
    version_++;
    return slotIn(values_, name, type);
}

void MaterialPropertyBlock::setColor(std::string_view name, vec4 srgb) {
    putColor(slot(name, PropertyType::Color), srgb);
}

void MaterialPropertyBlock::setVector(std::string_view name, vec4 x) {
    putVector(slot(name, PropertyType::Vector), x);
}

void MaterialPropertyBlock::setFloat(std::string_view name, float x) {
    putFloat(slot(name, PropertyType::Float), x);
}

void MaterialPropertyBlock::setTexture(std::string_view name, std::shared_ptr<Texture> t) {
    putTexture(slot(name, PropertyType::Texture), std::move(t));
}

void MaterialPropertyBlock::clear() {
    values_.clear();
    // Emptying the block changes what is drawn as well, so it counts as a new version.
    version_++;
}

const PropertyValue* MaterialPropertyBlock::find(int id) const {
    return findIn(values_, id);
}

// --- Materials ---
std::shared_ptr<Material> Material::create(ShaderKind kind, std::string name) {
    // Uses plain new because make_shared cannot reach the private constructor.
    auto m = std::shared_ptr<Material>(new Material());
    m->kind_ = kind;
    m->name = std::move(name);
    m->id_ = nextMaterialId();
    switch (kind) {
    case ShaderKind::Glow:
    case ShaderKind::Particle:
        m->renderQueue = RenderQueue::kTransparent;
        m->cull = CullMode::Off;
        break;
    case ShaderKind::Water:
        m->renderQueue = RenderQueue::kTransparent;
        m->cull = CullMode::Off;
        break;
    case ShaderKind::Grass:
        m->renderQueue = RenderQueue::kAlphaTest;
        m->cull = CullMode::Off;
        break;
    case ShaderKind::Sky:
        m->renderQueue = RenderQueue::kBackground;
        m->cull = CullMode::Off;
        break;
    default:
        // Lit, Unlit, Terrain and Custom keep the geometry queue and back-face culling set in the
        // class.
        break;
    }
    return m;
}

std::shared_ptr<Material> Material::create(std::shared_ptr<Shader> shader, std::string name) {
    auto m = create(ShaderKind::Custom, std::move(name));
    m->shader_ = std::move(shader);
    return m;
}

std::shared_ptr<Material> Material::copy() const {
    // Copies all members, so textures and shader are shared through their pointers. The new id
    // then keeps the two materials distinct, and the version restarts as for a fresh material.
    auto m = std::shared_ptr<Material>(new Material(*this));
    m->id_ = nextMaterialId();
    m->version_ = 1;
    return m;
}

std::optional<ShaderKind> Material::kindFromName(std::string_view n) {
    // Compares with kindName so the spellings live in one place. The match is exact: "Lit" is
    // found, "lit" gives nullopt.
    for (int k = 0; k < kKinds; k++)
        if (n == kindName(static_cast<ShaderKind>(k))) return static_cast<ShaderKind>(k);
    return std::nullopt;
}

const char* Material::kindName(ShaderKind k) {
    switch (k) {
    case ShaderKind::Lit:
        return "Lit";
    case ShaderKind::Unlit:
        return "Unlit";
    case ShaderKind::Glow:
        return "Glow";
    case ShaderKind::Terrain:
        return "Terrain";
    case ShaderKind::Water:
        return "Water";
    case ShaderKind::Sky:
        return "Sky";
    case ShaderKind::Particle:
        return "Particle";
    case ShaderKind::Grass:
        return "Grass";
    case ShaderKind::Custom:
        return "Custom";
    }
    // Reached only by a value outside the enumerators.
    return "Custom";
}

void Material::setShader(std::shared_ptr<Shader> s) {
    shader_ = std::move(s);
    // Only the kind changes here: queue, culling and the properties already set stay as they were,
    // while unset ones now fall back to Custom's defaults.
    kind_ = ShaderKind::Custom;
    touch();
}

PropertyValue& Material::slot(std::string_view n, PropertyType type) {
    touch();
    return slotIn(values_, n, type);
}

void Material::setColor(std::string_view n, vec4 srgb) {
    putColor(slot(n, PropertyType::Color), srgb);
}

void Material::setVector(std::string_view n, vec4 x) {
    putVector(slot(n, PropertyType::Vector), x);
}

void Material::setFloat(std::string_view n, float x) {
    putFloat(slot(n, PropertyType::Float), x);
}

void Material::setTexture(std::string_view n, std::shared_ptr<Texture> t) {
    putTexture(slot(n, PropertyType::Texture), std::move(t));
}

void Material::setTexture(std::string_view n, std::shared_ptr<RenderTarget> t) {
    PropertyValue& v = slot(n, PropertyType::Texture);
    v.target = std::move(t);
    // Mirrors putTexture: the plain texture is released so that the target is the slot's only
    // source.
    v.texture.reset();
}

const PropertyValue* Material::find(int id) const {
    return findIn(values_, id);
}

vec4 Material::getColor(std::string_view n) const {
    int id = MaterialProperty::id(n);
    if (const PropertyValue* v = find(id)) return v->value;
    // Answers the sRGB form, matching what setColor takes; the linear form is what defaultValue
    // returns.
    if (const Default* d = defaultsOf(kind_).find(id)) return d->given;
    return vec4(0.0f);
}

vec4 Material::getVector(std::string_view n) const {
    int id = MaterialProperty::id(n);
    if (const PropertyValue* v = find(id)) return v->value;
    if (const Default* d = defaultsOf(kind_).find(id)) return d->given;
    return vec4(0.0f);
}

float Material::getFloat(std::string_view n) const {
    // Floats are stored in x. Left unset, _Glossiness gives 0.5 on Lit and 0.1 on Terrain, and a
    // name the kind does not know gives 0.
    return getVector(n).x;
}

std::shared_ptr<Texture> Material::getTexture(std::string_view n) const {
    // Null also when the slot holds a render target, or when the texture was never set: default
    // entries carry a white value but no texture object.
    if (const PropertyValue* v = find(MaterialProperty::id(n))) return v->texture;
    return nullptr;
}

bool Material::hasProperty(std::string_view n) const {
    int id = MaterialProperty::id(n);
    // Custom skips the defaults because its table still holds the three shared entries, which say
    // nothing about its own shader; only properties set on the material count.
    return find(id) != nullptr || (kind_ != ShaderKind::Custom && defaultsOf(kind_).find(id) != nullptr);
}

BlendMode Material::blendMode() const {
    // Glow, Particle, Sky and Grass are settled by kind, so moving their renderQueue does not
    // change how they blend.
    switch (kind_) {
    case ShaderKind::Glow:
        return BlendMode::Alpha;
    case ShaderKind::Particle:
        return getFloat("_Blend") >= 0.5f ? BlendMode::Additive : BlendMode::Alpha;
    case ShaderKind::Sky:
        return BlendMode::Opaque;
    case ShaderKind::Grass:
        return BlendMode::Cutout;
    default:
        break;
    }
    // The other kinds go by queue, highest threshold first: 2449 is opaque, 2450 cutout and 2500
    // alpha. Water therefore blends because create puts it at 3000.
    if (renderQueue >= 2500) return BlendMode::Alpha;
    if (renderQueue >= RenderQueue::kAlphaTest) return BlendMode::Cutout;
    return BlendMode::Opaque;
}

vec4 Material::defaultValue(ShaderKind kind, int propertyId) {
    // The linear counterpart of the fallback in getColor; a property the kind does not have gives
    // zero.
    if (const Default* d = defaultsOf(kind).find(propertyId)) return d->value;
    return vec4(0.0f);
}
