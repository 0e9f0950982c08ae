/*
 * Off-screen pictures that can be drawn into and sampled, plus a pool that reuses short-lived
 * ones. Creating a target only records the request; its GL objects are made when a handle is first
 * needed, and made again after the device generation changes. With multisampling, drawing goes
 * into a separate framebuffer, and a resolve has to copy the result before the texture shows it.
 * Pooled targets are taken, released and later dropped by a collection call that also advances the
 * clock their idle time is measured with.
 */
#include "platform/render/RenderTarget.h"

#include "platform/render/Device.h"
#include "platform/render/Gl_local.h"
#include "platform/render/Render_local.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <vector>

// Sections: creation, GL storage, pool.

// --- Creation ---
std::shared_ptr<RenderTarget> RenderTarget::create(int width, int height, RenderFormat format, bool depth,
                                                   int samples) {
    auto t = std::shared_ptr<RenderTarget>(new RenderTarget());
    t->width_ = std::max(1, width);
    t->height_ = std::max(1, height);
    t->format_ = format;
    t->depth_ = depth;
    t->samples_ = std::max(1, samples);
    return t;
}

RenderTarget::~RenderTarget() {
    destroyGl();
}

// Falls back from Hdr to Color where the device lacks float targets. Without a device the
// requested format comes back, so the answer can change once one exists.
RenderFormat RenderTarget::format() const {
    if (format_ == RenderFormat::Hdr && Device::available() && !Device::caps().floatTargets) return RenderFormat::Color;
    return format_;
}

// --- GL storage ---
void RenderTarget::destroyGl() const {
    // Names are deleted only in the generation that made them; in a newer context the same numbers
    // may belong to other objects.
    if (generation_ != 0 && Device::available() && generation_ == Device::generation()) {
        if (texture_) glDeleteTextures(1, &texture_);
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
        if (msColor_) glDeleteRenderbuffers(1, &msColor_);
        if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
    }
    texture_ = fbo_ = msFbo_ = msColor_ = depthBuffer_ = 0;
    generation_ = 0;
}

// Builds the storage once per device generation and returns at once when it is current. Building
// leaves the new framebuffer bound, so callers must call this before setting their own bindings.
void RenderTarget::ensure() const {
    if (!Device::available()) return;
    uint32_t gen = Device::generation();
    if (generation_ == gen) return;
    texture_ = fbo_ = msFbo_ = msColor_ = depthBuffer_ = 0; // names of an older context mean nothing here
    generation_ = gen;
    actual_ = format();
    // A request for 8 samples on a device that allows 4 gets 4; samples_ keeps the 8 for pool
    // matching.
    actualSamples_ = std::clamp(samples_, 1, Device::caps().maxSamples);

    GLenum internal = actual_ == RenderFormat::Hdr     ? GL_RGBA16F
                      : actual_ == RenderFormat::Color ? GL_SRGB8_ALPHA8
                                                       : GL_RGBA8;
    GLenum type = actual_ == RenderFormat::Hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
    glGenTextures(1, &texture_);
    gl::bindTexture(gl::kUploadUnit, GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width_, height_, 0, GL_RGBA, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    if (actualSamples_ > 1) {
        glGenRenderbuffers(1, &msColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, actualSamples_, internal, width_, height_);
        glGenFramebuffers(1, &msFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    }
    // The depth buffer attaches to the framebuffer bound last: msFbo_ when multisampled, otherwise
    // fbo_. Its sample count has to equal the colour's or the framebuffer is incomplete.
    if (depth_) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        if (actualSamples_ > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, actualSamples_, GL_DEPTH_COMPONENT24, width_, height_);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        logging::warn("Render", "render target " + std::to_string(width_) + "x" + std::to_string(height_) +
                                    " is incomplete (status " + std::to_string(status) + ")");
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// For a multisampled target the texture holds only what the last resolve copied, not later draws.
unsigned RenderTarget::colorHandle() const {
    ensure();
    return texture_;
}

unsigned RenderTarget::framebuffer() const {
    ensure();
    return msFbo_ ? msFbo_ : fbo_;
}

unsigned RenderTarget::resolvedFramebuffer() const {
    ensure();
    return fbo_;
}

void RenderTarget::bind() const {
    gl::bindFramebuffer(framebuffer());
    glViewport(0, 0, width_, height_);
}

// Copies colour only; depth stays in the multisampled buffer. Without multisampling it returns
// early, as draws already land in the texture.
void RenderTarget::resolve() const {
    ensure();
    if (!msFbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl::bindFramebuffer(fbo_);
}

// Copies straight into dst, sparing a resolve into this target's own texture, which is left as it
// was. A mismatch returns false before any GL call, so the caller can take another route. On
// success dst stays bound.
bool RenderTarget::resolveInto(const RenderTarget& dst) const {
    if (dst.width_ != width_ || dst.height_ != height_ || dst.samples_ > 1 || format() != dst.format()) return false;
    ensure();
    // Both targets must exist before the read and draw bindings below, because building one
    // rebinds GL_FRAMEBUFFER, which covers both.
    dst.ensure();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst.fbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl::bindFramebuffer(dst.fbo_);
    return true;
}

image::Pixels RenderTarget::readPixels() const {
    image::Pixels p;
    if (!Device::available()) return p;
    resolve();
    // Sampling decodes sRGB and the encode pass writes it back as bytes, which reads the same on every GL.
    auto raw = create(width_, height_, RenderFormat::Linear, false);
    render_detail::encodeInto(*this, raw.get());
    p.width = width_;
    p.height = height_;
    p.rgba.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    gl::bindFramebuffer(raw->framebuffer());
    // Rows must be packed tightly to fit the buffer: at an alignment of 8, a 3-pixel row of 12
    // bytes would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> tmp(row);
    // GL returns the bottom row first, so rows are swapped to put the top one first. With height
    // 5, rows 0 and 4 then 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < height_ / 2; y++) {
        uint8_t* a = p.rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = p.rgba.data() + static_cast<size_t>(height_ - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    gl::bindFramebuffer(0);
    return p;
}

// --- Pool ---
namespace {

struct Pooled {
    std::shared_ptr<RenderTarget> target;
    bool inUse = false;
    uint64_t lastUsed = 0; // frame counter
};

struct Pool {
    std::vector<Pooled> entries;
    uint64_t frame = 0;
};

// Never destroyed: whatever still holds or releases a temporary during static destruction (an exit
// without App::shutdown) finds the pool intact, whichever order statics go in.
Pool& pool() {
    static Pool* p = new Pool();
    return *p;
}

} // namespace

// Hands out an idle target that matches the request exactly, or adds a new one. A reused target
// still holds its earlier picture, so the caller must clear or cover it.
std::shared_ptr<RenderTarget> RenderTarget::getTemporary(int width, int height, RenderFormat format, bool depth,
                                                         int samples) {
    // Same clamping as in create; otherwise a 0-wide request would never match its stored 1-wide
    // target and would add an entry each time.
    width = std::max(1, width);
    height = std::max(1, height);
    samples = std::max(1, samples);
    Pool& p = pool();
    for (Pooled& e : p.entries) {
        const RenderTarget& t = *e.target;
        if (!e.inUse && t.width_ == width && t.height_ == height && t.format_ == format && t.depth_ == depth &&
            t.samples_ == samples) {
            e.inUse = true;
            e.lastUsed = p.frame;
            return e.target;
        }
    }
    p.entries.push_back({create(width, height, format, depth, samples), true, p.frame});
    return p.entries.back().target;
}

// Targets the pool does not know, null included, are ignored. The caller must stop using the
// target, since the next matching request may receive it.
void RenderTarget::releaseTemporary(const std::shared_ptr<RenderTarget>& t) {
    for (Pooled& e : pool().entries)
        if (e.target == t) {
            e.inUse = false;
            e.lastUsed = pool().frame;
        }
}

// Each call counts as one frame. With frames = 2, a target released at frame 10 survives 11 and 12
// and is dropped at 13; targets in use are kept however old.
void RenderTarget::collectTemporaries(int frames) {
    Pool& p = pool();
    p.frame++;
    std::erase_if(p.entries,
                  [&](const Pooled& e) { return !e.inUse && p.frame - e.lastUsed > static_cast<uint64_t>(frames); });
}

// Also forgets targets still in use: their holders keep them alive, and releasing them later does
// nothing.
void RenderTarget::freeTemporaries() {
    pool().entries.clear();
}
