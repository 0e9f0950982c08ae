// The mixer core: a fixed set of voices playing clips (resampled by cubic interpolation, with volume, pan,
// pitch as playback rate and looping) or pulling streams, buses with a low-pass filter, and a master
// limiter, rendered as interleaved stereo float. The main thread changes it only through a lock-protected
// command list; render() runs on the audio thread (or in a test or benchmark) and never allocates and never
// waits for the lock. A device, the null device or a test drives render().
#pragma once

#include "platform/audio/AudioClip.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// A voice of the mixer; null (generation 0) when none could be had. Stale ids are ignored.
struct VoiceId {
    uint32_t slot = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
};

class Mixer {
public:
    static constexpr int kMaxVoices = 256;
    static constexpr int kMaxBuses = 16;   // bus 0 is the master and always exists
    static constexpr int kMaxTails = 32;   // sounds fading out after a stop or a restart
    static constexpr int kChunk = 256;     // frames mixed per internal step
    static constexpr int kFadeFrames = 96; // a sound cut short fades over this many frames instead of clicking
    static constexpr float kMaxPitch = 8.0f;
    static constexpr double kMaxStreamStep = 16.0; // stream samples consumed per output frame, at most

    explicit Mixer(int outputRate = 48000);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // --- Main thread: voices ---
    VoiceId createVoice(); // null with a warning when all voices are taken
    void destroyVoice(VoiceId v);
    // Gives the voice a clip (null for none) and stops it.
    void setClip(VoiceId v, std::shared_ptr<const AudioClip> clip);
    void play(VoiceId v); // from the start, cutting what the voice was playing
    void stop(VoiceId v);
    void setVolume(VoiceId v, float volume); // linear gain, 0 and up
    void setPan(VoiceId v, float pan);       // -1 left, 0 centre (full in both channels), 1 right
    void setPitch(VoiceId v, float pitch);   // playback rate, 0 to kMaxPitch
    void setLoop(VoiceId v, bool loop);
    void setBus(VoiceId v, int bus);
    // True from play() until the clip ends or stop(); answers at once for commands not yet rendered.
    bool isPlaying(VoiceId v) const;
    double time(VoiceId v) const; // seconds into the clip (samples pulled, for a stream)
    std::shared_ptr<const AudioClip> clip(VoiceId v) const;
    int voicesInUse() const;

    // --- Main thread: buses and master ---
    int createBus();          // -1 with a warning when all are taken
    void destroyBus(int bus); // its voices go to the master
    void setBusVolume(int bus, float volume);
    void setBusLowPass(int bus, float cutoffHz); // second-order Butterworth; 0 (or above 0.45 x rate) is off
    void setMasterVolume(float volume);

    int outputRate() const { return rate_.load(std::memory_order_relaxed); }
    // Only while nothing renders (before a device starts).
    void setOutputRate(int rate);

    // --- Audio thread ---
    void render(float* stereo, int frames);
    uint64_t framesRendered() const { return framesRendered_.load(std::memory_order_relaxed); }

    struct StreamState; // a stream voice's pulled samples (audio thread)

private:
    enum class Op : uint8_t {
        Reset,
        Clip,
        Play,
        Stop,
        Volume,
        Pan,
        Pitch,
        Loop,
        Bus,
        BusOpen,
        BusClose,
        BusVolume,
        BusLowPass,
        Master
    };
    struct Command {
        Op op = Op::Reset;
        uint32_t index = 0; // voice slot or bus
        uint64_t serial = 0;
        float value = 0.0f;
        const AudioClip* clip = nullptr;
        StreamState* stream = nullptr;
    };
    struct Voice;   // audio thread
    struct Bus;     // audio thread
    struct Tail;    // audio thread
    struct Shadow { // main thread's view of a voice
        uint32_t generation = 0;
        bool inUse = false;
        bool wantPlaying = false;
        uint64_t stateSerial = 0; // serial of the last command that started or stopped it
        std::shared_ptr<const AudioClip> clip;
        std::shared_ptr<StreamState> stream;
    };
    struct Retired { // kept alive until the audio thread can no longer reach it
        uint64_t serial = 0;
        std::shared_ptr<const void> keep;
    };

    // Main thread.
    const Shadow* find(VoiceId v) const;
    Shadow* find(VoiceId v);
    uint64_t push(Command c); // returns the command's serial
    void retire(uint64_t serial, std::shared_ptr<const void> keep);
    void collect();

    // Audio thread.
    void apply(const Command& c);
    void mixChunk(float* out, int frames);
    void mixClip(Voice& v, uint32_t slot, float* dst, int frames);
    void mixStream(Voice& v, uint32_t slot, float* dst, int frames);
    void mixTail(Tail& t, float* dst, int frames);
    void fadeOut(Voice& v, uint64_t serial);
    void publish(uint32_t slot, const Voice& v);

    std::atomic<int> rate_;

    // Command list: the main thread appends under the lock; render() swaps it out with try_lock.
    std::mutex lock_; // guards pending_ and serial_
    std::vector<Command> pending_;
    uint64_t serial_ = 0;
    std::vector<Command> working_; // audio thread

    // Main-thread state.
    std::vector<Shadow> shadows_;
    std::vector<uint32_t> freeSlots_;
    std::vector<bool> busOpen_;
    std::deque<Retired> retired_;
    int voicesInUse_ = 0;

    // Audio-thread state (fixed size, allocated in the constructor).
    std::unique_ptr<Voice[]> voices_;
    std::unique_ptr<Bus[]> buses_;
    std::unique_ptr<Tail[]> tails_;
    std::vector<float> busBuffers_; // kMaxBuses x kChunk stereo frames
    float masterVolume_ = 1.0f;
    float limiterEnvelope_ = 0.0f;
    uint64_t appliedSerial_ = 0;
    int voiceEnd_ = 0; // one past the highest voice slot ever reset; slots beyond are idle

    // Written by the audio thread, read by the main thread.
    std::unique_ptr<std::atomic<uint64_t>[]> status_; // (serial << 1) | playing, per voice slot
    std::unique_ptr<std::atomic<double>[]> times_;    // seconds into the clip, per voice slot
    std::atomic<uint64_t> safeSerial_{0};             // commands up to here are done with what they named
    std::atomic<uint64_t> framesRendered_{0};
};
