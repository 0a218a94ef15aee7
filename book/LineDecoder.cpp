/* Decodes one book line from the packed text into its DisplayLine and reads
 * the character runs of a CellLine. Positions handed to readCellRun and
 * readCellField are 1-based byte positions in the PackedText; every byte is
 * read through BookImage::textByte, which gives CR outside the area, so even
 * a damaged image cannot make the decoder walk off it. */
#include "book/LineDecoder.h"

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

void appendCapped(std::string& out, char c) {
    if (out.size() < kDisplayLineCapacity) out.push_back(c);
}

void appendCapped(std::string& out, std::string_view s) {
    const std::size_t room = kDisplayLineCapacity - out.size();
    out.append(s.substr(0, room));
}

std::string decodeCellLine(const BookImage& book, std::size_t p, bool withAttributes) {
    std::string out;
    while (byteAt(book, p) != kCR && out.size() < kDisplayLineCapacity) {
        const CellRun run = readCellRun(book, p, withAttributes, 0);
        if (!run.complete) break;
        const char c = run.ch < 0x20 ? ' ' : static_cast<char>(run.ch);
        const std::size_t n = std::min<std::size_t>(run.count, kDisplayLineCapacity - out.size());
        out.append(n, c);
    }
    return out;
}

std::string decodeOrdinaryLine(const BookImage& book, std::size_t p, bool keepToggles) {
    std::string out;
    const bool packed = book.packedFlag() != 0;
    const bool literal = packed && byteAt(book, p) == kLiteralMarker;
    if (literal) ++p;
    const bool codes = packed && !literal;
    for (std::uint8_t b = byteAt(book, p); b != kCR && out.size() < kDisplayLineCapacity; b = byteAt(book, ++p)) {
        if (b == kTab) {
            appendCapped(out, std::string_view("        "));
        } else if (codes && isDictionaryCode(b)) {
            appendCapped(out, book.dictionaryEntry(b - kFirstDictionaryCode));
        } else if (keepToggles || !isToggleByte(b)) {
            appendCapped(out, static_cast<char>(b));
        }
    }
    return out;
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

std::string lineTextAt(const BookImage& book, DecoderState& state, int n, bool keepToggles) {
    if (n < 1 || n > kMaxLines) return {};
    std::size_t p = static_cast<std::size_t>(book.lineIndex(n)) + 1;
    const std::uint8_t kind = byteAt(book, p);
    const bool cell = kind == kCellLineWithAttributes || kind == kCellLineWithoutAttributes;
    state.lastLineIsCell = cell;
    if (cell) return decodeCellLine(book, p + 1, kind == kCellLineWithAttributes);
    return decodeOrdinaryLine(book, p, keepToggles);
}

std::string lineText(const BookImage& book, DecoderState& state, int n, bool keepToggles) {
    if (n < 1 || n > book.lineCount()) return {};
    return lineTextAt(book, state, n, keepToggles);
}

void clearLineKind(DecoderState& state) { state.lastLineIsCell = false; }

}  // namespace quire
