// The source format of quire-make: a UTF-8 text with a front matter of
// settings between two "---" lines and a lightly marked-up body. Parsing
// turns it into the book's lines exactly as the viewer should decode them
// (code page 437 bytes with the emphasis toggles, tabs and form feeds in
// place, before any packing), the sections and the settings. Source
// positions are 1-based lines and columns, columns counted in characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/BookBuilder.h"

namespace quire::make {

struct SourcePos {
    int line = 0;
    int column = 0;
};

struct Diagnostic {
    bool warning = false;
    SourcePos pos;
    std::string message;
};

// Errors and warnings of one run, each naming the file, line and column.
struct Diagnostics {
    std::string fileName;
    std::vector<Diagnostic> items;

    void error(SourcePos pos, std::string message);
    void warning(SourcePos pos, std::string message);
    bool hasErrors() const;
    // "file:line:column: error: message", one line each.
    std::string format() const;
};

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
    std::size_t firstLine = 0;  // 0-based index into BookSource::lines
    std::optional<std::string> title;  // the section menu's entry, code page 437
    SourcePos pos;
};

struct BookSettings {
    std::uint8_t margin = 0;
    int width = 0;  // wrap width of paragraphs; 0: 80 - margin
    std::uint8_t scheme = 0;
    std::uint8_t barAttr = 0x70, normalAttr = 0x07, boldAttr = 0x0E, italicAttr = 0x0A, underlineAttr = 0x0F;
    std::uint8_t menuWindowAttr = 0x1F, menuHighlightAttr = 0x70;
    std::uint8_t menuStyle = 1;
    std::uint8_t output = 0;
    std::uint8_t hiddenChar = 0x1F;
    bool packed = true;
    std::optional<std::uint8_t> replacement;
    std::string shortTitle;
    std::vector<std::string> titleLines;
    std::vector<std::string> infoLines;
};

int wrapWidth(const BookSettings& settings);

struct BookSource {
    BookSettings settings;
    std::vector<BookLine> lines;      // the book's lines, line 1 first
    std::vector<BookLine> menuLines;  // the picture menu's background lines
    std::vector<SectionStart> sections;
};

struct ParseOptions {
    // A replacement for characters outside code page 437 given on the
    // command line; it wins over the front matter's.
    std::optional<std::uint8_t> replacement;
};

BookSource parseSource(std::string_view text, const ParseOptions& options, Diagnostics& diagnostics);

// The column at which the text window stops hiding a line's prefix: 3 for
// "-C-", up to and including the first "]" for a program tag "[X", else 0.
// These bytes must stay as they are in the packed text.
std::size_t hiddenPrefixLength(std::string_view bytes);

}  // namespace quire::make
