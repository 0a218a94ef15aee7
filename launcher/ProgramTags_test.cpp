// Tag splitting as a table, and the X command's choice among the tag lines
// of the text window on the headless viewer.
#include "launcher/ProgramTags.h"

#include <gtest/gtest.h>

#include "tests/support/ViewerHarness.h"

namespace quire {
namespace {

// One row of the table. The name and parameters are compared for lines that do not run as well,
// where both must come back empty.
struct TagCase {
    const char* line;
    bool runs;
    const char* name;
    const char* parameters;
    bool noPause, noSwap;
};

TEST(ParseProgramTag, Table) {
    const TagCase cases[] = {
        {"[X:EDITOR NOTES.TXT]", true, "EDITOR", "NOTES.TXT", false, false},
        {"[X -P -s:view.exe a b]", true, "VIEW.EXE", "a b", true, true},
        {"[X-S-P:PROG]", true, "PROG", "", true, true},
        {"[X -p -s :PROG]", true, "PROG", "", true, true},
        {"[X-Q:PROG]", true, "PROG", "", false, false},
        {"[X:PROG]", true, "PROG", "", false, false},
        {"[X:PROG   ARG  ]", true, "PROG", "ARG  ", false, false},
        {"[X: PROG]", true, "", "PROG", false, false},
        {"[X:] x]", true, "]", "x", false, false},  // the bracket right after ":" does not end it
        {"[X:]", false, "", "", false, false},
        {"[X:edit] rest", true, "EDIT", "", false, false},
        {"[X -P PROG]", false, "", "", true, false},   // no ":"
        {"[X:PROG", false, "", "", false, false},     // no closing "]"
        {"[X", false, "", "", false, false},
    };
    for (const TagCase& c : cases) {
        // The parameters and both flags start with leftovers, so a row passes only if the parser
        // resets them itself, even on the lines it refuses.
        std::string text = c.line, parameters = "old";
        LauncherState flags;
        flags.noPause = flags.noSwap = true;
        EXPECT_EQ(parseProgramTag(text, parameters, flags), c.runs) << c.line;
        EXPECT_EQ(text, c.name) << c.line;
        EXPECT_EQ(parameters, c.parameters) << c.line;
        EXPECT_EQ(flags.noPause, c.noPause) << c.line;
        EXPECT_EQ(flags.noSwap, c.noSwap) << c.line;
    }
}

using testing::ViewerHarness;

BookImage bookWithLines(const std::vector<std::string>& lines) {
    BookBuilder b;
    b.packed(false);
    for (const std::string& l : lines) b.line(l);
    return b.build();
}

TEST(IsProgramTagLine, OnlyLinesStartingWithTheMarker) {
    // Each line after the first misses the marker in one way: a leading blank, a letter before it,
    // a small x, and a toggle byte that stays in the decoded text and so stands at index 0.
    ViewerHarness h(bookWithLines({"[X:A] a", " [X:B] b", "x[X:C]", "[x:D]", "\x06[X:E]"}));
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_TRUE(isProgramTagLine(h.v, 1));
    // Besides the near misses this asks for lines outside the five-line book: 0 before it, 6 just
    // past it and 100 far past it.
    for (int line : {0, 2, 3, 4, 5, 6, 100}) EXPECT_FALSE(isProgramTagLine(h.v, line)) << line;
}

TEST(StepTagCursor, WrapsAmongTheVisibleLines) {
    ViewerHarness h(testing::numberedBook(100).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.v.st.topLine = 10;  // visible: 10 .. 32 on 25 rows
    int c = 32;
    stepTagCursor(h.v, c, true);
    EXPECT_EQ(c, 10);
    stepTagCursor(h.v, c, false);
    EXPECT_EQ(c, 32);
    c = 15;
    stepTagCursor(h.v, c, true);
    EXPECT_EQ(c, 16);
}

// The tags run a program that cannot be found, so the choice shows as the
// name in the " not found." message.
class SelectProgramTest : public ::testing::Test {
protected:
    static BookImage book(int tags) {
        std::vector<std::string> lines{"text"};
        for (int i = 1; i <= tags; ++i) {
            lines.push_back("[X:QUIRE-NO-SUCH-" + std::to_string(i) + "] tag " + std::to_string(i));
            lines.push_back("between");
        }
        for (int i = 0; i < 40; ++i) lines.push_back("more");
        return bookWithLines(lines);
    }
    // Reads the digit after the 14 characters of the common prefix from row 10, where the failure
    // message stands. Empty when no such message is shown; one digit is enough because the tests
    // use at most three tags.
    static std::string chosenIn(ViewerHarness& h) {
        const std::string row = h.liveRow(10);
        const std::size_t at = row.find("QUIRE-NO-SUCH-");
        return at == std::string::npos ? "" : row.substr(at + 14, 1);
    }
};

TEST_F(SelectProgramTest, NoTagOnlyRedraws) {
    ViewerHarness h(book(0));
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('X');
    EXPECT_EQ(h.run(), testing::kScriptEnded);
    // With no tag chosen runTaggedProgram is not called, so the screen is never handed over.
    EXPECT_EQ(h.backend.leaves, 0);
    EXPECT_EQ(h.row(2).substr(0, 4), "text");
}

TEST_F(SelectProgramTest, OneTagRunsAtOnce) {
    ViewerHarness h(book(1));
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('X');  // Esc would be the key for the message
    EXPECT_EQ(h.run(), testing::kScriptEnded);
    // The script has no key left for the failure message, so the run ends while the message is
    // still on the screen.
    EXPECT_EQ(chosenIn(h), "1");
    EXPECT_NE(h.backend.stdoutText.find("Executing QUIRE-NO-SUCH-1\n"), std::string::npos);
}

TEST_F(SelectProgramTest, SeveralTagsPromptAndHighlight) {
    ViewerHarness h(book(2));
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('X');
    // The only key opens the choice and the script ends at its first wait, so the checks below see
    // the prompt and the first highlight before any arrow key.
    EXPECT_EQ(h.run(), testing::kScriptEnded);
    EXPECT_EQ(h.row(25), " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ");
    EXPECT_EQ(h.cell(1, 25).attr, composeAttribute(14, 4));
    for (int x : {1, 40, 80}) EXPECT_EQ(h.cell(x, 3).attr, composeAttribute(0, 3)) << x;  // line 2
    EXPECT_NE(h.cell(1, 5).attr, composeAttribute(0, 3));
}

TEST_F(SelectProgramTest, ChoosingWithArrowsWrapsBothWays) {
    struct Case {
        // The flag decides how the code is queued: true through extended(), for the arrow keys,
        // false through key(), for ordinary characters.
        std::vector<std::pair<bool, std::uint8_t>> keys;  // extended, code
        const char* chosen;
    };
    const Case cases[] = {
        {{{false, 13}}, "1"},
        {{{true, 0x50}, {false, 'X'}}, "2"},
        {{{true, 0x4D}, {true, 0x4D}, {false, 'x'}}, "3"},
        {{{true, 0x50}, {true, 0x50}, {true, 0x50}, {false, 13}}, "1"},  // Down from the last wraps
        {{{true, 0x48}, {false, 13}}, "3"},                              // Up from the first wraps
        {{{true, 0x4B}, {true, 0x4B}, {false, 13}}, "2"},
        {{{false, 'A'}, {true, 0x47}, {false, 13}}, "1"},                // other keys are ignored
    };
    for (const Case& c : cases) {
        ViewerHarness h(book(3));
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        h.backend.key('X');
        // The whole script is queued before run(), because the selection loop reads its keys
        // within that one call.
        for (const auto& [ext, code] : c.keys) {
            if (ext) {
                h.backend.extended(code);
            } else {
                h.backend.key(code);
            }
        }
        EXPECT_EQ(h.run(), testing::kScriptEnded);
        // Each case starts on tag 1. Right twice goes 1, 2, 3; Left twice wraps to 3 and then goes
        // back to 2.
        EXPECT_EQ(chosenIn(h), c.chosen);
    }
}

TEST_F(SelectProgramTest, EscRunsNothingAndRedraws) {
    ViewerHarness h(book(3));
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // The Down key first moves the highlight to the second tag, so Esc has to clear a highlight
    // that is no longer where it began.
    h.backend.key('X').extended(0x50).key(27);
    EXPECT_EQ(h.run(), testing::kScriptEnded);
    EXPECT_EQ(h.backend.leaves, 0);
    EXPECT_EQ(h.backend.stdoutText, "");
    EXPECT_NE(h.row(25).substr(0, 7), " Select");
    // All 23 rows of the text window are checked, since both the row left by the arrow and the row
    // reached by it must be plain again.
    for (int y = 2; y <= 24; ++y) EXPECT_NE(h.cell(1, y).attr, composeAttribute(0, 3)) << y;
}

TEST_F(SelectProgramTest, UnfinishedTagIsNotRun) {
    // The line begins with "[X", so it counts as the one tag and is chosen without a prompt. The
    // parser then refuses it before the screen is given back, which is why leaves stays 0.
    ViewerHarness h(bookWithLines({"[X:NOCLOSE", "text"}));
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('X');
    EXPECT_EQ(h.run(), testing::kScriptEnded);
    EXPECT_EQ(h.backend.leaves, 0);
    EXPECT_EQ(h.row(3).substr(0, 4), "text");
}

}  // namespace
}  // namespace quire
