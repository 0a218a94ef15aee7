// Tests of the console run-time: the text window and its relative cursor,
// console output, clearing, insert and delete line, the pause and the screen
// size. Window corners are absolute; gotoXY and whereX/whereY are relative.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/Console.h"
#include "platform/HeadlessBackend.h"

namespace quire {
namespace {

// Exercises the text window and its output against a real Console of 25 rows on a headless
// backend. Window, cursor and scroll results are read straight from con.screen and con.runtime,
// while presents, delays, beeps and waiting keys are read from the backend. Many tests first give
// each row its own letter, then set a window, place the cursor and run one operation, so that a
// row that moved, or a cell changed outside the window, shows at once. Setting a window homes the
// cursor, so gotoXY has to come after setTextWindow.
class RuntimeTest : public testing::Test {
protected:
    // Declared before con because the Console constructor takes this object by reference and asks
    // it for the display at once.
    HeadlessBackend backend{25};
    Console con{backend};

    // Reads characters only, in absolute columns x1..x2; attributes have to be checked through
    // screen.at.
    std::string row(int y, int x1 = 1, int x2 = kScreenColumns) const {
        std::string s;
        for (int x = x1; x <= x2; ++x) s.push_back(static_cast<char>(con.screen.at(x, y).ch));
        return s;
    }
    // Fills every row with its own letter, so moved rows can be told apart.
    void letterRows() {
        // The direct cell write leaves the cursor, the window and the pending scrolls alone, so a
        // test can still count the scrolls it causes itself. Row 1 gets A and row 25 gets Y; the
        // letters repeat from row 27.
        for (int y = 1; y <= con.screen.rows; ++y) {
            writeAttrText(con, 1, y, 0x07, std::string(80, static_cast<char>('A' + (y - 1) % 26)));
        }
    }
};

TEST_F(RuntimeTest, ConstructorTakesTheBackendsRows) {
    HeadlessBackend tall(50);
    Console big(tall);
    EXPECT_EQ(big.screen.rows, 50);
    EXPECT_EQ(big.screen.cells.size(), 80u * 50u);
    EXPECT_EQ(big.runtime.windowY2, 50);
    EXPECT_EQ(screenBottomRow(big), 50);
}

// The window is 30 columns by 8 rows, so relative (5, 2) is absolute (11 + 5 - 1, 3 + 2 - 1) =
// (15, 4).
TEST_F(RuntimeTest, CursorIsRelativeToTheWindowAndOutsidePositionsAreIgnored) {
    setTextWindow(con, 11, 3, 40, 10);
    EXPECT_EQ(con.screen.cursorX, 11);
    EXPECT_EQ(con.screen.cursorY, 3);
    gotoXY(con, 5, 2);
    EXPECT_EQ(con.screen.cursorX, 15);
    EXPECT_EQ(con.screen.cursorY, 4);
    EXPECT_EQ(whereX(con), 5);
    EXPECT_EQ(whereY(con), 2);
    // Columns 0 and -3 and row 0 lie before the window; column 31 would be absolute 41 and row 9
    // absolute 11, each one past its edge.
    const int outside[][2] = {{0, 1}, {1, 0}, {31, 1}, {1, 9}, {-3, 2}};
    for (const auto& p : outside) {
        gotoXY(con, p[0], p[1]);
        EXPECT_EQ(whereX(con), 5) << p[0] << "," << p[1];
        EXPECT_EQ(whereY(con), 2) << p[0] << "," << p[1];
    }
    gotoXY(con, 30, 8);
    EXPECT_EQ(con.screen.cursorX, 40);
    EXPECT_EQ(con.screen.cursorY, 10);
}

TEST_F(RuntimeTest, InvalidWindowsAreIgnored) {
    setTextWindow(con, 1, 2, 80, 24);
    // Each entry breaks one bound: left edge, right edge, bottom, then crossed columns and crossed
    // rows. None has 2 as its top row, so an accepted window would show in windowY1.
    const int bad[][4] = {{0, 1, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {10, 5, 9, 6}, {1, 6, 80, 5}};
    for (const auto& w : bad) {
        setTextWindow(con, w[0], w[1], w[2], w[3]);
        EXPECT_EQ(con.runtime.windowY1, 2);
        EXPECT_EQ(con.runtime.windowY2, 24);
        EXPECT_EQ(con.runtime.windowX2, 80);
    }
}

TEST_F(RuntimeTest, WriteTextUsesTheCurrentAttributeAndAdvances) {
    setTextAttr(con, 0x1E);
    gotoXY(con, 10, 4);
    writeText(con, "abc");
    EXPECT_EQ(con.screen.at(10, 4), (ScreenCell{'a', 0x1E}));
    EXPECT_EQ(con.screen.at(12, 4), (ScreenCell{'c', 0x1E}));
    EXPECT_EQ(whereX(con), 13);
    EXPECT_EQ(textAttr(con), 0x1E);
}

// Relative column 8 is absolute 28, so 1, 2 and 3 fill columns 28 to 30. The step to 31 wraps the
// cursor to column 21 of row 6, where 4 and 5 land, leaving it at relative column 3.
TEST_F(RuntimeTest, WriteTextWrapsAtTheWindowsRightEdge) {
    setTextWindow(con, 21, 5, 30, 8);
    gotoXY(con, 8, 1);
    writeText(con, "12345");
    EXPECT_EQ(row(5, 28, 30), "123");
    EXPECT_EQ(row(6, 21, 22), "45");
    EXPECT_EQ(con.screen.at(31, 5).ch, ' ');
    EXPECT_EQ(whereX(con), 3);
    EXPECT_EQ(whereY(con), 2);
}

TEST_F(RuntimeTest, ControlCharactersActAsOnAConsole) {
    setTextWindow(con, 11, 3, 40, 10);
    gotoXY(con, 5, 2);
    // The letters go to columns 15 and 16; the carriage return goes back to the window's left edge
    // at 11, not to the screen's, and X is written there.
    writeText(con, "ab\rX");
    EXPECT_EQ(row(4, 11, 16), "X   ab");
    // A line feed keeps the column, so the cursor stays just right of the X.
    writeText(con, "\n");
    EXPECT_EQ(whereX(con), 2);
    EXPECT_EQ(whereY(con), 3);
    // The first backspace reaches the window's left edge and the second has no effect, so q lands
    // in column 11.
    writeText(con, "\b\bq");
    EXPECT_EQ(con.screen.at(11, 5).ch, 'q');
    writeText(con, "\a");
    EXPECT_EQ(backend.beeps, 1);
    EXPECT_EQ(whereX(con), 2);
    // Codes other than 7, 8, 10 and 13 are drawn as characters, even those below 20h.
    writeText(con, std::string(1, '\x15'));
    EXPECT_EQ(con.screen.at(12, 5).ch, 0x15);
}

TEST_F(RuntimeTest, FullWidthWindowScrollsThroughTheScreenAtItsBottom) {
    letterRows();
    setTextAttr(con, 0x17);
    setTextWindow(con, 1, 2, 80, 24);
    // This is the window's last cell, absolute (80, 24). Writing there wraps the cursor and
    // scrolls at once, so the Z ends up in row 23.
    gotoXY(con, 80, 23);
    writeText(con, "Z");
    ASSERT_EQ(con.screen.pendingScrolls.size(), 1u);
    const ScrollOp& op = con.screen.pendingScrolls[0];
    EXPECT_EQ(op.top, 2);
    EXPECT_EQ(op.bottom, 24);
    EXPECT_EQ(op.amount, 1);
    EXPECT_EQ(op.fill, (ScreenCell{' ', 0x17}));
    EXPECT_EQ(row(1), std::string(80, 'A'));
    EXPECT_EQ(row(2), std::string(80, 'C'));
    EXPECT_EQ(con.screen.at(80, 23).ch, 'Z');
    EXPECT_EQ(row(24), std::string(80, ' '));
    EXPECT_EQ(row(25), std::string(80, 'Y'));
    EXPECT_EQ(whereX(con), 1);
    EXPECT_EQ(whereY(con), 23);
}

// Rows 3 to 5 hold C, D and E; after the line feed the window's columns hold D, E and blanks,
// while the columns beside it keep C.
TEST_F(RuntimeTest, NarrowWindowScrollsOnlyItsOwnColumns) {
    letterRows();
    setTextWindow(con, 11, 3, 20, 5);
    gotoXY(con, 1, 3);
    writeText(con, "\n");
    EXPECT_TRUE(con.screen.pendingScrolls.empty());
    EXPECT_EQ(row(3, 11, 20), std::string(10, 'D'));
    EXPECT_EQ(row(4, 11, 20), std::string(10, 'E'));
    EXPECT_EQ(row(5, 11, 20), std::string(10, ' '));
    EXPECT_EQ(row(3, 1, 10), std::string(10, 'C'));
    EXPECT_EQ(row(3, 21, 80), std::string(60, 'C'));
    EXPECT_EQ(row(6), std::string(80, 'F'));
}

TEST_F(RuntimeTest, ClearScreenClearsTheWindowInTheCurrentAttribute) {
    letterRows();
    setTextWindow(con, 5, 5, 10, 6);
    setTextAttr(con, 0x4E);
    // The cursor is moved off the corner so that the homing done by clearScreen can be seen.
    gotoXY(con, 3, 2);
    clearScreen(con);
    EXPECT_EQ(con.screen.at(5, 5), (ScreenCell{' ', 0x4E}));
    EXPECT_EQ(con.screen.at(10, 6), (ScreenCell{' ', 0x4E}));
    EXPECT_EQ(con.screen.at(4, 5).ch, 'E');
    EXPECT_EQ(con.screen.at(11, 6).ch, 'F');
    EXPECT_EQ(con.screen.at(5, 7).ch, 'G');
    EXPECT_EQ(whereX(con), 1);
    EXPECT_EQ(whereY(con), 1);
}

TEST_F(RuntimeTest, ClearToEndOfLineStopsAtTheWindowsEdge) {
    letterRows();
    setTextWindow(con, 5, 5, 30, 9);
    gotoXY(con, 6, 2);
    setTextAttr(con, 0x30);
    clearToEndOfLine(con);
    // The cursor stands at absolute column 10, so columns 5 to 9 keep F, the 21 cells from 10 to
    // 30 are blanked and column 31 is untouched.
    EXPECT_EQ(row(6, 5, 31), "FFFFF" + std::string(21, ' ') + "F");
    EXPECT_EQ(con.screen.at(10, 6).attr, 0x30);
    EXPECT_EQ(whereX(con), 6);
}

// In rows, the space marks the row that came in blank, and the letter missing from A to Y is the
// row that was pushed out or deleted.
struct LineOpCase {
    const char* name;
    bool insert;
    int cursorRow;  // absolute
    const char* rows;  // expected first letters of rows 1..25
};

// GoogleTest finds this by argument-dependent lookup and names the case in failure messages
// instead of dumping its bytes.
void PrintTo(const LineOpCase& c, std::ostream* os) { *os << c.name; }

class LineOps : public RuntimeTest, public testing::WithParamInterface<LineOpCase> {};

TEST_P(LineOps, FullWidthWindowRecordsAScroll) {
    const LineOpCase& c = GetParam();
    letterRows();
    setTextAttr(con, 0x1F);
    setTextWindow(con, 1, 2, 80, 24);
    // The window starts at row 2, so an absolute row is one more than its relative row.
    gotoXY(con, 1, c.cursorRow - 1);
    c.insert ? insertLine(con) : deleteLine(con);
    ASSERT_EQ(con.screen.pendingScrolls.size(), 1u);
    const ScrollOp& op = con.screen.pendingScrolls[0];
    EXPECT_EQ(op.top, c.cursorRow);
    EXPECT_EQ(op.bottom, 24);
    EXPECT_EQ(op.amount, c.insert ? -1 : 1);
    EXPECT_EQ(op.fill, (ScreenCell{' ', 0x1F}));
    std::string firsts;
    for (int y = 1; y <= 25; ++y) firsts.push_back(static_cast<char>(con.screen.at(1, y).ch));
    EXPECT_EQ(firsts, c.rows);
    backend.key('x');
    readKey(con);
    ASSERT_EQ(backend.presentedScrolls.size(), 1u);
    EXPECT_EQ(backend.presentedScrolls[0].amount, op.amount);
    EXPECT_TRUE(con.screen.pendingScrolls.empty());
}

// Inserting at row 2 moves B..W down to rows 3 to 24 and drops X; row 25 lies below the window and
// keeps Y. Deleting at row 24 is the one-row case, where nothing moves and the row is just
// blanked.
INSTANTIATE_TEST_SUITE_P(
    Rows, LineOps,
    testing::Values(LineOpCase{"InsertAtTop", true, 2, "A BCDEFGHIJKLMNOPQRSTUVWY"},
                    LineOpCase{"DeleteAtTop", false, 2, "ACDEFGHIJKLMNOPQRSTUVWX Y"},
                    LineOpCase{"InsertMidWindow", true, 10, "ABCDEFGHI JKLMNOPQRSTUVWY"},
                    LineOpCase{"DeleteAtBottom", false, 24, "ABCDEFGHIJKLMNOPQRSTUVW Y"}),
    [](const testing::TestParamInfo<LineOpCase>& info) { return std::string(info.param.name); });

TEST_F(RuntimeTest, NarrowWindowMovesCellsByHand) {
    letterRows();
    setTextWindow(con, 31, 4, 50, 7);
    gotoXY(con, 1, 2);
    insertLine(con);
    EXPECT_TRUE(con.screen.pendingScrolls.empty());
    EXPECT_EQ(row(4, 31, 50), std::string(20, 'D'));
    EXPECT_EQ(row(5, 31, 50), std::string(20, ' '));
    EXPECT_EQ(row(6, 31, 50), std::string(20, 'E'));
    EXPECT_EQ(row(7, 31, 50), std::string(20, 'F'));
    EXPECT_EQ(row(7, 1, 30), std::string(30, 'G'));
    EXPECT_EQ(row(8, 31, 50), std::string(20, 'H'));
    // The insert left D, blank, E, F in rows 4 to 7. The first delete gives D, E, F, blank and the
    // second D, F, blank, blank, which shows that the cursor stays on row 5.
    deleteLine(con);
    deleteLine(con);
    EXPECT_EQ(row(5, 31, 50), std::string(20, 'F'));
    EXPECT_EQ(row(6, 31, 50), std::string(20, ' '));
    EXPECT_EQ(row(7, 31, 50), std::string(20, ' '));
    EXPECT_EQ(row(5, 51, 80), std::string(30, 'E'));
}

TEST_F(RuntimeTest, DelayPresentsTheScreenFirst) {
    writeAttrText(con, 1, 1, 0x07, "shown");
    delayMs(con, 1500);
    EXPECT_EQ(backend.presents, 1);
    EXPECT_EQ(backend.rowText(1).substr(0, 5), "shown");
    ASSERT_EQ(backend.delays.size(), 1u);
    EXPECT_EQ(backend.delays[0], 1500);
    // The headless clock moves only by the delay asked for, so the test does not really wait.
    EXPECT_EQ(backend.nowMs(), 1500);
}

TEST_F(RuntimeTest, KeyPressedAsksTheBackendWithoutReading) {
    EXPECT_FALSE(keyPressed(con));
    backend.key(27);
    EXPECT_TRUE(keyPressed(con));
    EXPECT_TRUE(keyPressed(con));
    EXPECT_EQ(backend.keysLeft(), 1u);
}

TEST_F(RuntimeTest, KeyPressedPushesWhatAJobWroteAtMostEvery50Ms) {
    struct Poll {
        int advanceMs;      // the clock moves this much before the poll
        const char* text;   // written before the poll
        bool pushed;
    };
    // The polls fall at 0, 10, 49, 50, 99 and 299 ms. Polls that push nothing do not restart the
    // interval: 50 is measured from 0, and 99 is only 49 ms after the push at 50.
    const Poll polls[] = {
        {0, "Searching (1)", true},   // the first poll shows the job's row at once
        {10, "Searching (2)", false},
        {39, "Searching (3)", false},
        {1, "Searching (4)", true},   // 50 ms after the last push
        {49, "Searching (5)", false},
        {200, "Searching (6)", true},
    };
    for (const Poll& p : polls) {
        backend.delay(p.advanceMs);
        writeAttrText(con, 1, 25, 0x70, p.text);
        const int before = backend.presents;
        keyPressed(con);
        EXPECT_EQ(backend.presents - before, p.pushed ? 1 : 0) << p.text;
        if (p.pushed) {
            // rowText gives the row as presented, so this checks that the newest text went out; 13
            // is the length of each text.
            EXPECT_EQ(backend.rowText(25).substr(0, 13), p.text);
        }
    }
}

TEST_F(RuntimeTest, EndProgramThrowsTheExitCode) {
    try {
        endProgram(3);
        // Reached only if endProgram comes back instead of throwing.
        FAIL() << "endProgram returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
}

TEST_F(RuntimeTest, RefreshScreenSizeFollowsTheTerminal) {
    letterRows();
    setTextWindow(con, 1, 2, 80, 24);
    gotoXY(con, 1, 23);
    // The new height is picked up while readKey is under way, and the key itself must still be
    // returned.
    backend.resize(43).key('k');
    EXPECT_EQ(readKey(con), ordinary('k'));
    EXPECT_EQ(con.screen.rows, 43);
    EXPECT_EQ(screenBottomRow(con), 43);
    // A size change drops the window of rows 2 to 24 and gives back the full screen.
    EXPECT_EQ(con.runtime.windowY1, 1);
    EXPECT_EQ(con.runtime.windowY2, 43);
    EXPECT_EQ(row(25), std::string(80, 'Y'));
    EXPECT_EQ(row(26), std::string(80, ' '));

    // Row 40 exists now but not after the shrink to 24 rows, so the cursor has to be clamped to
    // the last row.
    con.screen.cursorY = 40;
    backend.resize(24).key('k');
    readKey(con);
    EXPECT_EQ(con.screen.rows, 24);
    EXPECT_EQ(con.screen.cells.size(), 80u * 24u);
    EXPECT_EQ(con.screen.cursorY, 24);
    EXPECT_EQ(refreshScreenSize(con), 24);
}

}  // namespace
}  // namespace quire
