/*
 * Turns a colour request into a material in three steps: load the bases if needed, spell the
 * request as a text key, and return the cached material or a new coloured copy. The bases are only
 * copied here, not recoloured, because later requests start from them. The cached kinds live in
 * one map, so the prefix letter is what keeps an opaque and a glowing request for one colour
 * apart.
 */
#include "world/Paleta.h"

#include "platform/render/Material.h"
#include "platform/res/Resources.h"
#include "platform/util/Format.h"

#include <charconv>

namespace {

// The art pack's base material, or a fresh one on the fallback shader.
std::shared_ptr<Material> cargarBase(const char* nombre, ShaderKind respaldo) {
    std::shared_ptr<Material> m = Resources::material(std::string("Materiales/") + nombre);
    if (m) return m;
    m = Material::create(respaldo, nombre);
    if (respaldo == ShaderKind::Lit) {
        m->setFloat("_Metallic", 0.0f);
        m->setFloat("_Glossiness", 0.25f);
    }
    return m;
}

// Three decimals make near-equal colours share a material: 0.5001 and 0.5004 both become 0.500,
// and the first one requested sets the real colour.
void colorEnClave(std::string& s, vec4 c) {
    for (int i = 0; i < 4; i++) s += format::decimals(c[i], 3, 3);
}

// The shortest exact text of a float is always well under 32 characters, so the error code is not
// checked.
void flotanteEnClave(std::string& s, float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

} // namespace

void Paleta::Cargar() {
    if (!opaco) opaco = cargarBase("Opaco", ShaderKind::Lit);
    if (!emisivo) emisivo = cargarBase("Emisivo", ShaderKind::Lit);
    if (!plano) plano = cargarBase("Plano", ShaderKind::Unlit);
    if (!brillo) brillo = cargarBase("Brillo", ShaderKind::Glow);
}

std::string Paleta::Clave(char prefijo, vec4 c) {
    std::string s(1, prefijo);
    colorEnClave(s, c);
    return s;
}

std::string Paleta::Clave(char prefijo, vec4 c, float a, float b) {
    std::string s = Clave(prefijo, c);
    flotanteEnClave(s, a);
    flotanteEnClave(s, b);
    return s;
}

std::string Paleta::Clave(char prefijo, vec4 c, vec4 d) {
    std::string s = Clave(prefijo, c);
    colorEnClave(s, d);
    return s;
}

// Stores the copy before its colour is set, so after a miss the calling factory must still fill in
// the properties.
std::shared_ptr<Material> Paleta::Cacheado(const std::string& clave, const std::shared_ptr<Material>& base) {
    auto it = cache.find(clave);
    if (it != cache.end()) return it->second;
    std::shared_ptr<Material> m = base->copy();
    m->name = clave;
    cache.emplace(clave, m);
    return m;
}

std::shared_ptr<Material> Paleta::Opaco(vec4 c, float metal, float liso) {
    Cargar();
    std::string clave = Clave('o', c, metal, liso);
    // A hit returns before the setters run, so a shared material is written only once, when it is
    // created.
    if (auto it = cache.find(clave); it != cache.end()) return it->second;
    std::shared_ptr<Material> m = Cacheado(clave, opaco);
    m->setColor(c);
    m->setFloat("_Metallic", metal);
    m->setFloat("_Glossiness", liso);
    return m;
}

std::shared_ptr<Material> Paleta::Emisivo(vec4 c, vec4 luz) {
    Cargar();
    std::string clave = Clave('e', c, luz);
    if (auto it = cache.find(clave); it != cache.end()) return it->second;
    std::shared_ptr<Material> m = Cacheado(clave, emisivo);
    m->setColor(c);
    m->setColor("_EmissionColor", luz);
    return m;
}

std::shared_ptr<Material> Paleta::Plano(vec4 c) {
    Cargar();
    std::string clave = Clave('p', c);
    if (auto it = cache.find(clave); it != cache.end()) return it->second;
    std::shared_ptr<Material> m = Cacheado(clave, plano);
    m->setColor(c);
    return m;
}

std::shared_ptr<Material> Paleta::Brillo(vec4 c, bool nuevo) {
    Cargar();
    if (nuevo) {
        std::shared_ptr<Material> m = brillo->copy();
        m->setColor(c);
        return m;
    }
    std::string clave = Clave('b', c);
    if (auto it = cache.find(clave); it != cache.end()) return it->second;
    std::shared_ptr<Material> m = Cacheado(clave, brillo);
    m->setColor(c);
    return m;
}

std::shared_ptr<Material> Paleta::Texturizado(std::shared_ptr<Texture> t, vec2 repetir, float liso) {
    Cargar();
    std::shared_ptr<Material> m = opaco->copy();
    m->setMainTexture(std::move(t));
    // x and y scale the texture coordinates; z and w are the offset, left at zero.
    m->setVector("_MainTex_ST", vec4(repetir.x, repetir.y, 0.0f, 0.0f));
    m->setFloat("_Glossiness", liso);
    m->setFloat("_Metallic", 0.0f);
    return m;
}
