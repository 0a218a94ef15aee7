/* Decodes one book line from the packed text into its DisplayLine. The
 * bytes are walked by the line reader (book/LineReader.h), which reads every
 * byte through BookImage::textByte, so even a damaged image cannot make the
 * decoder walk off the area. */
#include "book/LineDecoder.h"

#include <algorithm>

namespace quire {

namespace {

void appendCapped(std::string& out, std::size_t count, char c) {
    out.append(std::min(count, kDisplayLineCapacity - out.size()), c);
}

void appendCapped(std::string& out, std::string_view s) {
    out.append(s.substr(0, kDisplayLineCapacity - out.size()));
}

// A cell run shows as count copies of its character, one below 20h as a space.
std::string decodeCellLine(LineReader r) {
    std::string out;
    LineItem item;
    while (out.size() < kDisplayLineCapacity && readItem(r, item)) {
        appendCapped(out, item.run.count, item.run.ch < 0x20 ? ' ' : static_cast<char>(item.run.ch));
    }
    return out;
}

// The reader is taken by value: a local of its own, which the characters
// stored into the string cannot alias, stays in registers.
std::string decodeOrdinaryLine(LineReader r, bool keepToggles) {
    std::string out;
    LineItem item;
    while (out.size() < kDisplayLineCapacity && readItem(r, item)) {
        switch (item.kind) {
        case LineItemKind::Tab: appendCapped(out, 8, ' '); break;
        case LineItemKind::LetterGroup: appendCapped(out, item.letters); break;
        case LineItemKind::Toggle:
            if (keepToggles) out.push_back(static_cast<char>(item.byte));
            break;
        default: out.push_back(static_cast<char>(item.byte)); break;
        }
    }
    return out;
}

}  // namespace

std::string lineTextAt(const BookImage& book, DecoderState& state, int n, bool keepToggles) {
    if (n < 1 || n > kMaxLines) return {};
    LineReader r = openLine(book, n, KindRule::KindByteFirst);
    state.lastLineIsCell = r.cell;
    if (r.cell) return decodeCellLine(r);
    return decodeOrdinaryLine(r, keepToggles);
}

std::string lineText(const BookImage& book, DecoderState& state, int n, bool keepToggles) {
    if (n < 1 || n > book.lineCount()) return {};
    return lineTextAt(book, state, n, keepToggles);
}

void clearLineKind(DecoderState& state) { state.lastLineIsCell = false; }

}  // namespace quire
