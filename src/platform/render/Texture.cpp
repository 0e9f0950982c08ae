/*
 * Keeps a texture's RGBA bytes in memory, top row first, and a GL texture made from them. The
 * bytes outlive the GL context, so glHandle() can rebuild the texture when the device generation
 * has changed; callers should ask for the handle at each use and not store it. Every upload ends
 * by applying the sampling state, and a changed sampling epoch makes glHandle() apply that state
 * again without sending pixels.
 */
#include "platform/render/Texture.h"

#include "platform/render/Color.h"
#include "platform/render/Device.h"
#include "platform/render/Gl_local.h"
#include "platform/render/Render.h"

#include <algorithm>
#include <cstring>

// Sizes below 1 become 1, and rgba must hold four bytes per pixel of that clamped size. Null gives
// opaque white. Without a device the upload does nothing and the first glHandle() with one makes
// up for it.
std::shared_ptr<Texture> Texture::fromPixels(int width, int height, const uint8_t* rgba, const Options& o) {
    auto t = std::shared_ptr<Texture>(new Texture());
    t->width_ = std::max(1, width);
    t->height_ = std::max(1, height);
    t->options_ = o;
    t->pixels_.assign(static_cast<size_t>(t->width_) * static_cast<size_t>(t->height_) * 4, 255);
    if (rgba) std::memcpy(t->pixels_.data(), rgba, t->pixels_.size());
    t->upload();
    return t;
}

std::shared_ptr<Texture> Texture::solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t px[4] = {r, g, b, a};
    Options o;
    o.mipmaps = false;
    o.filter = TextureFilter::Point;
    return fromPixels(1, 1, px, o);
}

Texture::~Texture() {
    // A name from an older context is not ours to delete.
    if (handle_ && Device::available() && generation_ == Device::generation()) glDeleteTextures(1, &handle_);
}

// Takes a full image of the existing size; the cached mean is dropped because it was computed from
// the old bytes.
void Texture::update(const uint8_t* rgba) {
    std::memcpy(pixels_.data(), rgba, pixels_.size());
    meanValid_ = false;
    upload();
}

void Texture::setWrap(TextureWrap w) {
    options_.wrap = w;
    applySampling();
}

void Texture::setFilter(TextureFilter f) {
    options_.filter = f;
    applySampling();
}

void Texture::setAnisotropy(float a) {
    options_.anisotropy = a;
    applySampling();
}

// Averages in linear light: one black and one white sRGB pixel give 0.5, where averaging the bytes
// first would give about 0.21. Alpha is never decoded.
const std::array<float, 4>& Texture::mean() const {
    if (meanValid_) return mean_;
    // Decoding goes through a table: 256 entries instead of a power per pixel.
    std::array<float, 256> decode{};
    for (size_t i = 0; i < decode.size(); i++) {
        float c = static_cast<float>(i) / 255.0f;
        decode[i] = options_.srgb ? color::srgbToLinear(c) : c;
    }
    // Doubles, since a float sum over millions of pixels would lose the small terms.
    std::array<double, 4> sum{};
    for (size_t k = 0; k + 3 < pixels_.size(); k += 4) {
        for (size_t c = 0; c < 3; c++) sum[c] += decode[pixels_[k + c]];
        sum[3] += static_cast<double>(pixels_[k + 3]) / 255.0;
    }
    const double n = std::max<double>(1.0, static_cast<double>(pixels_.size() / 4));
    for (size_t c = 0; c < 4; c++) mean_[c] = static_cast<float>(sum[c] / n);
    meanValid_ = true;
    return mean_;
}

unsigned Texture::glHandle() const {
    if (!Device::available()) return 0;
    if (generation_ != Device::generation()) upload();
    else if (samplingEpoch_ != Device::samplingEpoch()) applySampling();
    return handle_;
}

float Texture::effectiveAnisotropy() const {
    switch (Render::settings().anisotropicFiltering) {
    case AnisotropicFiltering::Disable: return 1.0f;
    // Raises low requests only: 2 becomes 9, 16 stays 16.
    case AnisotropicFiltering::ForceEnable: return std::max(options_.anisotropy, 9.0f);
    case AnisotropicFiltering::Enable: break;
    }
    return options_.anisotropy;
}

void Texture::upload() const {
    if (!Device::available()) return;
    uint32_t gen = Device::generation();
    if (generation_ != gen) handle_ = 0; // made for a context that is gone
    generation_ = gen;
    // An update in the same context keeps its name, so handles already given out stay valid.
    if (!handle_) glGenTextures(1, &handle_);
    gl::bindTexture(gl::kUploadUnit, GL_TEXTURE_2D, handle_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's first row is the bottom one; flip while uploading so that uv (0, 0) is the bottom-left corner.
    size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> flipped(pixels_.size());
    // With three rows, row 0 is filled from source row 2 and row 2 from source row 0.
    for (int y = 0; y < height_; y++)
        std::memcpy(flipped.data() + static_cast<size_t>(y) * row,
                    pixels_.data() + static_cast<size_t>(height_ - 1 - y) * row, row);
    GLint internal = options_.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    if (options_.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    applySampling();
}

void Texture::applySampling() const {
    // Before the first upload a setter only records its option; upload() applies it later.
    if (!handle_ || !Device::available() || generation_ != Device::generation()) return;
    samplingEpoch_ = Device::samplingEpoch();
    gl::bindTexture(gl::kUploadUnit, GL_TEXTURE_2D, handle_);
    GLint wrap = options_.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint mag = options_.filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    // A mipmap filter on a texture without mip levels would leave it incomplete, so min then stays
    // equal to mag.
    if (options_.mipmaps) {
        if (options_.filter == TextureFilter::Trilinear) min = GL_LINEAR_MIPMAP_LINEAR;
        else if (options_.filter == TextureFilter::Bilinear) min = GL_LINEAR_MIPMAP_NEAREST;
        else min = GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    float maxAniso = Device::caps().maxAnisotropy;
    // A request of 9 on a device limited to 4 sets 4; GL rejects values below 1.
    if (maxAniso > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::clamp(effectiveAnisotropy(), 1.0f, maxAniso));
}
