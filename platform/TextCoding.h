// Code page 437 text and the UTF-8 of Linux text files, both ways: the text
// files quire writes show each code page 437 character as the Unicode
// character the screen shows for it, and a text file quire reads may be
// UTF-8 (valid UTF-8 that holds characters beyond ASCII) or code page 437
// bytes.
#pragma once

#include <string>
#include <string_view>

#include "pc/Utf8.h"

namespace quire {

// Each byte as the UTF-8 of its code page 437 glyph; printable ASCII stays
// as it is, tabs and line ends pass, other control codes and 7Fh become
// their glyphs (15h the section sign).
std::string cp437ToUtf8(std::string_view cp437);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF) and at least one is beyond ASCII.
bool isUtf8BeyondAscii(std::string_view bytes);

// The bytes of a text file as code page 437: UTF-8 (see above) converted
// character by character, '?' for a character code page 437 lacks and a
// leading byte-order mark dropped; any other file unchanged.
std::string textFileToCp437(std::string_view bytes);

}  // namespace quire
