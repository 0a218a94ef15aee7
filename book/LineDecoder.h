// Decoding one book line from the packed text into its DisplayLine, and
// reading the character runs of a CellLine. Works in place on the image: a
// line is found through the LineIndex and decoded again at every use.
#pragma once

#include <cstdint>
#include <string>

#include "book/BookImage.h"

namespace quire {

constexpr std::size_t kDisplayLineCapacity = 255;

// The decoder's one piece of state: whether the line decoded last was a CellLine.
struct DecoderState {
    bool lastLineIsCell = false;
};

struct CellRun {
    std::uint8_t attr = 0;
    std::uint8_t ch = 0;
    std::uint8_t count = 0;
    int bytesRead = 0;
    bool complete = false;  // false: a CR stood where a field was expected (or the line had ended)
};

// The text form of line n (1..lineCount): at most 255 characters. For n above
// lineCount the result is empty and lastLineIsCell stays as it was.
std::string lineText(const BookImage& book, DecoderState& state, int n, bool keepToggles);
// The same for any LineIndex entry, also past lineCount (the menu lines).
std::string lineTextAt(const BookImage& book, DecoderState& state, int n, bool keepToggles);
void clearLineKind(DecoderState& state);
// Reads one run at `position` (1-based byte position in the PackedText),
// advancing it. Without attributes the run takes `normalAttr`.
CellRun readCellRun(const BookImage& book, std::size_t& position, bool withAttributes, std::uint8_t normalAttr);

// Value of one CellRun field at the 1-based position (raw byte or 00 00 digit escape).
std::uint8_t readCellField(const BookImage& book, std::size_t& position, int& bytesRead);

}  // namespace quire
