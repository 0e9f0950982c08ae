// Small signal tools for the audio tests: test clips and measurements of rendered stereo output.
#pragma once

#include "platform/audio/AudioClip.h"

#include <cmath>
#include <memory>
#include <vector>

namespace senales {

constexpr double kPi = 3.14159265358979323846;

// The sample count is truncated, and the sine starts at phase 0. The result is whatever
// fromSamples returns, so a rate it refuses gives null here as well.
inline std::shared_ptr<AudioClip> tone(double hz, int rate, double seconds, float amplitude = 0.5f, bool loop = false) {
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); i++)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate));
    return AudioClip::fromSamples("tono", s, rate, loop);
}

// A flat level makes gain, pan and fades readable from single samples, with no waveform to account
// for.
inline std::shared_ptr<AudioClip> constant(float value, int rate, double seconds, bool loop = false) {
    std::vector<float> s(static_cast<size_t>(seconds * rate), value);
    return AudioClip::fromSamples("constante", s, rate, loop);
}

// One channel (0 left, 1 right) of interleaved stereo, frames [from, to).
inline std::vector<float> channel(const std::vector<float>& stereo, int c, size_t from = 0, size_t to = SIZE_MAX) {
    // The f * 2 + 1 test takes whole frames only, and a start beyond the end gives an empty
    // vector. From {l0, r0, l1, r1}, channel 1 gives {r0, r1}.
    std::vector<float> out;
    for (size_t f = from; f * 2 + 1 < stereo.size() && f < to; f++) out.push_back(stereo[f * 2 + c]);
    return out;
}

// Sums in double so that long signals do not lose precision; an empty signal counts as 0.
inline double rms(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// Largest magnitude of either sign, 0 for an empty signal.
inline float peak(const std::vector<float>& x) {
    float p = 0.0f;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}

// Frequency from the count of upward zero crossings.
inline double frequency(const std::vector<float>& x, int rate) {
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < x.size(); i++)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            crossings++;
        }
    // A single crossing bounds no full period, and it would make the divisor below 0.
    if (crossings < 2) return 0.0;
    // n crossings enclose n - 1 periods. With crossings at samples 10, 60 and 110 and a rate of
    // 1000, this is 2 * 1000 / 100 = 20 Hz.
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

} // namespace senales
