// Decoding one book line from the packed text into its DisplayLine, through
// the line reader (book/LineReader.h, which also reads the character runs of
// a CellLine). Works in place on the image: a line is found through the
// LineIndex and decoded again at every use.
#pragma once

#include <cstdint>
#include <string>

#include "book/BookImage.h"
#include "book/LineReader.h"

namespace quire {

constexpr std::size_t kDisplayLineCapacity = 255;

// The decoder's one piece of state: whether the line decoded last was a CellLine.
struct DecoderState {
    bool lastLineIsCell = false;
};

// The text form of line n (1..lineCount): at most 255 characters. For n above
// lineCount the result is empty and lastLineIsCell stays as it was.
std::string lineText(const BookImage& book, DecoderState& state, int n, bool keepToggles);
// The same for any LineIndex entry, also past lineCount (the menu lines).
std::string lineTextAt(const BookImage& book, DecoderState& state, int n, bool keepToggles);
void clearLineKind(DecoderState& state);

}  // namespace quire
