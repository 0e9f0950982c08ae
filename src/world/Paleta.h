// The shared material factory: almost everything is drawn with a coloured copy of one of four base
// materials (lit opaque, lit emissive, unlit flat, unlit transparent glow). Equal requests share one copy
// through a cache keyed by text, so callers never recolour what they get, except `nuevo` glow materials
// and textured ones, which are their own.
#pragma once

#include "platform/scene/Math.h"

#include <map>
#include <memory>
#include <string>

class Material;
class Texture;

class Paleta {
public:
    // Loads the four base materials from the art pack, each with a plain fallback when its asset is missing.
    // Safe to call again; the first use of any factory calls it when nobody did.
    static void Cargar();

    // Lit opaque: colour c, metallic `metal`, smoothness `liso`.
    static std::shared_ptr<Material> Opaco(vec4 c, float metal, float liso);
    // Lit with emission `luz` switched on.
    static std::shared_ptr<Material> Emisivo(vec4 c, vec4 luz);
    // Unlit single colour.
    static std::shared_ptr<Material> Plano(vec4 c);
    // Unlit, vertex-coloured, alpha-blended glow (alpha of c is the transparency). With `nuevo` the cache is
    // neither read nor written: the caller gets a material of its own that it may animate.
    static std::shared_ptr<Material> Brillo(vec4 c, bool nuevo = false);
    // An uncached opaque copy with a tiled main texture, metallic 0.
    static std::shared_ptr<Material> Texturizado(std::shared_ptr<Texture> t, vec2 repetir, float liso);

    // The cache key of a request: the prefix letter and the parameters as text with no separator, colours
    // as four components with three decimals, single floats in their shortest exact form.
    static std::string Clave(char prefijo, vec4 c);
    static std::string Clave(char prefijo, vec4 c, float a, float b);
    static std::string Clave(char prefijo, vec4 c, vec4 d);
    static size_t EnCache() { return cache.size(); }

private:
    static std::shared_ptr<Material> Cacheado(const std::string& clave, const std::shared_ptr<Material>& base);

    static inline std::shared_ptr<Material> opaco, emisivo, plano, brillo; // set by Cargar
    static inline std::map<std::string, std::shared_ptr<Material>> cache;  // grows for the program's life
};
