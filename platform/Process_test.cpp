// Running a program: the signal handling it gets is the one quire found at
// start, whatever quire itself has set up since.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/Process.h"

namespace quire {
namespace {

// In a child process: SIGHUP ignored at start or not, then ignored by quire
// itself afterwards; runs a shell that sends itself SIGHUP and then writes a
// file. Returns whether the shell lived to write it.
bool shellSurvivesHangup(bool ignoredAtStart) {
    const std::string marker = ::testing::TempDir() + "/hup-survived-" + std::to_string(ignoredAtStart);
    ::unlink(marker.c_str());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGHUP, ignoredAtStart ? SIG_IGN : SIG_DFL);
        recordStartSignals();
        ::signal(SIGHUP, SIG_IGN);
        const std::string script = "kill -HUP $$; echo alive > " + marker;
        char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()), nullptr};
        ::_exit(spawnAndWait("/bin/sh", argv));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return std::ifstream(marker).good();
}

TEST(SpawnSignals, ProgramGetsTheHandlingFoundAtStart) {
    EXPECT_TRUE(shellSurvivesHangup(true));
    EXPECT_FALSE(shellSurvivesHangup(false));
}

}  // namespace
}  // namespace quire
