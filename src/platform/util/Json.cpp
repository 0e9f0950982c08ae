/*
 * Parses JSON text without throwing. Both functions first run tooDeep(), a plain scan that bounds
 * nesting before the recursive value type is built.
 */
#include "platform/util/Json.h"

namespace json {

static bool tooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string and brackets inside
            // strings are not counted.
            if (c == '\\') i++;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > 64) return true;
        } else if (c == '}' || c == ']') {
            depth--;
        }
    }
    return false;
}

std::optional<Json> parse(std::string_view text, size_t maxBytes) {
    if (text.size() > maxBytes || tooDeep(text)) return std::nullopt;
    // The false turns exceptions off; malformed text comes back as a discarded value instead.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::string describeError(std::string_view text) {
    if (tooDeep(text)) return "nesting too deep";
    // Parses with exceptions on, because the exception carries the message.
    try {
        Json parsed = Json::parse(text.begin(), text.end());
        (void)parsed;
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace json
