/*
 * Checks the text helpers: UTF-8 counting, cutting, case and character classes, URI escaping,
 * Base64 and SHA-256. Inputs are mostly accented or malformed, since that is where bytes and
 * characters part ways. The file digest is compared with the digest of the same bytes in memory,
 * using a temporary file that the test removes.
 */
#include "platform/util/Digest.h"
#include "platform/util/Uri.h"
#include "platform/util/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

TEST(Utf8Test, CountsCutsAndUppercasesSpanishText) {
    const std::string s = "¡Añádeme, pingüino!";
    // Length counts code points: the four accented or inverted characters take two bytes each, so
    // these 19 characters fill 23 bytes.
    EXPECT_EQ(utf8::length(s), 19u);
    EXPECT_EQ(utf8::cut(s, 4), "¡Añá");
    EXPECT_EQ(utf8::cut(s, 100), s);
    EXPECT_EQ(utf8::cut("", 3), "");
    EXPECT_EQ(utf8::toUpper("árbol ñandú pingüino éxito ímpetu óvalo"), "ÁRBOL ÑANDÚ PINGÜINO ÉXITO ÍMPETU ÓVALO");
    EXPECT_EQ(utf8::toLower("ÑANDÚ"), "ñandú");
    // The no-break space U+00A0 is trimmed like ordinary white space.
    EXPECT_EQ(utf8::trim("\t  Ana Pérez \u00a0\n"), "Ana Pérez");
    EXPECT_EQ(utf8::trim("   "), "");
}

TEST(Utf8Test, InvalidBytesNeverCrashAndCountAsOneCharacter) {
    // The pieces are joined at run time because in "\xFFb" the b would be read as part of the hex
    // escape. The cut-off pair E2 82 counts once, which gives a, C3, FF, b and that pair: five.
    const std::string bad = std::string("a\xC3") + "\xFF" + "b" + "\xE2\x82"; // truncated sequences
    EXPECT_EQ(utf8::length(bad), 5u);
    std::u32string d = utf8::decode(bad);
    EXPECT_EQ(d[0], U'a');
    EXPECT_EQ(d[1], U'\uFFFD');
    EXPECT_EQ(utf8::decode("\xC0\xAF")[0], U'\uFFFD'); // overlong '/'
}

TEST(Utf8Test, LetterAndDigitClasses) {
    struct Case {
        char32_t c;
        bool letterOrDigit;
    };
    const Case cases[] = {{U'a', true}, {U'Z', true}, {U'5', true}, {U'ñ', true}, {U'É', true}, {U'ж', true},
                          {U'中', true}, {U'_', false}, {U' ', false}, {U'-', false}, {U'¡', false}, {U'★', false},
                          {U'٣', true}};
    for (const auto& c : cases) EXPECT_EQ(utf8::isLetterOrDigit(c.c), c.letterOrDigit) << static_cast<uint32_t>(c.c);
}

TEST(UriTest, EscapesDataAsUriComponents) {
    EXPECT_EQ(uri::escapeData("Ana Pérez"), "Ana%20P%C3%A9rez");
    EXPECT_EQ(uri::escapeData("a-b_c.d~e"), "a-b_c.d~e");
    EXPECT_EQ(uri::escapeData("x&y=z/?#"), "x%26y%3Dz%2F%3F%23");
    EXPECT_EQ(uri::unescape("Ana%20P%C3%A9rez"), "Ana Pérez");
    // A percent sign without two hex digits after it is kept as it is.
    EXPECT_EQ(uri::unescape("100%"), "100%");
    // The second argument turns '+' into a space.
    EXPECT_EQ(uri::unescape("%zz+a", true), "%zz a");
}

TEST(DigestTest, Base64RoundTripsAndRejectsInvalidText) {
    // The last string needs its explicit length of 3, because it starts with a zero byte and would
    // otherwise be empty.
    for (std::string s : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
                          std::string("foob"), std::string("\x00\xff\x10", 3)}) {
        std::string enc = digest::base64Encode(s);
        auto dec = digest::base64Decode(enc);
        ASSERT_TRUE(dec.has_value()) << enc;
        EXPECT_EQ(std::string(dec->begin(), dec->end()), s);
    }
    EXPECT_EQ(digest::base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(digest::base64Encode("fo"), "Zm8=");
    // Besides bad lengths, characters and padding, unused bits must be zero: "Zm8=" is valid, but
    // the 9 in "Zm9=" leaves a 1 in the two bits that are dropped.
    for (const char* bad : {"Zm9", "Zm9v!", "Zm=v", "Z===", "Zm9vYmFy=", "Zm8==", "Zm9=", "Zg=x", "Zh=="})
        EXPECT_FALSE(digest::base64Decode(bad).has_value()) << bad;
}

TEST(DigestTest, Sha256OfBytesAndFiles) {
    EXPECT_EQ(digest::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string path = (std::filesystem::temp_directory_path() / "tarvok-sha-test.bin").string();
    {
        // The unnamed stream closes at the end of this statement, so the bytes are on file before
        // the digest reads them.
        std::ofstream(path, std::ios::binary) << "abc";
    }
    EXPECT_EQ(digest::sha256File(path).value_or(""), digest::sha256Hex("abc"));
    std::remove(path.c_str());
    EXPECT_FALSE(digest::sha256File(path).has_value());
}

} // namespace
