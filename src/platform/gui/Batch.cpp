/*
 * Collects tinted quads on the CPU and draws them with one shader in the order they were added.
 * begin() empties the lists, the two quad methods append four vertices each and either extend the
 * last command or open a new one, and end() uploads the lot and issues one draw call per command.
 * Commands refer to ranges of an index buffer whose pattern is the same for every quad, so only
 * vertices are sent each frame. The GL objects are made on the first end() that has something to
 * draw, and release() drops them so that a later end() can build them again.
 */
#include "platform/gui/Batch.h"

#include "platform/app/App.h"
#include "platform/gui/Fonts.h"
#include "platform/render/Texture.h"
#include "platform/util/Log.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace gui_internal {

namespace {

// Positions arrive in pixels with y down and leave in clip space with y up, hence the negated p.y:
// on an 800 pixel wide screen x = 200 gives -0.5, and y = 0 gives +1, the top edge. uUV scales and
// offsets the coordinates, so one shader serves both 0..1 and pixel inputs. The clip is flat
// because the four corners carry the same rectangle.
const char* kVertex = R"(
in vec2 aPos;
in vec2 aUV;
in vec4 aColor;
in vec4 aClip;
uniform vec2 uScreen;
uniform vec4 uUV;
out vec2 vUV;
out vec4 vColor;
flat out vec4 vClip;
void main() {
    vUV = aUV * uUV.xy + uUV.zw;
    vColor = aColor;
    vClip = aClip;
    vec2 p = aPos / uScreen * 2.0 - 1.0;
    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
}
)";

const char* kFragment = R"(
in vec2 vUV;
in vec4 vColor;
flat in vec4 vClip;
uniform sampler2D uTex;
uniform int uSrgb;
out vec4 fragColor;
vec3 toSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    vec2 f = gl_FragCoord.xy;
    if (f.x < vClip.x || f.y < vClip.y || f.x > vClip.z || f.y > vClip.w) discard;
    vec4 t = texture(uTex, vUV);
    // The GUI blends in display values: colour textures decoded to linear by the sampler go back to sRGB.
    if (uSrgb == 1) t.rgb = toSrgb(t.rgb);
    fragColor = t * vColor;
}
)";

// Returns 0 after logging the driver's message when compilation fails; the failed shader is
// already deleted, so the caller only has to deal with non-zero names.
unsigned compile(GLenum stage, const std::string& source) {
    GLuint s = glCreateShader(stage);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        logging::error("Gui", std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                  " shader did not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Clamping comes first because a value outside 0..1 would wrap in the cast to a byte. Halves round
// away from zero: 0.5 gives 127.5 and so 128.
uint8_t unorm(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Saved GL state, put back after the GUI has drawn.
struct SavedState {
    GLint program = 0, vao = 0, arrayBuffer = 0, activeTexture = 0, texture = 0, sampler = 0, framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcA = 0, blendDstA = 0, blendEqRgb = 0, blendEqA = 0;
    GLboolean blend = GL_FALSE, depth = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE, stencil = GL_FALSE;
    GLboolean srgb = GL_FALSE, depthMask = GL_TRUE;
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};

    // Texture and sampler bindings belong to the active unit, so the active unit is recorded first
    // and unit 0, the one end() draws with, is selected before they are read. Unit 0 stays active
    // on return.
    void save(bool gles) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcA);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstA);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqA);
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        // GL_FRAMEBUFFER_SRGB is not a core OpenGL ES capability, and asking for it there would
        // raise a GL error.
        if (!gles) srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    }

    static void enable(GLenum cap, GLboolean on) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }

    // Mirrors save(), and must be given the same gles value. The index buffer binding needs no
    // entry of its own, since it is part of the vertex array object.
    void restore(bool gles) const {
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vao));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        // Comes after the unit 0 bindings are put back; selected earlier, the texture would be
        // bound to the caller's unit instead.
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcA), static_cast<GLenum>(blendDstA));
        glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb), static_cast<GLenum>(blendEqA));
        enable(GL_BLEND, blend);
        enable(GL_DEPTH_TEST, depth);
        enable(GL_CULL_FACE, cull);
        enable(GL_SCISSOR_TEST, scissor);
        enable(GL_STENCIL_TEST, stencil);
        if (!gles) enable(GL_FRAMEBUFFER_SRGB, srgb);
        glDepthMask(depthMask);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    }
};

} // namespace

Batch::~Batch() {
    // GL objects go with the context (release() runs before it does); nothing to free here.
}

// Builds the program, vertex array and buffers once. A failure is remembered in failed_, so later
// frames return at once instead of compiling and logging again; release() clears it.
bool Batch::ensureProgram() {
    if (program_) return true;
    if (failed_) return false;
    // The shader bodies carry no #version line, because that must come first and differs between
    // desktop GL and ES.
    std::string header =
        App::isGLES() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    // Both stages are compiled before either is checked, so one run logs the errors of both.
    GLuint vs = compile(GL_VERTEX_SHADER, header + kVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, header + kFragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        failed_ = true;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Attribute locations take effect at link time, so they are bound before glLinkProgram. They
    // match the numbers given to glVertexAttribPointer below.
    glBindAttribLocation(p, 0, "aPos");
    glBindAttribLocation(p, 1, "aUV");
    glBindAttribLocation(p, 2, "aColor");
    glBindAttribLocation(p, 3, "aClip");
    glLinkProgram(p);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        logging::error("Gui", std::string("shader did not link: ") + log);
        glDeleteProgram(p);
        failed_ = true;
        return false;
    }
    program_ = p;
    uScreen_ = glGetUniformLocation(p, "uScreen");
    uUV_ = glGetUniformLocation(p, "uUV");
    uSrgb_ = glGetUniformLocation(p, "uSrgb");
    uTex_ = glGetUniformLocation(p, "uTex");

    // This runs before end() saves the GL state, so the two bindings changed here are put back by
    // hand. Otherwise SavedState would record the batch's own objects as the caller's.
    GLint prevVao = 0, prevBuf = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &prevBuf);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records this binding, so binding vao_ later is enough to bring the index
    // buffer with it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, clip)));
    glBindVertexArray(static_cast<GLuint>(prevVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(prevBuf));
    return true;
}

void Batch::begin(int width, int height) {
    width_ = width;
    height_ = height;
    vertices_.clear();
    commands_.clear();
}

// Needs vao_ and vbo_ bound, since glBufferData acts on the current bindings. It discards the old
// vertex contents, so it must run before uploadVertices().
void Batch::reserveQuads(size_t quads) {
    if (quads <= capacityQuads_) return;
    // Doubling keeps a screen that grows a little each frame from reallocating every frame.
    size_t capacity = std::max({quads, capacityQuads_ * 2, size_t{1024}});
    // Quad 1 has base 4 and gets the indices 4, 5, 6, 4, 6, 7: two triangles sharing the diagonal
    // from its first corner to its third. Asking for 1500 quads with room for 1024 makes room for
    // 2048.
    std::vector<uint32_t> indices(capacity * 6);
    for (size_t q = 0; q < capacity; q++) {
        const uint32_t base = static_cast<uint32_t>(q * 4);
        const uint32_t quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        std::copy(std::begin(quad), std::end(quad), indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * 4 * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    capacityQuads_ = capacity;
}

// Expects vbo_ bound with enough room, and at least one vertex, because GL refuses to map an empty
// range. end() ensures this by returning early without commands and calling reserveQuads() first.
void Batch::uploadVertices() {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex));
    // Invalidating the range lets the driver hand over fresh memory while the previous frame's draws still
    // read the old contents, instead of stalling until they finish.
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (p) {
        std::memcpy(p, vertices_.data(), static_cast<size_t>(bytes));
        if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE) return;
    }
    // A mapping that failed, or whose contents were lost (GL allows that on a mode change): write it plainly.
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices_.data());
}

void Batch::push(const vec2 corners[4], const vec2 uv[4], vec4 color, const Gui::Rect& clip) {
    // The colour and the clip are the same for the four corners: worked out once.
    Vertex v{};
    v.r = unorm(color.x);
    v.g = unorm(color.y);
    v.b = unorm(color.z);
    v.a = unorm(color.w);
    // Clip rectangles have y down while gl_FragCoord has y up, so top and bottom swap: with a
    // height of 600, a clip from y = 100 to 150 is stored as 450 to 500.
    const float fh = static_cast<float>(height_);
    v.clip[0] = clip.x;
    v.clip[1] = fh - clip.yMax();
    v.clip[2] = clip.xMax();
    v.clip[3] = fh - clip.y;
    for (int i = 0; i < 4; i++) {
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.u = uv[i].x;
        v.v = uv[i].y;
        vertices_.push_back(v);
    }
}

void Batch::texturedQuad(unsigned glTexture, bool srgb, const vec2 corners[4], const vec2 uv[4], vec4 color,
                         const Gui::Rect& clip) {
    // Only the last command may be extended; joining an earlier one with the same texture would
    // change the drawing order. The empty test must come first, as back() needs an element.
    if (commands_.empty() || commands_.back().page || commands_.back().texture != glTexture ||
        commands_.back().srgb != srgb)
        commands_.push_back({glTexture, srgb, nullptr, static_cast<uint32_t>(quadCount() * 6), 0});
    push(corners, uv, color, clip);
    commands_.back().count += 6;
}

void Batch::atlasQuad(AtlasPage* page, const vec2 corners[4], const vec2 pixels[4], vec4 color, const Gui::Rect& clip) {
    // Pages are compared by pointer. A new command's first index is taken before push() adds the
    // vertices, so with two quads already queued it starts at index 12.
    if (commands_.empty() || commands_.back().page != page)
        commands_.push_back({0, false, page, static_cast<uint32_t>(quadCount() * 6), 0});
    push(corners, pixels, color, clip);
    commands_.back().count += 6;
}

void Batch::end() {
    // hasGL() is asked before ensureProgram(), which makes GL calls. The queued quads are not
    // cleared by end(), only by begin() or release().
    if (commands_.empty() || !App::hasGL() || !ensureProgram()) return;
    bool gles = App::isGLES();
    // New glyphs reach their atlas textures before anything is drawn.
    fonts::uploadAll();

    SavedState saved;
    saved.save(gles);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that the framebuffer's coverage stays right: a half transparent
    // quad over an opaque pixel gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA for the source would
    // leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    // The shader already outputs display values; with this left on, an sRGB framebuffer would
    // encode them a second time.
    if (!gles) glDisable(GL_FRAMEBUFFER_SRGB);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(width_), static_cast<float>(height_));
    glUniform1i(uTex_, 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    reserveQuads(quadCount());
    uploadVertices();
    glActiveTexture(GL_TEXTURE0);
    // A bound sampler object would override the filtering and wrapping set on the textures
    // themselves.
    glBindSampler(0, 0);

    for (const Command& c : commands_) {
        GLuint tex = c.texture;
        if (c.page) {
            // A page without a texture is skipped. Its vertices stay in the buffer, and the other
            // commands are unaffected because each holds its own first index.
            if (!c.page->texture) continue;
            tex = c.page->texture->glHandle();
            // Atlas quads carry pixel positions with y down; the texture's v runs up.
            glUniform4f(uUV_, 1.0f / static_cast<float>(c.page->width), -1.0f / static_cast<float>(c.page->height),
                        0.0f, 1.0f);
            // Atlas texels are used as sampled. On a page 512 pixels high, the scale and offset
            // above turn pixel row 128 into v = 1 - 128 / 512 = 0.75.
            glUniform1i(uSrgb_, 0);
        } else {
            glUniform4f(uUV_, 1.0f, 1.0f, 0.0f, 0.0f);
            glUniform1i(uSrgb_, c.srgb ? 1 : 0);
        }
        glBindTexture(GL_TEXTURE_2D, tex);
        // The last argument is a byte offset into the bound index buffer, not an index: first = 12
        // becomes 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.first) * sizeof(uint32_t)));
    }
    saved.restore(gles);
}

void Batch::release() {
    if (App::hasGL()) {
        if (program_) glDeleteProgram(program_);
        if (vao_) glDeleteVertexArrays(1, &vao_);
        if (vbo_) glDeleteBuffers(1, &vbo_);
        if (ibo_) glDeleteBuffers(1, &ibo_);
    }
    // The names are zeroed even without a context, where no delete call can be made.
    // capacityQuads_ has to go to 0 with them, or reserveQuads() would return early and leave
    // newly made buffers without storage.
    program_ = vao_ = vbo_ = ibo_ = 0;
    capacityQuads_ = 0;
    failed_ = false;
    vertices_.clear();
    commands_.clear();
}

} // namespace gui_internal
