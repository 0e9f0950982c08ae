// An RGBA8 texture: pixels kept on the CPU side for headless runs and tests, uploaded to GL when a context
// exists (again after the context changed). Colour textures are sRGB (decoded to linear when sampled); data
// textures are linear. The anisotropy actually used also follows Render::settings().anisotropicFiltering.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Point, Bilinear, Trilinear };

class Texture {
public:
    struct Options {
        bool srgb = true;     // colour data in sRGB; false for masks, normal maps, lookup tables
        bool mipmaps = true;
        TextureWrap wrap = TextureWrap::Repeat;
        TextureFilter filter = TextureFilter::Trilinear;
        float anisotropy = 1.0f; // 1 = off; clamped to what the device offers
    };

    // rgba holds width * height * 4 bytes, first row at the top (as images are written).
    static std::shared_ptr<Texture> fromPixels(int width, int height, const uint8_t* rgba, const Options& o);
    static std::shared_ptr<Texture> fromPixels(int width, int height, const uint8_t* rgba) {
        return fromPixels(width, height, rgba, Options{});
    }
    // A 1x1 texture of one colour (0-255 per channel).
    static std::shared_ptr<Texture> solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const Options& options() const { return options_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // The average colour as a shader samples it (sRGB textures decoded to linear first), RGBA 0-1: what the
    // smallest mip level holds. Computed once from the pixels and kept until they change.
    const std::array<float, 4>& mean() const;
    // Replaces every pixel (same size) and re-uploads.
    void update(const uint8_t* rgba);
    void setWrap(TextureWrap w);
    void setFilter(TextureFilter f);
    void setAnisotropy(float a);
    // The GL texture name, uploaded first when needed; 0 without a GL context. Main thread only.
    unsigned glHandle() const;
    // The anisotropy level sampling uses now (the texture's own, forced or switched off by the settings).
    float effectiveAnisotropy() const;

    std::string name;

private:
    Texture() = default;
    void upload() const;
    void applySampling() const;

    int width_ = 0;
    int height_ = 0;
    Options options_;
    std::vector<uint8_t> pixels_; // top row first
    mutable unsigned handle_ = 0;
    mutable uint32_t generation_ = 0; // device generation handle_ belongs to; 0 = not uploaded
    mutable uint32_t samplingEpoch_ = 0;
    mutable std::array<float, 4> mean_{};
    mutable bool meanValid_ = false; // mean_ matches pixels_
};
