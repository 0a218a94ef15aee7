// The reader of a book line's bytes: the fields of a cell run, and find's
// rule for the hidden prefix of a decoded line.
#include "book/LineReader.h"

#include <algorithm>

namespace quire {
namespace {

std::uint8_t byteAt(const BookImage& book, std::size_t position) {
    // Position 0 does not exist; treat it like the outside of the area.
    return position == 0 ? kCR : book.textByte(position - 1);
}

std::uint8_t escapeValue(std::uint8_t digit) {
    switch (digit) {
        case '1': return 0x09;
        case '2': return 0x0A;
        case '3': return 0x0D;
        case '4': return 0x1A;
        case '5': return 0x1B;
        default: return 0x00;
    }
}

}  // namespace

std::uint8_t readCellField(const BookImage& book, std::size_t& position, int& bytesRead) {
    const std::uint8_t b = byteAt(book, position);
    if (b == 0x00 && byteAt(book, position + 1) == 0x00) {
        const std::uint8_t digit = byteAt(book, position + 2);
        if (digit == kCR) {
            // A raw CR always ends the line, even where an escape's digit
            // should stand: the escape stops in front of it.
            position += 2;
            bytesRead += 2;
            return 0x00;
        }
        position += 3;
        bytesRead += 3;
        return escapeValue(digit);
    }
    position += 1;
    bytesRead += 1;
    return b;
}

CellRun readCellRun(const BookImage& book, std::size_t& position, bool withAttributes, std::uint8_t normalAttr) {
    CellRun run;
    if (byteAt(book, position) == kCR) return run;
    run.attr = withAttributes ? readCellField(book, position, run.bytesRead) : normalAttr;
    if (byteAt(book, position) == kCR) return run;
    run.ch = readCellField(book, position, run.bytesRead);
    if (byteAt(book, position) == kCR) return run;
    run.count = readCellField(book, position, run.bytesRead);
    run.complete = true;
    return run;
}

int hiddenPrefixLength(std::string_view line) {
    if (startsWithScreenOnlyMarker(line)) return 3;
    if (startsWithProgramTag(line)) {
        const std::size_t close = line.size() > 3 ? line.find(']', 3) : std::string_view::npos;
        const int end = close == std::string_view::npos ? static_cast<int>(line.size()) + 1 : static_cast<int>(close) + 1;
        return std::max(end, 4);
    }
    return 0;
}

}  // namespace quire
