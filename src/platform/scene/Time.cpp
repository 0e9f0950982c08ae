/*
 * Holds a scaled game clock and an unscaled one, which advance() moves together from one clamped
 * frame delta.
 */
#include "platform/scene/Time.h"

#include <algorithm>

namespace Time {
namespace {
// Main thread only. Clocks are kept in double so that hours of play keep millisecond precision.
double gNow = 0.0;
double gUnscaledNow = 0.0;
float gDt = 0.0f;
float gUnscaledDt = 0.0f;
float gScale = 1.0f;
float gMaxDelta = 0.1f;
uint64_t gFrames = 0;
} // namespace

float now() { return static_cast<float>(gNow); }
float unscaledNow() { return static_cast<float>(gUnscaledNow); }
float dt() { return gDt; }
float unscaledDt() { return gUnscaledDt; }
float scale() { return gScale; }
void setScale(float s) { gScale = std::max(0.0f, s); }
uint64_t frameCount() { return gFrames; }
float maxDelta() { return gMaxDelta; }
void setMaxDelta(float seconds) { gMaxDelta = std::max(0.001f, seconds); }

void advance(float unscaledDelta) {
    // With the default cap, a 0.5 s stall counts as 0.1 s; at scale 0.5 the game clock then gains
    // 0.05 s and the unscaled clock 0.1 s.
    gUnscaledDt = std::clamp(unscaledDelta, 0.0f, gMaxDelta);
    gDt = gUnscaledDt * gScale;
    gUnscaledNow += gUnscaledDt;
    gNow += gDt;
    gFrames++;
}

// The cap set with setMaxDelta survives a reset.
void reset() {
    gNow = gUnscaledNow = 0.0;
    gDt = gUnscaledDt = 0.0f;
    gScale = 1.0f;
    gFrames = 0;
}

} // namespace Time
