// Shared by the renderer's sources: the GL loader and a small cache of pipeline state, so that sorted draws
// only touch the state that changes. The cache is reset at the start of every frame because other code (the
// GUI) draws with GL between frames.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace gl {

enum class Blend : uint8_t { Off, Alpha, Premultiplied, Additive, One };
enum class Cull : uint8_t { Off, Back, Front };

// Puts GL into the renderer's known state and forgets what was cached.
void resetState();
// Leaves GL the way other code expects after a frame: framebuffer 0, no blending, no depth test, no culling.
void restoreDefaults(int width, int height);
void useProgram(GLuint program);
void bindVertexArray(GLuint vao);
void setBlend(Blend b);
void setDepth(bool test, bool write, GLenum func = GL_LEQUAL);
void setCull(Cull c);
void setFrontFaceClockwise(bool cw);
void setPolygonOffset(float factor, float units); // 0, 0 switches it off
void setColorMask(bool on);
void bindTexture(int unit, GLenum target, GLuint tex);
// Binds a framebuffer for drawing. Desktop GL encodes writes to sRGB attachments only with
// GL_FRAMEBUFFER_SRGB on (GL ES always does): on for offscreen targets, off for the window, whose
// picture the encode pass has already gamma-encoded.
void bindFramebuffer(GLuint fbo);

// Texture unit used for uploads so that bindings of drawing units stay valid.
constexpr int kUploadUnit = 15;

} // namespace gl
