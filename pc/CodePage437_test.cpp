// Tests of the code page 437 table and of its rules, side by side on the
// characters where the rules part: the glyphs of control codes (01h, 7Fh),
// a letter of the upper half, and the controls tab and form feed.
#include "pc/CodePage437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

#include "pc/Utf8.h"

namespace quire {
namespace {

using Code = std::optional<std::uint8_t>;

// ---- The table -------------------------------------------------------------------

TEST(Cp437Glyphs, Anchors) {
    struct Case {
        std::uint8_t code;
        char32_t expected;
    };
    // The rows take both ends of the table, the step from 7Fh to 80h, and control codes that must
    // show as pictures: 0Ah is U+25D9 here, not a line feed.
    const Case cases[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x0A, 0x25D9}, {0x15, 0x00A7}, {0x18, 0x2191}, {0x19, 0x2193},
        {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 'A'},    {0x7E, '~'},    {0x7F, 0x2302}, {0x80, 0x00C7},
        {0x82, 0x00E9}, {0xAE, 0x00AB}, {0xAF, 0x00BB}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500},
        {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE1, 0x00DF}, {0xFE, 0x25A0},
        {0xFF, 0x00A0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(cp437Glyph(c.code)), static_cast<std::uint32_t>(c.expected))
            << "code " << int(c.code);
}

TEST(Cp437Glyphs, NoControlCharactersAndAllDistinctButTheBlanks) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        const char32_t ch = cp437Glyph(static_cast<std::uint8_t>(code));
        // The two ranges are the controls below 20h and those from 7Fh to 9Fh. U+00A0 lies just
        // past the second, so the no-break space of FFh passes.
        EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << "code " << code << " is a control character";
        // Code 00h shows the same space as 20h. If it went into the set, 20h would be reported as
        // a repeat.
        if (code != 0x00) {
            EXPECT_TRUE(seen.insert(ch).second) << "code " << code << " repeats a glyph";
        }
    }
}

// The upper half agrees with the system's own code page 437 converter.
TEST(Cp437Glyphs, UpperHalfAgreesWithIconv) {
    // Naming the byte order keeps iconv from putting a byte order mark first, which would take up
    // the four bytes meant for the character. A failed open gives -1, not null.
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library has no CP437 converter";
    // The lower half is left out because a converter takes codes such as 01h as control
    // characters, where this table gives glyphs. The counter is an int, since a byte could never
    // pass FFh and end the loop.
    for (int code = 0x80; code <= 0xFF; ++code) {
        char in = static_cast<char>(code);
        unsigned char out[4] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        // iconv moves the pointers and lowers the counts as it converts, so they are set afresh
        // for each code: one byte in, room for one UTF-32 character out.
        std::size_t inLeft = 1, outLeft = 4;
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1)) << code;
        // The bytes come lowest first: E1h gives DF 00 00 00, which makes U+00DF. The top byte is
        // made unsigned before its shift so that it cannot reach the sign bit of an int.
        const std::uint32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<std::uint32_t>(out[3]) << 24);
        EXPECT_EQ(static_cast<std::uint32_t>(cp437Glyph(static_cast<std::uint8_t>(code))), expected)
            << "code " << code;
    }
    iconv_close(cd);
}

// ---- The rules side by side ----------------------------------------------------------

// One character back to a code by both reverse rules.
TEST(Cp437Rules, BackToACode) {
    struct Case {
        const char* name;
        char32_t ch;
        Code typed;  // typedCharToCp437
        Code glyph;  // glyphToCp437
    };
    // The rules part below 80h. U+00A7 is shown by code 15h, so the glyph rule finds it, while the
    // typed rule looks only from 80h up and gives none. U+007F goes the other way: typed it is its
    // own code, but no code shows it as a glyph.
    const Case cases[] = {
        {"smiley", U'\u263A', std::nullopt, 0x01},
        {"house", U'\u2302', std::nullopt, 0x7F},
        {"e_acute", U'\u00E9', 0x82, 0x82},
        {"tab", U'\t', 0x09, 0x09},
        {"form_feed", U'\f', 0x0C, 0x0C},
        {"delete", U'\x7F', 0x7F, std::nullopt},
        {"escape", U'\x1B', 0x1B, std::nullopt},
        {"nul", U'\0', 0x00, std::nullopt},
        {"space", U' ', 0x20, 0x20},
        {"letter", U'a', 'a', 'a'},
        {"section_sign", U'\u00A7', std::nullopt, 0x15},
        {"sharp_s", U'\u00DF', 0xE1, 0xE1},
        {"no_break_space", U'\u00A0', 0xFF, 0xFF},
        {"euro_not_in_the_code_page", U'\u20AC', std::nullopt, std::nullopt},
        {"curly_quote", U'\u201C', std::nullopt, std::nullopt},
        {"a_with_macron", U'\u0100', std::nullopt, std::nullopt},
        {"emoji", U'\U0001F600', std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // An empty optional is not equal to one holding 0, so the "nul" row tells code 00h from no
        // code at all.
        EXPECT_EQ(typedCharToCp437(c.ch), c.typed) << c.name;
        EXPECT_EQ(glyphToCp437(c.ch), c.glyph) << c.name;
    }
}

// Code page 437 bytes to UTF-8 by the three forward rules.
TEST(Cp437Rules, ForwardToUtf8) {
    struct Case {
        const char* name;
        std::string in;
        std::string glyphs;  // glyphsToUtf8
        std::string screen;  // screenTextToUtf8
        std::string source;  // sourceTextToUtf8
    };
    // Tab parts the glyph rule from the other two, and form feed parts the source rule from the
    // other two. The "nul" row builds its strings by length, because a literal would end at the
    // zero byte and leave them empty.
    const Case cases[] = {
        {"smiley", "\x01", "\u263A", "\u263A", "\x01"},
        {"house", "\x7F", "\u2302", "\u2302", "\x7F"},
        {"e_acute", "caf\x82 \xE1", "caf\u00E9 \u00DF", "caf\u00E9 \u00DF", "caf\u00E9 \u00DF"},
        {"tab", "a\tb", "a\u25CBb", "a\tb", "a\tb"},
        {"form_feed", "\f", "\u2640", "\u2640", "\f"},
        {"line_ends", "a\r\n", "a\u266A\u25D9", "a\r\n", "a\r\n"},
        {"nul", std::string(1, '\0'), " ", " ", std::string(1, '\0')},
        {"ascii", "plain text", "plain text", "plain text", "plain text"},
        {"box", "\xDA\xC4\xBF\xB3\xCD", "\u250C\u2500\u2510\u2502\u2550", "\u250C\u2500\u2510\u2502\u2550",
         "\u250C\u2500\u2510\u2502\u2550"},
        {"control_glyphs", "\x15\x18\x1A", "\u00A7\u2191\u2192", "\u00A7\u2191\u2192", "\x15\x18\x1A"},
        {"no_break_space", "\xFF", "\u00A0", "\u00A0", "\u00A0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyphsToUtf8(c.in), c.glyphs) << c.name;
        EXPECT_EQ(screenTextToUtf8(c.in), c.screen) << c.name;
        EXPECT_EQ(sourceTextToUtf8(c.in), c.source) << c.name;
    }
}

TEST(Cp437Rules, EveryGlyphFromOneUpIsFoundFromItsGlyph) {
    // The loop starts at 1 because 00h shows as a space, and the search gives 20h for that.
    for (int code = 1; code < 256; ++code) {
        const auto found = glyphToCp437(cp437Glyph(static_cast<std::uint8_t>(code)));
        // An assertion that ends the test is needed here, as the next line reads the optional's
        // value.
        ASSERT_TRUE(found) << code;
        EXPECT_EQ(*found, code);
    }
}

TEST(Cp437Rules, EveryTypedUpperHalfGlyphIsFound) {
    for (int code = 0x80; code <= 0xFF; ++code)
        EXPECT_EQ(typedCharToCp437(cp437Glyph(static_cast<std::uint8_t>(code))),
                  std::optional<std::uint8_t>(static_cast<std::uint8_t>(code)));
}

TEST(Cp437Rules, GlyphTextRoundTrips) {
    std::string all;
    // Code 00h is left out, since it would come back as 20h and spoil the comparison.
    for (int code = 1; code < 256; ++code) all.push_back(static_cast<char>(code));
    const std::string utf8 = glyphsToUtf8(all);
    std::string back;
    // The header has no step because characters differ in length: U+263A takes three bytes, U+00E9
    // two and a letter one. The body moves on by the length decoded.
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = decodeUtf8(utf8, i);
        // The value and length are used only once the character is known to be valid, so a bad
        // sequence ends the test here.
        ASSERT_EQ(c.status, Utf8Status::Valid);
        back.push_back(static_cast<char>(*glyphToCp437(c.value)));
        i += static_cast<std::size_t>(c.length);
    }
    // Comparing whole strings checks order and count too: 255 codes must come back, 01h first and
    // FFh last.
    EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace quire
