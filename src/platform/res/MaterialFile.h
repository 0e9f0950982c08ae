// The .mat.json material format, parsed into a plain description (no GL, no loading):
//
//   {"shader": "Lit", "queue": 2000, "cull": "back",
//    "properties": {"_Color": [1, 0.9, 0.8, 1], "_Glossiness": 0.2, "_MainTex": "Texturas/caja",
//                   "_MainTex_ST": [2, 2, 0, 0], "_BumpMap": {"texture": "Texturas/x", "srgb": false},
//                   "_Offset": {"vector": [1, 0, 0, 0]}}}
//
// "shader" is a kind name (Lit, Unlit, Glow, Terrain, Water, Sky, Particle, Grass) or the resource name of a
// .glsl shader ("Shaders/Agua"). "queue" (0-5000) and "cull" ("back", "front", "off") are optional. A number
// is a float; four numbers (three for a colour, alpha 1) are a colour in sRGB 0-1 when the name is a colour's
// (_Color, any name ending in "Color", _SkyTop, _SkyHorizon, _SkyBottom, _Tint) and a vector otherwise;
// {"color": [...]} and {"vector": [...]} say so explicitly. A string is a texture by resource name; the
// object form adds "srgb" (default true, false for data such as normal maps), "wrap" ("repeat" or "clamp")
// and "filter" ("point", "bilinear", "trilinear"). Unknown keys are ignored; a property whose value is none
// of these is skipped with a warning.
#pragma once

#include "platform/scene/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MaterialDesc {
    enum class Cull { Default, Back, Front, Off };

    struct TextureRef {
        std::string name; // resource name, without extension
        bool srgb = true;
        bool clamp = false;
        int filter = -1; // -1 default, 0 point, 1 bilinear, 2 trilinear
    };

    struct Property {
        enum class Type { Float, Vector, Color, Texture };
        std::string name;
        Type type = Type::Float;
        vec4 value{0.0f}; // float in x; colours in sRGB as written
        TextureRef texture;
    };

    std::string shader;       // kind name or shader resource name
    std::optional<int> queue; // render queue, when the file sets one
    Cull cull = Cull::Default;
    std::vector<Property> properties;  // by name
    std::vector<std::string> warnings; // properties skipped, for the caller's log

    const Property* find(std::string_view name) const;
};

constexpr size_t kMaxMaterialBytes = 4u << 20; // a material file above this is refused unread

// Null with a reason when the text is too large, not JSON, not an object, or has no usable "shader". The
// reason and the warnings are printable whatever the file holds.
std::optional<MaterialDesc> parseMaterialFile(std::string_view text, std::string& error);
// Whether a four-number property of this name is a colour (sRGB) rather than a vector.
bool isColorProperty(std::string_view name);
