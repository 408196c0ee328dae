// The glyphs sent for the PC character set: the right characters, and never
// a byte a terminal would act on.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "platform/posix/cp437.h"

namespace velq::platform::posix {
namespace {

// Decodes one UTF-8 character; -1 when the bytes are not exactly one.
long decode_one(const std::string& s) {
    // For an empty string s[0] is the terminating zero, so extra is 0 and the length test below
    // gives -1.
    const auto b0 = static_cast<unsigned char>(s[0]);
    int extra = b0 < 0x80 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
    // 0x80..0xBF only continue a character, and 0xC0 and 0xC1 could only start an overlong form.
    if (b0 >= 0x80 && b0 < 0xC2) return -1;
    if (s.size() != static_cast<std::size_t>(extra + 1)) return -1;
    // The shift leaves just the payload bits of the lead byte. E2 98 BA has extra 2, so the mask
    // is 0x0F and ch starts as 2; the loop makes it 0x98 and then 0x263A.
    long ch = extra == 0 ? b0 : b0 & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) return -1;
        ch = (ch << 6) | (b & 0x3F);
    }
    return ch;
}

TEST(Glyphs, NoCodeEverBecomesAControlCharacter) {
    for (int code = 0; code < 256; ++code) {
        std::string utf8;
        append_glyph(utf8, static_cast<std::uint8_t>(code), true);
        const long ch = decode_one(utf8);
        // Malformed UTF-8 fails here too, since decode_one gives -1 for it.
        EXPECT_GE(ch, 0x20) << "code " << code;
        // 0x7F is DEL and 0x80..0x9F are the C1 controls, which a terminal may obey even when they
        // arrive as UTF-8.
        EXPECT_FALSE(ch >= 0x7F && ch <= 0x9F) << "code " << code << " gives C1 control " << ch;

        std::string plain;
        append_glyph(plain, static_cast<std::uint8_t>(code), false);
        // Stops the test on a wrong length, because plain[0] is read next.
        ASSERT_EQ(plain.size(), 1u) << "code " << code;
        EXPECT_TRUE(plain[0] >= 0x20 && plain[0] <= 0x7E) << "code " << code;
        // Printable ASCII must stay itself and other codes become the placeholder. Codes 0, 32 and
        // 255 are held only to the printable range checked above.
        if (code > 32 && code < 127) {
            EXPECT_EQ(plain[0], code);
        }
        else if (code != 0 && code != 32 && code != 255) {
            EXPECT_EQ(plain[0], kGlyphPlaceholder) << "code " << code;
        }
    }
}

#if VELQ_CHECK_SYSTEM_CONVERTER
// The C library's own code page 437 converter is an independent reference
// for the upper half.
TEST(Glyphs, UpperHalfMatchesTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library has no CP437 converter (iconv_open UTF-8 from CP437)";
    for (int code = 128; code < 255; ++code) {
        char in[1] = {static_cast<char>(code)};
        char out[8] = {};
        // iconv advances the pointers and lowers the counts it is given, so both are set up anew
        // for each code; the bytes written are then sizeof out - outleft.
        char* inp = in;
        char* outp = out;
        std::size_t inleft = 1;
        std::size_t outleft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1)) << code;
        std::string glyph;
        append_glyph(glyph, static_cast<std::uint8_t>(code), true);
        EXPECT_EQ(glyph, std::string(out, sizeof out - outleft)) << "code " << code;
    }
    iconv_close(cd);
}
#endif

TEST(Glyphs, ControlCodePicturesAndTheReverseLookup) {
    struct Case {
        int code;
        char32_t ch;
    };
    const Case cases[] = {{1, 0x263A}, {3, 0x2665}, {7, 0x2022}, {8, 0x25D8}, {9, 0x25CB}, {10, 0x25D9},
                          {13, 0x266A}, {27, 0x2190}, {31, 0x25BC}, {127, 0x2302}, {0, 0x20}};
    for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(c.code)), c.ch) << c.code;
    // The round trip also proves that no two upper codes share a character, and it takes in code
    // 255, which the comparison with iconv leaves out.
    for (int code = 128; code < 256; ++code)
        EXPECT_EQ(unicode_to_cp437_upper(cp437_to_unicode(static_cast<std::uint8_t>(code))), code) << code;
    EXPECT_EQ(unicode_to_cp437_upper(0x263A), -1);  // lower-half glyphs are not typed characters
    EXPECT_EQ(unicode_to_cp437_upper(U'A'), -1);
    EXPECT_EQ(unicode_to_cp437_upper(0x20AC), -1);  // the euro sign has no code
}

}  // namespace
}  // namespace velq::platform::posix
