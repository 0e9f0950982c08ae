// Decodes the one image format the game ships, PNG, recognised by its signature and nothing else (no
// signature-less formats such as TGA, whose first bytes can claim any size). The header's size is checked
// against the caps before a pixel is decoded, and the decoded pixels are handed over without a copy.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace resources {

constexpr int kMaxImageSide = 8192;                    // pixels, either side
constexpr long long kMaxImagePixels = 4096LL * 4096LL; // width * height (64 MB as RGBA8)
constexpr size_t kMaxImageFileBytes = 64u << 20;       // image files above this are not read

struct DecodedImage {
    struct Free {
        void operator()(uint8_t* p) const;
    };
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t[], Free> rgba; // width * height * 4 bytes, first row at the top

    bool valid() const { return width > 0 && height > 0 && rgba != nullptr; }
    size_t byteSize() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

// Whether the bytes start with the PNG signature.
bool isPng(std::span<const uint8_t> bytes);
// RGBA8 pixels, or an invalid image with `error` saying why (not a PNG, too large, damaged).
DecodedImage decodeImage(std::span<const uint8_t> bytes, std::string& error);
// The same for a file, which must be a regular file no larger than kMaxImageFileBytes.
DecodedImage decodeImageFile(const std::string& path, std::string& error);

} // namespace resources
