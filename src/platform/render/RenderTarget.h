// An offscreen picture: a colour texture (sRGB-encoded RGBA8 holding linear light, RGBA16F for HDR, or raw
// RGBA8 data) with an optional depth buffer, optionally multisampled and resolved into its texture. GL storage
// is made on first use. Temporary targets come from a pool for post-processing chains.
#pragma once

#include "platform/util/Image.h"

#include <cstdint>
#include <memory>

enum class RenderFormat {
    Color,  // RGBA8 sRGB-encoded: blending and sampling in linear light (the default)
    Hdr,    // RGBA16F; Color where the device cannot render to float targets
    Linear, // RGBA8 with no conversion (masks, data)
};

class RenderTarget {
public:
    // samples > 1 makes it multisampled (clamped to what the device allows); sampling reads the resolved texture.
    static std::shared_ptr<RenderTarget> create(int width, int height, RenderFormat format = RenderFormat::Color,
                                                bool depth = true, int samples = 1);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // A pooled target of that size and format (without depth unless asked); give it back with
    // releaseTemporary. Sizes below 1 become 1. Targets unused for a few frames are freed.
    static std::shared_ptr<RenderTarget> getTemporary(int width, int height, RenderFormat format = RenderFormat::Color,
                                                      bool depth = false, int samples = 1);
    static void releaseTemporary(const std::shared_ptr<RenderTarget>& t);

    int width() const { return width_; }
    int height() const { return height_; }
    RenderFormat format() const; // what the device gave (Hdr may become Color)
    RenderFormat requestedFormat() const { return format_; }
    bool hasDepth() const { return depth_; }
    int samples() const { return samples_; }
    bool isHdr() const { return format() == RenderFormat::Hdr; }

    // --- GL (main thread, with a context) ---
    unsigned colorHandle() const;         // the resolved colour texture
    unsigned framebuffer() const;         // where drawing goes (multisampled when samples > 1)
    unsigned resolvedFramebuffer() const; // the single-sample framebuffer of colorHandle()
    void bind() const;                    // binds framebuffer() and sets the viewport to the whole target
    void resolve() const;                 // multisampled picture into the texture; nothing when not multisampled
    // Copies the picture into dst's texture in one blit; false (nothing done) when the sizes or formats
    // differ or dst is multisampled.
    bool resolveInto(const RenderTarget& dst) const;
    // The picture as sRGB-encoded RGBA8, top row first (tests and tools); empty without GL.
    image::Pixels readPixels() const;

    // Frees pooled targets not used for `frames` frames; the renderer calls it once per frame.
    static void collectTemporaries(int frames = 4);
    static void freeTemporaries();

private:
    RenderTarget() = default;
    void ensure() const;
    void destroyGl() const;

    int width_ = 1;
    int height_ = 1;
    RenderFormat format_ = RenderFormat::Color;
    bool depth_ = true;
    int samples_ = 1;
    // GL storage (mutable: made lazily by const accessors).
    mutable uint32_t generation_ = 0;
    mutable RenderFormat actual_ = RenderFormat::Color;
    mutable unsigned texture_ = 0;
    mutable unsigned fbo_ = 0;     // single-sample framebuffer with texture_ (and depth when not multisampled)
    mutable unsigned msFbo_ = 0;   // multisampled framebuffer
    mutable unsigned msColor_ = 0; // multisampled colour renderbuffer
    mutable unsigned depthBuffer_ = 0;
    mutable int actualSamples_ = 1;
};
