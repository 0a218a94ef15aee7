// For tests of what quire sends to a terminal: a libvterm terminal of a given
// size that takes bytes and tells where its cells differ from a text screen
// as the presenter means to show it (presentedStyle: glyph, colours,
// attributes; a blank shows only its background, reverse and underline).
// Coordinates are 1-based.
#pragma once

#include <string>
#include <string_view>

#include <vterm.h>

#include "platform/Presenter.h"
#include "pc/CodePage437.h"
#include "platform/TerminalMaps.h"
#include "platform/TextScreen.h"

namespace quire::test {

// A cell as a terminal shows it: its character and its colour indices (-1
// the default colour).
struct ShownCell {
    char32_t glyph = U' ';
    int foreground = -1, background = -1;
    bool bold = false, underline = false, blink = false, reverse = false;
};

// The first cell where a terminal of `rows` x `columns` (its cells given by
// `shown(x, y)`) differs from `screen` as the presenter means to show it on a
// terminal of `caps`, as "x,y: what"; empty when all cells agree. A blank
// shows only its background, reverse and underline.
template <typename Shown>
std::string screenMismatch(const TextScreen& screen, const TerminalCaps& caps, int rows, int columns, Shown shown) {
    for (int y = 1; y <= screen.rows && y <= rows; ++y) {
        for (int x = 1; x <= kScreenColumns && x <= columns; ++x) {
            const ScreenCell want = screen.at(x, y);
            const ShownCell have = shown(x, y);
            const char32_t glyph = cp437Glyph(want.ch);
            const std::string where = std::to_string(x) + "," + std::to_string(y) + ": ";
            if (glyph != have.glyph) {
                return where + "glyph U+" + std::to_string(have.glyph) + " for U+" + std::to_string(glyph);
            }
            const CellStyle s = presentedStyle(caps, want.attr, screen.blinkEnabled);
            const bool reverse = (s.flags & kStyleReverse) != 0;
            const bool underline = (s.flags & kStyleUnderline) != 0;
            if (have.reverse != reverse || have.underline != underline) {
                return where + "reverse/underline for attribute " + std::to_string(want.attr);
            }
            if (glyph == U' ') {
                if (reverse ? have.foreground != s.foreground : have.background != s.background) {
                    return where + "blank background " + std::to_string(reverse ? have.foreground : have.background) +
                           " for attribute " + std::to_string(want.attr);
                }
                continue;
            }
            if (have.foreground != s.foreground || have.background != s.background ||
                have.bold != ((s.flags & kStyleBold) != 0) || have.blink != ((s.flags & kStyleBlink) != 0)) {
                return where + "colours " + std::to_string(have.foreground) + "/" + std::to_string(have.background) +
                       " for attribute " + std::to_string(want.attr);
            }
        }
    }
    return {};
}

class TerminalModel {
public:
    TerminalModel(int rows, int columns) : rows_(rows), columns_(columns) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~TerminalModel() { vterm_free(vt_); }
    TerminalModel(const TerminalModel&) = delete;
    TerminalModel& operator=(const TerminalModel&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    VTermScreenCell cell(int x, int y) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    static int colour(const VTermColor& c, bool foreground) {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
        if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
        return -2;
    }

    // The first cell where the model differs from `screen` (see screenMismatch).
    std::string mismatch(const TextScreen& screen, const TerminalCaps& caps) const {
        return screenMismatch(screen, caps, rows_, columns_, [&](int x, int y) {
            const VTermScreenCell c = cell(x, y);
            return ShownCell{c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]), colour(c.fg, true),
                             colour(c.bg, false), c.attrs.bold != 0, c.attrs.underline != 0, c.attrs.blink != 0,
                             c.attrs.reverse != 0};
        });
    }

private:
    int rows_, columns_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

}  // namespace quire::test
