// GL objects the renderer shares across its sources (made per context), and the draw functions that use them.
#pragma once

#include "platform/render/Gl_local.h"
#include "platform/render/Render.h"
#include "platform/render/Render_local.h"

#include <array>
#include <memory>

class Shader;
class Light;
class Camera;
struct ShaderProgram;

namespace render_detail {

// Streamed data goes round a small ring of buffers, so that filling one never waits for the GPU to finish
// reading what an earlier pass put in another.
constexpr int kStreamRing = 4;

struct Gpu {
    uint32_t generation = 0;
    GLuint frameUbo = 0;
    std::array<GLuint, kStreamRing> instanceVbos{};
    std::array<size_t, kStreamRing> instanceCapacity{}; // bytes
    int instanceSlot = 0;
    GLuint instanceVbo = 0; // the ring buffer holding the data being drawn
    std::array<GLuint, kStreamRing> ribbonVbos{};
    std::array<size_t, kStreamRing> ribbonCapacity{};
    int ribbonSlot = 0;
    GLuint ribbonVao = 0;
    GLuint particleVao = 0;
    GLuint quadVbo = 0;
    GLuint quadVao = 0;
    GLuint shadowTexture = 0;
    GLuint shadowFbo = 0;
    int shadowWidth = 0;
    int shadowHeight = 0;
    bool multisampled = false;     // the camera being drawn draws into a multisampled target
    GLuint shadowCacheTexture = 0; // static casters' depth, same size as the atlas (made on first use)
    GLuint shadowCacheFbo = 0;
    // The depth texture the frame's shadows read: the atlas, or the static casters' cache itself while
    // nothing that moves casts a shadow (which saves copying it into the atlas).
    GLuint shadowSampled = 0;
};

struct Shaders {
    std::array<std::shared_ptr<Shader>, 9> kinds; // by ShaderKind; Custom stays null
    std::shared_ptr<Shader> blit, shadow, fallback;
};

// Valid for the current context (made on first use after a context change).
Gpu& gpu();
Shaders& shaders();
RenderStats& mutableStats();

void uploadFrame(const FrameBlock& f);
void uploadInstances(const std::vector<float>& data);
void uploadRibbons(const std::vector<RibbonVertex>& data);

// Draws items in order; shadowPass draws depth only with the caster shader.
void drawItems(const std::vector<DrawItem>& items, bool shadowPass);
void drawSky(Material& sky);
// Forgets which material each program last received (after other code used the programs).
void invalidateMaterialCache();

// Culls and collects the scene for a view (camera or shadow cascade). Includes immediate instanced draws.
void collectScene(Collector& c);

// Renders the sun's cascades for this camera into the shadow atlas and fills the shadow part of f.
void renderShadows(const Camera& cam, const View& camView, Light& sun, FrameBlock& f);
// Gives tex the storage and sampling of a shadow map (filtered depth comparisons), width x height texels.
void shadowMapStorage(GLuint tex, int width, int height);

// GPU timers (GpuTimers.cpp). beginGpuFrame starts a frame: the times of an older frame, once the GPU has
// them, go into stats (else those of previous stand). timePass switches the running timer to a pass.
void beginGpuFrame(RenderStats& stats, const RenderStats& previous);
void timePass(RenderPass p);
void stopPassTimer();
void releaseGpuTimers();

} // namespace render_detail
