// End-to-end tests of a terminal that stops reading (a stalled link, a
// paused pane): quire's writes wait for it as long as it takes, and a
// signal that ends quire ends it all the same, within a deadline.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Quire on its sample book, on the text.
void startOnText(PtyTerminal& t) {
    std::string error;
    ASSERT_TRUE(t.start(QUIRE_EXE, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("Select with arrow keys") != std::string::npos; }))
        << t.screenText();
    t.pump(100);
    t.send(keys::kEnter);
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
    t.pump(100);
}

// The system call the process waits in, as /proc shows it ("1 0x1 ..." is
// write(2) on standard output; empty when it cannot be read).
std::string waitChannel(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string s;
    std::getline(in, s);
    return s;
}

bool waitsInWrite(pid_t pid) { return waitChannel(pid).rfind(std::to_string(SYS_write) + " 0x1 ", 0) == 0; }

// Stops the terminal's output and has quire repaint its whole screen (a new
// colour scheme); true once its write waits for the terminal.
bool stallWhileRepainting(PtyTerminal& t) {
    t.holdOutput(true);
    t.send(keys::kAltC);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (waitsInWrite(t.pid())) return true;
    }
    return false;
}

TEST(StalledTerminal, AnEndingSignalEndsQuireWithinTwoSeconds) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        PtyTerminal t{25, 80};
        startOnText(t);
        ASSERT_TRUE(stallWhileRepainting(t)) << waitChannel(t.pid());
        const auto start = Clock::now();
        ::kill(t.pid(), sig);
        const std::optional<int> code = t.waitExitUnread(2000);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(code, 128 + sig) << sig;
        EXPECT_LT(took, 2000) << sig;
        // The terminal's modes are back even though it took none of the bytes.
        EXPECT_TRUE(t.lineModesOn()) << sig;
    }
}

// A terminal that is only slow: a stall longer than the deadline with no
// signal ends nothing, and quire goes on once the terminal reads again.
TEST(StalledTerminal, ASlowTerminalKeepsItsReader) {
    PtyTerminal t{25, 80};
    startOnText(t);
    ASSERT_TRUE(stallWhileRepainting(t)) << waitChannel(t.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(t.running());
    EXPECT_TRUE(waitsInWrite(t.pid()));
    t.holdOutput(false);
    t.pump(500, 30000);
    EXPECT_TRUE(t.altScreen());
    EXPECT_EQ(t.rowText(25).rfind(" L: ", 0), 0u) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.terminalGivenBack());
}

}  // namespace
}  // namespace quire::e2e
