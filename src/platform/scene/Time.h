// The game clock (scaled, stops at scale 0) and the unscaled clock, advanced once per frame by the app.
#pragma once

#include <cstdint>

namespace Time {

float now();         // game-clock seconds since start
float unscaledNow(); // real seconds since start, ignoring the scale
float dt();          // game-clock delta of this frame
float unscaledDt();  // real delta of this frame
float scale();
void setScale(float s);
uint64_t frameCount();
float maxDelta(); // a frame never advances the clocks by more than this (default 0.1 s)
void setMaxDelta(float seconds);

// Advances both clocks by one frame of `unscaledDelta` real seconds (clamped to maxDelta).
void advance(float unscaledDelta);
void reset();

} // namespace Time
