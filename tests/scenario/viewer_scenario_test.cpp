// Scenario tests: the whole viewer on the headless backend, keys in, screen
// cells and viewer state out.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/ViewerHarness.h"
#include "viewer/TextWindow.h"

namespace quire::testing {
namespace {

// Only blanks at the end go, so a wrong indent still fails a comparison. An all-blank row becomes
// "", which is how the tests recognise a text row below the last book line.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The two bars take rows 1 and 25, so a 25-row screen shows 23 book lines and line n of the first
// page stands on row n + 1.
TEST(StartUp, ShowsBarsAndFirstPage) {
    BookBuilder b = numberedBook(2000);
    b.shortTitle("Numbers").defaultScheme(0).outputPermission(2);
    ViewerHarness h(b.build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // The title is 7 characters and the key hints are 16, which leaves 57 blanks to fill the 80
    // columns.
    EXPECT_EQ(h.row(1), "Numbers" + std::string(80 - 7 - 16, ' ') + " <H>elp, <I>nfo ");
    EXPECT_EQ(h.row(25),
              " L:   23   1% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit ");
    EXPECT_EQ(trimmed(h.row(2)), "Line 1");
    EXPECT_EQ(trimmed(h.row(24)), "Line 23");
    for (int x = 1; x <= 80; ++x) {
        EXPECT_EQ(h.cell(x, 1).attr, 0x70);
        EXPECT_EQ(h.cell(x, 25).attr, 0x70);
        EXPECT_EQ(h.cell(x, 2).attr, 0x07);
    }
    // With blinking off, the top bit of an attribute gives a bright background instead of flashing
    // text. Scheme 18 relies on this with its 0xF0 text.
    EXPECT_FALSE(h.backend.presented.cursorVisible);
    EXPECT_FALSE(h.backend.presented.blinkEnabled);
}

TEST(StartUp, ShortBookShowsLineCountAndFullPercent) {
    ViewerHarness h(numberedBook(10).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.row(25).substr(0, 14), " L:   10 100% ");
    EXPECT_EQ(trimmed(h.row(12)), "");
    // Nineteen blanks stand where the output keys would be.
    EXPECT_NE(h.row(25).find("<R>epeat, " + std::string(19, ' ') + " <Q>uit "), std::string::npos);
}

struct MoveCase {
    const char* name;
    // A scan code when extended is true, otherwise a character code. The two kinds overlap: 0x51
    // is PgDn as an extended key and "Q" as a plain one.
    std::uint8_t key;
    bool extended;
    int startTop, startOffset;
    // The state expected after the one key. Sideways moves test the limit of 186 before they step,
    // so Tab at 185 goes on to 193 while Tab at 186 stays. Steps to the left stop at 0, as 7 less
    // 8 does.
    int top, offset;
};

// With 2000 lines the last full page starts at 1978, since 1978 + 22 = 2000. End goes there and
// Down stops there, but PgDn from 1977 takes its whole step of 22 to 1999. PgUp from 22 would give
// 0 and is held at 1.
class Movement : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Movement, KeyMovesWindow) {
    const MoveCase& c = GetParam();
    ViewerHarness h(numberedBook(2000).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.v.st.topLine = static_cast<std::uint16_t>(c.startTop);
    h.v.st.horizontalOffset = static_cast<std::uint8_t>(c.startOffset);
    // Setting the state does not change the screen. The page is drawn first because a move of one
    // line scrolls the rows already there and draws only the new one, so old rows would end up in
    // the result.
    drawPage(h.v);
    if (c.extended) {
        h.backend.extended(c.key);
    } else {
        h.backend.key(c.key);
    }
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, c.top) << c.name;
    EXPECT_EQ(h.v.st.horizontalOffset, c.offset) << c.name;
    // With a sideways offset the row no longer begins at the "L" of "Line", so the text is
    // compared only at offset 0.
    if (c.offset == 0) {
        EXPECT_EQ(trimmed(h.liveRow(2)), "Line " + std::to_string(c.top));
    }
}

// A 25-row screen: the page step is 22 and the window shows 23 lines.
INSTANTIATE_TEST_SUITE_P(
    KeysAndAliases, Movement,
    ::testing::Values(
        MoveCase{"Down", 0x50, true, 100, 0, 101, 0}, MoveCase{"AltF9", 0x70, true, 100, 0, 101, 0},
        MoveCase{"Space", ' ', false, 100, 0, 101, 0}, MoveCase{"Up", 0x48, true, 100, 0, 99, 0},
        MoveCase{"AltF1", 0x68, true, 100, 0, 99, 0}, MoveCase{"UpAtTop", 0x48, true, 1, 0, 1, 0},
        MoveCase{"PgDn", 0x51, true, 100, 0, 122, 0}, MoveCase{"AltF10", 0x71, true, 100, 0, 122, 0},
        MoveCase{"PgUp", 0x49, true, 100, 0, 78, 0}, MoveCase{"AltF2", 0x69, true, 100, 0, 78, 0},
        MoveCase{"PgUpFromP1", 0x49, true, 23, 0, 1, 0}, MoveCase{"PgUpFromP", 0x49, true, 22, 0, 1, 0},
        MoveCase{"Home", 0x47, true, 100, 0, 1, 0}, MoveCase{"CtrlF10", 0x67, true, 100, 0, 1, 0},
        MoveCase{"CtrlPgUp", 0x84, true, 100, 0, 1, 0}, MoveCase{"End", 0x4F, true, 100, 0, 1978, 0},
        MoveCase{"AltF8", 0x6F, true, 100, 0, 1978, 0}, MoveCase{"CtrlPgDn", 0x76, true, 100, 0, 1978, 0},
        MoveCase{"ShiftF3", 0x56, true, 100, 0, 1978, 0}, MoveCase{"DownAtEnd", 0x50, true, 1978, 0, 1978, 0},
        MoveCase{"PgDnNearEnd", 0x51, true, 1977, 0, 1999, 0}, MoveCase{"Left", 0x4B, true, 1, 5, 1, 4},
        MoveCase{"AltF4", 0x6B, true, 1, 5, 1, 4}, MoveCase{"LeftAtZero", 0x4B, true, 1, 0, 1, 0},
        MoveCase{"Right", 0x4D, true, 1, 5, 1, 6}, MoveCase{"AltF6", 0x6D, true, 1, 5, 1, 6},
        MoveCase{"RightAt185", 0x4D, true, 1, 185, 1, 186}, MoveCase{"RightAt186", 0x4D, true, 1, 186, 1, 186},
        MoveCase{"ShiftTab", 0x0F, true, 1, 10, 1, 2}, MoveCase{"CtrlLeft", 0x73, true, 1, 10, 1, 2},
        MoveCase{"Del", 0x53, true, 1, 7, 1, 0}, MoveCase{"CtrlRight", 0x74, true, 1, 0, 1, 8},
        MoveCase{"ShiftF1", 0x54, true, 1, 0, 1, 8}, MoveCase{"Tab", 9, false, 1, 185, 1, 193},
        MoveCase{"TabAt186", 9, false, 1, 186, 1, 186}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// All 10 lines fit in the 23 text rows, so PgDn, End and Down each leave the top line at 1.
TEST(Movement, ShortBookDoesNotPageOrJumpToEnd) {
    ViewerHarness h(numberedBook(10).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.extended(0x51).extended(0x4F).extended(0x50);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 1);
    EXPECT_EQ(trimmed(h.row(11)), "Line 10");
    EXPECT_EQ(trimmed(h.row(12)), "");
}

TEST(Movement, LineDownScrollsTheTextRowsAndDrawsOneRow) {
    ViewerHarness h(numberedBook(100).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // Drops what was recorded while starting, so that the count of one below belongs to the key
    // alone.
    h.backend.presentedScrolls.clear();
    h.backend.key(' ');
    EXPECT_EQ(h.run(), kScriptEnded);
    ASSERT_EQ(h.backend.presentedScrolls.size(), 1u);
    EXPECT_EQ(h.backend.presentedScrolls[0].top, 2);
    EXPECT_EQ(h.backend.presentedScrolls[0].bottom, 24);
    EXPECT_EQ(h.backend.presentedScrolls[0].amount, 1);
    EXPECT_EQ(trimmed(h.row(2)), "Line 2");
    EXPECT_EQ(trimmed(h.row(24)), "Line 24");
    EXPECT_EQ(h.row(25).substr(0, 14), " L:   24  24% ");
}

TEST(Wheel, ANotchScrollsThreeLinesAndStopsAtTheEnds) {
    struct Case {
        int notches;
        int topLine;  // after one PgDn (top line 23)
    };
    for (const Case& c : {Case{1, 26}, Case{2, 29}, Case{-1, 20}, Case{-9, 1}, Case{40, 78}}) {
        ViewerHarness h(numberedBook(100).build());
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        h.backend.extended(0x51).wheel(c.notches);
        EXPECT_EQ(h.run(), kScriptEnded) << c.notches;
        EXPECT_EQ(h.v.st.topLine, c.topLine) << c.notches;
        EXPECT_EQ(trimmed(h.row(2)), "Line " + std::to_string(c.topLine)) << c.notches;
        // The six characters from index 4 hold the padded line number. atoi skips the blanks
        // before it and stops at the blank after it, so the percentage is not read.
        EXPECT_EQ(std::atoi(h.row(25).substr(4, 6).c_str()), c.topLine + 22) << c.notches;
    }
}

TEST(Wheel, NothingInAQuestion) {
    BookBuilder b = numberedBook(100);
    b.section("Only section");
    b.line("after");
    ViewerHarness h(b.build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // Two notches during the question would be six lines. They are dropped, not kept for later:
    // the last notch alone moves the window from 1 to 4, where a kept pair would give 10.
    h.backend.key(27).wheel(2).key('n').wheel(1);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 4);  // only the notch after the question
}

TEST(Quit, KeysThatQuitAndKeysThatDoNot) {
    for (std::uint8_t q : {std::uint8_t('q'), std::uint8_t('Q')}) {
        ViewerHarness h(numberedBook(100).build());
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        h.backend.key(q);
        // A plain q or Q ends the run at once with code 0 and no question. The full screen is
        // left, and the cursor and blinking that the viewer had switched off are on again.
        EXPECT_EQ(h.run(), 0);
        EXPECT_FALSE(h.backend.fullScreen);
        EXPECT_TRUE(h.backend.presented.cursorVisible);
        EXPECT_TRUE(h.backend.presented.blinkEnabled);
        EXPECT_EQ(h.backend.keysLeft(), 0u);
    }
    // End (4Fh reads "O") and PgDn (51h reads "Q") are extended and do not quit.
    ViewerHarness h(numberedBook(100).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // The third key, Alt-F10, has scan code 71h, which reads as a small "q", so both letter cases
    // are covered. The run must end because the script is used up, with the viewer still on the
    // full screen.
    h.backend.extended(0x4F).extended(0x51).extended(0x71);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_TRUE(h.backend.fullScreen);
}

TEST(Quit, EscAsksAndNoBringsTheBarBack) {
    BookBuilder b = numberedBook(100);
    b.section("Only section");
    b.line("after");
    ViewerHarness asking(b.build());
    ASSERT_EQ(asking.start(), ViewerHarness::kRunning);
    // Kept from before the question, to show that the question covers 17 columns and leaves the
    // rest of the bar alone, and later that N restores the whole row.
    const std::string bar = asking.row(25);
    // The script ends while the question waits for its answer.
    asking.backend.key(27);
    EXPECT_EQ(asking.run(), kScriptEnded);
    EXPECT_EQ(asking.row(25).substr(0, 17), "  Quit? (Y/N) Y  ");
    EXPECT_EQ(asking.row(25).substr(17), bar.substr(17));
    EXPECT_EQ(asking.cell(1, 25).attr, 0x07);
    EXPECT_TRUE(asking.backend.presented.cursorVisible);
    // Fourteen characters come before the offered "Y", so the cursor stands on it in column 15,
    // counted from 1.
    EXPECT_EQ(asking.backend.presented.cursorX, 15);
    EXPECT_EQ(asking.backend.presented.cursorY, 25);

    // Other keys (Up reads "H") are ignored until N.
    ViewerHarness h(b.build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key(27).key('x').extended(0x48).key('n');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.row(25), bar);
    EXPECT_EQ(h.v.st.topLine, 1);
    EXPECT_FALSE(h.backend.presented.cursorVisible);
}

// Enter accepts the "Y" that the question offers, so it ends the run with the same code 0 as a
// typed y.
TEST(Quit, EscThenYesOrEnterEnds) {
    for (std::uint8_t answer : {std::uint8_t('y'), std::uint8_t(13)}) {
        ViewerHarness h(numberedBook(100).build());
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        h.backend.key(27).key(answer);
        EXPECT_EQ(h.run(), 0);
        EXPECT_FALSE(h.backend.fullScreen);
    }
}

// Ctrl-Break ends the run without the quit question and with its own code, 255. The comparison is
// of the whole standard output, so nothing but the "^C" line may be written there.
TEST(Quit, CtrlBreakEndsWith255AndGivesTheTerminalBack) {
    ViewerHarness h(numberedBook(100).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.ctrlBreak();
    EXPECT_EQ(h.run(), 255);
    EXPECT_FALSE(h.backend.fullScreen);
    EXPECT_EQ(h.backend.stdoutText, "^C\n");
}

struct SchemeArgCase {
    const char* arg;
    int scheme;  // -1: refused
};

class CommandLineScheme : public ::testing::TestWithParam<SchemeArgCase> {};

TEST_P(CommandLineScheme, AcceptsOrRefuses) {
    const SchemeArgCase& c = GetParam();
    BookBuilder b = numberedBook(30);
    // Scheme 5 is not the result of any accepted argument in the table, so a result of 5 would
    // show that the argument had been ignored.
    b.defaultScheme(5);
    ViewerHarness h(b.build(), 25, ColourDepth::Colour256, {c.arg});
    const int code = h.start();
    // A refused argument ends the start with an exit code before the full screen is entered, so
    // the message goes to plain standard output.
    if (c.scheme < 0) {
        EXPECT_EQ(code, kExitBadCommandLine) << c.arg;
        EXPECT_EQ(h.backend.stdoutText, "\nValid colours 0..18\n") << c.arg;
        EXPECT_FALSE(h.backend.fullScreen);
    } else {
        EXPECT_EQ(code, ViewerHarness::kRunning) << c.arg;
        EXPECT_EQ(h.book.defaultScheme(), c.scheme) << c.arg;
    }
}

// Leading blanks, a plus sign and "$" for hexadecimal are accepted, so "$A" is 10. A letter after
// the digits, a lone "$" and an empty argument are refused, as is any number outside 0 to 18.
// "0000005" counts as 0: its final 5 has no effect.
INSTANTIATE_TEST_SUITE_P(Parameters, CommandLineScheme,
                         ::testing::Values(SchemeArgCase{"18", 18}, SchemeArgCase{"0", 0}, SchemeArgCase{"7", 7},
                                           SchemeArgCase{"  7", 7}, SchemeArgCase{"$A", 10},
                                           SchemeArgCase{"+3", 3}, SchemeArgCase{"0000005", 0},
                                           SchemeArgCase{"19", -1}, SchemeArgCase{"-1", -1},
                                           SchemeArgCase{"256", -1}, SchemeArgCase{"a", -1},
                                           SchemeArgCase{"5a", -1}, SchemeArgCase{"", -1},
                                           SchemeArgCase{"$", -1}));

// A scheme is taken only from a single parameter. With two, the start neither refuses them nor
// uses the 6, and the book keeps its own scheme.
TEST(CommandLineScheme, TwoParametersAreIgnored) {
    BookBuilder b = numberedBook(30);
    b.defaultScheme(5);
    ViewerHarness h(b.build(), 25, ColourDepth::Colour256, {"5", "6"});
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.book.defaultScheme(), 5);
    EXPECT_EQ(h.cell(1, 1).attr, 0x4F);
}

TEST(Schemes, BookSchemeFiveThenAltCTwice) {
    BookBuilder b = numberedBook(30);
    b.defaultScheme(5);
    ViewerHarness h(b.build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.cell(1, 1).attr, 0x4F);
    EXPECT_EQ(h.cell(1, 2).attr, 0x0F);
    EXPECT_EQ(h.v.messageAttr, 0x1F);
    // Each Alt-C goes one scheme on, from 5 through 6 to 7, and stores the number in the book's
    // own scheme byte in memory, where the next check reads it. The message colour changes
    // together with the bars and the text.
    h.backend.extended(0x2E).extended(0x2E);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.book.defaultScheme(), 7);
    EXPECT_EQ(h.v.messageAttr, 0x0F);
    EXPECT_EQ(h.cell(1, 1).attr, 0x1F);
    EXPECT_EQ(h.cell(1, 2).attr, 0x0E);
}

TEST(Schemes, CyclingWrapsAndOutOfRangeBookByteShowsEighteen) {
    BookBuilder b = numberedBook(30);
    b.defaultScheme(200);
    ViewerHarness h(b.build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.cell(1, 2).attr, 0xF0);
    // A byte of 200 is treated as 18 for the step as well as for the colours, so the next scheme
    // is 0 and not 201.
    h.backend.extended(0x2E);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.book.defaultScheme(), 0);
    EXPECT_EQ(h.cell(1, 2).attr, 0x07);
    // All 19 steps come back to the start.
    for (int i = 0; i < 19; ++i) h.backend.extended(0x2E);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.book.defaultScheme(), 0);
}

TEST(Schemes, SchemeOneUsesTheBookBytes) {
    BookBuilder b = numberedBook(30);
    // Scheme 1 takes its colours from these bytes instead of a fixed set: the first, 0xB0, shows
    // on the bar and the second, 0x07, on the text.
    b.defaultScheme(1).schemeOneAttrs(0xB0, 0x07, 0x1C, 0x0A, 0x2E);
    b.line(std::string("\x06") + "bold" + "\x05" + " \x10it\x11 \x03un\x04");
    ViewerHarness h(b.build(), 25);
    h.v.st.topLine = 1;
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.cell(1, 1).attr, 0xB0);
    EXPECT_EQ(h.cell(1, 2).attr, 0x07);
}

// The book's scheme 5 would give a bar of 0x4F. On a monochrome display the bar is 0x70 instead,
// and Alt-C leaves the book's scheme byte as it was.
TEST(Schemes, MonochromeIgnoresBookSchemeAndAltC) {
    BookBuilder b = numberedBook(30);
    b.defaultScheme(5);
    ViewerHarness h(b.build(), 25, ColourDepth::Monochrome);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.cell(1, 1).attr, 0x70);
    EXPECT_EQ(h.v.colours.italicAttr, 0x0E);
    EXPECT_EQ(h.v.colours.underlineAttr, 0x0E);
    EXPECT_EQ(h.v.messageAttr, 0x0F);
    EXPECT_EQ(h.session.search.findHighlightAttr, 0x70);
    h.backend.extended(0x2E);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.book.defaultScheme(), 5);

    // An explicit argument still counts on a monochrome display: 0x1F is the bar colour of scheme
    // 7.
    ViewerHarness withArg(b.build(), 25, ColourDepth::Monochrome, {"7"});
    ASSERT_EQ(withArg.start(), ViewerHarness::kRunning);
    EXPECT_EQ(withArg.cell(1, 1).attr, 0x1F);
}

TEST(Schemes, NoColorCountsAsBlackAndWhite) {
    BookBuilder b = numberedBook(30);
    b.defaultScheme(5);
    // The last argument alone makes the difference: the terminal has 256 colours, yet the viewer
    // treats it as a display without colour and passes over the book's scheme 5.
    ViewerHarness h(b.build(), 25, ColourDepth::Colour256, {}, true);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_FALSE(isColourDisplay(h.con));
    EXPECT_EQ(h.cell(1, 1).attr, 0x70);
}

TEST(Bookmark, CtrlSWithoutBookmarkDoesNothingAndSReturns) {
    ViewerHarness h(numberedBook(500).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key(19);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 1);
    h.backend.extended(0x51).key(9).key('s').extended(0x4F).extended(0x4B).key(19);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 23);
    EXPECT_EQ(h.v.st.horizontalOffset, 8);
    EXPECT_EQ(h.v.st.savedTopLine, 23);
}

TEST(MarkedBlock, FollowsTheWindowBothWays) {
    ViewerHarness h(numberedBook(500).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.v.st.topLine = 31;
    h.backend.key('b');
    EXPECT_EQ(h.run(), kScriptEnded);
    // The mark starts at the last line of the window, 31 + 22 = 53, which stands on row 24. It
    // colours the full width, blanks included.
    EXPECT_EQ(h.v.st.markFirst, 53);
    EXPECT_EQ(h.v.st.markLast, 53);
    EXPECT_EQ(h.cell(1, 24).attr, 0x70);
    EXPECT_EQ(h.cell(80, 24).attr, 0x70);
    EXPECT_EQ(h.cell(1, 23).attr, 0x07);
    h.backend.extended(0x50).extended(0x50).extended(0x50);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.markFirst, 53);
    EXPECT_EQ(h.v.st.markLast, 56);
    for (int i = 0; i < 5; ++i) h.backend.extended(0x48);
    EXPECT_EQ(h.run(), kScriptEnded);
    // Three lines down and five up leave the top at 29 and the last line at 51. That is above the
    // anchor at 53, so the anchor is now the end of the block and markFirst moves.
    EXPECT_EQ(h.v.st.markFirst, 51);
    EXPECT_EQ(h.v.st.markLast, 53);
    // The window shows lines 29..51: line 51 is marked, line 50 is not.
    EXPECT_EQ(h.cell(5, 51 - 29 + 2).attr, 0x70);
    EXPECT_EQ(h.cell(5, 50 - 29 + 2).attr, 0x07);
}

TEST(MarkedBlock, PageDownExtendsAndBTwiceStartsAfresh) {
    ViewerHarness h(numberedBook(500).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('b').extended(0x51);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.markFirst, 23);
    EXPECT_EQ(h.v.st.markLast, 45);
    h.backend.key('b');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_FALSE(h.v.st.markOn);
    EXPECT_EQ(h.cell(5, 2).attr, 0x07);
    h.backend.key('b');
    EXPECT_EQ(h.run(), kScriptEnded);
    // The new mark starts at the current last line, 45; the old anchor at 23 is forgotten.
    EXPECT_EQ(h.v.st.markFirst, 45);
    EXPECT_EQ(h.v.st.markLast, 45);
}

TEST(MarkedBlock, MarkedLineIgnoresToggles) {
    BookBuilder b;
    b.packed(false).leftMargin(2);
    // The literal is split after \x06 because the "b" of "bold" is a hexadecimal digit and would
    // be read as part of the escape.
    b.line(std::string("plain \x06") + "bold\x05 plain");
    ViewerHarness h(b.build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // After the margin of 2 and the 6 characters of "plain ", column 10 lies within "bold". It
    // shows the toggle colour here, and the mark must replace it.
    EXPECT_EQ(h.cell(10, 2).attr, 0x0E);
    h.backend.key('b');
    EXPECT_EQ(h.run(), kScriptEnded);
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(h.cell(x, 2).attr, 0x70) << x;
}

BookImage sectionedBook() {
    // Lines 1..5 come before the first section; sections start at 7, 20, 40.
    BookBuilder b;
    b.packed(false).hiddenChar(0x1F);
    for (int i = 1; i <= 5; ++i) b.line("front " + std::to_string(i));
    // Each section call adds one line of its own, and the section starts on the line after it: 5 +
    // 1 puts the first start at 7, 12 lines of text put the next at 20, and 19 more put the last
    // at 40.
    b.section("One");
    for (int i = 0; i < 12; ++i) b.line("one");
    b.section("Two");
    for (int i = 0; i < 19; ++i) b.line("two");
    b.section("Three");
    for (int i = 0; i < 100; ++i) b.line("three");
    return b.build();
}

TEST(Sections, PlusAndMinusStepThroughSections) {
    ViewerHarness h(sectionedBook());
    ASSERT_EQ(h.book.sectionStart(1), 7);
    ASSERT_EQ(h.book.sectionStart(2), 20);
    ASSERT_EQ(h.book.sectionStart(3), 40);
    // Queued before start() because the menu already waits for a key while the viewer starts.
    h.backend.key('C');  // leaves the section menu that a book with titles opens on
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    struct Step {
        std::uint8_t key;
        int top;
    };
    // On the first line of the first section "-" stays where it is.
    const Step steps[] = {{'+', 7}, {'+', 20}, {'+', 40}, {'+', 40}, {'-', 20}, {'-', 7}, {'-', 7}};
    for (const Step& s : steps) {
        h.backend.key(s.key);
        EXPECT_EQ(h.run(), kScriptEnded);
        EXPECT_EQ(h.v.st.topLine, s.top) << static_cast<char>(s.key);
    }
    // Inside section 3, "-" goes to its start first.
    h.v.st.topLine = 45;
    h.backend.key('-');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 40);
    // Before the first section "-" goes to line 1 and "+" to the first section.
    h.v.st.topLine = 3;
    h.backend.key('-');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 1);
    h.v.st.topLine = 3;
    h.backend.key('+');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 7);
}

TEST(Sections, TopBarFollowsTheFirstLineBeforeTheFirstSectionToo) {
    ViewerHarness h(sectionedBook());
    h.backend.key('C');  // leaves the section menu that a book with titles opens on
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_NE(h.row(1).find("\x15-One"), std::string::npos);
    h.v.st.topLine = 25;
    h.backend.key(' ');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_NE(h.row(1).find("\x15-Two"), std::string::npos);
    EXPECT_EQ(h.row(1).find("One"), std::string::npos);
}

TEST(Sections, BookWithoutSections) {
    ViewerHarness h(numberedBook(100).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.v.st.topLine = 50;
    h.backend.key('+');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 50);
    h.backend.key('-');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 1);
}

TEST(Resize, TakesTheNewHeightAndRedraws) {
    ViewerHarness h(numberedBook(200).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.resize(50);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.screenRows, 50);
    EXPECT_EQ(h.backend.presented.rows, 50);
    EXPECT_EQ(h.row(50).substr(0, 14), " L:   48  24% ");
    EXPECT_EQ(trimmed(h.row(49)), "Line 48");
    h.backend.extended(0x51);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 48);
}

// A resize while a question waits is taken when the command loop waits again.
TEST(Resize, DuringTheQuitQuestionIsTakenAfterTheAnswer) {
    BookBuilder b = numberedBook(200);
    b.section("Only section");
    ViewerHarness h(b.build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key(27).resize(30).key('n');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.screenRows, 30);
    EXPECT_EQ(h.row(30).substr(0, 14), " L:   28  14% ");
    EXPECT_EQ(trimmed(h.row(29)), "Line 28");
    // Row 25 held the bar and the question on the old screen; after the resize it must show book
    // text.
    EXPECT_EQ(trimmed(h.row(25)), "Line 24");
}

// Smaller and back to the same height while a window waits: the rows the
// smaller screen lost are drawn again once the window has closed.
TEST(Resize, DownAndBackWhileAWindowWaitsRedrawsTheLostRows) {
    ViewerHarness h(numberedBook(200).infoLine("Information").build(), 30);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // The blank closes the window and is not taken as a move down, so the last line stays 28. The
    // height ends as it began, so comparing only the old and new heights would miss that rows 25
    // to 30 had been lost.
    h.backend.key('I').resize(24).resize(30).key(' ');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.screenRows, 30);
    EXPECT_EQ(h.row(30).substr(0, 14), " L:   28  14% ");
    EXPECT_EQ(trimmed(h.row(29)), "Line 28");
    EXPECT_EQ(trimmed(h.row(25)), "Line 24");
}

TEST(PositionIndicator, RefreshedAfterEveryKeyEvenUnhandled) {
    ViewerHarness h(numberedBook(2000).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // Overwrite the indicator behind the viewer's back; any key repaints it.
    writeAttrText(h.con, 4, 25, 0x70, "XXXXXXXXXX");
    // "z" has no command. The text comes back without any movement, so the repaint cannot depend
    // on the window having changed.
    h.backend.key('z');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.row(25).substr(0, 14), " L:   23   1% ");
}

}  // namespace
}  // namespace quire::testing
