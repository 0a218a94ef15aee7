// The presenter's planning, read back through a libvterm terminal: after
// every update the terminal shows exactly the text screen's cells, on each
// terminal family, and the bytes take the short forms (one scroll for a
// recorded scroll, erasing where the terminal erases in colour, nothing for
// an unchanged frame).
#include "platform/Presenter.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/TerminalOutput.h"
#include "tests/support/TerminalModel.h"

namespace quire {
namespace {

// Each byte of `text` fills one cell, so callers pass glyph codes such as \xBA, not UTF-8. Nothing
// is clipped here: a text of 80 characters has to start at x = 1.
void put(TextScreen& screen, int x, int y, std::string_view text, TextAttribute attr) {
    for (char c : text) screen.at(x++, y) = ScreenCell{static_cast<std::uint8_t>(c), attr};
}

std::size_t count(const std::string& bytes, const std::string& what) {
    // An absent capability is an empty string. `find` would match it at the same place for ever,
    // so it counts as zero occurrences.
    if (what.empty()) return 0;
    std::size_t n = 0;
    // Stepping by the length of `what` counts occurrences that do not overlap.
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + what.size())) ++n;
    return n;
}

// A terminal of one kind with the presenter's state and a model of its screen.
struct Rig {
    explicit Rig(const char* term, int rows = 25) : model(rows, 80) {
        std::string error;
        loaded = loadTerminalCaps(term, -1, caps, error);
        // The size read with the capabilities is replaced, so that planner, text screen and model
        // agree on 80 columns and `rows` rows.
        caps.columns = 80;
        caps.rows = rows;
        screen.resize(rows);
        // Blinking is off and the cursor hidden at the start; a test that needs either one
        // switches it on itself.
        screen.blinkEnabled = false;
        screen.cursorVisible = false;
        // planEnter changes `state` as well as returning bytes. The model has to receive those
        // bytes too, or the two would disagree before the first frame.
        model.feed(planEnter(caps, state));
    }
    std::string present() {
        const std::string bytes = planUpdate(caps, state, screen, screen.pendingScrolls);
        // The scrolls are cleared only after planning has used them. Left in place, the next call
        // would replay scrolls the terminal has already made.
        screen.pendingScrolls.clear();
        model.feed(bytes);
        return bytes;
    }
    bool loaded = false;
    TerminalCaps caps;
    PresenterState state;
    TextScreen screen;
    test::TerminalModel model;
};

// Bars in 70h on rows 1 and 25, a box figure whose rows repeat between them.
void drawBoxes(TextScreen& s) {
    put(s, 1, 1, std::string(80, ' '), 0x70);
    put(s, 1, 1, " Boxes", 0x70);
    // The bars stand in columns 3 and 64 with 60 blanks between. Since these rows are all alike, a
    // scroll by one changes nothing but the row that comes in.
    for (int y = 2; y < s.rows; ++y) put(s, 3, y, "\xBA" + std::string(60, ' ') + "\xBA", 0x07);
    put(s, 1, s.rows, std::string(80, ' '), 0x70);
    put(s, 1, s.rows, " L:   24", 0x70);
}

const char* const kTerms[] = {"xterm-256color", "tmux-256color", "screen-256color", "linux", "vt100"};

TEST(Presenter, EveryUpdateShowsTheTextScreenOnEveryTerminal) {
    struct Step {
        const char* what;
        std::function<void(TextScreen&)> edit;
    };
    // The steps build on one another: each edits the screen the previous one left, so their order
    // is part of the test.
    const Step steps[] = {
        {"first screen", [](TextScreen& s) { drawBoxes(s); }},
        {"a line down on repeated rows",
         [](TextScreen& s) {
             // Rows 2 to 24 move up by one and row 24 comes in blank, then gets its bars. Row 25
             // lies outside the scroll and is edited separately.
             scrollScreenRows(s, 2, s.rows - 1, 1, ScreenCell{' ', 0x07});
             put(s, 3, s.rows - 1, "\xBA" + std::string(60, ' ') + "\xBA", 0x07);
             put(s, 1, s.rows, " L:   25", 0x70);
         }},
        {"a line up",
         [](TextScreen& s) {
             // A negative count moves the rows the other way, so the row to fill is row 2.
             scrollScreenRows(s, 2, s.rows - 1, -1, ScreenCell{' ', 0x07});
             put(s, 3, 2, "\xC9" + std::string(60, '\xCD') + "\xBB", 0x07);
         }},
        {"colours changing mid-row",
         [](TextScreen& s) {
             // The three words touch (columns 5-7, 8-11 and 12-17), so the pen has to change twice
             // with no gap between the cells.
             put(s, 5, 10, "red", 0x4F);
             put(s, 8, 10, "blue", 0x1E);
             put(s, 12, 10, "bright", 0xCE);
         }},
        {"blank runs in colour and in 07h",
         [](TextScreen& s) {
             // The blanks run through column 80, so a terminal that cannot erase in colour has to
             // write the last column without wrapping.
             put(s, 1, 12, "x" + std::string(79, ' '), 0x1E);
             put(s, 1, 13, std::string(80, ' '), 0x07);
         }},
        {"glyphs of every code",
         [](TextScreen& s) {
             // Code 79 lands in column 80 of row 14 and code 80 in column 1 of row 15. Codes below
             // 32 are included: they must appear as glyphs and not reach the terminal as control
             // characters.
             for (int code = 0; code < 160; ++code) {
                 s.at(code % 80 + 1, 14 + code / 80) = ScreenCell{static_cast<std::uint8_t>(code), 0x07};
             }
         }},
        {"the cursor shown", [](TextScreen& s) {
             s.cursorVisible = true;
             s.cursorStart = 6;
             s.cursorX = 5;
             s.cursorY = 9;
         }},
        {"blinking switched on", [](TextScreen& s) { s.blinkEnabled = true; }},
        {"a page of new text",
         [](TextScreen& s) {
             // Every row between the bars is replaced with no scroll recorded, so the change has
             // to come from comparing cells alone.
             for (int y = 2; y < s.rows; ++y) {
                 put(s, 1, y, std::string(80, ' '), 0x07);
                 put(s, 3, y, "Line " + std::to_string(y) + " of a page of text that fills most of the row.", 0x07);
             }
         }},
    };
    for (const char* term : kTerms) {
        Rig rig(term);
        // ASSERT leaves the whole test, so a terminal whose capabilities do not load also ends the
        // run for those after it.
        ASSERT_TRUE(rig.loaded) << term;
        for (const Step& step : steps) {
            step.edit(rig.screen);
            rig.present();
            EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << term << ", " << step.what;
        }
    }
}

// The blink switch changes what bit 7 of the pen's attribute looks like: the
// screen painted after a switch shows the new look, blanks erased in the pen
// included, whichever way it goes.
TEST(Presenter, TheBlinkSwitchRepaintsInTheNewLook) {
    for (const char* term : kTerms) {
        for (const bool blinkFirst : {true, false}) {
            Rig rig(term);
            ASSERT_TRUE(rig.loaded) << term;
            rig.screen.blinkEnabled = blinkFirst;
            put(rig.screen, 1, 1, std::string(80, ' '), 0x07);
            // CEh has bit 7 set, so its look depends on the switch, while the 07h blanks in row 1
            // look the same either way.
            for (int y = 2; y <= 25; ++y) put(rig.screen, 1, y, std::string(80, ' '), 0xCE);
            put(rig.screen, 5, 5, "text", 0xCE);
            rig.present();
            EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << term << " before";
            // No cell is edited here. A planner that compared only characters and attributes would
            // find the frames equal and send nothing.
            rig.screen.blinkEnabled = !blinkFirst;
            rig.present();
            EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << term << " after, blink " << !blinkFirst;
        }
    }
}

TEST(Presenter, ALineDownOnRepeatedRowsIsOneScrollAndOneRow) {
    for (const char* term : kTerms) {
        for (int rows : {25, 50}) {
            Rig rig(term, rows);
            drawBoxes(rig.screen);
            // The first frame paints the whole screen, so the byte limits below apply only to the
            // updates after it.
            rig.present();
            for (int step = 0; step < 3; ++step) {
                scrollScreenRows(rig.screen, 2, rows - 1, 1, ScreenCell{' ', 0x07});
                put(rig.screen, 3, rows - 1, "\xBA" + std::string(60, ' ') + "\xBA", 0x07);
                const std::string bytes = rig.present();
                EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << term;
                // U+2551 is how glyph BAh is sent. Two of them are the left and right bars of the
                // new row; more would mean that scrolled rows were painted again.
                EXPECT_EQ(count(bytes, "\u2551"), 2u) << term << " wrote more than the new row";
                // csr counts rows from 0, so rows 2 to 24 of a 25-row screen are csr(1, 23). At
                // most one is allowed, as the region may still be set from the step before.
                EXPECT_LE(count(bytes, rig.caps.format(rig.caps.csr, 1, rows - 2)), 1u) << term;
                // Writing the 60 blanks between the bars would already exceed this limit, so they
                // have to be skipped.
                EXPECT_LT(bytes.size(), 40u) << term;
            }
        }
    }
}

TEST(Presenter, BlanksAreErasedWhereTheTerminalErasesInTheirColour) {
    struct Case {
        const char* term;
        bool colouredBlanksErased;
    };
    for (const Case& c : {Case{"xterm-256color", true}, Case{"linux", true}, Case{"tmux-256color", false}}) {
        Rig rig(c.term);
        put(rig.screen, 1, 5, "Some text on a row of its own, long enough to need erasing later.", 0x07);
        put(rig.screen, 1, 6, "A row in colour" + std::string(65, ' '), 0x1E);
        rig.present();
        // 07h blanks: erased on every terminal.
        put(rig.screen, 1, 5, "Some" + std::string(76, ' '), 0x07);
        const std::string plain = rig.present();
        EXPECT_EQ(count(plain, rig.caps.el), 1u) << c.term;
        EXPECT_LT(plain.size(), 20u) << c.term;
        // Blanks in colour: erased only with background-colour erase.
        put(rig.screen, 1, 6, "A" + std::string(79, ' '), 0x1E);
        const std::string coloured = rig.present();
        EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << c.term;
        if (c.colouredBlanksErased) {
            EXPECT_EQ(count(coloured, rig.caps.el), 1u) << c.term;
        } else {
            EXPECT_EQ(count(coloured, rig.caps.el), 0u) << c.term;
            // Columns 3 to 15 are written, 13 cells. Columns 6 and 9 were blank already, but
            // writing a blank over them is shorter than moving the cursor past.
            EXPECT_EQ(count(coloured, " "), 13u) << c.term;  // " row in colour" less the blank that stays
        }
    }
}

TEST(Presenter, InteriorBlanksAreErasedByEchOrByErasingTheRestOfTheRow) {
    for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
        Rig rig(term);
        put(rig.screen, 1, 7, std::string(80, 'x'), 0x07);
        rig.present();
        // The row adds up to 80: 3 + 40 + 12 + 25. Either columns 4 to 43 are erased alone, or the
        // rest of the row is erased and the words from column 44 are written afterwards.
        put(rig.screen, 1, 7, "Key" + std::string(40, ' ') + "What it does" + std::string(25, ' '), 0x07);
        const std::string bytes = rig.present();
        EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << term;
        // Writing the gaps out would send 65 blanks; the limit leaves room for the two inside the
        // words and a few more.
        EXPECT_LT(count(bytes, " "), 10u) << term;
        EXPECT_LT(bytes.size(), 40u) << term;
    }
}

TEST(Presenter, AnEqualFrameSendsNothingAndColoursCarryOver) {
    for (const char* term : kTerms) {
        Rig rig(term);
        drawBoxes(rig.screen);
        put(rig.screen, 5, 10, "yellow on blue", 0x1E);
        rig.present();
        EXPECT_EQ(rig.present(), "") << term;
        // The pen stays as the last update left it: no update ends with a
        // reset, and a cell in the colours the pen has needs no colour again.
        put(rig.screen, 5, 10, "Y", 0x1E);
        const std::string first = rig.present();
        EXPECT_FALSE(first.ends_with(rig.caps.sgr0)) << term;
        // This cell was 07h until now, so its colours do change, yet the pen still has 1Eh from
        // the "Y" and needs no sequence.
        put(rig.screen, 9, 11, "Z", 0x1E);
        const std::string second = rig.present();
        EXPECT_EQ(count(second, rig.caps.sgr0), 0u) << term;
        if (!rig.caps.setab.empty()) {
            // The colour number depends on the terminal's depth, so it is taken from
            // presentedStyle instead of being written here.
            EXPECT_EQ(count(second, rig.caps.format(rig.caps.setab, presentedStyle(rig.caps, 0x1E, false).background, 0)),
                      0u)
                << term;
        }
        EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << term;
    }
}

TEST(Presenter, TheCursorEndsWhereTheScreenHasItWithItsShape) {
    for (const char* term : kTerms) {
        Rig rig(term);
        drawBoxes(rig.screen);
        rig.screen.cursorVisible = true;
        rig.screen.cursorX = 7;
        rig.screen.cursorY = 12;
        const std::string shown = rig.present();
        // The model counts from 0 and the text screen from 1: x = 7, y = 12 is column 6, row 11.
        EXPECT_EQ(rig.model.cursor().row, 11) << term;
        EXPECT_EQ(rig.model.cursor().col, 6) << term;
        EXPECT_EQ(count(shown, rig.caps.cnorm), rig.caps.cnorm.empty() ? 0u : 1u) << term;
        if (!rig.caps.setShape.empty()) {
            EXPECT_EQ(count(shown, rig.caps.format(rig.caps.setShape, 4, 0)), 1u) << term;
        }
        // Hidden again: civis, and the shape stays sent until the end.
        rig.screen.cursorStart = 0x20;
        const std::string hidden = rig.present();
        EXPECT_EQ(count(hidden, rig.caps.civis), rig.caps.civis.empty() ? 0u : 1u) << term;
        const std::string leave = planLeave(rig.caps, rig.state);
        if (!rig.caps.resetShape.empty()) {
            EXPECT_EQ(count(leave, rig.caps.resetShape), 1u) << term;
        }
        EXPECT_EQ(count(leave, rig.caps.cnorm), rig.caps.cnorm.empty() ? 0u : 1u) << term;
    }
}

TEST(Presenter, LeavingPutsTheScrollRegionBackOnlyWhenItChanged) {
    Rig rig("xterm-256color");
    drawBoxes(rig.screen);
    rig.present();
    // planLeave updates the state it is given. Leaving is tried on a copy, so that rig.state still
    // matches the terminal for the scroll that follows.
    PresenterState untouched = rig.state;
    const std::string full = rig.caps.format(rig.caps.csr, 0, 24);
    EXPECT_EQ(count(planLeave(rig.caps, untouched), full), 0u);
    scrollScreenRows(rig.screen, 2, 24, 1, ScreenCell{' ', 0x07});
    rig.present();
    const std::string leave = planLeave(rig.caps, rig.state);
    EXPECT_EQ(count(leave, full), 1u);
    // The switch to the normal screen has to come last, after everything that is put back. The
    // subtraction relies on `leave` being at least as long as rmcup.
    EXPECT_EQ(leave.substr(leave.size() - rig.caps.rmcup.size()), rig.caps.rmcup);
}

TEST(Presenter, ARunOfOneGlyphIsSentOnceWhereTheTerminalRepeats) {
    struct Case {
        const char* term;
        bool repeats;
    };
    for (const Case& c : {Case{"xterm-256color", true}, Case{"tmux-256color", false}, Case{"linux", false}}) {
        Rig rig(c.term);
        put(rig.screen, 3, 8, "\xC9" + std::string(60, '\xCD') + "\xBB", 0x07);
        const std::string bytes = rig.present();
        EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << c.term;
        // U+2550 is how glyph CDh is sent: once, followed by the repeat sequence, or 60 times
        // where there is none.
        EXPECT_EQ(count(bytes, "\u2550"), c.repeats ? 1u : 60u) << c.term;
        // A run up to the column before the last, on the last row, and a
        // corner in the last column: nothing wraps.
        put(rig.screen, 1, 25, "\xC0" + std::string(31, '\xC4') + " Press any key " + std::string(32, '\xC4') + "\xD9", 0x07);
        rig.present();
        EXPECT_EQ(rig.model.mismatch(rig.screen, rig.caps), "") << c.term;
    }
}

TEST(Presenter, TheDefaultColoursShowOnly07hAndItsReverse) {
    Rig rig("xterm-256color");
    EXPECT_EQ(presentedStyle(rig.caps, 0x07, false), (CellStyle{0, -1, -1, 0}));
    // 70h is 07h with its two halves swapped, so it is shown by reversing the default colours, and
    // the background stays -1.
    EXPECT_EQ(presentedStyle(rig.caps, 0x70, false).flags, unsigned{kStyleReverse});
    EXPECT_EQ(presentedStyle(rig.caps, 0x70, false).background, -1);
    // Black backgrounds and grey foregrounds of other attributes stay exact.
    EXPECT_EQ(presentedStyle(rig.caps, 0x0E, false).background, 16);
    // Entry 248 lies on the grey ramp that starts at 232 with level 8 and rises by 10: 8 + 16 * 10
    // = 168.
    EXPECT_EQ(presentedStyle(rig.caps, 0x17, false).foreground, 248);
}

}  // namespace
}  // namespace quire
