/*
 * Turns bytes into text and back: SHA-256 through OpenSSL's EVP calls, and Base64 by hand. Both
 * hash functions finish in hex(); one digests memory in a single call, the other feeds a file
 * through in chunks. Both Base64 directions work on groups of 24 bits, three bytes against four
 * characters, and kAlphabet and sextet() must stay exact inverses for a round trip to hold.
 */
#include "platform/util/Digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace digest {
namespace {

// Writes the high four bits first, so 0x3F becomes "3f" and n bytes give 2n characters.
std::string hex(const unsigned char* d, unsigned n) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned i = 0; i < n; i++) {
        out += kHex[d[i] >> 4];
        out += kHex[d[i] & 15];
    }
    return out;
}

const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for characters outside the alphabet, '=' included, so padding is accepted only where
// base64Decode() skips this call.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string sha256Hex(std::string_view bytes) {
    // Sized for the largest digest EVP can produce; n receives the real length, 32 bytes here, and
    // only those are printed.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr);
    return hex(out, n);
}

std::optional<std::string> sha256File(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::vector<char> buf(1 << 16);
    size_t got = 0;
    while ((got = std::fread(buf.data(), 1, buf.size(), f.get())) > 0) EVP_DigestUpdate(ctx.get(), buf.data(), got);
    // fread() returns 0 both at the end and on an error, so without this test a half-read file
    // would yield a plausible but wrong digest.
    if (std::ferror(f.get())) return std::nullopt;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(ctx.get(), out, &n);
    return hex(out, n);
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Goes through unsigned char first, because a negative char would widen with ones in its upper
    // bits and spoil the neighbouring bytes.
    auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" packs to 0x4D616E, which splits into 19, 22, 5 and 46 and comes out as "TWFu".
        uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        uint32_t v = at(i) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t v = at(i) << 16 | at(i + 1) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
    // Empty text passes and decodes to an empty vector, which is distinct from null.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        // Counts '=' only at the very end of the text. In "AB=C" the count is 0, so the '='
        // reaches sextet() and the text is refused.
        if (last) pad = (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=');
        int s[4];
        for (int k = 0; k < 4; k++) {
            if (k >= 4 - pad) {
                s[k] = 0;
                continue;
            }
            s[k] = sextet(text[i + static_cast<size_t>(k)]);
            if (s[k] < 0) return std::nullopt;
        }
        uint32_t v = static_cast<uint32_t>(s[0] << 18 | s[1] << 12 | s[2] << 6 | s[3]);
        // "TQ==" gives 0x4D0000 and yields the single byte 0x4D. "TR==" gives 0x4D1000, whose
        // leftover bits make the check below refuse it.
        out.push_back(static_cast<uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(v));
        // Bits below the last full byte must be zero in canonical text.
        if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0)) return std::nullopt;
    }
    return out;
}

} // namespace digest
