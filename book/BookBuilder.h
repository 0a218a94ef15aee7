// Assembles a valid book image from lines, sections, titles, information
// lines, settings and a dictionary. Used by the tests for their fixtures and by
// the build for the built-in sample book. Lines are given in their packed
// byte form (toggle bytes and dictionary codes as they stand in the text);
// the builder adds the CR and the line index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/BookImage.h"

namespace quire {

struct CellRunSpec {
    std::uint8_t attr = 0x07;  // used only in a CellLine with attributes
    std::uint8_t ch = ' ';
    std::uint8_t count = 1;
};

class BookBuilder {
public:
    BookBuilder();

    // Settings (defaults: margin 0, scheme 0, scheme-1 attributes 70/07/0E/0A/0F,
    // menu attributes 1F/70, menuStyle 1, packed on, permission 0, hidden char 0x1F).
    BookBuilder& leftMargin(std::uint8_t v);
    BookBuilder& defaultScheme(std::uint8_t v);
    BookBuilder& schemeOneAttrs(std::uint8_t bar, std::uint8_t normal, std::uint8_t bold,
                                std::uint8_t italic, std::uint8_t underline);
    BookBuilder& menuAttrs(std::uint8_t window, std::uint8_t highlight);
    BookBuilder& menuStyle(std::uint8_t v);
    BookBuilder& packed(bool on);
    BookBuilder& outputPermission(std::uint8_t v);
    BookBuilder& hiddenChar(std::uint8_t v);
    BookBuilder& shortTitle(std::string_view s);
    BookBuilder& titleLine(std::string_view s);  // up to 3
    BookBuilder& infoLine(std::string_view s);   // up to 10
    // Dictionary entry k (0..127) for code 7Fh + k.
    BookBuilder& dictionaryEntry(int k, std::string_view group);

    // An ordinary line: bytes as they stand (toggles, tabs, codes 7Fh..FEh).
    BookBuilder& line(std::string_view bytes);
    // A literal line: 01h then the bytes (codes 7Fh..FEh stay plain characters).
    BookBuilder& literalLine(std::string_view bytes);
    // A CellLine of runs, with or without attributes; fields that cannot be
    // written raw (09h, 0Ah, 0Dh, 1Ah, 1Bh, 00h) are escaped.
    BookBuilder& cellLine(const std::vector<CellRunSpec>& runs, bool withAttributes = true);
    // Raw bytes of a line without any help (the CR is still added).
    BookBuilder& rawLine(std::string_view bytes);
    // An ordinary line of plain text (characters, tabs and toggles), packed with
    // the dictionary given so far: the longest matching letter group wins at each
    // place. A screen-only marker "-C-" or a program tag "[X..]" at the start is
    // left unpacked. Text holding a byte 7Fh or above (or starting with 01h) goes
    // in as a literal line instead; in an unpacked book the text stands as it is.
    BookBuilder& packedLine(std::string_view text);
    // The packed form that packedLine would store for `text` (no literal marker).
    std::string packText(std::string_view text) const;
    // Starts a section at the next line. With hiddenLine, the line holding only
    // the hidden character comes first, as books are delivered (the hidden
    // character as set at the time of the call). A title makes it also a
    // section title (titles must precede untitled sections).
    BookBuilder& section(std::optional<std::string_view> title = std::nullopt, bool hiddenLine = true);
    // Lines of the section menu's picture background (stored after the book's
    // lines); sets menuScreenFlag.
    BookBuilder& menuLine(std::string_view bytes);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    // Empty when the book is sound; otherwise what went wrong (too big, ...).
    std::string error() const;
    BookImage build() const;

private:
    BookImage image_;
    std::vector<std::string> lines_;
    std::vector<std::string> menuLines_;
    std::vector<std::uint16_t> sections_;
    std::vector<std::string> sectionTitles_;
    std::vector<std::string> titleLines_;
    std::vector<std::string> infoLines_;
    std::string error_;

    void fail(std::string message);
    void addTextLine(std::string bytes);
};

// Escapes one CellRun field value as it must stand in the packed text.
std::string escapeCellField(std::uint8_t value);

}  // namespace quire
