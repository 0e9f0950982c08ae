/*
 * Tracks the current GL context and filters pipeline state changes through a cache. On the device
 * side, generation() compares the current context with the remembered one; a difference raises the
 * number and, if there is a context, reads its caps. On the state side, the setters call GL only
 * when the wanted value differs from the cached one, so they are right only while cache and GL
 * agree. resetState() establishes that agreement and must run before the setters are used;
 * restoreDefaults() ends it.
 */
#include "platform/render/Device.h"

#include "platform/app/App.h"
#include "platform/render/Gl_local.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

// Sections: device, state cache.

// --- Device ---
namespace Device {
namespace {

struct State {
    void* context = nullptr; // the SDL context the caps were read from
    uint32_t generation = 1;
    uint32_t samplingEpoch = 1;
    Caps caps;
};

State& st() {
    static State s;
    return s;
}

void readCaps() {
    Caps& c = st().caps;
    // Start from the defaults so that nothing read from an older context survives, such as an
    // anisotropy limit the new one lacks.
    c = Caps{};
    c.gles = App::isGLES();
    GLint v = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &v);
    c.maxSamples = std::max(1, static_cast<int>(v));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    c.maxTextureSize = v;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string r = renderer ? renderer : "";
    c.software = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                 r.find("SwiftShader") != std::string::npos;
    // CPU rasterisers take each anisotropic sample one by one: a textured ground costs hundreds of times
    // more, so there it stays off (GPUs filter it for free).
    if (!c.software && (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))) {
        GLfloat a = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
        c.maxAnisotropy = std::max(1.0f, a);
    }
    // Desktop GL 3.x renders to float targets; GL ES needs the extension.
    c.floatTargets = !c.gles || epoxy_has_gl_extension("GL_EXT_color_buffer_float");
}

} // namespace

bool available() { return App::hasGL() && SDL_GL_GetCurrentContext() != nullptr; }

uint32_t generation() {
    State& s = st();
    void* ctx = App::hasGL() ? SDL_GL_GetCurrentContext() : nullptr;
    // Detection is by pointer and happens only when someone asks. Losing the context counts as a
    // change too: 1 becomes 2 with the first context and 3 once it is gone.
    if (ctx != s.context) {
        s.context = ctx;
        s.generation++;
        if (ctx) readCaps();
    }
    return s.generation;
}

const Caps& caps() {
    // Called for its side effect: it re-reads the caps if the context has changed.
    generation();
    return st().caps;
}

void contextLost() {
    State& s = st();
    // Forgetting the pointer makes a new context count as different even if it is allocated at the
    // old address. While the old context is still current, a call to generation() would adopt it
    // again.
    s.context = nullptr;
    s.generation++;
    s.caps = Caps{};
}

uint32_t samplingEpoch() { return st().samplingEpoch; }
void bumpSamplingEpoch() { st().samplingEpoch++; }

} // namespace Device

// --- State cache ---
namespace gl {
namespace {

// The initial values must match what resetState() sends to GL, or a setter would skip a call that
// is needed.
struct Cache {
    GLuint program = 0;
    GLuint vao = 0;
    Blend blend = Blend::Off;
    bool depthTest = true;
    bool depthWrite = true;
    GLenum depthFunc = GL_LEQUAL;
    Cull cull = Cull::Back;
    bool frontCw = true;
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;
    bool colorMask = true;
    int srgbWrites = -1; // GL_FRAMEBUFFER_SRGB state, -1 unknown
};

Cache& cache() {
    static Cache c;
    return c;
}

void applyBlend(Blend b) {
    switch (b) {
    case Blend::Off: glDisable(GL_BLEND); break;
    case Blend::Alpha:
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage builds up correctly: source alpha 0.5 over an
        // opaque target gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Blend::Premultiplied:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Blend::Additive:
        glEnable(GL_BLEND);
        // Adds colour weighted by source alpha and leaves the target's alpha as it was.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    case Blend::One:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    }
}

void applyCull(Cull c) {
    if (c == Cull::Off) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(c == Cull::Back ? GL_BACK : GL_FRONT);
}

} // namespace

// Calls GL directly, because the setters would skip values that already equal the fresh cache. The
// blend equation, scissor, stencil and alpha-to-coverage have no cache entry, so this is where
// they are put right.
void resetState() {
    Cache& c = cache();
    c = Cache{};
    glUseProgram(0);
    glBindVertexArray(0);
    applyBlend(c.blend);
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(c.depthFunc);
    applyCull(c.cull);
    glFrontFace(GL_CW);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
}

void restoreDefaults(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Desktop only: core GL ES has no such switch and would raise an error.
    if (!App::isGLES()) glDisable(GL_FRAMEBUFFER_SRGB);
    glViewport(0, 0, width, height);
    glUseProgram(0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so leaving it off would keep later code from clearing depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    // The cache now says depth test on and culling on while GL has both off. Until resetState()
    // runs, setDepth(true, true) would do nothing.
    cache() = Cache{};
}

// Binding a program by a direct GL call leaves the cache stale, and a later request for the cached
// one would be skipped.
void useProgram(GLuint program) {
    if (cache().program == program) return;
    cache().program = program;
    glUseProgram(program);
}

void bindVertexArray(GLuint vao) {
    if (cache().vao == vao) return;
    cache().vao = vao;
    glBindVertexArray(vao);
}

void setBlend(Blend b) {
    if (cache().blend == b) return;
    cache().blend = b;
    applyBlend(b);
}

// The three parts are compared separately. With the test off GL writes no depth either, whatever
// write says.
void setDepth(bool test, bool write, GLenum func) {
    Cache& c = cache();
    if (c.depthTest != test) {
        c.depthTest = test;
        if (test) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
    }
    if (c.depthWrite != write) {
        c.depthWrite = write;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
    if (c.depthFunc != func) {
        c.depthFunc = func;
        glDepthFunc(func);
    }
}

void setCull(Cull c) {
    if (cache().cull == c) return;
    cache().cull = c;
    applyCull(c);
}

void setFrontFaceClockwise(bool cw) {
    if (cache().frontCw == cw) return;
    cache().frontCw = cw;
    glFrontFace(cw ? GL_CW : GL_CCW);
}

void setPolygonOffset(float factor, float units) {
    Cache& c = cache();
    if (c.offsetFactor == factor && c.offsetUnits == units) return;
    bool wasOn = c.offsetFactor != 0.0f || c.offsetUnits != 0.0f;
    bool on = factor != 0.0f || units != 0.0f;
    c.offsetFactor = factor;
    c.offsetUnits = units;
    // Switching off leaves the old factors in GL but caches 0, 0, so the next non-zero pair
    // differs and is sent again.
    if (on) {
        if (!wasOn) glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(factor, units);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

void setColorMask(bool on) {
    if (cache().colorMask == on) return;
    cache().colorMask = on;
    GLboolean b = on ? GL_TRUE : GL_FALSE;
    glColorMask(b, b, b, b);
}

void bindFramebuffer(GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (App::isGLES()) return;
    // The binding is made on each call; only the sRGB switch is cached. Its initial -1 equals
    // neither 0 nor 1, so the first desktop call after a reset sets it.
    int want = fbo != 0 ? 1 : 0;
    if (cache().srgbWrites == want) return;
    cache().srgbWrites = want;
    if (want) glEnable(GL_FRAMEBUFFER_SRGB);
    else glDisable(GL_FRAMEBUFFER_SRGB);
}

// Not cached, and the unit stays active afterwards, so texture calls that follow act on this
// texture.
void bindTexture(int unit, GLenum target, GLuint tex) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(target, tex);
}

} // namespace gl
