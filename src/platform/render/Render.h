// The renderer: global settings (fog, ambient, sky, quality), the hook into the app's frame, immediate
// instanced drawing, full-screen passes and frame statistics. Without a GL context (headless) everything
// keeps working on the CPU side and nothing is drawn.
//
// Frame: every enabled Camera, by increasing depth, culls the renderers of its layers by bounds and screen
// size, draws the sun's shadow cascades, then opaque queues front to back, the sky, and transparent queues
// back to front into its picture; its post hook (if any) turns that picture into the destination; finally the
// screen picture is gamma-encoded into the back buffer. After the hook GL is left with framebuffer 0 bound,
// the full viewport, and blending, depth test and culling off.
#pragma once

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <memory>
#include <span>

class Mesh;
class Light;
class Shader;
class RenderTarget;
class Texture;

enum class ShadowQuality { Disable, HardOnly, All };
enum class ShadowResolution { Low, Medium, High, VeryHigh }; // 512, 1024, 2048, 4096 texels per cascade
enum class AnisotropicFiltering { Disable, Enable, ForceEnable };

struct RenderSettings {
    // --- Fog (linear, by distance from the camera) ---
    bool fog = false;
    vec4 fogColor{0.5f, 0.5f, 0.5f, 1.0f}; // sRGB
    float fogStart = 70.0f;
    float fogEnd = 320.0f;
    // --- Ambient light by normal direction: up, sideways, down (sRGB) ---
    vec4 ambientSky{0.4f, 0.45f, 0.5f, 1.0f};
    vec4 ambientEquator{0.3f, 0.3f, 0.3f, 1.0f};
    vec4 ambientGround{0.15f, 0.15f, 0.15f, 1.0f};
    float ambientIntensity = 1.0f;
    // --- Sky and sun ---
    std::shared_ptr<Material> skybox; // drawn by cameras that clear to Sky
    Ref<Light> sun;                   // the directional light for shadows and the sky's sun; null = the brightest
    vec3 gravity{0.0f, -9.81f, 0.0f}; // for particles' gravity modifier; the game keeps it equal to physics
    // --- Quality ---
    ShadowQuality shadows = ShadowQuality::All;
    ShadowResolution shadowResolution = ShadowResolution::High;
    int shadowCascades = 2;       // 1 or 2
    float shadowDistance = 85.0f; // metres from the camera
    int msaaSamples = 4;          // 1 (off), 2, 4, 8; clamped to the device
    AnisotropicFiltering anisotropicFiltering = AnisotropicFiltering::Enable;
    float lodBias = 1.0f; // >1 keeps small objects visible further away
    bool hdr = true;      // HDR pictures for cameras with a post hook that allow it
    // Diffuse-only light (no specular highlights, one shadow tap, terrain layers skipped where unused): a
    // fraction of the fragment work, for weak GPUs and CPU rasterisers.
    bool simpleLighting = false;
    // Cameras that draw to the screen render at this share of its width and height (0.25-1) and are
    // stretched to it when encoded; target-texture cameras are not scaled.
    float renderScale = 1.0f;
    // A flush after every this many scene draws lets a CPU rasteriser's worker threads fill pixels while
    // the main thread goes on submitting, instead of all at the frame's end. -1 picks for the device (on
    // a software rasteriser only; a GPU driver batches better without), 0 never.
    int flushEvery = -1;
};

// Stretches of a frame whose GPU time is measured. Shadow cascades, then per camera the opaque geometry
// (sky included), the grass (Grass-kind materials), the transparent queue, particles and ribbons, the post
// hooks and the final encode, and the interface (GUI) drawn after the scene.
enum class RenderPass { Shadow0, Shadow1, Opaque, Grass, Transparent, Particles, Post, Interface };
constexpr int kRenderPassCount = 8;
const char* renderPassName(RenderPass p); // "shadow0", "shadow1", "opaque", "grass", ...

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0; // every draw of the frame, shadows and full-screen passes included
    int shadowDrawCalls = 0;
    int triangles = 0;
    int visibleRenderers = 0;
    int culledRenderers = 0;
    int instances = 0;          // instanced transforms drawn (after culling)
    double cullMs = 0.0;        // CPU time culling, collecting and sorting
    double submitMs = 0.0;      // CPU time issuing GL commands for scene draws and shadows
    int shadowCacheRedraws = 0; // shadow tiles whose static casters were drawn again (0 while reused)
    // GPU time per pass from timer queries, of a frame a few frames back (the GPU runs behind the CPU, and
    // waiting for results would stall). gpuTimed is false until results arrive or where the device has no
    // timer queries (GL ES); then the times stay 0.
    bool gpuTimed = false;
    double gpuMs[kRenderPassCount] = {};
    double gpuTotalMs = 0.0; // sum of the passes
    double gpu(RenderPass p) const { return gpuMs[static_cast<int>(p)]; }
};

// Options of an immediate instanced draw.
struct InstanceOptions {
    int layer = 0; // cameras that do not see the layer skip it
    ShadowMode castShadows = ShadowMode::Off;
    bool receiveShadows = true;
    int submesh = 0;
    // Thinning with distance from the camera, in metres: every transform is kept up to thinStart, fewer
    // and fewer beyond, none past thinEnd (0 = no thinning). Which ones go is fixed by their position, so
    // nothing flickers as the camera moves. Shadow passes thin by the camera's distance too.
    float thinStart = 0.0f;
    float thinEnd = 0.0f;
};

namespace Render {

// Sets App::hooks().render to draw every camera and frees GL objects in App::hooks().shutdown (chained
// after any shutdown hook already set). Call after App::init.
void install();
bool installed();

RenderSettings& settings();
const RenderStats& stats(); // of the last rendered frame

// Draws mesh with material at each transform this frame (call every frame, from update or lateUpdate).
// Calls with the same mesh, material and options are merged into one instanced draw per camera, so the
// number of draw calls does not grow with the number of transforms. Transforms are culled one by one.
void drawInstanced(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material,
                   std::span<const mat4> transforms, const InstanceOptions& options = {});
void drawMesh(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material, const mat4& transform,
              const InstanceOptions& options = {});

// Full-screen pass: draws `material`'s shader pass into dst with src bound as _MainTex (and
// _MainTex_TexelSize set), blending and depth off. A null material copies src. GL only; no-op headless.
void blit(const RenderTarget& src, RenderTarget& dst, const Material* material = nullptr, int pass = 0);
// The same with a bare shader; its other uniforms are set by the caller after Shader::use.
void blit(const RenderTarget& src, RenderTarget& dst, Shader& shader, int pass);
// Draws the full-screen quad (attribute aPos) with whatever program and framebuffer are bound.
void drawFullscreenQuad();

// Shared defaults: a white Lit material, and textures white, black and flat normal (0.5, 0.5, 1).
std::shared_ptr<Material> defaultMaterial();
std::shared_ptr<Texture> whiteTexture();
std::shared_ptr<Texture> blackTexture();
std::shared_ptr<Texture> normalTexture();
// The engine's shader for a kind (null for Custom).
std::shared_ptr<Shader> builtinShader(ShaderKind kind);

// GPU timing of a stretch of work outside the renderer's own passes (the GUI): begin switches the timer to
// that pass, end stops it. Sequential only; no-op without a context or timer queries.
void beginGpuPass(RenderPass p);
void endGpuPass();

// Renders one frame of every camera now (what the app's render hook does). With no GL it only clears
// this frame's immediate draws.
void renderFrame();

} // namespace Render
