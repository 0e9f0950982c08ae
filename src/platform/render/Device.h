// The GL device as the renderer sees it: whether a context exists, what it can do, and a generation number
// that changes whenever the context goes away, so that GL names made for an older context are never used
// or deleted in a newer one. Main thread only.
#pragma once

#include <cstdint>

namespace Device {

struct Caps {
    bool gles = false;          // GL ES 3.0 context: shaders compile as GLSL ES 3.00
    int maxSamples = 1;         // largest MSAA sample count for render targets
    float maxAnisotropy = 1.0f; // 1 when anisotropic filtering is unavailable (or on a CPU rasteriser)
    bool floatTargets = false;  // RGBA16F colour attachments can be rendered to (HDR)
    int maxTextureSize = 2048;
    bool software = false;      // a CPU rasteriser (llvmpipe, softpipe, SwiftShader)
};

bool available();      // a GL context is current
uint32_t generation(); // never 0; grows when the context changes
const Caps& caps();    // of the current context; defaults without one

// The renderer calls this before the context is destroyed; everything made so far becomes stale.
void contextLost();

// Grows when a global sampling setting changes (forced anisotropy); textures re-apply their sampling.
uint32_t samplingEpoch();
void bumpSamplingEpoch();

} // namespace Device
