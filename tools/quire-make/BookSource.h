// What a reader of a source gives: the book's lines exactly as the viewer
// should decode them (code page 437 bytes with the emphasis toggles, tabs
// and form feeds in place, before any packing), the sections and the
// settings. The Markdown and the plain-text readers both fill it; the
// assembler turns it into a book image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/BookBuilder.h"
#include "tools/quire-make/Diagnostics.h"

namespace quire::make {

enum class LineKind { Text, Cells };

struct BookLine {
    LineKind kind = LineKind::Text;
    // Text: the line's bytes as the viewer must read them (toggles, tabs,
    // form feeds, a program tag or screen-only marker at the start), without
    // the CR and before packing.
    std::string bytes;
    // Cells: the runs; withAttributes chooses the 1Bh kind over the 00h kind.
    std::vector<CellRunSpec> runs;
    bool withAttributes = false;
    SourcePos pos;  // the source line the book line comes from
};

struct SectionStart {
    std::size_t firstLine = 0;         // 0-based index into BookSource::lines
    std::optional<std::string> title;  // the section menu's entry, code page 437
    SourcePos pos;
};

struct BookSettings {
    std::uint8_t margin = 2;
    int width = 0;  // wrap width of paragraphs; 0: 78 - margin
    std::uint8_t scheme = 0;
    std::uint8_t barAttr = 0x70, normalAttr = 0x07, boldAttr = 0x0E, italicAttr = 0x0A, underlineAttr = 0x0F;
    std::uint8_t menuWindowAttr = 0x1F, menuHighlightAttr = 0x70;
    std::uint8_t menuStyle = 1;
    std::uint8_t output = 2;  // printing and sending to a file, unless the author says otherwise
    std::uint8_t hiddenChar = 0x1F;
    bool packed = true;
    std::optional<std::string> replacement;  // UTF-8; for characters without a transliteration
    std::optional<std::string> shortTitle;   // code page 437
    std::vector<std::string> titleLines;
    std::vector<std::string> infoLines;
};

// The width paragraphs are wrapped to.
int wrapWidth(const BookSettings& settings);
// The columns of the text window beside the margin.
int windowWidth(const BookSettings& settings);

struct BookSource {
    BookSettings settings;
    std::vector<BookLine> lines;      // the book's lines, line 1 first
    std::vector<BookLine> menuLines;  // the picture menu's background lines
    std::vector<SectionStart> sections;
};

// Whether the viewer would take a text line that begins so for something
// else: a program tag ("[X"), a screen-only line ("-C-") or, by its first
// byte 1Bh, a cell line.
bool beginsLikeAMarker(std::string_view bytes);

// The line with an empty bold span in front when it begins like a marker:
// the toggles take no column on the screen, so the line shows as it is and
// is read as the ordinary text it is.
std::string guardLineStart(std::string bytes);

}  // namespace quire::make
