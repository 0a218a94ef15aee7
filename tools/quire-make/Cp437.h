// Code page 437 and UTF-8 for the authoring tool: the Unicode character of
// every code (the PC glyphs, including those of 01h..1Fh and 7Fh), the code
// of a Unicode character, and UTF-8 reading and writing. Codes are bytes
// 00h..FFh; characters are Unicode scalar values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quire::make {

// The glyph of a code as Unicode (00h shows as a space).
char32_t cp437Glyph(std::uint8_t code);
// The code whose glyph is `ch`; none for characters outside the code page.
// U+0020 gives 20h (never 00h); the controls U+0009 and U+000C give 09h and
// 0Ch, the tab and the form feed.
std::optional<std::uint8_t> cp437Code(char32_t ch);

// Appends the UTF-8 form of `ch`.
void appendUtf8(std::string& out, char32_t ch);
// The UTF-8 text of code page 437 bytes, each shown as its glyph.
std::string glyphsToUtf8(std::string_view bytes);

// One character read from UTF-8 text at `pos`: its value and byte length.
// A malformed sequence gives ok = false and a length of 1.
struct Utf8Char {
    char32_t value = 0;
    int length = 1;
    bool ok = false;
};
Utf8Char readUtf8(std::string_view text, std::size_t pos);

// "U+00E9" for messages.
std::string codePointName(char32_t ch);

}  // namespace quire::make
