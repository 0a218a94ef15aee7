/* Writes the dump of a book image. Everything is read through the image's
 * bounded accessors, the line reader and the line decoder, so a damaged image dumps as far
 * as it reads, after the validator's verdict at the top. */
#include "tools/quire-make/Dump.h"

#include <cstdio>

#include "book/LineDecoder.h"
#include "book/LineReader.h"
#include "book/Validator.h"
#include "pc/CodePage437.h"
#include "pc/Utf8.h"
#include "tools/quire-make/Assemble.h"

namespace quire::make {

namespace {

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02Xh", v & 0xFFu);
    return buf;
}

std::string quoted(std::string_view cp437) { return std::string("\"").append(glyphsToUtf8(cp437)).append("\""); }

// Pads on the right with spaces; text already wide enough comes back whole, never cut.
std::string padded(std::string s, std::size_t width) {
    // Widths count characters, not UTF-8 bytes.
    std::size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such
    // as U+00E9 counts once and the columns stay aligned.
    for (char c : s) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (chars < width) s.append(width - chars, ' ');
    return s;
}

// Right-aligns: 42 in width 6 gets four spaces before it. A number wider than the column is
// printed in full, and the test keeps the unsigned subtraction from wrapping.
std::string number(long n, int width) {
    std::string s = std::to_string(n);
    return std::string(s.size() < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - s.size() : 0,
                       ' ') +
           s;
}

const char* permissionName(std::uint8_t v) {
    switch (v) {
        case 1: return "print";
        case 2: return "print and file";
        default: return "none";
    }
}

// The length in bytes of the stored line starting at `offset` (CR excluded).
std::size_t storedLength(const BookImage& book, std::size_t offset) {
    // The size test comes first, so a line with no CR ends at the end of the text area instead of
    // running on.
    std::size_t n = 0;
    while (offset + n < kPackedTextSize && book.textByte(offset + n) != kCR) ++n;
    return n;
}

std::string glyphOf(std::uint8_t code) {
    std::string glyph;
    appendUtf8(glyph, cp437Glyph(code));
    return glyph;
}

// One line of the line list: its kind as the decoder reads it (the kind
// byte first, then a literal marker), its stored size and its text or runs.
void lineEntry(std::string& out, const BookImage& book, DecoderState& state, int n) {
    const std::size_t size = storedLength(book, book.lineIndex(n));
    // This reader serves to find the kind and to list cell runs; the text of other lines is
    // decoded separately below.
    LineReader r = openLine(book, n, KindRule::KindByteFirst, book.bookNormalAttr());
    std::string kind;
    std::string shown;
    LineItem item;
    if (r.cell) {
        kind = r.withAttributes ? "cells" : "cells-n";
        while (readItem(r, item)) {
            // A run shows as its attribute, glyph and repeat count, for example 1Fh:'A'*40; the
            // attribute is left out for runs stored without one.
            if (!shown.empty()) shown += ' ';
            if (r.withAttributes) shown += hex2(item.run.attr) + ":";
            shown += "'" + glyphOf(item.run.ch) + "'*" + std::to_string(item.run.count);
        }
    } else {
        // Reads only as far as the first letter group, which is enough to call the line packed. A
        // line without one is read to its end and is plain text, unless the reader marked it
        // literal, which takes precedence.
        bool codes = false;
        while (!codes && readItem(r, item)) codes = item.kind == LineItemKind::LetterGroup;
        kind = r.literal ? "literal" : codes ? "packed" : "text";
        shown = readableLine(lineTextAt(book, state, n, true), book.hiddenChar());
    }
    // The size printed is one more than storedLength() gave, to count the closing CR.
    out += number(n, 6) + "  " + padded(kind, 8) + number(static_cast<long>(size + 1), 4) + "  " + shown + "\n";
}

}  // namespace

// Turns display bytes into UTF-8 with style codes as visible tags. The style codes and the form
// feed are matched first, so a hidden character with the same value as one of them would show as
// that tag.
std::string readableLine(std::string_view displayLine, std::uint8_t hiddenChar) {
    std::string out;
    for (char c : displayLine) {
        const auto b = static_cast<std::uint8_t>(c);
        switch (b) {
            // Inside the switch, `continue` moves on to the next byte of the line, so a tagged
            // code is not also printed as a glyph.
            case kBoldOn: out += "<b>"; continue;
            case kBoldOff: out += "</b>"; continue;
            case kItalicOn: out += "<i>"; continue;
            case kItalicOff: out += "</i>"; continue;
            case kUnderlineOn: out += "<u>"; continue;
            case kUnderlineOff: out += "</u>"; continue;
            case kFormFeed: out += "<ff>"; continue;
            default: break;
        }
        if (b == hiddenChar) {
            out += "<hidden>";
        } else {
            appendUtf8(out, cp437Glyph(b));
        }
    }
    return out;
}

std::string dumpBook(const BookImage& book) {
    std::string out;
    // The verdict is only reported; a failed check does not stop the dump.
    const std::string problem = validateBook(book);
    out += "Book image of " + withCommas(book.bytes().size()) + " bytes: " +
           (problem.empty() ? std::string("sound") : "NOT SOUND: " + problem) + "\n\n";

    out += "Settings\n";
    out += "  left margin       " + std::to_string(book.leftMargin()) + "\n";
    out += "  default scheme    " + std::to_string(book.defaultScheme()) + "\n";
    out += "  scheme 1          bar " + hex2(book.bookBarAttr()) + "  text " + hex2(book.bookNormalAttr()) +
           "  bold " + hex2(book.bookBoldAttr()) + "  italic " + hex2(book.bookItalicAttr()) + "  underline " +
           hex2(book.bookUnderlineAttr()) + "\n";
    out += "  menu colours      window " + hex2(book.menuWindowAttr()) + "  highlight " +
           hex2(book.menuHighlightAttr()) + "\n";
    out += "  menu style        " + std::to_string(book.menuStyle()) + "\n";
    out += "  packed            " + std::string(book.packedFlag() ? "yes" : "no") + "\n";
    out += "  output            " + std::to_string(book.outputPermission()) + " (" +
           permissionName(book.outputPermission()) + ")\n";
    out += "  hidden character  " + hex2(book.hiddenChar()) + " (" + glyphOf(book.hiddenChar()) + ")\n";
    const int lines = book.lineCount();
    const int menuLines = book.menuScreenFlag() ? book.menuScreenLines() : 0;
    out += "  picture menu      " +
           (menuLines ? std::to_string(menuLines) + " lines (" + std::to_string(lines + 1) + ".." +
                            std::to_string(lines + menuLines) + ")"
                      : std::string("no")) +
           "\n\n";

    out += "Short title         " + quoted(book.shortTitle()) + "\n";
    out += "Title lines (" + std::to_string(book.titleLineCount()) + ")\n";
    // The heading prints the count as stored, while the loop also stops at the format's maximum,
    // so an oversized count in a damaged image cannot drive it further. The other lists below are
    // limited in the same way.
    for (int i = 1; i <= book.titleLineCount() && i <= kMaxTitleLines; ++i) {
        out += number(i, 4) + "  " + quoted(book.titleLine(i)) + "\n";
    }
    out += "Information lines (" + std::to_string(book.infoLineCount()) + ")\n";
    for (int i = 1; i <= book.infoLineCount() && i <= kMaxInfoLines; ++i) {
        out += number(i, 4) + "  " + quoted(book.infoLine(i)) + "\n";
    }

    // One decoder state is passed to every line decoded from here on, for the section openings as
    // well as the line lists.
    DecoderState state;
    out += "\nSections (" + std::to_string(book.sectionCount()) + ", " + std::to_string(book.sectionTitleCount()) +
           " with titles)\n";
    for (int i = 1; i <= book.sectionCount() && i <= kMaxSections; ++i) {
        const int first = book.sectionStart(i);
        std::string entry = number(i, 4) + "  line " + number(first, 5) + "  ";
        // Sections may outnumber titles; those past the last title get a placeholder, padded alike
        // so that the opening lines still start in one column.
        entry += padded(i <= book.sectionTitleCount() ? quoted(book.sectionTitle(i)) : "(no title)", 44);
        entry += readableLine(lineText(book, state, first, true), book.hiddenChar());
        out += entry + "\n";
    }

    if (book.packedFlag()) {
        out += "\nDictionary (codes 7Fh..FEh)\n";
        for (int k = 0; k < static_cast<int>(kDictionaryEntries); ++k) {
            std::string cell = hex2(static_cast<unsigned>(kFirstDictionaryCode + k)) + " " +
                               quoted(std::string(book.dictionaryEntry(k)));
            // Six entries to a row: the first of a row brings the indent and the sixth the line
            // break.
            out += (k % 6 == 0 ? "  " : "") + padded(cell, 13) + (k % 6 == 5 ? "\n" : "");
        }
        // Ends a last row that is not full. Codes 7Fh..FEh are 128 entries, which leaves two after
        // 21 full rows.
        if (kDictionaryEntries % 6 != 0) out += "\n";
    }

    std::size_t used = 0;
    const int stored = lines + menuLines;
    // Adds one per line for its CR. Picture menu lines are included, as they share the text area,
    // although the heading's line count leaves them out.
    for (int n = 1; n <= stored && n <= kMaxLines; ++n) used += storedLength(book, book.lineIndex(n)) + 1;
    out += "\nLines (" + std::to_string(lines) + "; " + withCommas(used) + " of " + withCommas(kPackedTextSize) +
           " text bytes used; number, kind, stored bytes, text)\n";
    for (int n = 1; n <= lines && n <= kMaxLines; ++n) lineEntry(out, book, state, n);
    if (menuLines) {
        out += "\nPicture menu lines (" + std::to_string(menuLines) + ")\n";
        // Menu lines follow the text lines in the same index, so their numbering carries on from
        // the last text line.
        for (int n = lines + 1; n <= stored && n <= kMaxLines; ++n) lineEntry(out, book, state, n);
    }
    return out;
}

}  // namespace quire::make
