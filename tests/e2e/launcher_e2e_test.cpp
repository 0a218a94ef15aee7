// End-to-end tests of the program launcher: the built quire with its sample
// book in an 80x25 pseudo-terminal. The sample book's "[X:date]" line runs
// date; with a PATH that holds no date the same tag reports the missing
// program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "book/Binding.h"
#include "tests/e2e/BoundCopy.h"
#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

constexpr const char* kTagText = "Press X to show today's date";

class Launcher : public ::testing::Test {
protected:
    void startOnTagPage(std::optional<std::string> path) {
        t.captureStderr(true);
        if (path) t.setEnv("PATH", path);
        std::string error;
        ASSERT_TRUE(t.start(QUIRE_EXE, {}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("Select with arrow keys") != std::string::npos; }))
            << t.screenText() << t.stderrText();
        t.pump(100);
        t.send(keys::kEnter);
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
        for (int i = 0; i < 60 && !tagOnScreen(); ++i) t.sendAndPump(keys::kPgDn, 100);
        ASSERT_TRUE(tagOnScreen()) << t.screenText();
        page = rows();
    }
    bool tagOnScreen() const { return t.screenText().find(kTagText) != std::string::npos; }
    std::vector<std::string> rows() const {
        std::vector<std::string> r;
        for (int y = 1; y <= 25; ++y) r.push_back(t.rowText(y));
        return r;
    }

    PtyTerminal t{25, 80};
    std::vector<std::string> page;
};

TEST_F(Launcher, DateRunsAndTheSamePageComesBack) {
    startOnTagPage(std::nullopt);
    // The other tag on that page, if any, would bring up the choice first.
    t.send("x");
    if (t.pumpUntil([&] { return t.rowText(25).find("Select program") != std::string::npos; }, 1000)) {
        t.send(keys::kEnter);
    }
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find("Press any key to return to text viewer") != std::string::npos; }))
        << t.screenText();
    EXPECT_FALSE(t.altScreen());
    const std::string shown = t.screenText();
    EXPECT_NE(shown.find("Executing DATE"), std::string::npos) << shown;
    // date's own output: the year stands on the screen.
    const std::string year = std::to_string(1900 + [] { std::time_t n = std::time(nullptr); std::tm tm{}; localtime_r(&n, &tm); return tm.tm_year; }());
    EXPECT_NE(shown.find(year), std::string::npos) << shown;
    t.send(" ");
    ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && rows() == page; })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

TEST_F(Launcher, MissingProgramShowsItsMessage) {
    const std::string empty = std::filesystem::temp_directory_path() / ("quire-e2e-empty-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    startOnTagPage(empty);
    t.send("x");
    if (t.pumpUntil([&] { return t.rowText(25).find("Select program") != std::string::npos; }, 1000)) {
        t.send(keys::kEnter);
    }
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(10).find("DATE not found.  Press any key.") != std::string::npos; }))
        << t.screenText();
    EXPECT_TRUE(t.altScreen());
    t.send(" ");
    ASSERT_TRUE(t.pumpUntil([&] { return rows() == page; })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    std::filesystem::remove_all(empty);
}

// The pause after a program: the prompt centred on the last row of the
// normal screen, under the program's output (which stays on the screen,
// also where its last line is not ended), with the cursor hidden.
TEST(LauncherPause, PromptOnTheLastRowUnderTheOutput) {
    struct Case {
        const char* name;
        const char* tag;
        const char* output;
    };
    for (const Case& c : {Case{"quire-unended", "[X:sh -c \"printf abc\"] prints abc", "abc"},
                          Case{"quire-ended", "[X:sh -c \"echo def\"] prints def", "def"}}) {
        const std::string exe = bindTagBook(c.name, c.tag);
        PtyTerminal t{25, 80};
        std::string error;
        ASSERT_TRUE(t.start(exe, {}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
        t.pump(100);
        t.send("x");
        const std::string prompt = "Press any key to return to text viewer";
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find(prompt) != std::string::npos; })) << t.screenText();
        t.pump(100);
        int outputRow = 0;
        for (int y = 1; y <= 25; ++y) {
            if (t.rowText(y).rfind(c.output, 0) == 0) outputRow = y;
        }
        ASSERT_NE(outputRow, 0) << t.screenText();
        EXPECT_LT(outputRow, 25) << t.screenText();
        EXPECT_EQ(t.rowText(outputRow).find_first_not_of(' ', 3), std::string::npos) << t.screenText();
        EXPECT_EQ(t.rowText(25).find(prompt), (80 - prompt.size()) / 2) << t.screenText();
        EXPECT_FALSE(t.cursorVisible());
        t.send(" ");
        ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && t.rowText(3).rfind("after the tag", 0) == 0; }))
            << t.screenText();
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
        EXPECT_TRUE(t.terminalGivenBack());
    }
}

// Ctrl+C at the pause is Ctrl-Break, as at every other wait: ^C, the
// terminal given back, exit code 255.
TEST(LauncherPause, CtrlCEndsQuireWith255) {
    const std::string exe = bindTagBook("quire-pause-break", "[X:true] runs true");
    PtyTerminal t{25, 80};
    std::string error;
    ASSERT_TRUE(t.start(exe, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
    t.pump(100);
    t.send("x");
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("Press any key") != std::string::npos; }))
        << t.screenText();
    t.pump(100);
    t.send(keys::kCtrlC);
    EXPECT_EQ(t.waitExit(), 255);
    EXPECT_NE(t.screenText().find("^C"), std::string::npos) << t.screenText();
    EXPECT_TRUE(t.terminalGivenBack()) << t.screenText();
}

// A program that leaves a terminal mode behind: the page after it is drawn
// as before, and once quire has ended the mode is off (probed in the
// terminal model: what it does with some bytes, what it sends for a key).
TEST(LauncherModes, ModesAProgramLeavesAreResetBeforeTheRedrawAndAtTheEnd) {
    struct Case {
        const char* mode;
        const char* left;  // printf's format: what the program writes
        std::function<bool(PtyTerminal&)> off;
    };
    const auto firstRow = [](PtyTerminal& t, std::string_view bytes) {
        t.feedModel(bytes);
        return t.rowText(1);
    };
    const Case cases[] = {
        {"scroll region", "\\033[5;10r",
         [&](PtyTerminal& t) { return firstRow(t, "\x1b[2J\x1b[1;1Htop\x1b[25;1H\n").rfind("top", 0) != 0; }},
        {"origin mode", "\\033[5;10r\\033[?6h",
         [&](PtyTerminal& t) { return firstRow(t, "\x1b[2J\x1b[5;10r\x1b[1;1HO\x1b[r").rfind("O", 0) == 0; }},
        {"insert mode", "\\033[4h",
         [&](PtyTerminal& t) { return firstRow(t, "\x1b[2J\x1b[1;1Hab\x1b[1;1Hc").rfind("cb ", 0) == 0; }},
        {"autowrap off", "\\033[?7l",
         [&](PtyTerminal& t) {
             t.feedModel("\x1b[2J\x1b[1;80Hxy");
             return t.cell(1, 2).text == "y";
         }},
        {"G0 line drawing", "\\033(0",
         [&](PtyTerminal& t) { return firstRow(t, "\x1b[2J\x1b[1;1Hq").rfind("q", 0) == 0; }},
        {"G1 line drawing shifted out", "\\033)0\\016",
         [&](PtyTerminal& t) { return firstRow(t, "\x1b[2J\x1b[1;1Hq").rfind("q", 0) == 0; }},
        {"application keypad", "\\033=", [](PtyTerminal& t) { return t.keyBytes(VTERM_KEY_KP_1) == "1"; }},
        {"application cursor keys", "\\033[?1h", [](PtyTerminal& t) { return t.keyBytes(VTERM_KEY_UP) == "\x1b[A"; }},
        {"mouse button and motion reports", "\\033[?1002h\\033[?1006h",
         [](PtyTerminal& t) { return !t.mouseReporting(); }},
        {"mouse any-motion reports", "\\033[?1003h", [](PtyTerminal& t) { return !t.mouseReporting(); }},
        {"bracketed paste", "\\033[?2004h", [](PtyTerminal& t) { return t.pasteBytes().empty(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string exe = bindTagBook("quire-mode-" + std::to_string(++n),
                                            std::string("[X -P:printf ") + c.left + "] leaves a mode");
        PtyTerminal t{25, 80};
        std::string error;
        ASSERT_TRUE(t.start(exe, {}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
        t.pump(100);
        std::vector<std::string> page;
        for (int y = 1; y <= 25; ++y) page.push_back(t.rowText(y));
        t.send("x");
        const auto samePage = [&] {
            for (int y = 1; y <= 25; ++y) {
                if (t.rowText(y) != page[static_cast<std::size_t>(y - 1)]) return false;
            }
            return true;
        };
        ASSERT_TRUE(t.pumpUntil([&] { return t.rawOutput().find("Executing PRINTF") != std::string::npos; }))
            << t.screenText();
        t.pump(300);
        EXPECT_TRUE(t.altScreen());
        EXPECT_TRUE(samePage()) << t.screenText();
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
        EXPECT_TRUE(t.terminalGivenBack());
        EXPECT_TRUE(c.off(t)) << t.screenText();
    }
}

// Control and C1 bytes in a tag's name reach the terminal as their code
// page 437 glyphs on the "Executing " line, never as themselves: ESC [2J
// clears nothing, 9Bh starts no sequence.
TEST(LauncherName, ControlBytesOfTheNameAreShownAsGlyphs) {
    const std::string exe = bindTagBook("quire-raw-name", "[X:\x1b[2J\x9b" "31m\x07] raw bytes");
    PtyTerminal t{25, 80};
    t.setEnv("PATH", "/nonexistent");
    std::string error;
    ASSERT_TRUE(t.start(exe, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
    t.pump(100);
    t.send("x");
    // U+2190 for 1Bh, U+00A2 for 9Bh, U+2022 for 07h.
    const std::string shown = "\u2190[2J\u00a2" "31M\u2022";
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(10).find(shown + " not found.") != std::string::npos; }))
        << t.screenText();
    t.send(" ");
    t.pump(200);
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    const std::string normal = t.screenText();
    EXPECT_NE(normal.find("Executing " + shown), std::string::npos) << normal;
    const std::string raw = t.rawOutput();
    EXPECT_EQ(raw.find("\x1b[2J\x9b"), std::string::npos);
    EXPECT_EQ(raw.find('\a'), std::string::npos);
}

// Under a file-size limit below the memory image (ulimit -f 64), storing
// the image fails in either store: the reader sees "Cannot execute " with
// the viewer intact, no swap file is left, and the page comes back.
TEST(LauncherLimits, AFileSizeLimitBelowTheImageFailsTheRunNotTheViewer) {
    const std::string dir = ::testing::TempDir() + "/quire-fsize-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string exe = bindTagBook("quire-fsize", "[X:true] runs true");
    PtyTerminal t{25, 80};
    t.setEnv("TMPDIR", dir);
    t.limitFileSize(64 * 1024);
    std::string error;
    ASSERT_TRUE(t.start(exe, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
    t.pump(100);
    std::vector<std::string> page;
    for (int y = 1; y <= 25; ++y) page.push_back(t.rowText(y));
    t.send("x");
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(10).find("Cannot execute TRUE   Press any key.") != std::string::npos; }))
        << t.screenText() << (t.running() ? "" : "ended: " + std::to_string(t.waitExit(0).value_or(-1)));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    t.send(" ");
    ASSERT_TRUE(t.pumpUntil([&] {
        for (int y = 1; y <= 25; ++y) {
            if (t.rowText(y) != page[static_cast<std::size_t>(y - 1)]) return false;
        }
        return true;
    })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quire::e2e
