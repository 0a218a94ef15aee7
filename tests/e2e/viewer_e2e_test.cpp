// End-to-end tests of the viewer: the built quire with its built-in sample
// book in an 80x25 pseudo-terminal. The sample book has several section
// titles, so quire starts on the section menu; Enter opens the first section
// with the status bars (row 1 and row 25) around the text window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

constexpr const char* kMenuHint = "Select with arrow keys";

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        t.captureStderr(true);
        std::string error;
        ASSERT_TRUE(t.start(QUIRE_EXE, {}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return onMenu(); })) << t.screenText() << t.stderrText();
        t.pump(100);
        t.send(keys::kEnter);
        ASSERT_TRUE(t.pumpUntil([&] { return onText(); })) << t.screenText();
        t.pump(100);
    }

    bool onMenu() const { return t.rowText(25).find(kMenuHint) != std::string::npos; }
    bool onText() const { return t.rowText(25).rfind(" L: ", 0) == 0; }
    // The last line number shown in the bottom bar (" L:   38  12% ...").
    int lastLineShown() const { return std::atoi(t.rowText(25).substr(4, 6).c_str()); }
    std::string positionField() const { return t.rowText(25).substr(0, 14); }
    std::vector<std::string> textRows() const {
        std::vector<std::string> rows;
        for (int y = 2; y <= 24; ++y) rows.push_back(t.rowText(y));
        return rows;
    }
    // Sends a key and waits until `changed` holds, then for the rest of the frame.
    bool press(std::string_view key, const std::function<bool()>& changed) {
        t.send(key);
        const bool ok = t.pumpUntil(changed);
        t.pump(100);
        return ok;
    }

    // Every cell of `row` has the colours and attributes of its first cell.
    ::testing::AssertionResult rowInOneAttribute(int row) const {
        const TerminalCell first = t.cell(1, row);
        for (int x = 2; x <= 80; ++x) {
            const TerminalCell c = t.cell(x, row);
            if (c.foreground != first.foreground || c.background != first.background || c.bold != first.bold ||
                c.reverse != first.reverse || c.blink != first.blink || c.underline != first.underline)
                return ::testing::AssertionFailure() << "row " << row << " column " << x << " differs: fg "
                                                     << c.foreground << "/" << first.foreground << " bg "
                                                     << c.background << "/" << first.background;
        }
        return ::testing::AssertionSuccess();
    }

    PtyTerminal t;
};

TEST_F(Viewer, StatusBarsSpanTheWidthInOneAttribute) {
    EXPECT_TRUE(rowInOneAttribute(1));
    EXPECT_TRUE(rowInOneAttribute(25));
    EXPECT_EQ(t.rowText(25).substr(0, 4), " L: ");
    EXPECT_GT(lastLineShown(), 0);
    // The bars stand apart from the text window.
    const TerminalCell bar = t.cell(1, 1), text = t.cell(1, 2);
    EXPECT_TRUE(bar.foreground != text.foreground || bar.background != text.background || bar.reverse != text.reverse);
    EXPECT_TRUE(t.altScreen());
    EXPECT_FALSE(t.cursorVisible());
}

TEST_F(Viewer, PageDownMovesTheTextAndThePosition) {
    const std::vector<std::string> before = textRows();
    const std::string position = positionField();
    const int last = lastLineShown();
    ASSERT_TRUE(press(keys::kPgDn, [&] { return positionField() != position; })) << t.screenText();
    EXPECT_NE(textRows(), before);
    // A page is the window's height less one: the old last row is the new first.
    EXPECT_EQ(lastLineShown(), last + 22);
    EXPECT_EQ(t.rowText(2), before.back());
    EXPECT_TRUE(rowInOneAttribute(1));
    EXPECT_TRUE(rowInOneAttribute(25));
}

TEST_F(Viewer, DownScrollsOneLine) {
    const std::vector<std::string> before = textRows();
    const int last = lastLineShown();
    ASSERT_TRUE(press(keys::kDown, [&] { return lastLineShown() == last + 1; })) << t.screenText();
    const std::vector<std::string> after = textRows();
    for (std::size_t i = 0; i + 1 < before.size(); ++i) EXPECT_EQ(after[i], before[i + 1]) << "text row " << i + 2;
}

TEST_F(Viewer, AltCChangesTheColours) {
    const TerminalCell bar = t.cell(1, 1), text = t.cell(1, 2);
    ASSERT_TRUE(press(keys::kAltC, [&] {
        const TerminalCell b = t.cell(1, 1), x = t.cell(1, 2);
        return b.foreground != bar.foreground || b.background != bar.background || x.foreground != text.foreground ||
               x.background != text.background;
    })) << "colours stayed fg " << bar.foreground << " bg " << bar.background;
    EXPECT_TRUE(rowInOneAttribute(1));
    EXPECT_TRUE(rowInOneAttribute(25));
    EXPECT_TRUE(onText());
}

TEST_F(Viewer, EscThenNGivesTheBarsBack) {
    // With several section titles Esc opens the section menu; there Esc asks
    // "Quit ? (Y/N)", N goes back to the menu and C back to the text.
    const std::string position = positionField();
    ASSERT_TRUE(press(keys::kEsc, [&] { return onMenu(); })) << t.screenText();
    ASSERT_TRUE(press(keys::kEsc, [&] { return t.screenText().find("Quit ? (Y/N)") != std::string::npos; }))
        << t.screenText();
    ASSERT_TRUE(press("n", [&] { return t.screenText().find("Quit ? (Y/N)") == std::string::npos && onMenu(); }))
        << t.screenText();
    ASSERT_TRUE(press("c", [&] { return onText(); })) << t.screenText();
    EXPECT_EQ(positionField(), position);
    EXPECT_TRUE(rowInOneAttribute(1));
    EXPECT_TRUE(rowInOneAttribute(25));
    EXPECT_TRUE(t.running());
}

// The cursor of a question is the PC's underline where the terminal can
// shape its cursor (xterm-256color has Ss and Se); the end puts the
// terminal's own shape back.
TEST_F(Viewer, QuestionCursorIsAnUnderlineAndTheEndPutsTheShapeBack) {
    constexpr std::string_view kUnderline = "\x1b[4 q", kDefaultShape = "\x1b[2 q";
    EXPECT_EQ(t.rawOutput().find(kUnderline), std::string::npos);
    ASSERT_TRUE(press("f", [&] { return t.cursorVisible(); })) << t.screenText();
    EXPECT_NE(t.rowText(25).find("Text to find: "), std::string::npos) << t.rowText(25);
    const std::size_t underline = t.rawOutput().rfind(kUnderline);
    ASSERT_NE(underline, std::string::npos);
    ASSERT_TRUE(press(keys::kEsc, [&] { return !t.cursorVisible(); })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_NE(t.rawOutput().find(kDefaultShape, underline), std::string::npos);
    EXPECT_TRUE(t.terminalGivenBack()) << t.screenText();
}

TEST_F(Viewer, QExitsWithCodeZeroAndGivesTheTerminalBack) {
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.terminalGivenBack()) << t.screenText();
    EXPECT_EQ(t.stderrText(), "");
}

TEST_F(Viewer, CtrlCExitsWithCode255AndGivesTheTerminalBack) {
    t.send(keys::kCtrlC);
    EXPECT_EQ(t.waitExit(), 255);
    EXPECT_TRUE(t.terminalGivenBack()) << t.screenText();
}

TEST(ViewerStart, TooSmallTerminalGivesExitCodeOneAndOneLine) {
    PtyTerminal t(20, 70);
    t.captureStderr(true);
    ASSERT_TRUE(t.start(QUIRE_EXE, {}));
    EXPECT_EQ(t.waitExit(), 1);
    const std::string err = t.stderrText();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("80 columns and 24 rows"), std::string::npos) << err;
    EXPECT_NE(err.find("70x20"), std::string::npos) << err;
    EXPECT_EQ(err.rfind("quire needs a terminal", 0), 0u) << err;
    EXPECT_FALSE(t.altScreen());
    EXPECT_EQ(t.rawOutput().find("\x1b[?1049h"), std::string::npos);
    EXPECT_TRUE(t.terminalGivenBack());
}

TEST(ViewerStart, ATerminalThatCannotPlaceTheCursorIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::optional<std::string> term;
        std::string line;
    };
    const Case cases[] = {
        {std::nullopt, "quire: TERM is not set\n"},
        {std::string(""), "quire: TERM is not set\n"},
        {std::string("dumb"), "quire: TERM=dumb cannot place the cursor\n"},
        {std::string("no-such-terminal-here"), "quire: TERM=no-such-terminal-here has no terminfo entry\n"},
    };
    for (const Case& c : cases) {
        PtyTerminal t;
        t.captureStderr(true);
        t.setEnv("TERM", c.term);
        ASSERT_TRUE(t.start(QUIRE_EXE, {}));
        EXPECT_EQ(t.waitExit(), 1) << c.line;
        EXPECT_EQ(t.stderrText(), c.line);
        EXPECT_EQ(t.rawOutput(), "") << c.line;
        EXPECT_TRUE(t.terminalGivenBack()) << c.line;
    }
}

}  // namespace
}  // namespace quire::e2e
