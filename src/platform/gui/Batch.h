// The GUI's 2-D batcher: textured, tinted quads with a clip rectangle per quad, alpha blended over the frame
// in the order they were added. Internal to platform/gui; GL is only included by Batch.cpp.
#pragma once

#include "platform/gui/Gui.h"

#include <cstdint>
#include <vector>

namespace gui_internal {

struct AtlasPage;

class Batch {
public:
    Batch() = default;
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Starts a frame's drawing on a framebuffer of this many pixels.
    void begin(int width, int height);
    // Corners in screen pixels (top-left origin), in order top-left, top-right, bottom-right, bottom-left.
    // Texture quads give uv in 0..1 (v up); atlas quads give the page's pixel coordinates (y down).
    void texturedQuad(unsigned glTexture, bool srgb, const vec2 corners[4], const vec2 uv[4], vec4 color,
                      const Gui::Rect& clip);
    void atlasQuad(AtlasPage* page, const vec2 corners[4], const vec2 pixels[4], vec4 color, const Gui::Rect& clip);
    // Uploads and draws everything, then puts the GL state back as it was.
    void end();
    // Frees the GL objects (the context is going away).
    void release();
    size_t quadCount() const { return vertices_.size() / 4; }
    // Quads the GPU buffers hold room for (0 before the first drawing).
    size_t capacityQuads() const { return capacityQuads_; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
        float clip[4]; // framebuffer pixels: x0, y0, x1, y1 with y up
    };
    struct Command {
        unsigned texture = 0;
        bool srgb = false;
        AtlasPage* page = nullptr;
        uint32_t first = 0; // index of the first index
        uint32_t count = 0;
    };
    void push(const vec2 corners[4], const vec2 uv[4], vec4 color, const Gui::Rect& clip);
    bool ensureProgram();
    // Makes the GL buffers hold at least this many quads; they only ever grow.
    void reserveQuads(size_t quads);
    // Copies this frame's vertices into the vertex buffer without waiting for the frame that still reads it.
    void uploadVertices();

    int width_ = 0, height_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Command> commands_;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    // Quads the GL buffers have room for. Every quad uses the same six indices (two triangles) on its own
    // four vertices, so the index buffer is written only when it grows and never changes otherwise.
    size_t capacityQuads_ = 0;
    int uScreen_ = -1, uUV_ = -1, uSrgb_ = -1, uTex_ = -1;
    bool failed_ = false; // the shader did not build: nothing is drawn (logged once)
};

} // namespace gui_internal
