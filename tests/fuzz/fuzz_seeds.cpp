// Writes the binary seed inputs of the fuzz targets from the tests' own fixtures into the folder given
// (one sub-folder per target). The text seeds live in tests/fuzz/corpus.
#include "platform/res/GlbFixture.h"
#include "platform/res/PngFixture.h"
#include "platform/util/Digest.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

// Declared outside the unnamed namespace so that they link to the clip defined in another source
// file.
extern const unsigned char kToneOgg[];
extern const size_t kToneOggSize;

namespace fs = std::filesystem;

namespace {

// A file that can't be opened leaves the stream failed, so the write does nothing and the result
// is false. An existing file is replaced, but a folder that can't be made throws.
bool put(const fs::path& dir, const char* name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A 16-bit PCM WAV of n samples of a sine at `channels` channels.
std::vector<uint8_t> wav(int rate, int channels, int n) {
    std::vector<uint8_t> b;
    // Low byte first, as WAV wants on any host: 172 goes out as AC 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    // n counts samples per channel, so 32 in stereo take 32 * 2 * 2 = 128 bytes.
    uint32_t dataBytes = static_cast<uint32_t>(n * channels * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, so 128 data bytes give 164.
    u32(36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    // Channels are interleaved and carry the same value; the cast through int16_t keeps negative
    // samples in two's complement.
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
    return b;
}

std::vector<uint8_t> glb(bool withImage) {
    GlbFixture f;
    f.triangle();
    if (withImage) {
        std::vector<uint8_t> img = png_fixture::gradient(2, 2);
        while (f.bin.size() % 4) f.bin.push_back(0);
        // The offset is the buffer's size before the image is appended, so this must come before
        // the insert.
        f.doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", f.bin.size()}, {"byteLength", img.size()}});
        f.bin.insert(f.bin.end(), img.begin(), img.end());
        // The view just added is the last one, hence size - 1.
        f.doc["images"] = nlohmann::json::array({{{"bufferView", f.doc["bufferViews"].size() - 1}}});
        f.doc["textures"] = nlohmann::json::array({{{"source", 0}}});
        f.doc["materials"] =
            nlohmann::json::array({{{"name", "m"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
        f.doc["meshes"][0]["primitives"][0]["material"] = 0;
    }
    return f.bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    fs::path root = argv[1];
    bool ok = true;
    // &= doesn't short-circuit, so one failed write still lets the later seeds be written.
    ok &= put(root / "fuzz_png", "gradiente.png", png_fixture::gradient(5, 3));
    ok &= put(root / "fuzz_png", "tga.png", png_fixture::kTgaBomb);
    ok &= put(root / "fuzz_gltf", "triangulo.glb", glb(false));
    ok &= put(root / "fuzz_gltf", "con_imagen.glb", glb(true));
    ok &= put(root / "fuzz_wav", "mono.wav", wav(22050, 1, 64));
    ok &= put(root / "fuzz_wav", "estereo.wav", wav(44100, 2, 32));
    ok &= put(root / "fuzz_ogg", "tono.ogg", std::vector<uint8_t>(kToneOgg, kToneOgg + kToneOggSize));
    if (!ok) std::fprintf(stderr, "fuzz_seeds: could not write into %s\n", root.c_str());
    return ok ? 0 : 1;
}
