// Tests of the pseudo-terminal harness itself, with small shell programs.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

// Runs `script` with /bin/sh in a fresh terminal.
void startShell(PtyTerminal& t, const std::string& script) {
    std::string error;
    // ASSERT_TRUE returns from this helper alone, so after a failed start the calling test still
    // goes on to its own checks.
    ASSERT_TRUE(t.start("/bin/sh", {"-c", script}, &error)) << error;
}

TEST(PtyHarness, TextAndPaletteIndices) {
    PtyTerminal t;
    // The reset before the space gives cell 3 the default colour, read as -1. The octal bytes 342
    // 225 224 are the UTF-8 form of U+2554, which fills one cell.
    startShell(t, "printf '\\033[38;5;227;48;5;19mAB\\033[0m \\342\\225\\224\\033[1;31mR'");
    ASSERT_EQ(t.waitExit(), 0);
    const TerminalCell a = t.cell(1, 1);
    EXPECT_EQ(a.text, "A");
    EXPECT_EQ(a.foreground, 227);
    EXPECT_EQ(a.background, 19);
    EXPECT_EQ(t.cell(3, 1).foreground, -1);
    EXPECT_EQ(t.cell(4, 1).text, "\u2554");
    EXPECT_EQ(t.cell(5, 1).foreground, 1);
    EXPECT_TRUE(t.cell(5, 1).bold);
    EXPECT_EQ(t.rowText(1).substr(0, 3), "AB ");
    // Rows are padded to 80 columns but measured in bytes: the five characters take 7 bytes, as
    // U+2554 needs three, and 75 blanks follow, 82 in all.
    EXPECT_EQ(t.rowText(1).size(), std::string("AB \u2554R").size() + 75);
}

TEST(PtyHarness, ExitCodes) {
    struct Case {
        std::string script;
        int code;
    };
    // In the last case the shell kills itself, and death by a signal is reported as 128 plus its
    // number: 143 for SIGTERM.
    const Case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + SIGTERM}};
    for (const Case& c : cases) {
        PtyTerminal t;
        startShell(t, c.script);
        EXPECT_EQ(t.waitExit(), c.code) << c.script;
        EXPECT_FALSE(t.running());
    }
    PtyTerminal missing;
    // A program that cannot be run still counts as started; the failure shows only as exit code
    // 127.
    ASSERT_TRUE(missing.start("/nonexistent/program", {}));
    EXPECT_EQ(missing.waitExit(), 127);
}

TEST(PtyHarness, StillRunningGivesNoExitCode) {
    PtyTerminal t;
    startShell(t, "sleep 5");
    EXPECT_EQ(t.waitExit(100), std::nullopt);
    EXPECT_TRUE(t.running());
}

TEST(PtyHarness, KeysArriveAsBytes) {
    PtyTerminal t;
    // Raw mode makes byte 03 plain input instead of an interrupt, and head ends the pipeline after
    // exactly three bytes: two for Alt+C (1b 63) and the 03.
    startShell(t, "stty raw -echo; head -c 3 | od -An -tx1; stty sane");
    // Gives stty time to switch modes before the keys are sent.
    t.pump(100);
    t.send(keys::kAltC);
    t.send("\x03");
    ASSERT_EQ(t.waitExit(), 0);
    EXPECT_NE(t.screenText().find("1b 63 03"), std::string::npos) << t.screenText();
}

TEST(PtyHarness, TerminalSizeAndResize) {
    PtyTerminal t(20, 70);
    // The read holds the shell between the two size reports, so the resize is done before the
    // second one runs.
    startShell(t, "stty size; read x; stty size");
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(1).rfind("20 70", 0) == 0; })) << t.screenText();
    t.resize(30, 90);
    t.send("\r");
    ASSERT_EQ(t.waitExit(), 0);
    EXPECT_NE(t.screenText().find("30 90"), std::string::npos) << t.screenText();
    EXPECT_EQ(t.rows(), 30);
    EXPECT_EQ(t.rowText(1).size(), 90u);
}

TEST(PtyHarness, EnvironmentOfTheProgram) {
    PtyTerminal t;
    t.setEnv("QUIRE_E2E_X", std::string("seen"));
    ::setenv("NO_COLOR", "1", 1);
    // The form ${NAME-unset} prints "unset" only when the variable does not exist; one set to an
    // empty value would print nothing. NO_COLOR is set in the test's own process just before, so
    // this shows it is not passed on.
    startShell(t, "printf '%s|%s|%s|%s' \"$TERM\" \"${NO_COLOR-unset}\" \"${LINES-unset}\" \"$QUIRE_E2E_X\"");
    ::unsetenv("NO_COLOR");
    ASSERT_EQ(t.waitExit(), 0);
    EXPECT_EQ(t.rowText(1).substr(0, 32), "xterm-256color|unset|unset|seen ");
}

TEST(PtyHarness, StandardErrorApart) {
    PtyTerminal t;
    t.captureStderr(true);
    startShell(t, "echo on-screen; echo 'one line' >&2; exit 1");
    ASSERT_EQ(t.waitExit(), 1);
    // The line ends in a bare LF: it did not pass through the terminal, which would have made it
    // CR LF.
    EXPECT_EQ(t.stderrText(), "one line\n");
    EXPECT_EQ(t.rowText(1).substr(0, 10), "on-screen ");
    EXPECT_EQ(t.screenText().find("one line"), std::string::npos);
}

TEST(PtyHarness, AlternateScreenAndCursor) {
    PtyTerminal t;
    // The read keeps the program on the alternate screen until the test has looked at it. Leaving
    // that screen brings back the earlier text, "shell".
    startShell(t, "printf 'shell'; printf '\\033[?1049h\\033[H\\033[?25lfull'; read x; printf '\\033[?25h\\033[?1049l'");
    ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && t.rowText(1).rfind("full", 0) == 0; }));
    EXPECT_FALSE(t.cursorVisible());
    t.send("\r");
    ASSERT_EQ(t.waitExit(), 0);
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(t.cursorVisible());
    EXPECT_EQ(t.rowText(1).substr(0, 5), "shell");
    EXPECT_TRUE(t.terminalGivenBack());
}

TEST(PtyHarness, TerminalNotGivenBackIsSeen) {
    struct Case {
        std::string script;
        bool givenBack;
    };
    // The middle three cases each leave one thing changed: the line modes, the alternate screen or
    // the cursor. The last changes all three and undoes them.
    const Case cases[] = {
        {"true", true},
        {"stty raw -echo", false},
        {"printf '\\033[?1049h'", false},
        {"printf '\\033[?25l'", false},
        {"stty raw -echo; printf '\\033[?1049h\\033[?25l'; stty sane; printf '\\033[?25h\\033[?1049l'", true},
    };
    for (const Case& c : cases) {
        PtyTerminal t;
        startShell(t, c.script);
        ASSERT_EQ(t.waitExit(), 0) << c.script;
        EXPECT_EQ(t.terminalGivenBack(), c.givenBack) << c.script;
    }
}

TEST(PtyHarness, CountsBytesPerPump) {
    PtyTerminal t;
    startShell(t, "printf hello; read x; printf 'ab'; read y");
    ASSERT_TRUE(t.pumpUntil([&] { return t.totalBytes() >= 5; }));
    // Waits on after the fifth byte, so that surplus output would show in the exact count.
    t.pump(100);
    EXPECT_EQ(t.totalBytes(), 5u);
    t.send("\r");  // echoed as CR LF, then "ab"
    ASSERT_TRUE(t.pumpUntil([&] { return t.totalBytes() >= 9; }));
    // The program is still waiting in its second read here, so zero means a quiet program, not one
    // that has ended.
    EXPECT_EQ(t.pump(100), 0u);
    EXPECT_EQ(t.rawOutput(), "hello\r\nab");
    t.send("\r");
    EXPECT_EQ(t.waitExit(), 0);
}

}  // namespace
}  // namespace quire::e2e
