/*
 * Builds a MaterialDesc in one pass over the text: size, syntax and the top-level keys come first,
 * then each property is classified by the shape of its JSON value. Trouble with the whole file,
 * such as bad JSON, no shader or a queue out of range, ends the parse with a null result. An
 * unknown cull or an unusable property only adds a warning, and the rest is kept. The helpers hold
 * no state: they report through their return value and out parameters, which the property loop
 * turns into a stored property or a warning.
 */
#include "platform/res/MaterialFile.h"

#include "platform/res/Printable.h"
#include "platform/util/Json.h"

namespace {

// Accepts an array of one to four numbers and leaves the count in `out`, so callers can tell three
// colour components from four. The cap of four also keeps padded() inside its vec4. On false,
// `out` may hold the elements read before the bad one.
bool numbers(const Json& j, std::vector<float>& out) {
    if (!j.is_array() || j.empty() || j.size() > 4) return false;
    out.clear();
    for (const Json& e : j) {
        if (!e.is_number()) return false;
        out.push_back(e.get<float>());
    }
    return true;
}

// The string form fails without setting `why`; the caller then supplies "empty texture name". File
// text quoted in `why` is still raw here and is made printable by the caller.
bool readTexture(const Json& j, MaterialDesc::TextureRef& t, std::string& why) {
    if (j.is_string()) {
        t.name = j.get<std::string>();
        return !t.name.empty();
    }
    if (!json::read(j, "texture", t.name) || t.name.empty()) {
        why = "a texture object needs \"texture\"";
        return false;
    }
    json::read(j, "srgb", t.srgb);
    // Preset so that an object without "wrap" passes the check below.
    std::string wrap = "repeat";
    json::read(j, "wrap", wrap);
    if (wrap != "repeat" && wrap != "clamp") {
        why = "unknown wrap \"" + wrap + "\"";
        return false;
    }
    t.clamp = wrap == "clamp";
    // Without "filter" the field stays at -1, the default, which the file cannot name itself.
    std::string filter;
    if (json::read(j, "filter", filter)) {
        if (filter == "point")
            t.filter = 0;
        else if (filter == "bilinear")
            t.filter = 1;
        else if (filter == "trilinear")
            t.filter = 2;
        else {
            why = "unknown filter \"" + filter + "\"";
            return false;
        }
    }
    return true;
}

// Missing components become 0, except a colour's alpha, which becomes 1: [1, 0.9, 0.8] as a colour
// gives (1, 0.9, 0.8, 1), [2, 2] as a vector gives (2, 2, 0, 0). `v` must hold at most four
// numbers.
vec4 padded(const std::vector<float>& v, bool color) {
    vec4 out(0.0f, 0.0f, 0.0f, color ? 1.0f : 0.0f);
    for (size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = v[i];
    return out;
}

} // namespace

bool isColorProperty(std::string_view name) {
    auto endsWith = [&](std::string_view s) {
        // The size test comes first because the unsigned subtraction would wrap for a name shorter
        // than the suffix.
        return name.size() >= s.size() && name.substr(name.size() - s.size()) == s;
    };
    return endsWith("Color") || name == "_SkyTop" || name == "_SkyHorizon" || name == "_SkyBottom" || name == "_Tint";
}

// The pointer refers into `properties`, so it lasts only until that vector changes or the
// description is destroyed.
const MaterialDesc::Property* MaterialDesc::find(std::string_view name) const {
    for (const Property& p : properties)
        if (p.name == name) return &p;
    return nullptr;
}

std::optional<MaterialDesc> parseMaterialFile(std::string_view text, std::string& error) {
    if (text.size() > kMaxMaterialBytes) {
        error = "the file is " + std::to_string(text.size()) + " bytes, above the limit of " +
                std::to_string(kMaxMaterialBytes) + " for a material";
        return std::nullopt;
    }
    std::optional<Json> doc = json::parse(text, kMaxMaterialBytes);
    if (!doc) {
        // The parser's message quotes what it last read, which may be any bytes: keep it printable.
        std::string why = json::describeError(text);
        // Drops the JSON library's bracketed exception tag and keeps the text after "] ", the part
        // useful to whoever wrote the material.
        if (why.rfind("[json.exception.", 0) == 0 && why.find("] ") != std::string::npos)
            why = why.substr(why.find("] ") + 2);
        error = "not valid JSON" + (why.empty() ? std::string() : ": " + resources::printable(why));
        return std::nullopt;
    }
    if (!doc->is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    MaterialDesc d;
    if (!json::read(*doc, "shader", d.shader) || d.shader.empty()) {
        error = "no \"shader\"";
        return std::nullopt;
    }
    if (auto it = doc->find("queue"); it != doc->end()) {
        // The range is tested at 64 bits before narrowing: 4294969296 would otherwise turn into
        // 2000 as a 32-bit int. A number written as 2000.0 is not an integer here and is refused.
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 5000) {
            error = "\"queue\" must be a whole number from 0 to 5000";
            return std::nullopt;
        }
        d.queue = static_cast<int>(it->get<int64_t>());
    }
    std::string cull;
    if (json::read(*doc, "cull", cull)) {
        if (cull == "back")
            d.cull = MaterialDesc::Cull::Back;
        else if (cull == "front")
            d.cull = MaterialDesc::Cull::Front;
        else if (cull == "off")
            d.cull = MaterialDesc::Cull::Off;
        else
            d.warnings.push_back("unknown cull \"" + resources::printable(cull, 40) + "\"");
    }
    auto props = doc->find("properties");
    if (props == doc->end()) return d;
    if (!props->is_object()) {
        error = "\"properties\" is not an object";
        return std::nullopt;
    }
    // The order of the branches matters: "color" and "vector" objects must be caught before the
    // general object branch, where readTexture would reject them for lacking "texture".
    for (auto it = props->begin(); it != props->end(); ++it) {
        MaterialDesc::Property p;
        p.name = it.key();
        const Json& v = it.value();
        std::vector<float> nums;
        std::string why;
        bool ok = true;
        if (p.name.empty() || p.name[0] != '_') {
            ok = false;
            why = "property names start with '_'";
        } else if (v.is_number()) {
            p.type = MaterialDesc::Property::Type::Float;
            p.value.x = v.get<float>();
        } else if (numbers(v, nums)) {
            // A bare array takes its meaning from the name: [1, 0] is a vector under "_MainTex_ST"
            // but too short under "_Color".
            bool color = isColorProperty(p.name);
            if (color && nums.size() < 3) {
                ok = false;
                why = "a colour needs three or four numbers";
            }
            p.type = color ? MaterialDesc::Property::Type::Color : MaterialDesc::Property::Type::Vector;
            p.value = padded(nums, color);
        } else if (v.is_object() && v.contains("color")) {
            ok = numbers(v["color"], nums) && nums.size() >= 3;
            // Set ahead of the outcome; `why` is read only when `ok` is false.
            why = "\"color\" needs three or four numbers";
            p.type = MaterialDesc::Property::Type::Color;
            if (ok) p.value = padded(nums, true);
        } else if (v.is_object() && v.contains("vector")) {
            ok = numbers(v["vector"], nums);
            why = "\"vector\" needs one to four numbers";
            p.type = MaterialDesc::Property::Type::Vector;
            if (ok) p.value = padded(nums, false);
        } else if (v.is_string() || v.is_object()) {
            p.type = MaterialDesc::Property::Type::Texture;
            ok = readTexture(v, p.texture, why);
            if (!ok && why.empty()) why = "empty texture name";
        } else {
            ok = false;
            why = "unsupported value";
        }
        // A refused property may already have a type or value filled in, but it is dropped here
        // and never reaches the list.
        if (!ok) {
            d.warnings.push_back(resources::printable(p.name, 80) + ": " + resources::printable(why, 120));
            continue;
        }
        d.properties.push_back(std::move(p));
    }
    return d;
}
