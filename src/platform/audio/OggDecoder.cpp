// OGG Vorbis decoding through stb_vorbis; the library's implementation is compiled here and nowhere else.
#include "platform/audio/AudioDecode_local.h"

#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace audio_decode {
namespace {

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// stb_vorbis trusts the lengths of the comment header: a count or a length near 2^31 makes it ask for
// exabytes, or wrap its own size arithmetic. Every length a real file states fits in the file, so a header
// whose vendor string, comment count or any comment claims more bytes than follow it is refused first. (A
// header split across pages is read here as it lies in the file; what slips through makes stb_vorbis ask the
// allocator for an impossible size, which fails, and the stream is refused.)
bool comentariosCaben(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kCabecera[] = {0x03, 'v', 'o', 'r', 'b', 'i', 's'};
    auto it = std::search(bytes.begin(), bytes.end(), std::begin(kCabecera), std::end(kCabecera));
    if (it == bytes.end()) return true; // no comment header: stb_vorbis refuses the stream by itself
    size_t i = static_cast<size_t>(it - bytes.begin()) + sizeof(kCabecera);
    auto queda = [&](size_t n) { return i <= bytes.size() && bytes.size() - i >= n; };
    if (!queda(4)) return false;
    uint32_t vendedor = le32(&bytes[i]);
    i += 4;
    if (!queda(vendedor)) return false;
    i += vendedor;
    if (!queda(4)) return false;
    uint32_t cuantos = le32(&bytes[i]);
    i += 4;
    if (cuantos > (bytes.size() - i) / 4) return false;
    for (uint32_t c = 0; c < cuantos; c++) {
        if (!queda(4)) return false;
        uint32_t largo = le32(&bytes[i]);
        i += 4;
        if (!queda(largo)) return false;
        i += largo;
    }
    return true;
}

} // namespace

bool decodeOgg(std::span<const uint8_t> bytes, std::vector<float>& mono, int& rate, std::string& error) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "file too large";
        return false;
    }
    if (!comentariosCaben(bytes)) {
        error = "the comment header claims more than the file holds";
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
    // Vorbis never packs more than a few samples a byte; a stream that decodes far past that is broken, so
    // decoding stops there (and at twenty minutes whatever the size).
    const size_t limite = std::min<size_t>(static_cast<size_t>(rate) * 60 * 20, bytes.size() * 256 + 65536);
    unsigned int expected = stb_vorbis_stream_length_in_samples(v);
    if (expected > 0) mono.reserve(std::min<size_t>(expected, limite));

    // Decode in blocks and average the channels down to mono.
    constexpr int kFrames = 4096;
    std::vector<float> block(static_cast<size_t>(kFrames) * static_cast<size_t>(channels));
    for (;;) {
        int frames =
            stb_vorbis_get_samples_float_interleaved(v, channels, block.data(), static_cast<int>(block.size()));
        if (frames <= 0 || mono.size() >= limite) break;
        float scale = 1.0f / static_cast<float>(channels);
        for (int f = 0; f < frames; f++) {
            float sum = 0.0f;
            for (int c = 0; c < channels; c++) {
                // A damaged stream can decode to NaN or infinities: those are silence.
                float x = block[static_cast<size_t>(f * channels + c)];
                sum += std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f;
            }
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
