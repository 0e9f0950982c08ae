/*
 * Builds clips from samples, a callback or encoded bytes, and writes them back out as WAV. Loading
 * is a chain: loadFile reads the bytes, loadMemory picks a decoder by the first four of them, and
 * fromSamples checks the rate and zeroes non-finite samples before the clip is constructed. A
 * failure along the way is logged and comes back as a null pointer or false.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioDecode_local.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

AudioClip::AudioClip(std::string name, std::vector<float> samples, int rate, bool loop, StreamCallback callback)
    : name_(std::move(name)), samples_(std::move(samples)), rate_(rate), loop_(loop), callback_(std::move(callback)) {}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, std::span<const float> samples, int rate,
                                                  bool loop) {
    if (rate < kMinRate || rate > kMaxRate) {
        logging::warn("Audio", "clip \"" + name + "\" has an unusable rate of " + std::to_string(rate) + " Hz");
        return nullptr;
    }
    std::vector<float> copy(samples.begin(), samples.end());
    // A non-finite sample would poison the mix (and a filter's state) for good.
    for (float& s : copy)
        if (!std::isfinite(s)) s = 0.0f;
    return std::make_shared<AudioClip>(std::move(name), std::move(copy), rate, loop, StreamCallback{});
}

std::shared_ptr<AudioClip> AudioClip::stream(std::string name, int rate, StreamCallback callback) {
    if (rate < kMinRate || rate > kMaxRate || !callback) {
        logging::warn("Audio", "stream \"" + name + "\" needs a callback and a rate in range (got " +
                                   std::to_string(rate) + " Hz)");
        return nullptr;
    }
    // The sample store stays empty, so length() is 0 and the callback alone marks the clip as
    // streamed.
    return std::make_shared<AudioClip>(std::move(name), std::vector<float>{}, rate, true, std::move(callback));
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logging::warn("Audio", "sound \"" + path + "\" could not be opened");
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The clip's name is the file name without folders or extension.
    std::string name = path;
    if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    // Only the last extension goes, and a leading dot is kept: "sfx/door.old.wav" becomes
    // "door.old", while ".wav" stays ".wav".
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    auto clip = loadMemory(name, bytes);
    // loadMemory has already logged the cause under the short name; this adds the full path.
    if (!clip) logging::warn("Audio", "sound \"" + path + "\" was not loaded");
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::loadMemory(std::string name, std::span<const uint8_t> bytes) {
    std::vector<float> mono;
    int rate = 0;
    std::string error;
    bool ok = false;
    // The length test comes first so that memcmp cannot read past the end of a very short input.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        ok = audio_decode::decodeOgg(bytes, mono, rate, error);
    else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        ok = audio_decode::decodeWav(bytes, mono, rate, error);
    else
        error = "neither WAV nor OGG";
    // Testing the rate here reports it in the same warning as a decoder failure, before
    // fromSamples applies the same limits.
    if (ok && (rate < kMinRate || rate > kMaxRate)) {
        ok = false;
        error = "unsupported sample rate " + std::to_string(rate);
    }
    if (!ok) {
        logging::warn("Audio", "sound \"" + name + "\" could not be decoded: " + error);
        return nullptr;
    }
    return fromSamples(std::move(name), mono, rate, false);
}

std::vector<uint8_t> AudioClip::encodeWav() const {
    // Bytes go out low first, as WAV requires, whatever the machine's own byte order: 0x1234 is
    // written as 34 12.
    auto put16 = [](std::vector<uint8_t>& b, uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](std::vector<uint8_t>& b, uint32_t v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    auto tag = [](std::vector<uint8_t>& b, const char* t) {
        for (; *t; t++) b.push_back(static_cast<uint8_t>(*t));
    };
    uint32_t dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    tag(b, "RIFF");
    // The size field leaves out the tag and itself, 8 of the 44 header bytes. Three samples give 6
    // data bytes, 42 here and a file of 50 bytes.
    put32(b, 36 + dataBytes);
    tag(b, "WAVEfmt ");
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, static_cast<uint32_t>(rate_));
    put32(b, static_cast<uint32_t>(rate_) * 2);
    put16(b, 2);
    put16(b, 16);
    tag(b, "data");
    put32(b, dataBytes);
    for (float s : samples_) {
        // Clamping first keeps the rounded value inside 16 bits: 1.0 gives 32767, -1.0 gives
        // -32767, and 0.5 gives 16384 because lround rounds halves away from zero.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(b, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
    }
    return b;
}

bool AudioClip::saveWav(const std::string& path) const {
    std::vector<uint8_t> bytes = encodeWav();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails late, on a full disk for
    // example, is seen by the test below.
    if (out) out.close();
    if (!out) {
        logging::warn("Audio", "sound \"" + name_ + "\" could not be written to \"" + path + "\"");
        return false;
    }
    return true;
}
