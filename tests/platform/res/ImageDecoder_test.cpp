// The resource store's image decoder: PNG only, by signature; sizes capped before decoding; inflated data
// bounded by what the header's size needs.
#include "PngFixture.h"

#include "platform/res/ImageDecoder.h"
#include "platform/res/Printable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace png_fixture;

// Checks the image decoder against PNGs assembled in memory, then the file reader and the text
// escaping that sit beside it. One test compares exact pixels; the next runs a table of bad
// inputs, each paired with words its error must contain. File reading is tried only on paths that
// must fail. The escaping test compares whole strings, covering control characters and broken
// UTF-8.
TEST(ImageDecoderTest, APngDecodesToItsExactPixels) {
    std::vector<uint8_t> file = gradient(5, 3);
    std::string err;
    resources::DecodedImage img = resources::decodeImage(file, err);
    ASSERT_TRUE(img.valid()) << err;
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.height, 3);
    // Four bytes a pixel, rows from the top: (2 * 5 + 4) * 4 = 56.
    const uint8_t* p = img.rgba.get() + (2 * 5 + 4) * 4; // (4, 2)
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{4, 2, 6, 255}));
}

TEST(ImageDecoderTest, AnythingButAPngOfAllowedSizeIsRefusedWithAReason) {
    std::vector<uint8_t> longData(1u << 20, 0); // a megabyte of rows for a picture that needs 257 bytes
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The oversized pictures carry only a few bytes of data, so the expected reason shows that the
    // header's size is judged before the data. 8192 x 8192 has sides far shorter than 100000 but
    // 67 million pixels.
    const std::vector<Case> cases = {
        {"a signature-less TGA", kTgaBomb, "not a PNG"},
        {"nothing", {}, "not a PNG"},
        {"a signature and nothing more", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, "damaged"},
        {"a side above the cap", png(100000, 1, {0, 1, 2, 3, 4}), "above the limit"},
        {"more pixels than the cap", png(8192, 8192, {0}), "above the limit"},
        {"data cut short",
         [] {
             auto b = gradient(16, 16);
             b.resize(b.size() / 2);
             return b;
         }(),
         "damaged"},
        {"a deflate stream far longer than the picture", png(64, 1, longData), "damaged"},
        {"an empty image data chunk",
         [] {
             auto b = gradient(4, 4);
             std::vector<uint8_t> empty;
             chunk(empty, "IDAT", {});
             // The signature takes 8 bytes and the header chunk 25: length 4, type 4, data 13,
             // checksum 4.
             b.insert(b.begin() + 33, empty.begin(), empty.end()); // right after the header chunk
             return b;
         }(),
         "empty image data"},
    };
    for (const Case& c : cases) {
        std::string err;
        resources::DecodedImage img = resources::decodeImage(c.bytes, err);
        EXPECT_FALSE(img.valid()) << c.what;
        // Matching the reason shows that the input failed at the intended check and not at some
        // other one.
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    }
}

TEST(ImageDecoderTest, AFileIsReadOnlyWhenRegular) {
    std::string err;
    // A device that never runs out of data: reading it to the end would not finish, so it has to
    // be refused by its kind.
    EXPECT_FALSE(resources::decodeImageFile("/dev/zero", err).valid());
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    EXPECT_FALSE(resources::decodeImageFile("/no/existe.png", err).valid());
    EXPECT_FALSE(err.empty());
}

TEST(PrintableTest, KeepsTextAndEscapesEverythingElse) {
    // The string with a zero byte is given its length, since a plain literal would end at that
    // byte.
    const std::pair<std::string, std::string> cases[] = {
        {"Texturas/pino", "Texturas/pino"},  {"Ñandú árbol", "Ñandú árbol"},
        {std::string("a\0b", 3), "a\\x00b"}, {"línea\nnueva\x1b[31m", "línea\\x0anueva\\x1b[31m"},
        {"\xff\xfe", "\\xff\\xfe"},          {"\xc3", "\\xc3"}, // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                             // an overlong slash
        {"\xc2\x85", "\\xc2\\x85"},                             // a C1 control character
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                    // a surrogate
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(resources::printable(in), out) << out;
    // The limit covers the kept text; the dots come on top of it.
    EXPECT_EQ(resources::printable(std::string(1000, 'a'), 10), "aaaaaaaaaa...");
}

} // namespace
