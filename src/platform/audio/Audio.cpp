// Sections: state, null device, SDL device, install and shutdown.
#include "platform/audio/Audio.h"

#include "platform/app/App.h"
#include "platform/audio/Audio_local.h"
#include "platform/audio/Mixer.h"
#include "platform/util/Log.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// --- State ---
struct State {
    Mixer* mixer = nullptr; // made once and never destroyed: sources and device threads may outlive main()
    bool installed = false;
    // Stays true after shutdown(), so mixer() does not bring a device back during teardown.
    bool everInstalled = false;
    bool null = true;
    bool realTime = true;
    // Kept apart from device because the subsystem can start and the device still fail to open;
    // shutdown() must then quit the subsystem all the same.
    bool sdlUp = false;
    SDL_AudioDeviceID device = 0;
    std::string driver = "null";

    // Null device.
    std::thread thread;
    std::atomic<bool> running{false};
    std::mutex nullLock; // serialises the null device's mixing between its thread and advanceNull()
    std::vector<float> scratch;
    // Atomic because nullSeconds() reads it without taking nullLock.
    std::atomic<uint64_t> nullFrames{0};
    double remainder = 0.0; // fraction of a frame advanceNull() still owes
};

State& st() {
    static State* s = new State; // never destroyed, see above
    return *s;
}

// install() calls this before it starts a device, so sdlCallback() can use the pointer without a
// check.
Mixer& ensureMixer() {
    State& s = st();
    if (!s.mixer) s.mixer = new Mixer(48000);
    return *s.mixer;
}

// --- Null device ---
constexpr int kNullBlock = 1024;

// Caller holds nullLock.
void mixNull(uint64_t frames, std::vector<float>* output) {
    State& s = st();
    Mixer& m = ensureMixer();
    // Two floats per frame, left and right interleaved.
    s.scratch.resize(static_cast<size_t>(kNullBlock) * 2);
    while (frames > 0) {
        // Mixes in blocks of at most 1024 frames: a request for 2500 becomes 1024, 1024 and 452.
        // The samples are appended to output, so what the caller already has there is kept.
        int n = static_cast<int>(std::min<uint64_t>(frames, kNullBlock));
        m.render(s.scratch.data(), n);
        if (output) output->insert(output->end(), s.scratch.begin(), s.scratch.begin() + n * 2);
        s.nullFrames.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
        frames -= static_cast<uint64_t>(n);
    }
}

void nullThread() {
    State& s = st();
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    // Frames mixed before the thread started are the starting point, so the clock owes nothing at
    // first. At 48000 Hz, 5 ms of elapsed time then adds 240 frames to the target.
    uint64_t base = s.nullFrames.load();
    while (s.running.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int rate = ensureMixer().outputRate();
        double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        uint64_t target = base + static_cast<uint64_t>(elapsed * rate);
        std::lock_guard guard(s.nullLock);
        uint64_t have = s.nullFrames.load();
        // advanceNull() may have mixed ahead of the clock; the thread then waits until time has
        // caught up.
        if (target <= have) continue;
        // After a long stall (a debugger, a suspended machine) skip ahead instead of racing to catch up.
        uint64_t owed = target - have;
        uint64_t cap = static_cast<uint64_t>(rate / 4);
        if (owed > cap) {
            // Lowering base by the skipped frames keeps them from being owed again. At 48000 Hz
            // the cap is 12000, so a debt of 48000 mixes 12000 and drops 36000. If base wraps
            // below zero, the unsigned sum for target still comes out right.
            base -= owed - cap;
            owed = cap;
        }
        mixNull(owed, nullptr);
    }
}

void startNull(bool realTime, int rate) {
    State& s = st();
    s.null = true;
    s.realTime = realTime;
    s.driver = "null";
    s.remainder = 0.0;
    ensureMixer().setOutputRate(std::clamp(rate, 8000, 192000));
    if (realTime) {
        // Set before the thread starts, or its loop could see false and end at once.
        s.running = true;
        s.thread = std::thread(nullThread);
    }
}

// --- SDL device ---
void SDLCALL sdlCallback(void*, Uint8* stream, int len) {
    // SDL passes a length in bytes and a stereo float frame takes 8, so 8192 bytes are 1024
    // frames. This runs on SDL's audio thread.
    st().mixer->render(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

bool startSdl(const AudioConfig& config) {
    State& s = st();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logging::warn("Audio", std::string("no audio driver, sound is off: ") + SDL_GetError());
        return false;
    }
    s.sdlUp = true;
    SDL_AudioSpec want{};
    want.freq = std::clamp(config.sampleRate, 8000, 192000);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(config.bufferFrames, 64, 8192));
    want.callback = sdlCallback;
    SDL_AudioSpec have{};
    Mixer& m = ensureMixer();
    // Only the rate and the block size may differ from the request. SDL converts the rest, so the
    // callback can count on stereo floats.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (s.device == 0) {
        logging::warn("Audio", std::string("no audio device opened, sound is off: ") + SDL_GetError());
        return false;
    }
    // The device starts paused, so the rate can change before the first block.
    m.setOutputRate(have.freq);
    const char* name = SDL_GetCurrentAudioDriver();
    s.driver = name ? name : "sdl";
    s.null = false;
    SDL_PauseAudioDevice(s.device, 0);
    logging::info("Audio", s.driver + " at " + std::to_string(have.freq) + " Hz, " + std::to_string(have.samples) +
                               " frames per block");
    return true;
}

} // namespace

namespace audio_local {
// Tells whether the subsystem is up, which can be true while output has fallen back to the null
// device.
bool sdlAudioReady() {
    return st().sdlUp;
}
bool nullActive() {
    return st().installed && st().null;
}
double nullSeconds() {
    return static_cast<double>(st().nullFrames.load(std::memory_order_relaxed)) / ensureMixer().outputRate();
}
} // namespace audio_local

namespace Audio {

// --- Install and shutdown ---
bool install(const AudioConfig& config) {
    State& s = st();
    if (s.installed) shutdown();
    ensureMixer();
    s.installed = true;
    s.everInstalled = true;
    bool real = false;
    // A null or headless setup never starts SDL audio. If SDL fails, the null device takes over,
    // so the mixer has a device either way and only the return value tells them apart.
    if (!config.null && !App::headless()) real = startSdl(config);
    if (!real) startNull(config.nullRealTime, config.sampleRate);
    return real;
}

void shutdown() {
    State& s = st();
    if (!s.installed) return;
    audio_local::stopRecordings();
    if (s.device != 0) {
        // SDL lets a running callback finish before this returns, so none is mixing afterwards.
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
    }
    if (s.sdlUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.sdlUp = false;
    }
    if (s.thread.joinable()) {
        // Cleared before the join, as the thread leaves its loop only when it sees false.
        s.running = false;
        s.thread.join();
    }
    s.installed = false;
    s.null = true;
    s.driver = "null";
}

bool installed() {
    return st().installed;
}
bool nullDevice() {
    return st().null;
}
int sampleRate() {
    return ensureMixer().outputRate();
}
const std::string& driver() {
    return st().driver;
}

Mixer& mixer() {
    State& s = st();
    // First use without install() brings up the null device, so callers get a working mixer
    // without opening real hardware.
    if (!s.everInstalled) {
        AudioConfig config;
        config.null = true;
        install(config);
    }
    return *s.mixer;
}

bool advanceNull(double seconds, std::vector<float>* output) {
    mixer();
    State& s = st();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times. Nothing is mixed then, and the result still says whether the null device is active.
    if (!s.installed || !s.null || !(seconds > 0.0)) return s.installed && s.null;
    std::lock_guard guard(s.nullLock);
    double frames = seconds * ensureMixer().outputRate() + s.remainder;
    double whole = std::floor(frames);
    // Keeps the fraction for the next call. Steps of 0.001 s at 44100 Hz ask for 44.1 frames: 44
    // are mixed and 0.1 is carried, so about one call in ten mixes 45.
    s.remainder = frames - whole;
    mixNull(static_cast<uint64_t>(whole), output);
    return true;
}

void setMasterVolume(float volume) {
    mixer().setMasterVolume(volume);
}

} // namespace Audio
