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
#include "platform/TerminalMaps.h"
#include "platform/TextScreen.h"

namespace quire::test {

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

    // The first cell where the model differs from `screen` shown on a
    // terminal of `caps`, as "x,y: what", or empty when all cells agree.
    std::string mismatch(const TextScreen& screen, const TerminalCaps& caps) const {
        for (int y = 1; y <= screen.rows && y <= rows_; ++y) {
            for (int x = 1; x <= kScreenColumns && x <= columns_; ++x) {
                const ScreenCell want = screen.at(x, y);
                const VTermScreenCell have = cell(x, y);
                const char32_t glyph = cp437ToUnicode(want.ch);
                const char32_t shown = have.chars[0] == 0 ? U' ' : have.chars[0];
                const std::string where = std::to_string(x) + "," + std::to_string(y) + ": ";
                if (glyph != shown) return where + "glyph U+" + std::to_string(shown) + " for U+" + std::to_string(glyph);
                const CellStyle s = presentedStyle(caps, want.attr, screen.blinkEnabled);
                const bool reverse = (s.flags & kStyleReverse) != 0;
                const bool underline = (s.flags & kStyleUnderline) != 0;
                if (have.attrs.reverse != reverse || (have.attrs.underline != 0) != underline) {
                    return where + "reverse/underline for attribute " + std::to_string(want.attr);
                }
                const int fg = colour(have.fg, true), bg = colour(have.bg, false);
                if (glyph == U' ') {
                    if (reverse ? fg != s.foreground : bg != s.background) {
                        return where + "blank background " + std::to_string(reverse ? fg : bg) + " for attribute " +
                               std::to_string(want.attr);
                    }
                    continue;
                }
                if (fg != s.foreground || bg != s.background || have.attrs.bold != ((s.flags & kStyleBold) != 0) ||
                    have.attrs.blink != ((s.flags & kStyleBlink) != 0)) {
                    return where + "colours " + std::to_string(fg) + "/" + std::to_string(bg) + " for attribute " +
                           std::to_string(want.attr);
                }
            }
        }
        return {};
    }

private:
    int rows_, columns_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

}  // namespace quire::test
