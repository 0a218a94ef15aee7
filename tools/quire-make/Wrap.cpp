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

// Each blank becomes a Space glyph of its own, since runs are joined only later, by WordReader. A
// newline counts as a space, so a forced line end needs hardBreak. Glyphs take the current `line`,
// so set it before adding text.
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

// The index is read before the push, so it names the entry about to be added. Such a glyph carries
// no source line.
void Styled::tag(std::string tagText) {
    Glyph g;
    g.kind = Glyph::Tag;
    g.line = static_cast<int>(tags.size());
    tags.push_back(std::move(tagText));
    glyphs.push_back(g);
}

// Text of only spaces, breaks and tags counts as empty, and wrap gives no lines for it.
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
    // Going from bold and italic to italic alone writes bold off, then italic on again. Equal
    // arguments give an empty string, so wrap can call this before every character.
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
        // A flat 8 wherever the tab stands, unlike expandTabs, which fills to the next stop.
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
            // At column 5 this gives 3 spaces, at column 8 a full 8. The column is not reset at a
            // newline, so pass one line at a time.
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

// The words of a text one at a time, long ones cut to what a line can
// hold, so that wrapping holds no more than the line it builds.
class WordReader {
public:
    // Text and layout are held by reference and must outlive the reader. The longer prefix is used
    // because the reader does not know which line a word will land on.
    WordReader(const Styled& text, const WrapLayout& layout, WrapStats* stats)
        : text_(text), layout_(layout), stats_(stats),
          prefixWidth_(static_cast<int>(std::max(layout.first.size(), layout.rest.size()))) {}

    // Finishes a word being cut before scanning on. Spaces, breaks and tags are only remembered,
    // then handed to the next word; those after the last word are dropped.
    bool next(Word& out) {
        const std::vector<Glyph>& g = text_.glyphs;
        if (inWord_) return piece(out);
        while (i_ < g.size()) {
            if (g[i_].kind == Glyph::Space) {
                // In a run of spaces the first one decides the emphasis.
                if (!sawSpace_) spaceAttrs_ = g[i_].attrs;
                sawSpace_ = true;
                ++i_;
                continue;
            }
            if (g[i_].kind == Glyph::Break) {
                // A break before the first word is ignored, and several in a row act as one, so
                // breaks never make blank lines.
                pendingBreak_ = any_;
                sawSpace_ = false;
                ++i_;
                continue;
            }
            if (g[i_].kind == Glyph::Tag) {
                pendingTag_ = g[i_].line;
                ++i_;
                continue;
            }
            word_ = Word{};
            word_.begin = i_;
            while (i_ < g.size() && g[i_].kind == Glyph::Char) ++i_;
            word_.end = i_;
            word_.tag = pendingTag_;
            word_.breakBefore = pendingBreak_;
            word_.spaceAttrs = sawSpace_ ? spaceAttrs_ : 0;
            pendingTag_ = -1;
            pendingBreak_ = false;
            sawSpace_ = false;
            const int tagWidth =
                word_.tag >= 0 ? static_cast<int>(text_.tags[static_cast<std::size_t>(word_.tag)].size()) : 0;
            const int lineCap = static_cast<int>(kDisplayLineCapacity) - prefixWidth_ - tagWidth;
            // With width 40, a prefix of 4 and no tag, the cap is 36, or 251 when long words are
            // kept whole. The floor of 1 makes every piece take a glyph; at 0 the reader would
            // hand out empty pieces forever.
            cap_ = std::max(1, layout_.breakLongWords ? std::min(layout_.width - prefixWidth_, lineCap) : lineCap);
            from_ = word_.begin;
            firstPiece_ = true;
            inWord_ = true;
            any_ = true;
            return piece(out);
        }
        return false;
    }

private:
    // The next piece of the current word; a word longer than the cap goes
    // in pieces, each on a line of its own.
    bool piece(Word& out) {
        // With a cap of 36, a word of 100 characters comes out as 36, 36 and 28.
        out = word_;
        out.begin = from_;
        out.end = from_ + std::min(word_.end - from_, static_cast<std::size_t>(cap_));
        out.width = static_cast<int>(out.end - out.begin);
        // Later pieces force a new line, since wrap would otherwise join them with a space. The
        // tag stays with the first piece.
        if (!firstPiece_) {
            out.tag = -1;
            out.breakBefore = true;
            out.spaceAttrs = 0;
        }
        if (out.end == word_.end) {
            inWord_ = false;
        } else {
            if (!layout_.breakLongWords && stats_ && stats_->brokenWords++ == 0) {
                // Read before from_ moves on. Only the first cut sets the line, so a WrapStats
                // shared by several calls keeps the earliest.
                stats_->firstBrokenLine = text_.glyphs[from_].line;
            }
            from_ = out.end;
            firstPiece_ = false;
        }
        return true;
    }

    const Styled& text_;
    const WrapLayout& layout_;
    WrapStats* stats_;
    const int prefixWidth_;
    std::size_t i_ = 0;
    int pendingTag_ = -1;
    bool pendingBreak_ = false, sawSpace_ = false, any_ = false;
    std::uint8_t spaceAttrs_ = 0;
    Word word_;
    std::size_t from_ = 0;
    int cap_ = 1;
    bool inWord_ = false, firstPiece_ = true;
};

}  // namespace

// Works one word ahead: a word that does not fit stays in `word` and opens the next line. Each
// line's first word is placed without a check, so even an overlong one makes progress.
std::vector<WrappedLine> wrap(const Styled& text, const WrapLayout& layout, WrapStats* stats) {
    const std::vector<Glyph>& g = text.glyphs;
    WordReader words(text, layout, stats);
    auto tagWidth = [&](int t) { return t >= 0 ? static_cast<int>(text.tags[static_cast<std::size_t>(t)].size()) : 0; };
    std::vector<WrappedLine> lines;
    Word word;
    bool have = words.next(word);
    bool firstLine = true;
    while (have) {
        const std::string& prefix = firstLine ? layout.first : layout.rest;
        int columns = static_cast<int>(prefix.size()) + word.width;
        int tag = word.tag;
        std::string body = prefix;
        std::uint8_t attrs = 0;
        // Saved now because the lookahead overwrites `word`.
        const std::size_t firstGlyph = word.begin;
        auto append = [&](const Word& w, bool space) {
            if (space) {
                // The space has its own emphasis: between two underlined words a plain space
                // switches underline off and the next character switches it on again.
                body += emphasisChange(attrs, w.spaceAttrs);
                attrs = w.spaceAttrs;
                body.push_back(' ');
            }
            for (std::size_t i = w.begin; i < w.end; ++i) {
                body += emphasisChange(attrs, g[i].attrs);
                attrs = g[i].attrs;
                body.push_back(static_cast<char>(g[i].byte));
            }
        };
        append(word, false);
        std::size_t glyphEnd = word.end;
        // The next word is fetched before its break is tested, so on leaving the loop `word` holds
        // the unplaced one, or `have` is false and the outer loop ends too.
        while ((have = words.next(word)) && !word.breakBefore) {
            if (word.tag >= 0 && tag >= 0) break;  // one tag to a line
            // After "[1] see", 7 columns, a piece of 36 would make 44, too many for a width of 40.
            if (columns + 1 + word.width > layout.width) break;
            // The tag counts towards the characters a line holds.
            if (columns + 1 + word.width + tagWidth(tag >= 0 ? tag : word.tag) >
                static_cast<int>(kDisplayLineCapacity)) {
                break;
            }
            columns += 1 + word.width;
            if (word.tag >= 0) tag = word.tag;
            append(word, true);
            glyphEnd = word.end;
        }
        // Each line starts with no emphasis, so whatever is still on must be closed here.
        body += emphasisChange(attrs, 0);
        WrappedLine line;
        // Only an untagged line is guarded; a tagged one has to begin with its tag.
        line.bytes = tag >= 0 ? text.tags[static_cast<std::size_t>(tag)] + body : guardLineStart(std::move(body));
        line.line = g[firstGlyph].line;
        // The prefix is counted, the tag is not.
        line.columns = columns;
        // The end of the last word placed, not of the one read ahead.
        line.glyphEnd = glyphEnd;
        lines.push_back(std::move(line));
        firstLine = false;
    }
    return lines;
}

}  // namespace quire::make
