// End-to-end tests of key reading, signals and a lost terminal with the
// built quire: the keypad and modified keys under terminals whose entries
// do not name them, signals in the pause after a program, a terminal closed
// under quire, and Ctrl+Z while a program runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/BoundCopy.h"
#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

constexpr const char* kMenuHint = "Select with arrow keys";
constexpr const char* kPausePrompt = "Press any key to return to text viewer";

bool onText(const PtyTerminal& t) { return t.rowText(t.rows()).rfind(" L: ", 0) == 0; }
int lastLineShown(const PtyTerminal& t) { return std::atoi(t.rowText(t.rows()).substr(4, 6).c_str()); }

// Starts quire with its sample book under `term` and opens the first section.
void startOnText(PtyTerminal& t, const std::string& term, const std::vector<std::string>& args = {}) {
    t.setEnv("TERM", term);
    t.captureStderr(true);
    std::string error;
    ASSERT_TRUE(t.start(QUIRE_EXE, args, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find(kMenuHint) != std::string::npos; }))
        << t.screenText() << t.stderrText();
    t.pump(100);
    t.send("\r");
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
    t.pump(100);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string scratchDirectory(const std::string& name) {
    const std::string dir = ::testing::TempDir() + "/" + name + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// An interactive bash in the terminal, for tests that need job control;
// waits for its prompt.
void startShell(PtyTerminal& t, const std::string& home) {
    t.setEnv("PS1", std::string("$ "));
    t.setEnv("HOME", home);
    std::string error;
    ASSERT_TRUE(t.start("/bin/bash", {"--norc", "--noprofile", "-i"}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find("$ ") != std::string::npos; })) << t.screenText();
}

// Ctrl+J (LF) is an ordinary control character, not Enter: the line editor
// and the quit question ignore it, and Enter (CR) still ends them.
TEST(Keys, CtrlJIsNoEnter) {
    struct Case {
        const char* opens;  // the key that opens the question
        const char* shown;  // what row 25 shows while it waits
        const char* answer; // what ends it after Ctrl+J
        int exitCode;
    };
    const Case cases[] = {
        {"g", "Go to line: ", "\r", 0},
        {"\x1b", "Quit? (Y/N) Y", "\r", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string exe = bindTagBook("quire-ctrl-j", "[X:true] a tag");
        PtyTerminal t{25, 80};
        std::string error;
        ASSERT_TRUE(t.start(exe, {}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
        t.pump(100);
        t.send(c.opens);
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find(c.shown) != std::string::npos; })) << t.screenText();
        t.pump(100);
        t.send("\n");
        t.pump(300);
        EXPECT_TRUE(t.running());
        EXPECT_NE(t.rowText(25).find(c.shown), std::string::npos) << t.screenText();
        t.send(c.answer);
        if (std::string(c.opens) == "g") {
            ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
            t.send("q");
        }
        EXPECT_EQ(t.waitExit(), c.exitCode);
    }
}

// tmux-256color names none of the keypad's application sequences: keypad 1
// (ESC O q) is the character 1, which does nothing, and keypad + steps to
// the next section.
TEST(Keys, KeypadUnderTmux) {
    PtyTerminal t;
    startOnText(t, "tmux-256color");
    const std::string screen = t.screenText();
    t.send("\x1bOq");
    t.pump(300);
    EXPECT_TRUE(t.running());
    EXPECT_EQ(t.screenText(), screen);
    const int before = lastLineShown(t);
    t.send("\x1bOk");
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) > before; })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

// screen names no modified keys: Shift+Up in the xterm form is Up, not Esc
// and letters (which would open the section menu), and an unknown sequence
// is nothing.
TEST(Keys, ShiftUpUnderScreen) {
    PtyTerminal t;
    startOnText(t, "screen");
    t.send("\x1b[6~");
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) > 23; })) << t.screenText();
    t.pump(100);
    const int before = lastLineShown(t);
    t.send("\x1b[1;2A");
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) == before - 1; })) << t.screenText();
    t.send("\x1b[1;5q");
    t.pump(300);
    EXPECT_TRUE(onText(t)) << t.screenText();
    EXPECT_EQ(t.screenText().find("Quit?"), std::string::npos);
    EXPECT_EQ(lastLineShown(t), before - 1);
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

// Behind a pipe the keys come from the terminal, as in pagers: what the pipe
// holds ("q", which would quit) is no key, and the terminal's modes are
// given back at the end.
TEST(Keys, FromTheTerminalWhenStandardInputIsAPipe) {
    PtyTerminal t;
    t.captureStderr(true);
    ASSERT_TRUE(t.start("/bin/sh", {"-c", std::string("printf 'qqq' | exec ") + QUIRE_EXE}));
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find(kMenuHint) != std::string::npos; })) << t.screenText();
    t.pump(300);
    EXPECT_TRUE(t.running());
    t.send("\r");
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
    const int before = lastLineShown(t);
    t.send(keys::kDown);
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) == before + 1; })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.terminalGivenBack());
    EXPECT_EQ(t.stderrText(), "");
}

// Standard output a terminal, standard input not, and no controlling
// terminal to read keys from: one line, exit code 1, the screen untouched.
TEST(Keys, NoTerminalForTheKeysIsRefused) {
    PtyTerminal t;
    t.captureStderr(true);
    ASSERT_TRUE(t.start("/bin/sh", {"-c", std::string("exec setsid -w ") + QUIRE_EXE + " < /dev/null"}));
    EXPECT_EQ(t.waitExit(), 1);
    const std::string err = t.stderrText();
    EXPECT_EQ(err, "quire needs a terminal for its keys: standard input is not one and there is no controlling terminal\n");
    EXPECT_EQ(t.rawOutput().find("\x1b[?1049h"), std::string::npos);
}

// With --mouse a wheel notch is a report that scrolls the text window three
// lines, either way.
TEST(Mouse, WheelReportsScrollThreeLinesANotch) {
    PtyTerminal t;
    startOnText(t, "xterm-256color", {"--mouse"});
    EXPECT_TRUE(t.mouseReporting());
    EXPECT_FALSE(t.alternateScroll());
    const int first = lastLineShown(t);
    t.wheel(1);
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) == first + 3; })) << t.screenText();
    t.wheel(2);
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) == first + 9; })) << t.screenText();
    t.wheel(-1);
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) == first + 6; })) << t.screenText();
    // In the section menu the wheel does nothing.
    t.send("m");
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find(kMenuHint) != std::string::npos; })) << t.screenText();
    t.pump(100);
    const std::string menu = t.screenText();
    t.wheel(1);
    t.pump(300);
    EXPECT_EQ(t.screenText(), menu);
    t.send("\r");
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_FALSE(t.mouseReporting());
}

// By default the mouse is the terminal's: no reporting, and alternate scroll
// mode, in which the terminal sends a notch as one arrow key: one line in
// the text, one entry in the section menu. The mode is off again at the end.
TEST(Mouse, WheelAsArrowKeysByDefault) {
    PtyTerminal t;
    startOnText(t, "xterm-256color");
    EXPECT_FALSE(t.mouseReporting());
    EXPECT_TRUE(t.alternateScroll());
    const int first = lastLineShown(t);
    t.wheel(1);
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) == first + 1; })) << t.screenText();
    t.wheel(3);
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) == first + 4; })) << t.screenText();
    t.wheel(-2);
    ASSERT_TRUE(t.pumpUntil([&] { return lastLineShown(t) == first + 2; })) << t.screenText();
    t.send("m");
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find(kMenuHint) != std::string::npos; })) << t.screenText();
    t.pump(100);
    // The choice (the highlighted entry) moves from the first section's row
    // (the opening text's, just above "What quire is") to the next one, and
    // Up takes it back.
    const int firstRow = [&] {
        for (int y = 2; y <= 25; ++y) {
            if (t.rowText(y).find("What quire is") != std::string::npos) return y - 1;
        }
        return 0;
    }();
    ASSERT_NE(firstRow, 0) << t.screenText();
    const int chosen = t.cell(30, firstRow).background, other = t.cell(30, firstRow + 1).background;
    ASSERT_NE(chosen, other);
    t.wheel(1);
    ASSERT_TRUE(t.pumpUntil([&] { return t.cell(30, firstRow + 1).background == chosen; })) << t.screenText();
    EXPECT_EQ(t.cell(30, firstRow).background, other);
    t.send(keys::kUp);
    ASSERT_TRUE(t.pumpUntil([&] { return t.cell(30, firstRow).background == chosen; })) << t.screenText();
    t.send("\r");
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_FALSE(t.alternateScroll());
    EXPECT_FALSE(t.mouseReporting());
}

// Alternate scroll (and, with --mouse, mouse reporting) is off while a
// program runs and on again when the text comes back.
TEST(Mouse, OffWhileAProgramRuns) {
    const std::string exe = bindTagBook("quire-mouse-program", "[X:true] runs true");
    for (const bool reports : {false, true}) {
        PtyTerminal t;
        std::string error;
        ASSERT_TRUE(t.start(exe, reports ? std::vector<std::string>{"--mouse"} : std::vector<std::string>{}, &error))
            << error;
        ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
        t.pump(100);
        EXPECT_EQ(t.mouseReporting(), reports);
        EXPECT_EQ(t.alternateScroll(), !reports);
        t.send("x");
        ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find(kPausePrompt) != std::string::npos; }))
            << t.screenText();
        EXPECT_FALSE(t.mouseReporting());
        EXPECT_FALSE(t.alternateScroll());
        t.send(" ");
        ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && onText(t); })) << t.screenText();
        t.pump(100);
        EXPECT_EQ(t.mouseReporting(), reports);
        EXPECT_EQ(t.alternateScroll(), !reports);
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
    }
}

// A program that leaves alternate scroll on: with --mouse quire turns it
// off again when it takes the screen back, and at the end.
TEST(Mouse, AlternateScrollAProgramLeftOnIsTurnedOff) {
    const std::string exe = bindTagBook("quire-mouse-1007", "[X:printf \\033[?1007h] leaves 1007 on");
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.start(exe, {"--mouse"}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
    t.pump(100);
    t.send("x");
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find(kPausePrompt) != std::string::npos; })) << t.screenText();
    ASSERT_NE(t.rawOutput().find("\x1b[?1007h"), std::string::npos);  // the program's own
    t.send(" ");
    ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && onText(t); })) << t.screenText();
    t.pump(100);
    EXPECT_FALSE(t.alternateScroll());
    EXPECT_TRUE(t.mouseReporting());
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_FALSE(t.alternateScroll());
}

// Mouse reporting only with --mouse (the last of --mouse and --no-mouse
// counts), before or after a colour number, and the number still chooses
// the colours.
TEST(Mouse, ReportsOnlyWithTheMouseOption) {
    // The colours of the top bar and of the text under a command line.
    auto colours = [](const std::vector<std::string>& args, bool mouse) {
        PtyTerminal t;
        startOnText(t, "xterm-256color", args);
        EXPECT_EQ(t.mouseReporting(), mouse) << ::testing::PrintToString(args);
        EXPECT_EQ(t.rawOutput().find("\x1b[?1000h") != std::string::npos, mouse) << ::testing::PrintToString(args);
        const std::vector<int> c = {t.cell(1, 1).foreground, t.cell(1, 1).background, t.cell(1, 2).foreground,
                                    t.cell(1, 2).background};
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
        return c;
    };
    const std::vector<int> scheme3 = colours({"3"}, false);
    EXPECT_NE(colours({}, false), scheme3);
    colours({"--no-mouse"}, false);
    colours({"--mouse"}, true);
    colours({"--mouse", "--no-mouse"}, false);
    EXPECT_EQ(colours({"3", "--mouse"}, true), scheme3);
    EXPECT_EQ(colours({"--mouse", "3"}, true), scheme3);
    EXPECT_EQ(colours({"--no-mouse", "3"}, false), scheme3);
}

// SIGQUIT or SIGTERM while quire waits in the pause after a program: the
// terminal has the modes it had before quire started.
TEST(Signals, InThePauseAfterAProgram) {
    const std::string exe = bindTagBook("quire-pause-signal", "[X:true] runs true");
    for (const int sig : {SIGQUIT, SIGTERM}) {
        const std::string dir = scratchDirectory("quire-pause-signal");
        PtyTerminal t;
        std::string error;
        ASSERT_TRUE(t.start("/bin/sh", {"-c", "stty -g > '" + dir + "/before' && exec '" + exe + "'"}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
        t.pump(100);
        t.send("x");
        ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find(kPausePrompt) != std::string::npos; }))
            << t.screenText();
        t.pump(100);
        ::kill(t.pid(), sig);
        EXPECT_EQ(t.waitExit(), 128 + sig);
        EXPECT_EQ(t.modes(), readWhole(dir + "/before")) << sig;
        EXPECT_TRUE(t.lineModesOn()) << sig;
        std::filesystem::remove_all(dir);
    }
}

// A resize while the screen is given back (here in the pause after a
// program) is taken when quire has the screen again.
TEST(Resize, WhileTheScreenIsGivenBack) {
    const std::string exe = bindTagBook("quire-pause-resize", "[X:true] runs true");
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.start(exe, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
    t.pump(100);
    t.send("x");
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find(kPausePrompt) != std::string::npos; })) << t.screenText();
    t.resize(30, 80);
    t.pump(200);
    t.send(" ");
    ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && onText(t); })) << t.screenText();
    EXPECT_EQ(t.rowText(3).rfind("after the tag", 0), 0u) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

// A terminal closed under quire while SIGHUP is blocked: the failed read
// ends quire as a hangup would (it does not spin on the dead terminal).
TEST(Signals, TerminalClosedWhileHangupIsBlocked) {
    PtyTerminal t;
    t.blockSignal(SIGHUP);
    startOnText(t, "xterm-256color");
    t.hangUp();
    EXPECT_EQ(t.waitExit(10000), 129);
}

// Ctrl+Z while a program runs stops quire with it, as one job; after fg the
// program carries on with the shell's modes, not quire's raw ones. Suspend
// needs a shell with job control: an interactive bash in the terminal.
TEST(Signals, CtrlZWhileAProgramRunsLeavesItTheShellsModes) {
    const std::string dir = scratchDirectory("quire-ctrl-z");
    const std::string exe = bindTagBook(
        "quire-ctrl-z", "[X:sh -c \"until test -e '" + dir + "/go'; do sleep 0.05; done; stty -g > '" + dir + "/after'\"] waits");
    PtyTerminal t;
    ASSERT_NO_FATAL_FAILURE(startShell(t, dir));
    t.send("stty -g > '" + dir + "/before'; '" + exe + "'\r");
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
    t.pump(100);
    t.send("x");
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find("Executing") != std::string::npos; })) << t.screenText();
    t.pump(200);
    t.send("\x1a");
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find("Stopped") != std::string::npos; })) << t.screenText();
    t.pump(100);
    t.send("fg\r");
    t.pump(300);
    { std::ofstream(dir + "/go").put('\n'); }
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find(kPausePrompt) != std::string::npos; }, 10000))
        << t.screenText();
    EXPECT_EQ(readWhole(dir + "/after"), readWhole(dir + "/before"));
    t.send(" ");
    ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && onText(t); })) << t.screenText();
    t.send("q");
    ASSERT_TRUE(t.pumpUntil([&] { return !t.altScreen(); })) << t.screenText();
    t.send("exit\r");
    EXPECT_EQ(t.waitExit(), 0);
    std::filesystem::remove_all(dir);
}

// A stop sent from outside (kill -TSTP) gives the terminal back before
// quire stops, as Ctrl+Z does, and fg brings the book back.
TEST(Signals, StopFromOutsideGivesTheTerminalBack) {
    const std::string dir = scratchDirectory("quire-tstp");
    PtyTerminal t;
    ASSERT_NO_FATAL_FAILURE(startShell(t, dir));
    t.send("stty -g > '" + dir + "/before'; '" + std::string(QUIRE_EXE) + "' & echo $! > '" + dir + "/pid'; fg\r");
    ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && t.rowText(25).find(kMenuHint) != std::string::npos; }))
        << t.screenText();
    t.pump(100);
    t.send("\r");
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
    t.pump(100);
    const pid_t viewer = static_cast<pid_t>(std::atoi(readWhole(dir + "/pid").c_str()));
    ASSERT_GT(viewer, 0);
    ::kill(viewer, SIGTSTP);
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find("Stopped") != std::string::npos; })) << t.screenText();
    EXPECT_FALSE(t.altScreen());
    t.send("stty -g > '" + dir + "/after'\r");
    ASSERT_TRUE(t.pumpUntil([&] { return std::filesystem::exists(dir + "/after"); }));
    t.pump(200);
    EXPECT_EQ(readWhole(dir + "/after"), readWhole(dir + "/before"));
    t.send("fg\r");
    ASSERT_TRUE(t.pumpUntil([&] { return t.altScreen() && onText(t); })) << t.screenText();
    t.send("q");
    ASSERT_TRUE(t.pumpUntil([&] { return !t.altScreen(); })) << t.screenText();
    t.send("exit\r");
    EXPECT_EQ(t.waitExit(), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quire::e2e
