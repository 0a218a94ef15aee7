// Styled text and its wrapping into book lines. A paragraph is a row of
// glyphs: code page 437 characters with their emphasis (bold, italic,
// underline), spaces where a line may break, hard breaks, and the start of
// a program tag that goes in front of the line where its text begins.
// Wrapping fills lines greedily to a width in screen columns, writes the
// emphasis as the book's toggle bytes (every line opens and closes its own)
// and keeps a line from beginning like a marker the viewer would read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire::make {

enum Emphasis : std::uint8_t { kBold = 1, kItalic = 2, kUnderline = 4 };

struct Glyph {
    enum Kind : std::uint8_t { Char, Space, Break, Tag };
    std::uint8_t byte = 0;   // Char: the code; Tag: unused
    std::uint8_t attrs = 0;  // Emphasis bits
    Kind kind = Char;
    int line = 0;            // the source line; Tag: the index into Styled::tags
};

struct Styled {
    std::vector<Glyph> glyphs;
    std::vector<std::string> tags;  // program tags, "[X...]"
    int line = 0;                   // source line of what is added next

    // Code page 437 text: blanks and tabs become spaces, the rest characters.
    void add(std::string_view cp437, std::uint8_t attrs);
    void space(std::uint8_t attrs = 0);
    void hardBreak();
    void tag(std::string tagText);
    bool empty() const;
};

struct WrapLayout {
    std::string first;  // in front of the first line (plain bytes, one column each)
    std::string rest;   // in front of the others
    int width = 78;     // columns of a line, its prefix included
    // Words longer than the width are broken at it, so that no line passes
    // the width; false lets a long word stand alone on its line, broken only
    // at the 255 characters a line holds (counted in the WrapStats).
    bool breakLongWords = true;
};

struct WrappedLine {
    std::string bytes;
    int line = 0;     // the source line of its first glyph
    int columns = 0;  // its width on the screen
    std::size_t glyphEnd = 0;  // the index past the last glyph of the text it holds
};

struct WrapStats {
    int brokenWords = 0;  // words broken because they passed 255 characters
    int firstBrokenLine = 0;
};

std::vector<WrappedLine> wrap(const Styled& text, const WrapLayout& layout, WrapStats* stats = nullptr);

// The toggle bytes that take a line from emphasis `from` to `to`. On the
// screen any off toggle returns to the normal attribute, so what stays on is
// switched on again after it.
std::string emphasisChange(std::uint8_t from, std::uint8_t to);

// Columns of a line's bytes on the screen (toggles take none, a tab 8).
int screenColumns(std::string_view bytes);

// Tabs expanded to stops every 8 columns (plain text and code).
std::string expandTabs(std::string_view bytes);

// Trailing blanks removed.
std::string trimRight(std::string_view s);

}  // namespace quire::make
