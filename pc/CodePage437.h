// Code page 437, the PC's character set: the one table of the glyph every
// code 00h..FFh shows as a Unicode character, and the rules that go between
// the code page and Unicode. Codes are bytes; characters are Unicode scalar
// values. Callers differ on purpose in how control codes go, so each rule is
// named for the text it serves, side by side:
//
//   back to a code     typedCharToCp437   a character typed at the keyboard:
//                                         ASCII stands for itself (controls
//                                         included), others from 80h up
//                      glyphToCp437       a glyph of the code page: every
//                                         glyph from 01h counts (U+263A is
//                                         01h, U+2302 7Fh), plus tab and form
//                                         feed as themselves
//   forward to UTF-8   glyphsToUtf8       every byte as its glyph
//                      screenTextToUtf8   printable ASCII, tab, CR and LF as
//                                         they are, every other byte (7Fh and
//                                         the other controls) as its glyph
//                      sourceTextToUtf8   every byte below 80h as it is,
//                                         controls and 7Fh included; the
//                                         upper half as its glyph
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quire {

// The glyph code `code` shows as, control codes 00h-1Fh and 7Fh included
// (00h shows as a space, FFh as the no-break space).
char32_t cp437Glyph(std::uint8_t code);

// The code for a typed character, if the code page has one: a character
// below 80h is its own code, any other the code from 80h up that shows it.
std::optional<std::uint8_t> typedCharToCp437(char32_t ch);
// The code whose glyph is `ch`, searched from 01h up (U+0020 gives 20h,
// never 00h); the controls U+0009 and U+000C give 09h and 0Ch, the tab and
// the form feed; no code for any other control or a character outside the
// code page.
std::optional<std::uint8_t> glyphToCp437(char32_t ch);

// Each byte as the UTF-8 of its glyph.
std::string glyphsToUtf8(std::string_view cp437);
// Text shown or written as a screen shows it: printable ASCII, tab, CR and
// LF pass; every other byte is the UTF-8 of its glyph (15h the section sign,
// 7Fh the house).
std::string screenTextToUtf8(std::string_view cp437);
// Code page 437 source text read as UTF-8: bytes below 80h, every control
// and 7Fh among them, pass (so line ends stay line ends); the upper half is
// the UTF-8 of its glyph.
std::string sourceTextToUtf8(std::string_view cp437);

}  // namespace quire
