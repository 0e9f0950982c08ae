/*
 * Checks how clips are decoded to mono float samples, and which inputs are refused. WAV input is
 * assembled in memory by makeWav and the byte helpers, so a case can choose header fields freely
 * or overwrite bytes at known offsets; Ogg input is an embedded tone, used whole or as an altered
 * copy. Refusal tests install a Logged sink before decoding and then check both the null result
 * and the message. One test goes through a real file in the temporary directory to compare saving
 * with loading.
 */
#include "platform/audio/AudioClip.h"
#include "platform/util/Log.h"
#include "senales.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

// Namespace-scope const objects have internal linkage in C++ unless declared extern, so the
// definitions need this form too. The size is separate because sizeof cannot be applied to an
// array of unknown bound.
extern const unsigned char kToneOgg[];
extern const size_t kToneOggSize;

namespace {

// Builds a RIFF WAVE in memory; `chunks` lets a case reorder, pad or break the layout.
struct Wav {
    // Everything is appended here, so calls must come in the order of the file's layout.
    std::vector<uint8_t> bytes;
    // Copies exactly four characters without the terminator; shorter names need padding, as in
    // "fmt " with its space.
    void tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
    // Low byte first; bits above the sixteenth are dropped. 0x1234 is stored as 34 12.
    void u16(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    // The low half goes first to keep the whole value little-endian: 0x12345678 becomes 78 56 34
    // 12.
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void raw(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

// Fields are written as given, without checks, so that cases can ask for zero channels or odd
// widths. With neither option set, the fmt chunk starts at byte 12, the data tag is at 36, its
// size at 40 and the samples at 44; other tests patch the file at these offsets. Format 1 is
// integer PCM, 2 is ADPCM and 3 is floating point.
std::vector<uint8_t> makeWav(uint16_t format, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                             bool extensible = false, bool junkFirst = false) {
    Wav w;
    w.tag("RIFF");
    w.u32(0); // patched below
    w.tag("WAVE");
    if (junkFirst) { // an odd-sized chunk before fmt: its pad byte must be skipped
        w.tag("LIST");
        w.u32(3);
        w.raw("abc", 3);
        // RIFF chunks start at even offsets, and the pad byte is not counted in the chunk's size
        // of 3.
        w.bytes.push_back(0);
    }
    w.tag("fmt ");
    // Bytes per frame: stereo 16-bit gives 2 * 16 / 8 = 4. The division truncates, so mono 12-bit
    // gives 1.
    int block = channels * bits / 8;
    // The extensible form adds a 2-byte length and 22 bytes of extension to the basic 16.
    w.u32(extensible ? 40 : 16);
    // 0xFFFE tells the reader to look for the real format code in the extension.
    w.u16(extensible ? 0xFFFE : format);
    w.u16(static_cast<uint32_t>(channels));
    w.u32(static_cast<uint32_t>(rate));
    w.u32(static_cast<uint32_t>(rate * block));
    w.u16(static_cast<uint32_t>(block));
    w.u16(static_cast<uint32_t>(bits));
    if (extensible) {
        // The 22 bytes are the valid bits (2), the channel mask (4) and the sub-format GUID (16),
        // whose first two bytes carry the format.
        w.u16(22);
        w.u16(static_cast<uint32_t>(bits));
        w.u32(0);
        w.u16(format); // the sub-format GUID starts with the plain format code
        const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        w.raw(rest, sizeof rest);
    }
    w.tag("data");
    w.u32(static_cast<uint32_t>(data.size()));
    w.raw(data.data(), data.size());
    // The RIFF size leaves out the tag and the size field themselves, hence the 8. It can be known
    // only once all chunks are written.
    uint32_t riff = static_cast<uint32_t>(w.bytes.size() - 8);
    // Copied in the host's byte order, so this relies on a little-endian machine.
    std::memcpy(w.bytes.data() + 4, &riff, 4);
    return w.bytes;
}

// Writes the lowest `bytes` bytes of each value, low byte first. The unsigned cast lets negative
// values keep their two's complement pattern: -1 in 3 bytes is FF FF FF, and 16384 in 2 bytes is
// 00 40.
std::vector<uint8_t> le(std::initializer_list<int64_t> values, int bytes) {
    std::vector<uint8_t> out;
    for (int64_t v : values)
        for (int b = 0; b < bytes; b++) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b)));
    return out;
}

// Appends the in-memory bytes of each value. T must be given explicitly at the call, since it
// decides between 4-byte and 8-byte samples.
template <class T> std::vector<uint8_t> floats(std::initializer_list<T> values) {
    std::vector<uint8_t> out;
    for (T v : values) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
    return out;
}

// Collects log lines for as long as it lives. The sink holds a pointer to this object, so the
// destructor has to take it out before the vector goes away, and the object must stay where it was
// built.
struct Logged {
    std::vector<std::string> lines;
    Logged() {
        logging::setSink([this](logging::Level, const std::string& l) { lines.push_back(l); });
    }
    ~Logged() { logging::setSink({}); }
    // The text must lie within a single line; it is not searched for across lines.
    bool has(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// One input file with the sample rate and mono samples it should decode to; `what` names the case
// in failure messages.
struct DecodeCase {
    const char* what;
    std::vector<uint8_t> file;
    int rate;
    std::vector<float> expected;
};

TEST(AudioClipTest, DecodesEveryPcmWidthAndFloatDownToMono) {
    // Integers are divided by half their range: 8-bit is centred on 128, so 255 gives 127 / 128
    // and 0 gives -1, while 24-bit 4194304 / 8388608 gives 0.5. Channels are averaged after
    // conversion: 16384 and 0 give (0.5 + 0) / 2 = 0.25. In the out-of-range case -2 is first
    // clipped to -1, so with 0.5 the frame averages -0.25, and NaN with 1 gives 0.5.
    const DecodeCase cases[] = {
        {"8-bit unsigned", makeWav(1, 1, 8000, 8, {128, 255, 0, 192}), 8000, {0.0f, 127.0f / 128, -1.0f, 0.5f}},
        {"16-bit",
         makeWav(1, 1, 22050, 16, le({0, 16384, -32768, 32767}, 2)),
         22050,
         {0.0f, 0.5f, -1.0f, 32767.0f / 32768}},
        {"24-bit", makeWav(1, 1, 44100, 24, le({4194304, -8388608, -1}, 3)), 44100, {0.5f, -1.0f, -1.0f / 8388608}},
        {"32-bit", makeWav(1, 1, 48000, 32, le({1073741824, -2147483648LL}, 4)), 48000, {0.5f, -1.0f}},
        {"float", makeWav(3, 1, 48000, 32, floats<float>({0.25f, -0.75f})), 48000, {0.25f, -0.75f}},
        {"double", makeWav(3, 1, 48000, 64, floats<double>({0.125, -0.5})), 48000, {0.125f, -0.5f}},
        {"stereo 16-bit averaged", makeWav(1, 2, 16000, 16, le({16384, 0, -16384, -16384}, 2)), 16000, {0.25f, -0.5f}},
        {"extensible stereo float",
         makeWav(3, 2, 48000, 32, floats<float>({1.0f, 0.0f, 0.5f, 0.5f}), true),
         48000,
         {0.5f, 0.5f}},
        {"odd chunk before fmt", makeWav(1, 1, 8000, 16, le({16384}, 2), false, true), 8000, {0.5f}},
        // Floats beyond full scale clip to it and non-finite ones are silence, so that the channels' sum of the
        // largest floats stays a sample.
        {"float out of range",
         makeWav(3, 2, 48000, 32,
                 floats<float>({3.0e38f, 3.0e38f, -2.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f})),
         48000,
         {1.0f, -0.25f, 0.5f}},
        {"double out of range", makeWav(3, 1, 48000, 64, floats<double>({1e300, -1.5})), 48000, {1.0f, -1.0f}},
    };
    for (const auto& c : cases) {
        auto clip = AudioClip::loadMemory("prueba", c.file);
        ASSERT_TRUE(clip) << c.what;
        EXPECT_EQ(clip->sampleRate(), c.rate) << c.what;
        // A wrong length must stop the test here, because the loop below indexes the samples by
        // the expected count.
        ASSERT_EQ(clip->length(), static_cast<int>(c.expected.size())) << c.what;
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_NEAR(clip->samples()[i], c.expected[i], 1e-6f) << c.what << " sample " << i;
    }
}

TEST(AudioClipTest, RefusesBrokenOrUnsupportedFilesWithAWarning) {
    std::vector<uint8_t> good = makeWav(1, 1, 8000, 16, le({1, 2, 3}, 2));
    // 24 bytes hold the 12-byte RIFF header, the 8-byte chunk header and just 4 of the 16 format
    // bytes.
    std::vector<uint8_t> truncatedFmt(good.begin(), good.begin() + 24);
    std::vector<uint8_t> noData = good;
    // Renaming the tag at byte 36 leaves a well-formed chunk of another kind, with no samples to
    // find.
    std::memcpy(noData.data() + 36, "junk", 4);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"text", {'h', 'o', 'l', 'a'}},
        {"truncated format", truncatedFmt},
        {"no data chunk", noData},
        {"ADPCM", makeWav(2, 1, 8000, 16, le({1, 2}, 2))},
        {"no channels", makeWav(1, 0, 8000, 16, le({1, 2}, 2))},
        {"12-bit container", makeWav(1, 1, 8000, 12, {1, 2, 3})},
        {"rate 0", makeWav(1, 1, 0, 16, le({1, 2}, 2))},
        {"no samples", makeWav(1, 1, 8000, 16, {})},
        {"bad OGG", {'O', 'g', 'g', 'S', 0, 0, 0, 0}},
    };
    for (const auto& [what, bytes] : cases) {
        // A fresh log for each case, so that one case's warning cannot satisfy the next.
        Logged log;
        EXPECT_FALSE(AudioClip::loadMemory("roto", bytes)) << what;
        EXPECT_TRUE(log.has("[Audio] sound \"roto\" could not be decoded")) << what;
    }
}

TEST(AudioClipTest, DataChunkLongerThanTheFileIsReadToTheEnd) {
    std::vector<uint8_t> wav = makeWav(1, 1, 8000, 16, le({16384, -16384, 8192}, 2));
    uint32_t huge = 0xFFFFFFFF;
    // Byte 40 is the data size. It now claims about 4 GB while 6 bytes follow, which are the three
    // 16-bit samples.
    std::memcpy(wav.data() + 40, &huge, 4);
    auto clip = AudioClip::loadMemory("abierto", wav);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->length(), 3);
    EXPECT_FLOAT_EQ(clip->samples()[2], 0.25f);
}

TEST(AudioClipTest, SavedWavLoadsBackWithinTheQuantisationStep) {
    auto original = senales::tone(440.0, 22050, 0.1, 0.9f);
    ASSERT_TRUE(original);
    std::string path = (std::filesystem::temp_directory_path() / "tarvok_audio_clip_test.wav").string();
    ASSERT_TRUE(original->saveWav(path));
    auto back = AudioClip::loadFile(path);
    // Deleted before the checks, so that a failed load does not leave the file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(back);
    // The clip is named after the file, without its directory and extension.
    EXPECT_EQ(back->name(), "tarvok_audio_clip_test");
    EXPECT_EQ(back->sampleRate(), 22050);
    ASSERT_EQ(back->length(), original->length());
    for (int i = 0; i < back->length(); i++)
        ASSERT_NEAR(back->samples()[i], original->samples()[i], 1.5f / 32767.0f) << i; // written x32767, read /32768
}

TEST(AudioClipTest, DecodesOggVorbisDownToMono) {
    auto clip = AudioClip::loadMemory("ogg", std::span<const uint8_t>(kToneOgg, kToneOggSize));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleRate(), 22050);
    // A quarter of a second at 22050 Hz is 5512.5 samples.
    EXPECT_NEAR(clip->length(), 5512, 2);
    // The ends are cut off so that the tone's edges do not disturb the frequency and peak
    // measurements.
    std::vector<float> s(clip->samples().begin() + 500, clip->samples().end() - 500);
    EXPECT_NEAR(senales::frequency(s, 22050), 440.0, 2.0);
    // Left at half scale and a silent right average to a quarter.
    EXPECT_NEAR(senales::peak(s), 0.25f, 0.03f);
}

// The tone's comment header is one 96-byte packet on the second page: the vendor length at byte 107, the
// comment count at 163, the one comment's length at 167, the setup header from byte 196. Lengths that run past
// the packet (even while the file goes on) or a file cut inside it are refused with their reason.
TEST(AudioClipTest, CommentHeadersThatOverrunTheirPacketAreRefused) {
    // `en` and `valor` describe a four-byte overwrite, and an `en` of 0 means that nothing is
    // overwritten. The one-byte case is the tightest: the comment's text starts at 171, so a
    // length of 25 ends at 196 and swallows the packet's last byte, which the format needs for its
    // framing bit.
    struct Caso {
        const char* nombre;
        size_t en;
        uint32_t valor; // written little-endian at `en`
        size_t cortar;  // bytes kept, 0 for all
    };
    const Caso casos[] = {
        {"sixteen comments", 163, 16, 0},
        {"a comment one byte too long", 167, 25, 0},
        {"a vendor string past the packet", 107, 200, 0},
        {"a count near 2^32", 163, 0xFFFFFFF0u, 0},
        {"the file ends inside the packet", 0, 0, 150},
    };
    // Stops before any copying or patching if the tone is too short for the cuts and offsets used
    // in the cases.
    ASSERT_GT(kToneOggSize, 200u);
    ASSERT_EQ(kToneOgg[163], 1); // the layout the cases assume
    for (const Caso& c : casos) {
        std::vector<uint8_t> ogg(kToneOgg, kToneOgg + (c.cortar ? c.cortar : kToneOggSize));
        if (c.en)
            for (int k = 0; k < 4; k++) ogg[c.en + k] = static_cast<uint8_t>(c.valor >> (8 * k));
        Logged log;
        EXPECT_FALSE(AudioClip::loadMemory("ogg", ogg)) << c.nombre;
        // Looks for the specific reason, since a general decoding warning would also appear if the
        // file were refused for something else.
        EXPECT_TRUE(log.has("comment header")) << c.nombre;
    }
}

TEST(AudioClipTest, MissingFileAndBadRatesGiveNull) {
    Logged log;
    EXPECT_FALSE(AudioClip::loadFile("/nonexistent/tarvok/sonido.wav"));
    EXPECT_TRUE(log.has("could not be opened"));
    const float s[] = {0.0f, 1.0f};
    // Sample rates of 10 and 1000000 lie on either side of the accepted range, and the stream
    // after them is refused for its empty callback.
    EXPECT_FALSE(AudioClip::fromSamples("lento", s, 10));
    EXPECT_FALSE(AudioClip::fromSamples("rapido", s, 1000000));
    EXPECT_FALSE(AudioClip::stream("sin", 16000, {}));
    // Non-finite samples are replaced by silence rather than causing a refusal, and the valid
    // sample beside them is kept.
    const float bad[] = {NAN, INFINITY, 0.5f};
    auto clip = AudioClip::fromSamples("sucio", bad, 8000, true);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->loop());
    EXPECT_EQ(clip->samples()[0], 0.0f);
    EXPECT_EQ(clip->samples()[1], 0.0f);
    EXPECT_EQ(clip->samples()[2], 0.5f);
}

} // namespace
