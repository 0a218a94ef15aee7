// A readable account of a book image, for writers checking a book: the
// settings, the title and information lines, the sections with their first
// lines, the dictionary, and every line decoded by the viewer's own decoder
// with its kind, its stored size, its toggles and its cell runs. Text is
// shown in UTF-8 (code page 437 glyphs); line numbers are 1-based.
#pragma once

#include <string>

#include "book/BookImage.h"

namespace quire::make {

std::string dumpBook(const BookImage& book);

// One decoded line (toggles kept) in the dump's notation: <b> </b> <i> </i>
// <u> </u> for the toggles, <ff> for a form feed, <hidden> for the hidden
// character, and every other byte as its glyph.
std::string readableLine(std::string_view displayLine, std::uint8_t hiddenChar);

}  // namespace quire::make
