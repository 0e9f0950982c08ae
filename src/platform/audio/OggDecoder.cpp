// OGG Vorbis decoding through stb_vorbis; the library's implementation is compiled here and nowhere else.
#include "platform/audio/AudioDecode_local.h"

#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unordered_set>

// stb_vorbis loses what it allocated on some of its early returns from a damaged set-up header (up to 16 MB
// a file). Its allocations during one decode are counted here and whatever is still held when the decode ends
// is given back.
namespace {
thread_local std::unordered_set<void*>* tVorbisBlocks = nullptr;
void* vorbisMalloc(size_t size) {
    void* p = std::malloc(size);
    if (p && tVorbisBlocks) tVorbisBlocks->insert(p);
    return p;
}
void vorbisFree(void* p) {
    if (p && tVorbisBlocks) tVorbisBlocks->erase(p);
    std::free(p);
}
void* vorbisRealloc(void* p, size_t size) {
    void* q = std::realloc(p, size);
    if (q && tVorbisBlocks) {
        tVorbisBlocks->erase(p);
        tVorbisBlocks->insert(q);
    }
    return q;
}
} // namespace

#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#define malloc(s) vorbisMalloc(s)
#define free(p) vorbisFree(p)
#define realloc(p, s) vorbisRealloc(p, s)
#include <stb_vorbis.h>
#undef malloc
#undef free
#undef realloc

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace audio_decode {
namespace {

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The stream's second packet, the comment header, as stb_vorbis reads it: the pages in file order and their
// lacing values, a packet running on across pages while its last segment is full. Empty when the file ends
// first or a page is not where the previous one ends.
std::vector<uint8_t> paqueteComentarios(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> paquete;
    int terminados = 0; // packets completed before the current one
    size_t pagina = 0;
    while (pagina + 27 <= bytes.size()) {
        if (std::memcmp(&bytes[pagina], "OggS", 4) != 0) return {};
        const size_t segmentos = bytes[pagina + 26];
        size_t dato = pagina + 27 + segmentos;
        if (dato > bytes.size()) return {};
        for (size_t s = 0; s < segmentos; s++) {
            const size_t largo = bytes[pagina + 27 + s];
            if (largo > bytes.size() - dato) return {};
            if (terminados == 1) paquete.insert(paquete.end(), bytes.begin() + dato, bytes.begin() + dato + largo);
            dato += largo;
            if (largo < 255 && terminados++ == 1) return paquete;
        }
        pagina = dato;
    }
    return {};
}

// stb_vorbis trusts the lengths of the comment header: a count or a length near 2^31 makes it ask for
// exabytes or wrap its own size arithmetic, and one that runs past the end of the packet makes it write
// before the buffer it made for the text. Every length a real file states fits in its packet, so a header
// whose vendor string, comment count or any comment claims more bytes than follow it in the packet is
// refused first, as is a file that ends inside the packet. A second packet that is not a comment header is
// left to stb_vorbis, which refuses the stream by itself.
bool comentariosCaben(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kCabecera[] = {0x03, 'v', 'o', 'r', 'b', 'i', 's'};
    const std::vector<uint8_t> paquete = paqueteComentarios(bytes);
    if (paquete.empty()) return false;
    if (paquete.size() < sizeof(kCabecera) || !std::equal(std::begin(kCabecera), std::end(kCabecera), paquete.begin()))
        return true;
    size_t i = sizeof(kCabecera);
    auto queda = [&](size_t n) { return i <= paquete.size() && paquete.size() - i >= n; };
    auto largo = [&](uint32_t& n) {
        if (!queda(4)) return false;
        n = le32(&paquete[i]);
        i += 4;
        return true;
    };
    uint32_t vendedor = 0, cuantos = 0;
    if (!largo(vendedor) || !queda(vendedor)) return false;
    i += vendedor;
    if (!largo(cuantos) || cuantos > (paquete.size() - i) / 4) return false;
    for (uint32_t c = 0; c < cuantos; c++) {
        uint32_t texto = 0;
        if (!largo(texto) || !queda(texto)) return false;
        i += texto;
    }
    return queda(1); // the framing byte
}

} // namespace

bool decodeOgg(std::span<const uint8_t> bytes, std::vector<float>& mono, int& rate, std::string& error) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "file too large";
        return false;
    }
    if (!comentariosCaben(bytes)) {
        error = "the comment header claims more than its packet holds, or the file ends inside it";
        return false;
    }
    std::unordered_set<void*> bloques;
    tVorbisBlocks = &bloques;
    struct Devolver {
        std::unordered_set<void*>& bloques;
        ~Devolver() {
            tVorbisBlocks = nullptr;
            for (void* p : bloques) std::free(p);
        }
    } devolver{bloques};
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
