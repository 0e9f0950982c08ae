// OGG Vorbis decoding through stb_vorbis; the library's implementation is compiled here and nowhere else.
#include "platform/audio/AudioDecode_local.h"

#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#include <stb_vorbis.h>

#include <limits>

namespace audio_decode {

bool decodeOgg(std::span<const uint8_t> bytes, std::vector<float>& mono, int& rate, std::string& error) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "file too large";
        return false;
    }
    int code = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
    if (!v) {
        error = "not a readable OGG Vorbis stream (code " + std::to_string(code) + ")";
        return false;
    }
    stb_vorbis_info info = stb_vorbis_get_info(v);
    int channels = info.channels;
    if (channels < 1 || info.sample_rate == 0) {
        stb_vorbis_close(v);
        error = "OGG stream without channels or rate";
        return false;
    }
    rate = static_cast<int>(info.sample_rate);
    mono.clear();
    unsigned int expected = stb_vorbis_stream_length_in_samples(v);
    if (expected > 0 && expected < (1u << 28)) mono.reserve(expected);

    // Decode in blocks and average the channels down to mono.
    constexpr int kFrames = 4096;
    std::vector<float> block(static_cast<size_t>(kFrames) * static_cast<size_t>(channels));
    for (;;) {
        int frames =
            stb_vorbis_get_samples_float_interleaved(v, channels, block.data(), static_cast<int>(block.size()));
        if (frames <= 0) break;
        float scale = 1.0f / static_cast<float>(channels);
        for (int f = 0; f < frames; f++) {
            float sum = 0.0f;
            for (int c = 0; c < channels; c++) sum += block[static_cast<size_t>(f * channels + c)];
            mono.push_back(sum * scale);
        }
    }
    stb_vorbis_close(v);
    if (mono.empty()) {
        error = "OGG stream holds no samples";
        return false;
    }
    return true;
}

} // namespace audio_decode
