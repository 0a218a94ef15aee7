/* Small rules shared by the readers: widths and the prefixes the viewer
 * gives a meaning to at the start of a line. */
#include "tools/quire-make/BookSource.h"

#include "book/BookImage.h"
#include "book/LineReader.h"

namespace quire::make {

int wrapWidth(const BookSettings& settings) { return settings.width > 0 ? settings.width : 78 - settings.margin; }

int windowWidth(const BookSettings& settings) { return 80 - settings.margin; }

bool beginsLikeAMarker(std::string_view bytes) {
    return startsWithProgramTag(bytes) || startsWithScreenOnlyMarker(bytes) ||
           (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) == kCellLineWithAttributes);
}

std::string guardLineStart(std::string bytes) {
    if (!beginsLikeAMarker(bytes)) return bytes;
    return std::string{static_cast<char>(kBoldOn), static_cast<char>(kBoldOff)} + bytes;
}

}  // namespace quire::make
