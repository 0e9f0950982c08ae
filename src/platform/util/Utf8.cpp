/*
 * Converts between UTF-8 bytes and code points, and builds counting, cutting, case mapping,
 * trimming and character tests on that. next() is the one decoder: text is read by calling it
 * until the index reaches the end, which terminates because it moves on at least one byte even for
 * invalid input. append() is the one encoder. Text that is decoded and encoded again comes back
 * with U+FFFD where its bytes were invalid. Case mapping and the letter and digit tests try fixed
 * ranges first and ask the C library's locale about other characters.
 */
#include "platform/util/Utf8.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace utf8 {
namespace {

// A UTF-8 character classification locale, made once; null where the C library has none.
locale_t classifier() {
    // A failed newlocale is kept as null and not tried again, so callers need their own answer for
    // null. The process-wide locale is not changed.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

// i must be below s.size(), since the first byte is read unchecked. Example: E2 82 AC has extra 2,
// so c goes 2, 0x82, 0x20AC and i moves on by 3.
char32_t next(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) {
        i++;
        return b;
    }
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || b >= 0xF8) {
        i++;
        return 0xFFFD;
    }
    // A truncated or broken sequence is one replacement character for the bytes it did have.
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
        size_t at = i + static_cast<size_t>(k);
        if (at >= s.size() || (byte(at) & 0xC0) != 0x80) {
            // The byte that broke the sequence is not consumed, as it may start a character: E2 82
            // 41 gives U+FFFD, then 'A'.
            i = at;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(at) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    // Overlong forms and surrogates are invalid.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by extra: C0 80 has extra 1 and c = 0, below 0x80, so it is refused. i is
    // already past the whole sequence, which makes it one replacement character.
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    return c;
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out += next(s, i);
    return out;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append(out, c);
    return out;
}

size_t length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); n++) next(s, i);
    return n;
}

std::string cut(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); k++) next(s, i);
    // Copies the original bytes, so invalid ones before the cut stay as they were, unlike in
    // toUpper or trim.
    return std::string(s.substr(0, i));
}

static char32_t upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32; // Latin-1: à..þ except ÷
    // The capital of ÿ lies outside Latin-1, so the offset of 32 does not reach it.
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149) {
        // Latin Extended-A alternates upper/lower in pairs.
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // Examples: 0x101 (odd is lower) gives 0x100, and 0x13A (even is lower) gives 0x139.
        if (oddLower ? (c % 2 == 0) : (c % 2 == 1)) return c - 1;
        return c;
    }
    if (locale_t loc = classifier()) return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc));
    return c;
}

static char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (locale_t loc = classifier()) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc));
    return c;
}

std::string toUpper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) append(out, upper(next(s, i)));
    return out;
}

std::string toLower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) append(out, lower(next(s, i)));
    return out;
}

bool isWhiteSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string trim(std::string_view s) {
    std::u32string u = decode(s);
    size_t a = 0, b = u.size();
    while (a < b && isWhiteSpace(u[a])) a++;
    while (b > a && isWhiteSpace(u[b - 1])) b--;
    return encode(std::u32string_view(u).substr(a, b - a));
}

bool isDigit(char32_t c) {
    if (c >= '0' && c <= '9') return true;
    if (c < 0x80) return false;
    if (locale_t loc = classifier()) return iswdigit_l(static_cast<wint_t>(c), loc) != 0;
    return false;
}

bool isLetter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // U+FFFD is shut out here so that undecodable bytes do not count as letters.
    if (c < 0x80 || c == 0xFFFD) return false;
    if (locale_t loc = classifier())
        return iswalpha_l(static_cast<wint_t>(c), loc) != 0 && iswdigit_l(static_cast<wint_t>(c), loc) == 0;
    // Without a classifier: the Latin, Greek and Cyrillic letter blocks.
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x3FF) ||
           (c >= 0x400 && c <= 0x4FF);
}

bool isLetterOrDigit(char32_t c) { return isLetter(c) || isDigit(c); }

} // namespace utf8
