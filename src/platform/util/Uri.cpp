/*
 * Turns bytes into %XX escapes and back, in one pass each way. It works on bytes, not characters,
 * so é in UTF-8 (C3 A9) becomes two escapes, %C3%A9.
 */
#include "platform/util/Uri.h"

namespace uri {

std::string escapeData(std::string_view s) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    // The unsigned type keeps c >> 4 within 0-15; a negative char would index before kHex.
    for (unsigned char c : s) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        if (c == '%' && i + 2 < s.size()) {
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        // The '%' of a malformed escape passes here alone, so "%%41" gives "%A". A decoded %2B
        // skips this line and stays a plus.
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

} // namespace uri
