// Builders of .mat.json documents: {"shader": kind, "queue": n, "properties": {...}} with colours as four sRGB
// numbers, vectors as {"vector": [...]}, textures by resource name or as {"texture": name, "wrap": ...}.
#pragma once

#include "platform/scene/Math.h"
#include "platform/util/Json.h"

#include <string>

namespace mat {

inline OrderedJson nuevo(const char* shader, int cola) {
    OrderedJson j;
    j["shader"] = shader;
    j["queue"] = cola;
    j["properties"] = OrderedJson::object();
    return j;
}
inline OrderedJson color(float r, float g, float b, float a = 1.0f) {
    return OrderedJson::array({r, g, b, a});
}
inline OrderedJson color(vec3 c, float a = 1.0f) {
    return color(c.x, c.y, c.z, a);
}
inline OrderedJson vector(float x, float y, float z, float w) {
    OrderedJson j;
    j["vector"] = OrderedJson::array({x, y, z, w});
    return j;
}
inline OrderedJson tiling(float x, float y) {
    return OrderedJson::array({x, y, 0.0f, 0.0f});
}
inline OrderedJson textura(const std::string& nombre, bool repetir = true, bool srgb = true) {
    if (repetir && srgb) return nombre;
    OrderedJson j;
    j["texture"] = nombre;
    j["wrap"] = repetir ? "repeat" : "clamp";
    j["srgb"] = srgb;
    return j;
}
// A lit material painted from the palette texture (every model of the pack).
inline OrderedJson paleta(float metal, float liso) {
    OrderedJson j = nuevo("Lit", 2000);
    j["properties"]["_Color"] = color(1, 1, 1, 1);
    j["properties"]["_MainTex"] = textura("Texturas/paleta");
    j["properties"]["_Metallic"] = metal;
    j["properties"]["_Glossiness"] = liso;
    return j;
}

} // namespace mat
