// RIFF WAVE decoding: integer PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits, plain or in the
// extensible format, any channel count averaged down to mono. Chunks are walked with bounds checks; a data
// chunk that claims more bytes than the file holds (common in files written by streaming recorders) is read
// up to the end of the file.
#include "platform/audio/AudioDecode_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio_decode {
namespace {

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;
constexpr int kMaxChannels = 32;

// One sample of the container format as a float in [-1, 1].
float sampleAt(const uint8_t* p, uint16_t format, int bytes) {
    if (format == kFloat) {
        if (bytes == 4) {
            uint32_t bits = u32(p);
            float f = 0.0f;
            std::memcpy(&f, &bits, 4);
            // A float file may hold NaN or infinities, which are silence, and values beyond full scale, which
            // clip to it (as a player would play them; the channels' sum could overflow otherwise).
            return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
        }
        uint64_t bits = static_cast<uint64_t>(u32(p)) | (static_cast<uint64_t>(u32(p + 4)) << 32);
        double d = 0.0;
        std::memcpy(&d, &bits, 8);
        return std::isfinite(d) ? static_cast<float>(std::clamp(d, -1.0, 1.0)) : 0.0f;
    }
    switch (bytes) {
    case 1:
        return (static_cast<float>(p[0]) - 128.0f) / 128.0f; // 8-bit WAV is unsigned
    case 2:
        return static_cast<float>(static_cast<int16_t>(u16(p))) / 32768.0f;
    case 3: {
        int32_t v = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                         (static_cast<uint32_t>(p[2]) << 24)) >>
                    8;
        return static_cast<float>(v) / 8388608.0f;
    }
    default:
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(u32(p))) / 2147483648.0);
    }
}

} // namespace

bool decodeWav(std::span<const uint8_t> bytes, std::vector<float>& mono, int& rate, std::string& error) {
    const uint8_t* d = bytes.data();
    size_t n = bytes.size();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }

    // Walk the chunks for "fmt " and "data".
    bool haveFmt = false;
    uint16_t format = 0;
    int channels = 0;
    uint32_t sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    while (pos + 8 <= n) {
        const uint8_t* id = d + pos;
        size_t size = u32(d + pos + 4);
        size_t body = pos + 8;
        size_t available = n - body;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (size < 16 || size > available) {
                error = "truncated format chunk";
                return false;
            }
            format = u16(d + body);
            channels = u16(d + body + 2);
            sampleRate = u32(d + body + 4);
            blockAlign = u16(d + body + 12);
            bits = u16(d + body + 14);
            if (format == kExtensible) {
                if (size < 40) {
                    error = "truncated extensible format chunk";
                    return false;
                }
                format = u16(d + body + 24); // the first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            data = d + body;
            dataSize = size < available ? size : available;
            if (haveFmt) break;
        }
        if (size > available) break;
        pos = body + size + (size & 1); // chunks are padded to an even size
    }

    if (!haveFmt) {
        error = "no format chunk";
        return false;
    }
    if (!data) {
        error = "no data chunk";
        return false;
    }
    if (format != kPcm && format != kFloat) {
        error = "unsupported sample format " + std::to_string(format) + " (only PCM and float)";
        return false;
    }
    if (channels < 1 || channels > kMaxChannels) {
        error = "unsupported channel count " + std::to_string(channels);
        return false;
    }
    if (blockAlign <= 0 || blockAlign % channels != 0 || bits > blockAlign / channels * 8) {
        error = "inconsistent block size " + std::to_string(blockAlign);
        return false;
    }
    int bytesPerSample = blockAlign / channels;
    bool okWidth =
        format == kPcm ? (bytesPerSample >= 1 && bytesPerSample <= 4) : (bytesPerSample == 4 || bytesPerSample == 8);
    if (!okWidth) {
        error = "unsupported sample width of " + std::to_string(bytesPerSample * 8) + " bits";
        return false;
    }
    if (sampleRate < 1000 || sampleRate > 384000) {
        error = "unsupported sample rate " + std::to_string(sampleRate);
        return false;
    }
    size_t frames = dataSize / static_cast<size_t>(blockAlign);
    if (frames == 0) {
        error = "no samples";
        return false;
    }

    rate = static_cast<int>(sampleRate);
    mono.resize(frames);
    float scale = 1.0f / static_cast<float>(channels);
    for (size_t f = 0; f < frames; f++) {
        const uint8_t* frame = data + f * static_cast<size_t>(blockAlign);
        float sum = 0.0f;
        for (int c = 0; c < channels; c++) sum += sampleAt(frame + c * bytesPerSample, format, bytesPerSample);
        mono[f] = sum * scale;
    }
    return true;
}

} // namespace audio_decode
