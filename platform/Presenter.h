// The presenter's planning: from what the terminal shows now (the last
// presented frame and the terminal's own state: pen, cursor, scroll region)
// and the next frame of the text screen with the scrolls recorded since, the
// bytes that make the terminal show the next frame. No I/O: the terminal's
// sequences come in a TerminalCaps value, read from its terminfo entry by
// TerminalOutput, and the result is a string the caller writes in one go.
//
// Coordinates are 1-based, as in the text screen: column x in 1..80 (a wider
// terminal shows the screen at its left), row y in 1..rows.
//
// How the bytes are kept few:
//  - a recorded scroll becomes one scroll of a scroll region (csr and
//    ind/indn or ri/rin, or dl/il), whichever is shorter, and the region is
//    left as it is until another one is needed;
//  - the pen (colours and attributes) is changed only when the next cell
//    needs another one, by the shorter of an incremental change and a reset;
//  - blanks are erased (el, ech, clear) where the terminal erases in the pen's
//    colour (bce), or where the blanks are in the terminal's default colours;
//    elsewhere they are written;
//  - the cursor goes by the shortest of cup, hpa/vpa, cuf/cub, cr, lf and
//    rewriting the cells it passes;
//  - a run of one glyph is sent once and repeated (rep) where that is shorter.
// Attribute 07h (colour pair 0) is shown in the terminal's default colours;
// every other attribute has colours of its own, so the colours stay exact.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/TerminalMaps.h"
#include "platform/TextScreen.h"

namespace quire {

// The terminal's sequences and facts. Strings are empty where the terminal
// lacks the capability; padding ($<..>) is already removed. Parameterised
// strings are kept as their terminfo templates and expanded by `format`.

// Sequences expanded from one template for the values 0..255, each made the
// first time it is asked for and kept; only the ones used take room.
class SequenceCache {
public:
    template <class Make>
    const std::string& get(std::size_t value, Make&& make) {
        std::uint16_t& slot = slots_[value];
        if (slot == 0) {
            texts_.push_back(make());
            slot = static_cast<std::uint16_t>(texts_.size());
        }
        return texts_[slot - 1];
    }

private:
    std::array<std::uint16_t, 256> slots_{};  // 0: not made yet; else its place in texts_ + 1
    std::deque<std::string> texts_;           // stays where it is as more are added
};

struct TerminalCaps {
    int columns = 80;  // the terminal's width (80 or more)
    int rows = 25;     // the terminal's height
    ColourDepth depth = ColourDepth::Monochrome;
    bool noColor = false;
    bool bce = false;   // erasing fills with the pen's background colour
    bool am = false;    // writing the last column wraps
    bool xenl = false;  // ... only at the next character
    bool msgr = true;   // the cursor may move with attributes on

    std::string clear, el, cr, lf, home, cub1, cuf1, ind, ri, sgr0, bold, blink, rev, smul, op;
    std::string civis, cnorm, smcup, rmcup, smkx, rmkx, resetShape /* Se */;
    // Templates: cup(row0, col0), hpa(col0), vpa(row0), cuf/cub/ech/indn/rin/il/dl(n),
    // csr(top0, bottom0), setaf/setab(colour), setShape(style) (Ss).
    std::string cup, hpa, vpa, cuf, cub, ech, csr, indn, rin, il, dl, il1, dl1, setaf, setab, setShape;
    // rep(char, n): the character and then a sequence that repeats it, n in
    // all (empty where the terminal's rep does not start with the character).
    std::string rep;

    // Expands a template with up to two parameters.
    std::string (*format)(const std::string& templ, int p1, int p2) = nullptr;

    // setaf/setab expanded for each colour, and hpa/vpa/cuf/cub for each
    // value, as first used.
    mutable SequenceCache foregroundText, backgroundText, hpaText, vpaText, cufText, cubText;
    // What rep sends after the character for a run of n (empty: not usable).
    mutable SequenceCache repeatText;
};

// What the terminal shows, as far as the presenter knows it.
struct PresenterState {
    bool valid = false;  // false: the next update clears the screen and paints all
    int rows = 0;
    std::vector<ScreenCell> cells;  // 80 x rows, the look of each cell
    bool blink = true;              // the blink switch the cells were drawn under
    int cursorX = 0, cursorY = 0;   // 0: not known
    bool penKnown = false;
    TextAttribute penAttr = 0x07;   // the attribute whose look the pen has
    int regionTop = 0, regionBottom = 0;  // the scroll region; 0: not known
    int cursorShown = -1;  // 1 shown, 0 hidden, -1 not known
    bool shapeSet = false;  // the underline shape has been sent
};

// The bytes that turn `state` into `next` after `scrolls` (in order), and
// the state after them.
std::string planUpdate(const TerminalCaps& caps, PresenterState& state, const TextScreen& next,
                       std::span<const ScrollOp> scrolls);
// Taking the terminal: alternate screen, keypad mode, cursor hidden; the
// next update paints everything.
std::string planEnter(const TerminalCaps& caps, PresenterState& state);
// The modes a program run from the viewer may leave behind that can be put
// back without moving the cursor: insert mode off, autowrap on, the ASCII
// character set in G0 and shifted in, mouse reporting of every kind off,
// cursor keys and keypad in their normal modes, bracketed paste off, the
// pen plain. The private modes go only to a terminal whose cursor motion
// is ECMA-48's (CSI), which knows them.
std::string planModeReset(const TerminalCaps& caps);
// Origin mode off and the whole screen as the scroll region: both move the
// cursor to the top left (where it is put afterwards is the caller's).
std::string planRegionReset(const TerminalCaps& caps);
// The same with the cursor's position kept (saved and restored around it
// on an ECMA-48 terminal; elsewhere nothing is sent).
std::string planRegionResetInPlace(const TerminalCaps& caps);
// Taking the terminal back after others had it (a program, the shell while
// suspended): the modes reset (planModeReset before the alternate screen,
// whose entry may save them, planRegionReset after it) and then as
// planEnter.
std::string planEnterAgain(const TerminalCaps& caps, PresenterState& state);
// Giving the terminal back: scroll region, pen, cursor shape and visibility
// as they were, keypad mode off, the normal screen (or a cleared screen where
// the terminal has no alternate screen).
std::string planLeave(const TerminalCaps& caps, PresenterState& state);

// The look of attribute `attr` on this terminal: colour -1 is the default.
CellStyle presentedStyle(const TerminalCaps& caps, TextAttribute attr, bool blinkEnabled);

}  // namespace quire
