// End-to-end tests of find, printing and sending text to a file: the built
// quire with its built-in sample book in an 80x25 pseudo-terminal, the
// printer channel named by QUIRE_PRINTER (a file, or a command that writes a
// file), and the bytes that reach the files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "tests/e2e/PtyTerminal.h"
#include "tests/support/TempDirectory.h"

namespace quire::e2e {
namespace {

using quire::testing::readFileBytes;

class Output : public ::testing::Test {
protected:
    quire::testing::TempDirectory temp{"/tmp/quire-e2e-XXXXXX"};
    const std::string& dir = temp.dir;

    // Starts quire with QUIRE_PRINTER set and opens the first section.
    void open(PtyTerminal& t, const std::string& printer) {
        t.setEnv("QUIRE_PRINTER", printer);
        std::string error;
        ASSERT_TRUE(t.start(QUIRE_EXE, {}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("Select with arrow keys") != std::string::npos; }))
            << t.screenText();
        t.pump(100);
        t.send(keys::kEnter);
        ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
        t.pump(100);
    }
    static bool onText(const PtyTerminal& t) { return t.rowText(25).rfind(" L: ", 0) == 0; }

    // Prints the current section for the Epson family with page length 66
    // and waits until the bars are back.
    void printSection(PtyTerminal& t) {
        for (const char* k : {"p", "e", "s", "\r", "n", "n"}) {
            t.send(k);
            t.pump(60);
        }
        ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
    }

};

TEST_F(Output, FindHighlightsTheHitOnRow12) {
    PtyTerminal t;
    open(t, dir + "/unused.prn");
    const std::string phrase = "divided into three";
    t.send("f");
    t.pump(60);
    t.send(phrase);
    t.send(keys::kEnter);
    t.pump(60);
    t.send(keys::kEnter);  // global
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(12).find(phrase) != std::string::npos; })) << t.screenText();
    t.pump(100);
    const std::size_t at = t.rowText(12).find(phrase);  // the row is plain ASCII up to the match
    const int x1 = static_cast<int>(at) + 1;
    const TerminalCell hit = t.cell(x1, 12);
    for (int x = x1; x < x1 + static_cast<int>(phrase.size()); ++x) {
        EXPECT_EQ(t.cell(x, 12).background, hit.background) << x;
    }
    const TerminalCell before = t.cell(x1 - 1, 12);
    const TerminalCell after = t.cell(x1 + static_cast<int>(phrase.size()), 12);
    EXPECT_NE(before.background, hit.background);
    EXPECT_NE(after.background, hit.background);
}

TEST_F(Output, PrintToFileAndToCommandGiveTheSameBytes) {
    const std::string file = dir + "/lpt.prn";
    const std::string piped = dir + "/cmd.prn";
    {
        PtyTerminal t;
        open(t, file);
        printSection(t);
    }
    {
        PtyTerminal t;
        open(t, "|tee " + piped);  // a command without a shell
        printSection(t);
    }
    const std::string a = readFileBytes(file);
    ASSERT_GT(a.size(), 200u);
    EXPECT_EQ(a.substr(0, 3), std::string("\x1b" "CB"));  // Epson page length 66
    EXPECT_EQ(a.substr(3, 74), std::string(72, ' ') + "1.");
    EXPECT_EQ(a.find("This line is shown on the screen only"), std::string::npos);
    EXPECT_EQ(a.substr(a.size() - 2), "\r\n");
    EXPECT_EQ(readFileBytes(piped), a);
}

TEST_F(Output, APrintJobThatWaitsForItsPrinterShowsTheBannerMeanwhile) {
    // The command reads its input only after a while: the job's end waits
    // for it, and the status row says what is going on.
    PtyTerminal t;
    open(t, "|sh -c \"sleep 1.5; cat >/dev/null\"");
    for (const char* k : {"p", "e", "s", "\r", "n", "n"}) {
        t.send(k);
        t.pump(60);
    }
    EXPECT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("PRINTING (press Esc to cancel)") != std::string::npos; },
                            1200))
        << t.screenText();
    ASSERT_TRUE(t.pumpUntil([&] { return onText(t); }, 5000)) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

// Sends the current section to `out` ("o": over an existing file) and
// leaves quire.
void sendSection(PtyTerminal& t, const std::string& out, bool overwrite) {
    t.send("t");
    t.pump(60);
    t.send("s");
    t.pump(60);
    t.send(out);
    t.send(keys::kEnter);
    t.pump(60);
    if (overwrite) t.send("o");
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0 && access(out.c_str(), F_OK) == 0; }))
        << t.screenText();
    t.pump(100);
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

// QUIRE_TEXT=dos: the design's DOS text file, CR LF.
TEST_F(Output, SendSectionToFileInDosForm) {
    const std::string out = dir + "/s.txt";
    std::string first;
    for (int run = 0; run < 2; ++run) {
        PtyTerminal t;
        t.setEnv("QUIRE_TEXT", "dos");
        open(t, dir + "/unused.prn");
        sendSection(t, out, run == 1);  // the second run overwrites
        const std::string bytes = readFileBytes(out);
        if (run == 0) first = bytes;
        EXPECT_EQ(bytes, first);
    }
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(first.substr(0, 4), "\r\n\r\n");
    // The section first in the menu: the text before the first heading.
    EXPECT_NE(first.find("This is the book that quire shows"), std::string::npos);
    EXPECT_EQ(first.find('\x1b'), std::string::npos);
    EXPECT_EQ(first.find("This line is shown on the screen only"), std::string::npos);
    // Every line ends in CR LF.
    for (std::size_t i = first.find('\n'); i != std::string::npos; i = first.find('\n', i + 1)) {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(first[i - 1], '\r') << i;
    }
    EXPECT_EQ(first.substr(first.size() - 2), "\r\n");
}

// By default a Linux text file: the same lines with LF, every byte beyond
// ASCII part of UTF-8, as `file` and `cat` expect.
TEST_F(Output, SendSectionToFileAsLinuxText) {
    const std::string dos = dir + "/dos.txt", linux = dir + "/linux.txt";
    for (const bool asDos : {true, false}) {
        PtyTerminal t;
        if (asDos) t.setEnv("QUIRE_TEXT", "dos");
        open(t, dir + "/unused.prn");
        sendSection(t, asDos ? dos : linux, false);
    }
    const std::string d = readFileBytes(dos), l = readFileBytes(linux);
    ASSERT_GT(l.size(), 100u);
    EXPECT_EQ(l.find('\r'), std::string::npos);
    // The code page 437 characters of the sample's first section, as the
    // screen shows them.
    const std::map<unsigned char, std::string> glyphs = {
        {0x15, "\u00A7"}, {0xC4, "\u2500"}, {0xCD, "\u2550"}, {0xBA, "\u2551"}, {0xC9, "\u2554"},
        {0xBB, "\u2557"}, {0xC8, "\u255A"}, {0xBC, "\u255D"}, {0xC7, "\u255F"}, {0xB6, "\u2562"}};
    std::string expected;  // the DOS file with LF line ends and its characters in UTF-8
    for (const char ch : d) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r') continue;
        if (const auto g = glyphs.find(c); g != glyphs.end()) {
            expected += g->second;
        } else {
            ASSERT_TRUE(c >= 0x20 || c == '\n') << "a byte of the sample section the test does not map: " << int(c);
            ASSERT_LT(c, 0x7F) << "a byte of the sample section the test does not map: " << int(c);
            expected += ch;
        }
    }
    EXPECT_NE(expected.find("\u2550"), std::string::npos);
    EXPECT_EQ(l, expected);
}

// A printer command that cannot be started is refused at P, before the
// first question; so is a FIFO nobody reads (its open does not wait).
TEST_F(Output, PrinterThatCannotStartIsNotReadyAtP) {
    const std::string fifo = dir + "/lpt.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& printer : {std::string("|nonexistent-printer -o raw"), fifo}) {
        PtyTerminal t;
        open(t, printer);
        t.send("p");
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("Printer not ready.  Press any key.") != std::string::npos; }))
            << printer << "\n" << t.screenText();
        EXPECT_EQ(t.screenText().find("ewlett"), std::string::npos);
        t.send(" ");
        ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
    }
}

// A command that never reads its input: Esc ends the job, and the viewer
// answers well before the two seconds a job's end may wait for a command.
TEST_F(Output, CommandThatNeverReadsIsLeftWithEsc) {
    PtyTerminal t;
    open(t, "|sleep 1000");
    for (const char* k : {"p", "e", "w", "\r", "n", "n"}) {
        t.send(k);
        t.pump(60);
    }
    t.pump(100);  // the job has started: the command holds it
    t.send(keys::kEsc);
    EXPECT_TRUE(t.pumpUntil([&] { return onText(t); }, 1500)) << t.screenText();
    const std::string before = t.rowText(25);
    t.send(keys::kDown);
    EXPECT_TRUE(t.pumpUntil([&] { return t.rowText(25) != before; }, 1000)) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

// A FIFO nobody reads as the target of "T": "Cannot create" at once.
TEST_F(Output, FifoWithoutReaderCannotBeCreated) {
    const std::string fifo = dir + "/text.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* answer : {"o", "a"}) {
        PtyTerminal t;
        open(t, dir + "/unused.prn");
        t.send("t");
        t.pump(60);
        t.send("w");
        t.pump(60);
        t.send(fifo);
        t.send(keys::kEnter);
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("ppend or") != std::string::npos; })) << t.screenText();
        t.send(answer);
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("Cannot create " + fifo) != std::string::npos; }))
            << t.screenText();
        t.send(" ");
        ASSERT_TRUE(t.pumpUntil([&] { return onText(t); })) << t.screenText();
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
    }
}

}  // namespace
}  // namespace quire::e2e
