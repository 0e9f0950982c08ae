// A PNG-only copy of stb_image, private to this file (static functions), so that no other format can be
// reached through the resource store whatever the rest of the program links.
#include "platform/res/ImageDecoder.h"

#include "platform/store/Files.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The most one decode may hold in a single block. PNG data is deflated, and a small stream can inflate to
// gigabytes; stb grows its output buffer as long as the stream goes on, so the bound is set from the
// header's size before decoding and any larger block is refused (stb then reports "out of memory").
thread_local size_t tAllocationLimit = 0;

void* boundedMalloc(size_t size) {
    return size <= tAllocationLimit ? std::malloc(size) : nullptr;
}
void* boundedRealloc(void* p, size_t size) {
    return size <= tAllocationLimit ? std::realloc(p, size) : nullptr;
}

} // namespace

#define STBI_MALLOC(size) boundedMalloc(size)
#define STBI_REALLOC(p, size) boundedRealloc(p, size)
#define STBI_FREE(p) std::free(p)

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS 8192
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace resources {

static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide, "the decoder's own limit follows ours");

void DecodedImage::Free::operator()(uint8_t* p) const {
    stbi_image_free(p);
}

bool isPng(std::span<const uint8_t> bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

DecodedImage decodeImage(std::span<const uint8_t> bytes, std::string& error) {
    DecodedImage out;
    if (!isPng(bytes)) {
        error = "not a PNG image";
        return out;
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "image data too large";
        return out;
    }
    // The size comes from the header chunk, which must come first, before anything is decoded.
    if (bytes.size() < 33 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        error = "damaged PNG header";
        return out;
    }
    auto be32 = [&](size_t at) {
        return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
               uint32_t{bytes[at + 3]};
    };
    uint32_t headerW = be32(16), headerH = be32(20);
    if (headerW == 0 || headerH == 0 || headerW > static_cast<uint32_t>(kMaxImageSide) ||
        headerH > static_cast<uint32_t>(kMaxImageSide) ||
        static_cast<long long>(headerW) * static_cast<long long>(headerH) > kMaxImagePixels) {
        error = "image of " + std::to_string(headerW) + "x" + std::to_string(headerH) + " pixels is above the limit (" +
                std::to_string(kMaxImageSide) + " a side, " + std::to_string(kMaxImagePixels) + " in all)";
        return out;
    }
    // An empty image data chunk is legal but makes stb copy zero bytes to a null buffer (undefined
    // behaviour); no encoder we know writes one, so such a file counts as damaged.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t length = be32(at);
        if (length == 0 && std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) {
            error = "damaged PNG image (empty image data chunk)";
            return out;
        }
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0 || length > bytes.size()) break;
        at += 12 + static_cast<size_t>(length);
    }
    int size = static_cast<int>(bytes.size());
    int w = static_cast<int>(headerW), h = static_cast<int>(headerH), n = 0;
    // The largest the decoder needs: the inflated rows at 16 bits per channel, four channels, one filter
    // byte a row; the RGBA8 result and every working buffer are smaller.
    tAllocationLimit = static_cast<size_t>(h) * (1 + static_cast<size_t>(w) * 8) + (64u << 10);
    uint8_t* data = stbi_load_from_memory(bytes.data(), size, &w, &h, &n, 4);
    tAllocationLimit = 0;
    if (!data) {
        // stb_image names most failures but not all of them.
        const char* reason = stbi_failure_reason();
        error = std::string("damaged PNG image (") + (reason ? reason : "unreadable data") + ")";
        return out;
    }
    out.width = w;
    out.height = h;
    out.rgba.reset(data);
    return out;
}

DecodedImage decodeImageFile(const std::string& path, std::string& error) {
    files::ReadResult file = files::readFile(path, kMaxImageFileBytes);
    if (file.status != files::ReadStatus::Ok) {
        error = "the file cannot be read (" + file.error + ")";
        return {};
    }
    return decodeImage(std::span(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()), error);
}

} // namespace resources
