// Tests of the printer channel: what QUIRE_PRINTER names and the default
// without it, the PC status mask, a file channel appending, FIFOs, a
// command channel started per job without a shell, commands that cannot
// run or never read, and the recording fake failing or stalling part-way.
#include "platform/PrinterChannel.h"
#include "tests/support/RecordingPrinterChannel.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace quire {
namespace {

using testing::readFileBytes;

class TempDir : public ::testing::Test {
protected:
    testing::TempDirectory temp{"/tmp/quire-printer-XXXXXX"};
    const std::string& dir = temp.dir;
};

TEST(PrinterSetting, CommandOrPath) {
    const PrinterSetting cmd = parsePrinterSetting("|lp -o raw");
    EXPECT_EQ(cmd.kind, PrinterSetting::Kind::Command);
    EXPECT_EQ(cmd.target, "lp -o raw");
    const PrinterSetting path = parsePrinterSetting("out.prn");
    EXPECT_EQ(path.kind, PrinterSetting::Kind::Path);
    EXPECT_EQ(path.target, "out.prn");
}

struct DefaultCase {
    bool device, spooler;
    PrinterSetting::Kind kind;
    const char* target;
};

TEST(PrinterSetting, UnsetFollowsWhatTheSystemHas) {
    for (const DefaultCase& c : {DefaultCase{true, true, PrinterSetting::Kind::Path, "/dev/lp0"},
                                 DefaultCase{true, false, PrinterSetting::Kind::Path, "/dev/lp0"},
                                 DefaultCase{false, true, PrinterSetting::Kind::Command, "lp -o raw"},
                                 DefaultCase{false, false, PrinterSetting::Kind::None, ""}}) {
        const PrinterSetting s = defaultPrinterSetting(c.device, c.spooler);
        EXPECT_EQ(s.kind, c.kind) << c.device << c.spooler;
        EXPECT_EQ(s.target, c.target) << c.device << c.spooler;
    }
    auto none = openPrinterChannel(defaultPrinterSetting(false, false));
    EXPECT_FALSE(none->ready());
    EXPECT_FALSE(none->beginJob());
}

struct StatusCase {
    std::uint8_t pc;
    bool ready;
};

TEST(PrinterStatus, PcMask) {
    for (const StatusCase c : {StatusCase{0x90, true}, StatusCase{0xD0, true}, StatusCase{0x10, false},
                               StatusCase{0x80, false}, StatusCase{0xB0, false}, StatusCase{0x98, false},
                               StatusCase{0x97, true}}) {
        EXPECT_EQ(printerStatusReady(c.pc), c.ready) << std::hex << int(c.pc);
    }
    // A port that is idle, selected, with paper and without error: busy line
    // high, select high, error line high (no error).
    EXPECT_TRUE(printerStatusReady(pcPrinterStatus(0x80 | 0x10 | 0x08)));
    EXPECT_FALSE(printerStatusReady(pcPrinterStatus(0x80 | 0x10)));         // error line low
    EXPECT_FALSE(printerStatusReady(pcPrinterStatus(0x80 | 0x10 | 0x08 | 0x20)));  // paper out
}

// A wait poll that counts its calls and gives up after `limit` of them.
struct CountingPoll {
    int calls = 0;
    int limit = 0;
    WaitPoll poll() {
        return [this] { return ++calls < limit; };
    }
};

TEST_F(TempDir, FileChannelAppendsAndIsReady) {
    const std::string path = dir + "/lpt.prn";
    {
        std::ofstream(path, std::ios::binary) << "old";
    }
    auto channel = openPrinterChannel(parsePrinterSetting(path.c_str()));
    ASSERT_TRUE(channel->ready());
    ASSERT_TRUE(channel->beginJob());
    EXPECT_EQ(channel->write(std::string("\x1b" "E\f\r\n", 5), {}), WriteResult::Written);
    EXPECT_TRUE(channel->endJob({}));
    ASSERT_TRUE(channel->beginJob());
    EXPECT_EQ(channel->write("2", {}), WriteResult::Written);
    EXPECT_TRUE(channel->endJob({}));
    EXPECT_EQ(readFileBytes(path), std::string("old\x1b" "E\f\r\n2", 9));
}

TEST_F(TempDir, ChannelThatCannotOpenIsNeverReady) {
    auto channel = openPrinterChannel(parsePrinterSetting((dir + "/missing/dir/lpt").c_str()));
    EXPECT_FALSE(channel->ready());
    EXPECT_FALSE(channel->beginJob());
    EXPECT_EQ(channel->write("x", {}), WriteResult::Failed);
}

// A FIFO nobody reads cannot be opened (the open does not wait for a
// reader); one whose reader stops reading holds a write only while the poll
// lets it.
TEST_F(TempDir, FifoWithoutReaderOrWithoutReading) {
    const std::string fifo = dir + "/lpt.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto unread = openPrinterChannel(parsePrinterSetting(fifo.c_str()));
    EXPECT_FALSE(unread->ready());

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto channel = openPrinterChannel(parsePrinterSetting(fifo.c_str()));
    ASSERT_TRUE(channel->ready());
    ASSERT_TRUE(channel->beginJob());
    CountingPoll counter{0, 3};
    EXPECT_EQ(channel->write(std::string(1 << 20, 'x'), counter.poll()), WriteResult::Cancelled);
    EXPECT_EQ(counter.calls, 3);
    ::close(reader);
}

TEST_F(TempDir, CommandChannelOneRunPerJobWithoutAShell) {
    const std::string out = dir + "/jobs";
    // The words are the program's arguments; a shell runs only when named.
    const std::string setting = "|sh -c \"cat >> '" + out + "'; echo end $0 >> '" + out + "'\" 'a b'";
    auto channel = openPrinterChannel(parsePrinterSetting(setting.c_str()));
    ASSERT_TRUE(channel->ready());
    for (const char* job : {"first\r\n", "second\f"}) {
        ASSERT_TRUE(channel->beginJob());
        EXPECT_EQ(channel->write(job, {}), WriteResult::Written);
        EXPECT_TRUE(channel->endJob({}));
    }
    EXPECT_EQ(readFileBytes(out), "first\r\nend 'a\nsecond\fend 'a\n");
}

TEST(CommandChannel, ReadyOnlyWhenTheProgramCanRun) {
    for (const char* setting : {"|nonexistent-printer-program -o raw", "|/no/such/lp", "|", "|/etc/passwd"}) {
        auto channel = openPrinterChannel(parsePrinterSetting(setting));
        EXPECT_FALSE(channel->ready()) << setting;
        EXPECT_FALSE(channel->beginJob()) << setting;
    }
    EXPECT_TRUE(openPrinterChannel(parsePrinterSetting("|cat"))->ready());
    EXPECT_TRUE(openPrinterChannel(parsePrinterSetting("|/bin/cat -u"))->ready());
}

TEST(CommandChannel, FailingCommandAndClosedInput) {
    auto failing = openPrinterChannel(parsePrinterSetting("|sh -c \"cat > /dev/null; exit 3\""));
    ASSERT_TRUE(failing->beginJob());
    EXPECT_EQ(failing->write("x", {}), WriteResult::Written);
    EXPECT_FALSE(failing->endJob({}));
    // A command that reads nothing: writes fail instead of ending the process.
    auto deaf = openPrinterChannel(parsePrinterSetting("|sh -c \"exec 0<&-; sleep 0\""));
    ASSERT_TRUE(deaf->beginJob());
    bool failed = false;
    for (int i = 0; i < 64 && !failed; ++i) failed = deaf->write(std::string(4096, 'x'), {}) == WriteResult::Failed;
    EXPECT_TRUE(failed);
    deaf->endJob({});
}

// A command that never reads and never ends: the write waits only while
// the poll lets it, a cancel ends the command, and the end of a job that
// fitted into the pipe leaves the command running after the bounded wait
// (told by the wait poll's calls, not by a clock).
TEST(CommandChannel, NeverReadingCommandCannotHold) {
    auto channel = openPrinterChannel(parsePrinterSetting("|sleep 1000"));
    ASSERT_TRUE(channel->beginJob());
    CountingPoll counter{0, 4};
    EXPECT_EQ(channel->write(std::string(1 << 20, 'x'), counter.poll()), WriteResult::Cancelled);
    EXPECT_EQ(counter.calls, 4);
    channel->cancelJob();

    ASSERT_TRUE(channel->beginJob());
    EXPECT_EQ(channel->write("small job", {}), WriteResult::Written);
    CountingPoll patient{0, 1000000};
    EXPECT_TRUE(channel->endJob(patient.poll()));
    EXPECT_EQ(patient.calls, kJobEndWaitMilliseconds / kWaitPollMilliseconds);

    ASSERT_TRUE(channel->beginJob());
    CountingPoll impatient{0, 2};
    channel->write("x", {});
    EXPECT_TRUE(channel->endJob(impatient.poll()));
    EXPECT_EQ(impatient.calls, 2);
}

TEST(RecordingChannel, FailsOrStallsPartWay) {
    RecordingPrinterChannel c;
    c.failAfter = 5;
    ASSERT_TRUE(c.beginJob());
    EXPECT_EQ(c.write("abc", {}), WriteResult::Written);
    EXPECT_EQ(c.write("defg", {}), WriteResult::Failed);
    EXPECT_EQ(c.write("h", {}), WriteResult::Failed);
    EXPECT_EQ(c.sent, "abcde");
    EXPECT_EQ(c.jobs.back(), "abcde");
    EXPECT_EQ(c.failedWrites, 2);

    RecordingPrinterChannel stalled;
    stalled.stallAfter = 2;
    CountingPoll counter{0, 3};
    ASSERT_TRUE(stalled.beginJob());
    EXPECT_EQ(stalled.write("abc", counter.poll()), WriteResult::Cancelled);
    EXPECT_EQ(stalled.sent, "ab");
    EXPECT_EQ(counter.calls, 3);
}

}  // namespace
}  // namespace quire
