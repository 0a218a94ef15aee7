// The one reader of a book line's bytes: it walks a line of the PackedText
// into items (a character, a letter group, a toggle, a tab, the hidden
// character, a cell run) and knows the two rules for the prefixes that the
// text window does not show. The decoder (lineText), the text window's row
// renderer and the book makers all read lines through it.
//
// Positions are 1-based byte positions in the PackedText (the LineIndex entry
// + 1). Every byte is read through BookImage::textByte, which gives CR
// outside the area, so even a damaged image cannot make a reader walk off it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "book/BookImage.h"

namespace quire {

// One run of a CellLine: the character `ch` `count` times in `attr`.
struct CellRun {
    std::uint8_t attr = 0;
    std::uint8_t ch = 0;
    std::uint8_t count = 0;
    int bytesRead = 0;
    bool complete = false;  // false: a CR stood where a field was expected (or the line had ended)
};

// Reads one run at `position`, advancing it. Without attributes the run
// takes `normalAttr`.
CellRun readCellRun(const BookImage& book, std::size_t& position, bool withAttributes, std::uint8_t normalAttr);
// Value of one CellRun field at the position (raw byte or 00 00 digit escape).
std::uint8_t readCellField(const BookImage& book, std::size_t& position, int& bytesRead);

// ---- The two places the kind of a line is read ------------------------------
// A line starts with a CellLine kind byte (1Bh, 00h) or, in a packed book,
// with the literal marker (01h) that turns the dictionary codes off. The two
// readers of the design look at these in different orders, and so do ours:
enum class KindRule {
    // lineText: the first byte is the kind byte; only an ordinary line can
    // then begin with the literal marker. "01h 1Bh ..." is an ordinary
    // literal line whose text begins with ESC.
    KindByteFirst,
    // The text window: in a packed book a literal marker is passed over
    // first, and the kind byte is looked for after it. "01h 1Bh ..." is
    // drawn as a cell line with attributes.
    LiteralMarkerFirst,
};

enum class LineItemKind : std::uint8_t {
    Character,    // one byte that stands for itself (a form feed included)
    LetterGroup,  // a dictionary code of a packed, non-literal line
    Toggle,       // one of the six attribute toggles
    Tab,          // eight columns of blanks
    Hidden,       // the book's hiddenChar: kept in the text, never shown
    CellRun,      // one complete run of a CellLine
};

struct LineItem {
    LineItemKind kind = LineItemKind::Character;
    std::uint8_t byte = 0;     // the byte as stored (of a cell run: its character)
    std::string_view letters;  // LetterGroup: the characters it stands for
    CellRun run;               // CellRun: the run
    // Characters of the decoded text (without toggles) the item stands for.
    int width() const {
        switch (kind) {
        case LineItemKind::Toggle: return 0;
        case LineItemKind::Tab: return 8;
        case LineItemKind::LetterGroup: return static_cast<int>(letters.size());
        case LineItemKind::CellRun: return run.count;
        default: return 1;
        }
    }
};

struct LineReader {
    const BookImage* book = nullptr;
    std::size_t position = 0;  // of the next byte
    bool cell = false;            // a CellLine
    bool withAttributes = false;  // a CellLine whose runs carry attributes
    bool literal = false;         // a literal marker stood at the start
    bool codes = false;           // dictionary codes stand for letter groups
    std::uint8_t hidden = 0;      // the book's hiddenChar
    std::uint8_t normalAttr = 0;  // the attribute of runs without one
};

inline std::uint8_t nextByte(const LineReader& r);

// A reader at the start of the line whose first byte is at `position`, past
// its kind byte or literal marker as `rule` has them.
inline LineReader openLineAt(const BookImage& book, std::size_t position, KindRule rule, std::uint8_t normalAttr = 0) {
    LineReader r;
    r.book = &book;
    r.position = position;
    r.hidden = book.hiddenChar();
    r.normalAttr = normalAttr;
    const bool packed = book.packedFlag() != 0;
    auto takeKind = [&r] {
        const std::uint8_t kind = nextByte(r);
        r.cell = kind == kCellLineWithAttributes || kind == kCellLineWithoutAttributes;
        r.withAttributes = kind == kCellLineWithAttributes;
        if (r.cell) ++r.position;
    };
    auto takeLiteralMarker = [&r, packed] {
        r.literal = packed && nextByte(r) == kLiteralMarker;
        if (r.literal) ++r.position;
    };
    if (rule == KindRule::KindByteFirst) {
        takeKind();
        if (!r.cell) takeLiteralMarker();
    } else {
        takeLiteralMarker();
        takeKind();
    }
    r.codes = packed && !r.literal && !r.cell;
    return r;
}
// The same for LineIndex entry n (1..16800).
inline LineReader openLine(const BookImage& book, int n, KindRule rule, std::uint8_t normalAttr = 0) {
    return openLineAt(book, static_cast<std::size_t>(book.lineIndex(n)) + 1, rule, normalAttr);
}

// (Position 0 wraps to the outside of the area, which reads CR.)
inline std::uint8_t nextByte(const LineReader& r) { return r.book->textByte(r.position - 1); }
// True when the next byte is the line's CR.
inline bool atLineEnd(const LineReader& r) { return nextByte(r) == kCR; }

// Reads the next item; false at the line's end or, in a CellLine, at a run
// cut short by the CR (the reader then stays where it was).
inline bool readItem(LineReader& r, LineItem& item) {
    const std::uint8_t b = nextByte(r);
    if (b == kCR) return false;
    if (r.cell) {
        std::size_t p = r.position;
        item.run = readCellRun(*r.book, p, r.withAttributes, r.normalAttr);
        if (!item.run.complete) return false;
        item.kind = LineItemKind::CellRun;
        item.byte = item.run.ch;
        r.position = p;
        return true;
    }
    ++r.position;
    item.byte = b;
    // Most bytes are printable characters below the dictionary codes.
    if (b >= 0x20 && b < kFirstDictionaryCode) {
        item.kind = b == r.hidden ? LineItemKind::Hidden : LineItemKind::Character;
    } else if (isToggleByte(b)) {
        item.kind = LineItemKind::Toggle;
    } else if (b == kTab) {
        item.kind = LineItemKind::Tab;
    } else if (r.codes && isDictionaryCode(b)) {
        item.kind = LineItemKind::LetterGroup;
        item.letters = r.book->dictionaryEntry(b - kFirstDictionaryCode);
    } else if (b == r.hidden) {
        item.kind = LineItemKind::Hidden;
    } else {
        item.kind = LineItemKind::Character;
    }
    return true;
}

// ---- The two prefix rules ---------------------------------------------------
// Two prefixes at the start of an ordinary line stay in its text but are not
// shown: the screen-only marker "-C-" and a program tag "[X...]".
inline bool startsWithScreenOnlyMarker(std::string_view text) { return text.substr(0, 3) == "-C-"; }
inline bool startsWithProgramTag(std::string_view text) { return text.substr(0, 2) == "[X"; }

// The stored-bytes rule, by which the text window hides the prefix and the
// book makers keep it unpacked: over the bytes of an ordinary line after any
// literal marker, 3 for "-C-", "[X" up to and including the first "]" after
// it, the whole line when there is none, else 0. A count of bytes.
template <class ByteAt>
std::size_t storedPrefixLengthOf(ByteAt at) {
    if (at(0) == '-' && at(1) == 'C' && at(2) == '-') return 3;
    if (at(0) != '[' || at(1) != 'X') return 0;
    std::size_t i = 2;
    while (at(i) != kCR && at(i) != ']') ++i;
    return at(i) == ']' ? i + 1 : i;
}
// The same over the bytes of one line (without its CR).
inline std::size_t storedPrefixLength(std::string_view bytes) {
    return storedPrefixLengthOf(
        [bytes](std::size_t i) { return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : kCR; });
}
// The same at a reader's position.
inline std::size_t storedPrefixLength(const LineReader& r) {
    return storedPrefixLengthOf([&r](std::size_t i) { return r.book->textByte(r.position - 1 + i); });
}

// The decoded-text rule of find (hiddenPrefixLength): over a decoded line,
// 3 for "-C-"; for "[X" the position of the first "]" at position 4 or later,
// or the length + 1 when there is none, at least 4; else 0. It differs from
// the stored-bytes rule where a tag closes at its third character ("[X]":
// 3 bytes hidden on the screen, 4 characters by this rule) and where a tag
// has no "]" (one more than the line's length).
int hiddenPrefixLength(std::string_view decodedLine);

}  // namespace quire
