// Tests of the printer channel: what QUIRE_PRINTER names, the PC status
// mask, a file channel appending, a command channel started per job, and the
// recording fake failing part-way.
#include "platform/PrinterChannel.h"
#include "tests/support/RecordingPrinterChannel.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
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

TEST(PrinterSetting, UnsetCommandOrPath) {
    const PrinterSetting unset = parsePrinterSetting(nullptr);
    EXPECT_EQ(unset.kind, PrinterSetting::Kind::Path);
    EXPECT_EQ(unset.target, "/dev/lp0");
    const PrinterSetting cmd = parsePrinterSetting("|lp -o raw");
    EXPECT_EQ(cmd.kind, PrinterSetting::Kind::Command);
    EXPECT_EQ(cmd.target, "lp -o raw");
    const PrinterSetting path = parsePrinterSetting("out.prn");
    EXPECT_EQ(path.kind, PrinterSetting::Kind::Path);
    EXPECT_EQ(path.target, "out.prn");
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

TEST_F(TempDir, FileChannelAppendsAndIsReady) {
    const std::string path = dir + "/lpt.prn";
    {
        std::ofstream(path, std::ios::binary) << "old";
    }
    auto channel = openPrinterChannel(parsePrinterSetting(path.c_str()));
    ASSERT_TRUE(channel->ready());
    ASSERT_TRUE(channel->beginJob());
    EXPECT_TRUE(channel->write(std::string("\x1b" "E\f\r\n", 5)));
    EXPECT_TRUE(channel->endJob());
    ASSERT_TRUE(channel->beginJob());
    EXPECT_TRUE(channel->write("2"));
    EXPECT_TRUE(channel->endJob());
    EXPECT_EQ(readFileBytes(path), std::string("old\x1b" "E\f\r\n2", 9));
}

TEST_F(TempDir, ChannelThatCannotOpenIsNeverReady) {
    auto channel = openPrinterChannel(parsePrinterSetting((dir + "/missing/dir/lpt").c_str()));
    EXPECT_FALSE(channel->ready());
    EXPECT_FALSE(channel->beginJob());
    EXPECT_FALSE(channel->write("x"));
}

TEST_F(TempDir, CommandChannelOneRunPerJob) {
    const std::string out = dir + "/jobs";
    const std::string setting = "|cat >> '" + out + "'; echo end >> '" + out + "'";
    auto channel = openPrinterChannel(parsePrinterSetting(setting.c_str()));
    ASSERT_TRUE(channel->ready());
    for (const char* job : {"first\r\n", "second\f"}) {
        ASSERT_TRUE(channel->beginJob());
        EXPECT_TRUE(channel->write(job));
        EXPECT_TRUE(channel->endJob());
    }
    EXPECT_EQ(readFileBytes(out), "first\r\nend\nsecond\fend\n");
}

TEST(CommandChannel, FailingCommandAndClosedInput) {
    auto failing = openPrinterChannel(parsePrinterSetting("|cat > /dev/null; exit 3"));
    ASSERT_TRUE(failing->beginJob());
    EXPECT_TRUE(failing->write("x"));
    EXPECT_FALSE(failing->endJob());
    // A command that reads nothing: writes fail instead of ending the process.
    auto deaf = openPrinterChannel(parsePrinterSetting("|exec 0<&-; sleep 0"));
    ASSERT_TRUE(deaf->beginJob());
    bool failed = false;
    for (int i = 0; i < 64 && !failed; ++i) failed = !deaf->write(std::string(4096, 'x'));
    EXPECT_TRUE(failed);
    deaf->endJob();
}

TEST(RecordingChannel, FailsPartWay) {
    RecordingPrinterChannel c;
    c.failAfter = 5;
    ASSERT_TRUE(c.beginJob());
    EXPECT_TRUE(c.write("abc"));
    EXPECT_FALSE(c.write("defg"));
    EXPECT_FALSE(c.write("h"));
    EXPECT_EQ(c.sent, "abcde");
    EXPECT_EQ(c.jobs.back(), "abcde");
    EXPECT_EQ(c.failedWrites, 2);
}

}  // namespace
}  // namespace quire
