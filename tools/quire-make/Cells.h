// The lines of a ```cells block: each a row of character runs,
// [ATTRIBUTE:]CHARACTER[*COUNT] separated by blanks, e.g. 1Fh:═*40 '-'*10
// C4h*20. A character is one character of code page 437 or one with a
// look-alike of one glyph there (━ for ═; quoted when it is a blank), or
// its code; an attribute is a byte such as 1Fh. Either every run of a line
// has an attribute or none has.
#pragma once

#include <optional>
#include <string_view>

#include "tools/quire-make/BookSource.h"

namespace quire::make {

// The cell line that `text` (UTF-8) describes, or none after an error;
// `pos` is where the text starts.
std::optional<BookLine> readCellLine(std::string_view text, SourcePos pos, Diagnostics& diagnostics);

// A byte written as "1Fh" or "0x1F".
std::optional<int> hexByte(std::string_view s);

}  // namespace quire::make
