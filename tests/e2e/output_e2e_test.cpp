// End-to-end tests of find, printing and sending text to a file: the built
// quire with its built-in sample book in an 80x25 pseudo-terminal, the
// printer channel named by QUIRE_PRINTER (a file, or a command that writes a
// file), and the bytes that reach the files; and the book's text written to
// standard output when that is a pipe or a file, byte for byte as "T"
// writes the whole book.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "book/BookBuilder.h"
#include "tests/e2e/BoundCopy.h"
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

// A book of one section with what "T" treats specially (a left margin,
// toggles, the hidden character's line, a screen-only line, a form feed,
// code page 437 characters, a CellLine), then enough long lines (tabs) that
// its text is far more than a pipe holds.
std::string pipeBook(const std::string& name, std::uint8_t permission) {
    BookBuilder b;
    b.shortTitle("Pipe book").packed(false).leftMargin(3).outputPermission(permission);
    b.section(std::nullopt, true);
    b.line("Plain \x06" "bold\x05, \x10" "italic\x11 and \x03" "underlined\x04 words");
    b.line("-C-This line is shown on the screen only");
    b.line("form\x0c" "feed");
    b.line("box \xC4\xCD\xBA and \x15 section");
    b.cellLine({{0x07, 0xCD, 40}});
    for (int i = 1; i <= 1500; ++i) b.line(std::string(28, '\t') + "line " + std::to_string(i));
    return bindCopy(name, b.build().bytes());
}

class TextOut : public ::testing::Test {
protected:
    quire::testing::TempDirectory temp{"/tmp/quire-textout-XXXXXX"};

    // "T" on the whole book into `out`, in a terminal.
    void sendWholeBook(const std::string& exe, const std::string& out, const char* form) {
        PtyTerminal t;
        if (form != nullptr) t.setEnv("QUIRE_TEXT", std::string(form));
        ASSERT_TRUE(t.start(exe, {}));
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
        t.pump(100);
        for (const char* k : {"t", "w"}) {
            t.send(k);
            t.pump(60);
        }
        t.send(out);
        t.send(keys::kEnter);
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0 && access(out.c_str(), F_OK) == 0; }))
            << t.screenText();
        t.pump(200);
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
    }
    // Runs a shell command line in a terminal (the viewer has a controlling
    // terminal, but its standard output goes where the command says); its
    // exit code and standard error.
    std::optional<int> shell(const std::string& command, std::string& err, const char* form = nullptr) {
        PtyTerminal t;
        t.captureStderr(true);
        if (form != nullptr) t.setEnv("QUIRE_TEXT", std::string(form));
        if (!t.start("/bin/bash", {"-c", command})) return std::nullopt;
        const std::optional<int> code = t.waitExit(20000);
        err = t.stderrText();
        EXPECT_EQ(t.rawOutput().find("\x1b[?1049h"), std::string::npos) << command;  // the screen was never taken
        return code;
    }
};

TEST_F(TextOut, ThroughAPipeAndIntoAFileAsTWritesIt) {
    const std::string exe = pipeBook("quire-pipe-book", 2);
    for (const char* form : {static_cast<const char*>(nullptr), "dos"}) {
        const std::string suffix = form == nullptr ? "linux" : "dos";
        const std::string sent = temp.path("t-" + suffix), file = temp.path("file-" + suffix),
                          piped = temp.path("pipe-" + suffix);
        sendWholeBook(exe, sent, form);
        std::string err;
        EXPECT_EQ(shell(exe + " > " + file, err, form), 0);
        EXPECT_EQ(err, "");
        EXPECT_EQ(shell(exe + " | cat > " + piped, err, form), 0);
        EXPECT_EQ(err, "");
        const std::string t = readFileBytes(sent);
        ASSERT_GT(t.size(), 300000u) << suffix;
        EXPECT_EQ(readFileBytes(file), t) << suffix;
        EXPECT_EQ(readFileBytes(piped), t) << suffix;
        // The rules of "T": margin, toggles, no hidden character, no
        // screen-only line, the form feed a space.
        const std::string eol = form == nullptr ? "\n" : "\r\n";
        EXPECT_EQ(t.substr(0, 2 * eol.size()), eol + eol);
        EXPECT_NE(t.find(eol + "   Plain <bold>, <italic> and <underlined> words" + eol), std::string::npos);
        EXPECT_NE(t.find(eol + "   form feed" + eol), std::string::npos);
        EXPECT_EQ(t.find("screen only"), std::string::npos);
        EXPECT_EQ(t.find('\x1f'), std::string::npos);
        EXPECT_NE(t.find(form == nullptr ? "box \u2500\u2550\u2551 and \u00A7 section" : "box \xC4\xCD\xBA and \x15 section"),
                  std::string::npos);
    }
}

// wc -l counts the book's lines, with the two empty lines "T" begins with.
TEST_F(TextOut, LinesCountedThroughAPipe) {
    const std::string exe = pipeBook("quire-pipe-count", 2);
    std::string err;
    EXPECT_EQ(shell(exe + " | wc -l > " + temp.path("count"), err), 0);
    // 2 empty lines, the hidden character's line (its margin alone), 3 text
    // lines (the screen-only one left out), the CellLine and 1500 long lines.
    EXPECT_EQ(readFileBytes(temp.path("count")), "1507\n");
}

// A reader that leaves early: no message, exit code 0.
TEST_F(TextOut, AReaderThatLeavesEarlyEndsItQuietly) {
    const std::string exe = pipeBook("quire-pipe-head", 2);
    std::string err;
    EXPECT_EQ(shell(exe + " | head -c 100 > /dev/null; echo \"code=${PIPESTATUS[0]}\" >&2", err), 0);
    EXPECT_EQ(err, "code=0\n");
}

// Any other failed write is reported in one line, with exit code 1.
TEST_F(TextOut, AWriteErrorIsReported) {
    const std::string exe = pipeBook("quire-pipe-full", 2);
    std::string err;
    EXPECT_EQ(shell(exe + " > /dev/full", err), 1);
    EXPECT_EQ(err, "quire: cannot write the book's text: No space left on device\n");
}

// A book that does not let its text be sent to a file: one line on standard
// error, exit code 1, nothing on standard output; no terminal needed.
TEST_F(TextOut, ABookThatAllowsNoSendingSaysSo) {
    for (const std::uint8_t permission : {0, 1}) {
        const std::string exe = pipeBook("quire-pipe-denied-" + std::to_string(permission), permission);
        std::string err;
        EXPECT_EQ(shell("exec setsid -w " + exe + " < /dev/null > " + temp.path("out"), err), 1);
        EXPECT_EQ(err,
                  "quire: this book does not allow sending its text to a file, and standard output is not a terminal\n");
        EXPECT_EQ(readFileBytes(temp.path("out")), "");
    }
    // With permission, no terminal is needed at all.
    const std::string exe = pipeBook("quire-pipe-allowed", 2);
    std::string err;
    EXPECT_EQ(shell("exec setsid -w " + exe + " < /dev/null > " + temp.path("out"), err), 0);
    EXPECT_EQ(err, "");
    EXPECT_GT(readFileBytes(temp.path("out")).size(), 300000u);
}

}  // namespace
}  // namespace quire::e2e
