/*
 * Compiles the stb image libraries into this unit and wraps them for RGBA8 pixels. Both loaders
 * pass stb's buffer to take(), which copies it into a Pixels and frees it; a failed load ends as
 * an empty Pixels.
 */
#include "platform/util/Image.h"

#include "platform/util/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstring>

namespace image {

bool writePng(const std::string& path, const Pixels& p) {
    // Only the dimensions are tested, so the caller must see that rgba holds width * height * 4
    // bytes.
    if (!p.valid()) return false;
    int ok = stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4);
    if (!ok) logging::warn("Image", "cannot write " + path);
    return ok != 0;
}

static Pixels take(unsigned char* data, int w, int h) {
    Pixels p;
    if (!data) return p;
    p.width = w;
    p.height = h;
    // Widened before multiplying, so the byte count is not computed in int.
    p.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return p;
}

Pixels loadFile(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand any source to RGBA; n receives the file's own channel count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) logging::warn("Image", "cannot read " + path + ": " + stbi_failure_reason());
    return take(data, w, h);
}

Pixels loadMemory(const uint8_t* bytes, size_t size) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
    // Logs nothing on failure, unlike loadFile(), so callers have to check valid().
    return take(data, w, h);
}

} // namespace image
