// Code page 437 conversion and UTF-8 reading.
#include "tools/quire-make/Cp437.h"

#include <gtest/gtest.h>

namespace quire::make {
namespace {

// Starts at 1 because code 00h shows as a space, whose character gives 20h, so 0 would not come
// back. Passing for the other 255 codes also proves their glyphs distinct: two codes with one
// glyph would get the same answer, and one of them would fail.
TEST(Cp437, EveryCodeFromOneUpIsFoundFromItsGlyph) {
    for (int code = 1; code < 256; ++code) {
        const auto found = cp437Code(cp437Glyph(static_cast<std::uint8_t>(code)));
        // Ends the test here when nothing is found, before the empty optional would be
        // dereferenced.
        ASSERT_TRUE(found) << code;
        EXPECT_EQ(*found, code);
    }
}

TEST(Cp437, KnownGlyphs) {
    const struct {
        std::uint8_t code;
        char32_t glyph;
    } cases[] = {{0x15, U'\u00A7'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {0x82, U'\u00E9'},
                 {0xC4, U'\u2500'}, {0xCD, U'\u2550'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'}};
    for (const auto& c : cases) EXPECT_EQ(cp437Glyph(c.code), c.glyph) << int(c.code);
}

TEST(Cp437, ControlsAndOutsiders) {
    EXPECT_EQ(cp437Code(U'\t'), 0x09);
    EXPECT_EQ(cp437Code(U'\f'), 0x0C);
    EXPECT_EQ(cp437Code(U' '), 0x20);
    EXPECT_FALSE(cp437Code(U'\u0100'));
    EXPECT_FALSE(cp437Code(U'\u201C'));  // a curly quote
    EXPECT_FALSE(cp437Code(U'\U0001F600'));
}

TEST(Utf8, ReadsAndRejects) {
    const struct {
        std::string text;
        bool ok;
        char32_t value;
        int length;
    } cases[] = {
        {"a", true, U'a', 1},
        {"\xC3\xA9", true, U'\u00E9', 2},
        {"\xE2\x95\x90", true, U'\u2550', 3},
        {"\xF0\x9F\x98\x80", true, U'\U0001F600', 4},
        {"\xC3", false, 0, 1},              // cut short
        {"\xC0\xAF", false, 0, 1},          // overlong
        {"\xED\xA0\x80", false, 0, 1},      // a surrogate
        {"\xFF", false, 0, 1},
        {"\xE2\x28\xA1", false, 0, 1},      // bad continuation
    };
    for (const auto& c : cases) {
        const Utf8Char r = readUtf8(c.text, 0);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        // A rejected sequence is checked for ok alone; the value 0 and length 1 in those rows are
        // not compared.
        if (c.ok) {
            EXPECT_EQ(r.value, c.value);
            EXPECT_EQ(r.length, c.length);
        }
    }
}

TEST(Utf8, GlyphTextRoundTrips) {
    std::string all;
    for (int code = 1; code < 256; ++code) all.push_back(static_cast<char>(code));
    const std::string utf8 = glyphsToUtf8(all);
    std::string back;
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = readUtf8(utf8, i);
        ASSERT_TRUE(c.ok);
        back.push_back(static_cast<char>(*cp437Code(c.value)));
        // Glyphs differ in UTF-8 length (the letter A takes one byte, U+00E9 two, U+2550 three),
        // so the step comes from the character just read.
        i += static_cast<std::size_t>(c.length);
    }
    EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace quire::make
