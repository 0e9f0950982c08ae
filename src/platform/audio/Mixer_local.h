// The mixer's audio-thread records, shared by its main-thread and rendering halves.
#pragma once

#include "platform/audio/Mixer.h"

#include <array>

struct Mixer::StreamState {
    static constexpr int kCapacity = static_cast<int>(Mixer::kChunk * Mixer::kMaxStreamStep) + 8;
    std::array<float, kCapacity> samples{}; // samples[0] is the one before the read position
    int count = 1;
    double pos = 1.0;    // read position into samples
    uint64_t pulled = 0; // samples asked of the callback since the voice started
};

struct Mixer::Voice {
    const AudioClip* clip = nullptr;
    const float* data = nullptr;
    int length = 0;
    int rate = 0;
    StreamState* stream = nullptr;
    bool playing = false;
    bool loop = false;
    double pos = 0.0; // in clip samples
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
    float gainL = 0.0f; // gains reached by the last chunk; new targets ramp from here
    float gainR = 0.0f;
    int bus = 0;
    uint64_t stateSerial = 0;
};

struct Mixer::Bus {
    bool open = false;
    float volume = 1.0f;
    float cutoff = 0.0f;
    int coefRate = 0; // output rate the coefficients were made for
    bool filter = false;
    bool touched = false; // something mixed into it this chunk
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1[2] = {0.0f, 0.0f};
    float z2[2] = {0.0f, 0.0f};
};

struct Mixer::Tail {
    int remaining = 0; // frames of fade left; 0 when free
    const float* data = nullptr;
    int length = 0;
    bool loop = false;
    double pos = 0.0;
    double step = 0.0;
    float gainL = 0.0f;
    float gainR = 0.0f;
    int bus = 0;
    uint64_t serial = 0; // the command that cut the sound; what it named stays alive until the fade ends
};

namespace mixer_local {

// Gains of the two channels: the centre is full in both, a pan turns the other side down.
inline void panGains(float volume, float pan, float& l, float& r) {
    l = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
    r = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);
}

} // namespace mixer_local
