/* Greedy wrapping of styled text. Words are runs of characters between
 * spaces; several spaces count as one. Columns are screen columns; a line
 * holds at most 255 characters (kDisplayLineCapacity), its tag and prefix
 * included. */
#include "tools/quire-make/Wrap.h"

#include <algorithm>

#include "book/BookImage.h"
#include "book/LineDecoder.h"
#include "tools/quire-make/BookSource.h"

namespace quire::make {

void Styled::add(std::string_view cp437, std::uint8_t attrs) {
    for (char c : cp437) {
        Glyph g;
        g.attrs = attrs;
        g.line = line;
        if (c == ' ' || c == '\t' || c == '\f' || c == '\n' || c == '\r') {
            g.kind = Glyph::Space;
            g.byte = ' ';
        } else {
            g.byte = static_cast<std::uint8_t>(c);
        }
        glyphs.push_back(g);
    }
}

void Styled::space(std::uint8_t attrs) {
    Glyph g;
    g.kind = Glyph::Space;
    g.byte = ' ';
    g.attrs = attrs;
    g.line = line;
    glyphs.push_back(g);
}

void Styled::hardBreak() {
    Glyph g;
    g.kind = Glyph::Break;
    g.line = line;
    glyphs.push_back(g);
}

void Styled::tag(std::string tagText) {
    Glyph g;
    g.kind = Glyph::Tag;
    g.line = static_cast<int>(tags.size());
    tags.push_back(std::move(tagText));
    glyphs.push_back(g);
}

bool Styled::empty() const {
    return std::none_of(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.kind == Glyph::Char; });
}

std::string emphasisChange(std::uint8_t from, std::uint8_t to) {
    static constexpr std::uint8_t bits[3] = {kBold, kItalic, kUnderline};
    static constexpr std::uint8_t on[3] = {kBoldOn, kItalicOn, kUnderlineOn};
    static constexpr std::uint8_t off[3] = {kBoldOff, kItalicOff, kUnderlineOff};
    std::string out;
    const std::uint8_t goingOff = from & ~to;
    std::uint8_t goingOn = to & ~from;
    if (goingOff) {
        for (int k = 0; k < 3; ++k) {
            if (goingOff & bits[k]) out.push_back(static_cast<char>(off[k]));
        }
        goingOn = to;
    }
    for (int k = 0; k < 3; ++k) {
        if (goingOn & bits[k]) out.push_back(static_cast<char>(on[k]));
    }
    return out;
}

int screenColumns(std::string_view bytes) {
    int n = 0;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b == kTab) {
            n += 8;
        } else if (!isToggleByte(b)) {
            ++n;
        }
    }
    return n;
}

std::string expandTabs(std::string_view bytes) {
    std::string out;
    int column = 0;
    for (char c : bytes) {
        if (c == '\t') {
            const int n = 8 - column % 8;
            out.append(static_cast<std::size_t>(n), ' ');
            column += n;
        } else {
            out.push_back(c);
            if (!isToggleByte(static_cast<std::uint8_t>(c))) ++column;
        }
    }
    return out;
}

std::string trimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    return std::string(s.substr(0, n));
}

namespace {

struct Word {
    std::size_t begin = 0, end = 0;  // glyph range of its characters
    int width = 0;
    int tag = -1;          // a program tag that starts with this word
    bool breakBefore = false;  // a hard break stands before it
    std::uint8_t spaceAttrs = 0;  // emphasis of the space before it
};

}  // namespace

std::vector<WrappedLine> wrap(const Styled& text, const WrapLayout& layout, WrapStats* stats) {
    const std::vector<Glyph>& g = text.glyphs;
    // Words, with long ones cut to what a line can hold.
    std::vector<Word> words;
    int pendingTag = -1;
    bool pendingBreak = false;
    std::uint8_t spaceAttrs = 0;
    bool sawSpace = false;
    const int prefixWidth = static_cast<int>(std::max(layout.first.size(), layout.rest.size()));
    for (std::size_t i = 0; i < g.size();) {
        if (g[i].kind == Glyph::Space) {
            if (!sawSpace) spaceAttrs = g[i].attrs;
            sawSpace = true;
            ++i;
            continue;
        }
        if (g[i].kind == Glyph::Break) {
            pendingBreak = !words.empty();
            sawSpace = false;
            ++i;
            continue;
        }
        if (g[i].kind == Glyph::Tag) {
            pendingTag = g[i].line;
            ++i;
            continue;
        }
        Word w;
        w.begin = i;
        while (i < g.size() && g[i].kind == Glyph::Char) ++i;
        w.end = i;
        w.tag = pendingTag;
        w.breakBefore = pendingBreak;
        w.spaceAttrs = sawSpace ? spaceAttrs : 0;
        pendingTag = -1;
        pendingBreak = false;
        sawSpace = false;
        const int tagWidth = w.tag >= 0 ? static_cast<int>(text.tags[static_cast<std::size_t>(w.tag)].size()) : 0;
        const int lineCap = static_cast<int>(kDisplayLineCapacity) - prefixWidth - tagWidth;
        const int cap = std::max(1, layout.breakLongWords ? std::min(layout.width - prefixWidth, lineCap) : lineCap);
        // A word longer than the cap goes in pieces, each on a line of its own.
        std::size_t from = w.begin;
        bool firstPiece = true;
        while (true) {
            Word piece = w;
            piece.begin = from;
            piece.end = from + std::min(w.end - from, static_cast<std::size_t>(cap));
            piece.width = static_cast<int>(piece.end - piece.begin);
            if (!firstPiece) {
                piece.tag = -1;
                piece.breakBefore = true;
                piece.spaceAttrs = 0;
            }
            words.push_back(piece);
            if (piece.end == w.end) break;
            if (!layout.breakLongWords && stats && stats->brokenWords++ == 0) stats->firstBrokenLine = g[from].line;
            from = piece.end;
            firstPiece = false;
        }
    }

    std::vector<WrappedLine> lines;
    std::size_t w = 0;
    bool firstLine = true;
    while (w < words.size()) {
        const std::string& prefix = firstLine ? layout.first : layout.rest;
        int columns = static_cast<int>(prefix.size());
        std::size_t end = w + 1;
        int tag = words[w].tag;
        columns += words[w].width;
        auto tagWidth = [&](int t) { return t >= 0 ? static_cast<int>(text.tags[static_cast<std::size_t>(t)].size()) : 0; };
        while (end < words.size() && !words[end].breakBefore) {
            if (words[end].tag >= 0 && tag >= 0) break;  // one tag to a line
            if (columns + 1 + words[end].width > layout.width) break;
            // The tag counts towards the characters a line holds.
            if (columns + 1 + words[end].width + tagWidth(tag >= 0 ? tag : words[end].tag) >
                static_cast<int>(kDisplayLineCapacity)) {
                break;
            }
            columns += 1 + words[end].width;
            if (words[end].tag >= 0) tag = words[end].tag;
            ++end;
        }
        std::string body = prefix;
        std::uint8_t attrs = 0;
        for (std::size_t k = w; k < end; ++k) {
            if (k > w) {
                body += emphasisChange(attrs, words[k].spaceAttrs);
                attrs = words[k].spaceAttrs;
                body.push_back(' ');
            }
            for (std::size_t i = words[k].begin; i < words[k].end; ++i) {
                body += emphasisChange(attrs, g[i].attrs);
                attrs = g[i].attrs;
                body.push_back(static_cast<char>(g[i].byte));
            }
        }
        body += emphasisChange(attrs, 0);
        WrappedLine line;
        line.bytes = tag >= 0 ? text.tags[static_cast<std::size_t>(tag)] + body : guardLineStart(std::move(body));
        line.line = g[words[w].begin].line;
        line.columns = columns;
        lines.push_back(std::move(line));
        w = end;
        firstLine = false;
    }
    return lines;
}

}  // namespace quire::make
