// Tests of rectangles, borders, positioned text, region copies, the cursor
// and the pop-up windows with their saved-region stack (absolute 1-based
// screen coordinates).
#include <gtest/gtest.h>

#include <string>

#include "console/Console.h"
#include "platform/HeadlessBackend.h"

namespace quire {
namespace {

// Drives the console drawing and window calls against an in-memory backend and checks the results
// cell by cell in con.screen. SetUp gives each test a fresh 25-row screen, and most tests then
// draw on it and compare characters and attributes at chosen columns and rows. An attribute holds
// the background in its high four bits and the foreground in the low ones, so foreground 15 on
// background 1 is expected as 0x1F. The window tests also depend on call order: openWindow pushes
// the covered region and cursor on savedRegions, and closeWindow undoes the latest one.
class WindowsTest : public testing::Test {
protected:
    // Declared before con because members are constructed in this order and con is built from it;
    // swapping them would hand con an unconstructed backend.
    HeadlessBackend backend{25};
    Console con{backend};

    // Cells that a test leaves alone are later expected to equal ScreenCell{}, a blank with
    // attribute 0x07, so nothing may be drawn here.
    void SetUp() override {
        initVideo(con);
        initWindows(con);
    }
    // Compares characters only, so attributes need their own checks. Callers keep x + n - 1 within
    // 80, since the run is read from a single row.
    std::string chars(int x, int y, int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(con.screen.at(x + i, y).ch));
        return s;
    }
    // A screen where every cell differs from its neighbours.
    void patterned() {
        for (int y = 1; y <= con.screen.rows; ++y) {
            for (int x = 1; x <= kScreenColumns; ++x) {
                // The character runs from '!' to 'z' and is never a space, so a blank cell proves
                // that something was drawn over it. The attribute stays below 0x80.
                con.screen.at(x, y) = ScreenCell{static_cast<std::uint8_t>('!' + (x + y) % 90),
                                                 static_cast<TextAttribute>((x * 7 + y) & 0x7F)};
            }
        }
    }
};

TEST_F(WindowsTest, FillBoxOverTheWholeScreenClearsIt) {
    patterned();
    fillBox(con, 1, 1, 80, 25, 7, 0, ' ');
    for (const ScreenCell& c : con.screen.cells) ASSERT_EQ(c, (ScreenCell{' ', 0x07}));
}

// The width is 90, above the 80 that repeatChar accepts, so a row's text shrinks to one '#'. The
// attribute run keeps its full length: from column 1 of row 4 it covers 80 cells there and 10 more
// in row 5, which is why columns 10 and 11 of row 5 differ.
TEST_F(WindowsTest, FillBoxWiderThan80WritesOneCharacterARow) {
    fillBox(con, 1, 3, 90, 4, 15, 1, '#');
    EXPECT_EQ(con.screen.at(1, 3), (ScreenCell{'#', 0x1F}));
    EXPECT_EQ(con.screen.at(2, 3), (ScreenCell{' ', 0x1F}));
    EXPECT_EQ(con.screen.at(1, 4), (ScreenCell{'#', 0x1F}));
    EXPECT_EQ(con.screen.at(2, 4).ch, ' ');
    EXPECT_EQ(con.screen.at(10, 5).attr, 0x1F);  // the attribute run of 90 goes on into row 5
    EXPECT_EQ(con.screen.at(11, 5).attr, 0x07);
}

TEST_F(WindowsTest, FillAttributesKeepsCharacters) {
    writeAttrText(con, 5, 5, 0x07, "abc");
    fillAttributes(con, 5, 5, 6, 6, 14, 4);
    EXPECT_EQ(con.screen.at(5, 5), (ScreenCell{'a', 0x4E}));
    EXPECT_EQ(con.screen.at(6, 5), (ScreenCell{'b', 0x4E}));
    EXPECT_EQ(con.screen.at(7, 5), (ScreenCell{'c', 0x07}));
    EXPECT_EQ(con.screen.at(6, 6).attr, 0x4E);
}

// The area becomes columns 70 to 80, 11 cells a row. Uncut, the 26 cells of row 2 would run on
// through column 15 of row 3, which the check at column 1 would catch.
TEST_F(WindowsTest, BlankAreaLowersTheRightEdgeTo80) {
    patterned();
    blankArea(con, 70, 2, 95, 3, 0, 7);
    EXPECT_EQ(chars(70, 2, 11), std::string(11, ' '));
    EXPECT_EQ(con.screen.at(80, 3), (ScreenCell{' ', 0x70}));
    EXPECT_NE(con.screen.at(1, 3).ch, ' ');  // nothing wrapped into the next row
    EXPECT_NE(con.screen.at(69, 2).ch, ' ');
}

TEST_F(WindowsTest, FrameAreaLeavesAMarginColumnEachSide) {
    patterned();
    // Columns 8 and 72 are the blank margins, so the border stands in columns 9 and 71 and leaves
    // 61 columns, 10 to 70, between its sides. There is no such margin above or below: the
    // border's corners lie in rows 6 and 20 themselves.
    frameArea(con, 8, 6, 72, 20, 15, 1, 1);
    for (int y = 6; y <= 20; ++y) {
        EXPECT_EQ(con.screen.at(8, y), (ScreenCell{' ', 0x1F})) << y;
        EXPECT_EQ(con.screen.at(72, y), (ScreenCell{' ', 0x1F})) << y;
        EXPECT_NE(con.screen.at(7, y).attr, 0x1F) << y;
        EXPECT_NE(con.screen.at(73, y).attr, 0x1F) << y;
    }
    EXPECT_EQ(con.screen.at(9, 6).ch, 0xDA);
    EXPECT_EQ(con.screen.at(71, 6).ch, 0xBF);
    EXPECT_EQ(con.screen.at(9, 20).ch, 0xC0);
    EXPECT_EQ(con.screen.at(71, 20).ch, 0xD9);
    EXPECT_EQ(chars(10, 6, 61), std::string(61, '\xC4'));
    EXPECT_EQ(con.screen.at(9, 13).ch, 0xB3);
    EXPECT_EQ(con.screen.at(71, 13).ch, 0xB3);
    EXPECT_EQ(chars(10, 13, 61), std::string(61, ' '));
    EXPECT_EQ(con.screen.at(40, 5).attr, static_cast<TextAttribute>((40 * 7 + 5) & 0x7F));
}

// Expected result for a style: four corners, then the horizontal and the vertical line character.
struct BoxCase {
    int style;
    std::uint8_t tl, tr, bl, br, h, v;
};

TEST_F(WindowsTest, DrawBoxUsesTheStylesCharacters) {
    // Styles 0 to 4 pick a character set, with 0 giving spaces. The other values listed serve as
    // the character itself, cut to the low byte, so 0x1B0 draws 0xB0 on all sides.
    const BoxCase cases[] = {
        {0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}, {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
        {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}, {3, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
        {4, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}, {65, 'A', 'A', 'A', 'A', 'A', 'A'},
        {6, 6, 6, 6, 6, 6, 6},                   {0x1B0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    };
    for (const BoxCase& c : cases) {
        // Refilled for every style so that no border from the previous case can satisfy a check,
        // and so that the dots show the inside and the column to the right stay as they were.
        fillBox(con, 1, 1, 80, 25, 7, 0, '.');
        drawBox(con, 10, 5, 20, 9, 14, 1, c.style);
        EXPECT_EQ(con.screen.at(10, 5), (ScreenCell{c.tl, 0x1E})) << c.style;
        EXPECT_EQ(con.screen.at(20, 5).ch, c.tr) << c.style;
        EXPECT_EQ(con.screen.at(10, 9).ch, c.bl) << c.style;
        EXPECT_EQ(con.screen.at(20, 9).ch, c.br) << c.style;
        EXPECT_EQ(chars(11, 5, 9), std::string(9, static_cast<char>(c.h))) << c.style;
        EXPECT_EQ(chars(11, 9, 9), std::string(9, static_cast<char>(c.h))) << c.style;
        EXPECT_EQ(con.screen.at(10, 7).ch, c.v) << c.style;
        EXPECT_EQ(con.screen.at(20, 7).ch, c.v) << c.style;
        EXPECT_EQ(chars(11, 6, 9), std::string(9, '.')) << c.style;  // the inside is not touched
        EXPECT_EQ(con.screen.at(21, 7).ch, '.') << c.style;
    }
}

// The five characters beyond 80 are dropped; otherwise they would land at the start of row 4,
// which must still be blank.
TEST_F(WindowsTest, WriteTextAtCutsTo80Characters) {
    writeTextAt(con, 1, 3, 10, 0, std::string(85, 'x'));
    EXPECT_EQ(chars(1, 3, 80), std::string(80, 'x'));
    EXPECT_EQ(con.screen.at(80, 3).attr, 0x0A);
    EXPECT_EQ(con.screen.at(1, 4), ScreenCell{});
}

struct CentreCase {
    int x1, x2, length, column;
};

TEST_F(WindowsTest, WriteCentredPutsAnOddLeftoverOnTheRight) {
    // The start column is x1 plus half the leftover width, rounded down. Three characters in 1..10
    // leave 7, so 3 go on the left and the text starts at column 4. Text longer than the range
    // starts at x1.
    const CentreCase cases[] = {
        {1, 80, 30, 26}, {1, 80, 80, 1}, {1, 80, 95, 1}, {1, 10, 3, 4}, {11, 20, 10, 11}, {11, 20, 12, 11},
        {5, 5, 1, 5},
    };
    for (const CentreCase& c : cases) {
        fillBox(con, 1, 1, 80, 25, 7, 0, '.');
        writeCentred(con, c.x1, c.x2, 12, 15, 0, std::string(static_cast<std::size_t>(c.length), 'T'));
        int first = 0;
        int count = 0;
        for (int x = 1; x <= 80; ++x) {
            if (con.screen.at(x, 12).ch == 'T') {
                if (first == 0) first = x;
                ++count;
            }
        }
        EXPECT_EQ(first, c.column) << c.x1 << ".." << c.x2 << " length " << c.length;
        // Only the screen's right edge cuts the text, not x2: 12 characters in 11..20 are all
        // written and reach column 22, while 95 characters from column 1 stop at 80.
        EXPECT_EQ(count, std::min(c.length, 80 - c.column + 1)) << c.x1 << ".." << c.x2;
        EXPECT_EQ(con.screen.at(1, 13).ch, '.');
    }
}

// A count above 80 does not clamp to 80 but falls to one character, which the wide fillBox case
// depends on. Negative counts give an empty string.
TEST(RepeatChar, CountsAbove80GiveOneCharacter) {
    const std::pair<int, std::size_t> cases[] = {{0, 0}, {1, 1}, {79, 79}, {80, 80}, {81, 1}, {255, 1}, {-1, 0}};
    for (const auto& [count, length] : cases) {
        const std::string s = repeatChar(count, '=');
        EXPECT_EQ(s, std::string(length, '=')) << count;
    }
}

// The old content is replaced, not extended, and the length is capped at 255, unlike the limit of
// 80 in repeatChar.
TEST(FillString, MakesCountCopies) {
    std::string s = "old";
    fillString(s, '-', 0);
    EXPECT_EQ(s, "");
    fillString(s, '-', 200);
    EXPECT_EQ(s, std::string(200, '-'));
    fillString(s, '-', 300);
    EXPECT_EQ(s.size(), 255u);
}

TEST_F(WindowsTest, ReadingCellsBack) {
    writeAttrText(con, 40, 10, 0x5D, "Q");
    std::uint8_t attr = 0, ch = 0;
    readScreenCell(con, 40, 10, attr, ch);
    EXPECT_EQ(attr, 0x5D);
    EXPECT_EQ(ch, 'Q');
    EXPECT_EQ(readScreenChar(con, 40, 10), 'Q');
    readScreenCell(con, 81, 26, attr, ch);  // off the screen: a blank cell
    EXPECT_EQ(ch, ' ');
}

TEST_F(WindowsTest, RegionCopiesRoundTripAndClipToTheScreen) {
    patterned();
    const std::vector<ScreenCell> before = con.screen.cells;
    std::vector<ScreenCell> inner, edge;
    // Cells are stored row by row. The region is 5 wide and 3 high, so index 6 is one row down and
    // one column right of the corner: column 11, row 6.
    copyFromScreen(con, 10, 5, 14, 7, inner);
    ASSERT_EQ(inner.size(), 15u);
    EXPECT_EQ(inner[0], con.screen.at(10, 5));
    EXPECT_EQ(inner[6], con.screen.at(11, 6));
    EXPECT_EQ(inner[14], con.screen.at(14, 7));
    // The buffer keeps the full 11 by 6 shape although only columns 75 to 80 and rows 23 to 25
    // exist. Index 10 stands for column 85 and holds a default cell, so the same coordinates can
    // be used to copy it back.
    copyFromScreen(con, 75, 23, 85, 28, edge);
    ASSERT_EQ(edge.size(), 66u);
    EXPECT_EQ(edge[0], con.screen.at(75, 23));
    EXPECT_EQ(edge[10], ScreenCell{});
    fillBox(con, 1, 1, 80, 25, 7, 0, ' ');
    copyToScreen(con, 10, 5, 14, 7, inner);
    copyToScreen(con, 75, 23, 85, 28, edge);
    EXPECT_EQ(con.screen.at(12, 6), before[static_cast<std::size_t>(TextScreen::index(12, 6))]);
    EXPECT_EQ(con.screen.at(80, 25), before[static_cast<std::size_t>(TextScreen::index(80, 25))]);
    EXPECT_EQ(con.screen.at(1, 24), (ScreenCell{' ', 0x07}));  // no wrap into the next row
    copyToScreen(con, 1, 1, 80, 25, inner);  // a short buffer writes only what it holds
    EXPECT_EQ(con.screen.at(15, 1), inner[14]);
    EXPECT_EQ(con.screen.at(16, 1), (ScreenCell{' ', 0x07}));
}

TEST_F(WindowsTest, CursorShapeAndPosition) {
    setCursorPosition(con, 30, 12);
    setCursorShape(con, 3, 9);
    int x = 0, y = 0;
    std::uint8_t s = 0, e = 0;
    getCursorInfo(con, x, y, s, e);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 9);
    EXPECT_TRUE(con.screen.cursorVisible);
    // Hiding makes getCursorInfo report 0 and 0. Showing the cursor again brings the normal shape,
    // 6 to 7 here, and not the 3 to 9 set before.
    hideCursor(con);
    EXPECT_FALSE(con.screen.cursorVisible);
    getCursorInfo(con, x, y, s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    showCursor(con);
    EXPECT_TRUE(con.screen.cursorVisible);
    EXPECT_EQ(con.screen.cursorStart, 6);
    EXPECT_EQ(con.screen.cursorEnd, 7);
    setCursorShape(con, 0x20, 0);
    EXPECT_FALSE(con.screen.cursorVisible);
    // One coordinate is off the screen in each call, and the whole call is ignored: the valid 5 is
    // not taken over either.
    setCursorPosition(con, 81, 5);
    setCursorPosition(con, 5, 26);
    EXPECT_EQ(con.screen.cursorX, 30);
    EXPECT_EQ(con.screen.cursorY, 12);
}

TEST(InitWindows, MonochromeScreenHasTheTallerNormalCursor) {
    HeadlessBackend backend(25, ColourDepth::Monochrome);
    Console con(backend);
    initVideo(con);
    initWindows(con);
    showCursor(con);
    EXPECT_EQ(con.screen.cursorStart, 12);
    EXPECT_EQ(con.screen.cursorEnd, 13);
    EXPECT_EQ(con.windows.shadowForeground, 3);
    EXPECT_EQ(con.windows.shadowBackground, 0);
}

TEST_F(WindowsTest, CursorToIsRelativeToTheTextWindow) {
    // The window starts at screen row 2, so window row 3 is screen row 2 + 3 - 1 = 4. It is 23
    // rows high, which puts row 24 outside it.
    setTextWindow(con, 1, 2, 80, 24);
    cursorTo(con, 4, 3);
    EXPECT_EQ(con.screen.cursorX, 4);
    EXPECT_EQ(con.screen.cursorY, 4);
    EXPECT_EQ(cursorColumn(con), 4);
    EXPECT_EQ(cursorRow(con), 3);
    cursorTo(con, 1, 24);  // below the window: ignored
    EXPECT_EQ(cursorRow(con), 3);
}

TEST_F(WindowsTest, ShadowedWindowSavesItsShadowAndCloseRestoresEverything) {
    patterned();
    setCursorPosition(con, 33, 3);
    setCursorShape(con, 2, 5);
    // Taken after the pattern is drawn and before the window opens, since both the shadow checks
    // and the final restore compare with it.
    const std::vector<ScreenCell> before = con.screen.cells;
    const int x1 = 8, y1 = 5, x2 = 30, y2 = 10;
    // Style 6 means frame style 1 plus a shadow to the left and below. The saved region therefore
    // grows by one column and one row, to 7..30 by 5..11, or 24 by 7 cells.
    openWindow(con, x1, y1, x2, y2, 15, 1, 6);

    ASSERT_EQ(con.windows.savedRegions.size(), 1u);
    // Refers to the entry on the stack, so its checks must come before closeWindow removes it.
    const SavedRegion& r = con.windows.savedRegions.back();
    EXPECT_EQ(r.x1, 7);
    EXPECT_EQ(r.y1, 5);
    EXPECT_EQ(r.x2, 30);
    EXPECT_EQ(r.y2, 11);
    EXPECT_EQ(r.buffer.size(), 24u * 7u);
    EXPECT_EQ(r.buffer.front(), before[static_cast<std::size_t>(TextScreen::index(7, 5))]);
    EXPECT_EQ(r.cursorX, 33);
    EXPECT_EQ(r.cursorY, 3);
    EXPECT_EQ(r.cursorStart, 2);
    EXPECT_EQ(r.cursorEnd, 5);

    EXPECT_EQ(con.screen.at(9, 5).ch, 0xDA);  // a style 1 frame inside the margin columns
    EXPECT_EQ(con.screen.at(29, 10).ch, 0xD9);
    EXPECT_EQ(con.screen.at(8, 7), (ScreenCell{' ', 0x1F}));
    EXPECT_EQ(con.screen.at(7, 5), before[static_cast<std::size_t>(TextScreen::index(7, 5))]);
    // The shadow begins one row below the window's top and includes the corner at column 7, row
    // 11. It changes the attribute to 0x03 and keeps the character beneath.
    for (int y = y1 + 1; y <= y2 + 1; ++y) {
        const ScreenCell was = before[static_cast<std::size_t>(TextScreen::index(7, y))];
        EXPECT_EQ(con.screen.at(7, y), (ScreenCell{was.ch, 0x03})) << "left shadow row " << y;
    }
    for (int x = x1; x <= x2 - 1; ++x) {
        const ScreenCell was = before[static_cast<std::size_t>(TextScreen::index(x, 11))];
        EXPECT_EQ(con.screen.at(x, 11), (ScreenCell{was.ch, 0x03})) << "bottom shadow column " << x;
    }
    // The bottom shadow stops one column short of the window's right edge, so this cell is saved
    // but not changed.
    EXPECT_EQ(con.screen.at(30, 11), before[static_cast<std::size_t>(TextScreen::index(30, 11))]);

    // Moves and hides the cursor first, so that the checks after closing show a real restore of
    // position, shape and visibility.
    setCursorPosition(con, 12, 8);
    hideCursor(con);
    closeWindow(con);
    EXPECT_EQ(con.screen.cells, before);
    EXPECT_EQ(con.screen.cursorX, 33);
    EXPECT_EQ(con.screen.cursorY, 3);
    EXPECT_EQ(con.screen.cursorStart, 2);
    EXPECT_EQ(con.screen.cursorEnd, 5);
    EXPECT_TRUE(con.screen.cursorVisible);
    EXPECT_TRUE(con.windows.savedRegions.empty());
}

// With the window at column 1 there is no column left for a shadow. The saved region then stays at
// the window's own size, and 6 is drawn as a plain character, as drawBox does.
TEST_F(WindowsTest, ShadowStyleAtColumnOneDrawsTheStyleCharacter) {
    openWindow(con, 1, 5, 20, 10, 15, 1, 6);
    EXPECT_EQ(con.windows.savedRegions.back().x1, 1);
    EXPECT_EQ(con.windows.savedRegions.back().y2, 10);
    EXPECT_EQ(con.screen.at(2, 5).ch, 6);
    EXPECT_EQ(con.screen.at(1, 11), ScreenCell{});
}

TEST_F(WindowsTest, HiddenCursorComesBackHidden) {
    hideCursor(con);
    openWindow(con, 10, 5, 30, 10, 15, 1, 1);
    showCursor(con);
    closeWindow(con);
    EXPECT_FALSE(con.screen.cursorVisible);
}

TEST_F(WindowsTest, ClosingWithNothingOpenChangesNothing) {
    patterned();
    setCursorPosition(con, 5, 6);
    const TextScreen before = con.screen;
    closeWindow(con);
    EXPECT_EQ(con.screen.cells, before.cells);
    EXPECT_EQ(con.screen.cursorX, 5);
    EXPECT_EQ(con.screen.cursorY, 6);
    EXPECT_EQ(con.screen.cursorStart, before.cursorStart);
}

TEST_F(WindowsTest, TheEleventhSaveIsRefused) {
    // The left edge moves with i, so the last accepted region has x1 = 10. The refused call uses
    // x1 = 1, which lets the final check tell them apart.
    for (int i = 0; i < kMaxSavedRegions; ++i) EXPECT_TRUE(saveRegion(con, 1 + i, 1, 10 + i, 5, 1)) << i;
    EXPECT_FALSE(saveRegion(con, 1, 1, 80, 25, 1));
    EXPECT_EQ(con.windows.savedRegions.size(), static_cast<std::size_t>(kMaxSavedRegions));
    EXPECT_EQ(con.windows.savedRegions.back().x1, 10);
}

TEST_F(WindowsTest, RefusedWindowDrawsNothingAndItsCloseIsANoOp) {
    patterned();
    const std::vector<ScreenCell> original = con.screen.cells;
    // The windows overlap, so a later region holds parts of earlier windows. Only closing in
    // reverse order brings the original screen back.
    for (int i = 0; i < kMaxSavedRegions; ++i) openWindow(con, 2 + 2 * i, 2 + i, 40 + 2 * i, 12 + i, 15, i % 8, 1);
    const std::vector<ScreenCell> withTen = con.screen.cells;
    openWindow(con, 1, 1, 80, 25, 0, 4, 1);
    EXPECT_EQ(con.screen.cells, withTen);
    // Callers pair every open with a close, even a refused one. This close must use up the refusal
    // and leave the ten saved regions alone, or the window below would vanish too early.
    closeWindow(con);  // closes the refused one
    EXPECT_EQ(con.screen.cells, withTen);
    EXPECT_EQ(con.windows.savedRegions.size(), static_cast<std::size_t>(kMaxSavedRegions));
    for (int i = 0; i < kMaxSavedRegions; ++i) closeWindow(con);
    EXPECT_EQ(con.screen.cells, original);
}

TEST_F(WindowsTest, WindowsReachingBelowTheScreenStayInsideIt) {
    patterned();
    const std::vector<ScreenCell> before = con.screen.cells;
    // Style 7 is frame style 2 with a shadow. Rows 26 to 31 of the window and shadow do not exist,
    // yet the shadow in column 9 is still drawn down to row 25.
    openWindow(con, 10, 20, 40, 30, 15, 1, 7);
    EXPECT_EQ(con.screen.at(11, 20).ch, 0xC9);
    EXPECT_EQ(con.screen.at(9, 25).attr, 0x03);
    EXPECT_EQ(con.screen.cells.size(), 80u * 25u);
    closeWindow(con);
    EXPECT_EQ(con.screen.cells, before);
}

}  // namespace
}  // namespace quire
