// Builds PNG files byte by byte for the decoder tests: any header size, and image data stored in
// uncompressed deflate blocks, so a file can claim one size and carry far more data than it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_fixture {

inline uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

inline void be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(out, crc32(out.data() + start, out.size() - start));
}

// An 8-bit RGBA PNG of w x h whose image data is `raw` (filter bytes included) in stored deflate blocks.
inline std::vector<uint8_t> png(uint32_t w, uint32_t h, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter method, not interlaced
    chunk(out, "IHDR", ihdr);
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0; // Adler-32
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

// A w x h picture whose pixel (x, y) is (x, y, x + y, 255), rows from the top.
inline std::vector<uint8_t> gradient(uint32_t w, uint32_t h) {
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(0); // no filter
        for (uint32_t x = 0; x < w; ++x)
            raw.insert(raw.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y), 255});
    }
    return png(w, h, raw);
}

// The 22 bytes that stb reads as a signature-less TGA of 8601 x 52481 pixels.
inline const std::vector<uint8_t> kTgaBomb = {0x3d, 0x01, 0x01, 0x01, 0x23, 0x0a, 0x00, 0x10, 0x01, 0x01, 0x01,
                                              0xc3, 0x99, 0x21, 0x01, 0xcd, 0x08, 0x00, 0x00, 0x24, 0x0b, 0x00};

} // namespace png_fixture
