// The UTF-8 of Linux text files back to code page 437: a text file quire
// reads may be UTF-8 (valid UTF-8 that holds characters beyond ASCII) or
// code page 437 bytes. (The files quire writes show each character as the
// screen shows it: screenTextToUtf8 in pc/CodePage437.h.)
#pragma once

#include <string>
#include <string_view>


namespace quire {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF) and at least one is beyond ASCII.
bool isUtf8BeyondAscii(std::string_view bytes);

// The bytes of a text file as code page 437: UTF-8 (see above) converted
// character by character, '?' for a character code page 437 lacks and a
// leading byte-order mark dropped; any other file unchanged.
std::string textFileToCp437(std::string_view bytes);

}  // namespace quire
