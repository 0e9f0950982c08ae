// A sound the mixer can play: mono float samples at their own rate (resampled on playback), or a stream whose
// samples a callback supplies on the audio thread. Clips never change after creation, so the audio thread
// reads them without locks; share them as shared_ptr.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class AudioClip {
public:
    // Fills `out` with the next samples of a stream at the clip's rate. Runs on the audio thread: it must not
    // block for long, allocate or touch main-thread state without its own lock.
    using StreamCallback = std::function<void(std::span<float> out)>;

    static constexpr int kMinRate = 1000;
    static constexpr int kMaxRate = 384000;

    // A clip holding a copy of the samples. Null (with a warning) when the rate is outside
    // [kMinRate, kMaxRate]. `loop` marks a clip made to loop; sources take it as their loop flag.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, std::span<const float> samples, int rate,
                                                  bool loop = false);
    // A streamed clip: every source playing it pulls samples from the callback (one source per stream).
    static std::shared_ptr<AudioClip> stream(std::string name, int rate, StreamCallback callback);
    // Decodes a WAV (integer PCM of 8 to 32 bits or float, any channel count) or OGG Vorbis file, mixing the
    // channels down to mono. Null with a tagged warning when the file is missing, malformed or unsupported.
    static std::shared_ptr<AudioClip> loadFile(const std::string& path);
    // The same from bytes in memory; `name` names the clip and the warnings.
    static std::shared_ptr<AudioClip> loadMemory(std::string name, std::span<const uint8_t> bytes);

    const std::string& name() const { return name_; }
    int sampleRate() const { return rate_; }
    int length() const { return static_cast<int>(samples_.size()); } // samples; 0 for streams
    float duration() const { return static_cast<float>(samples_.size()) / static_cast<float>(rate_); }
    bool loop() const { return loop_; }
    std::span<const float> samples() const { return samples_; }
    bool streamed() const { return static_cast<bool>(callback_); }
    const StreamCallback& streamCallback() const { return callback_; }

    // Writes the clip as a mono 16-bit PCM WAV at its own rate (samples clamped to [-1, 1]).
    bool saveWav(const std::string& path) const;
    // The bytes saveWav writes.
    std::vector<uint8_t> encodeWav() const;

    AudioClip(std::string name, std::vector<float> samples, int rate, bool loop, StreamCallback callback);

private:
    std::string name_;
    std::vector<float> samples_;
    int rate_ = 0; // samples per second
    bool loop_ = false;
    StreamCallback callback_; // set for streamed clips only
};
