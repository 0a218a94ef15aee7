// The help viewer: reading a DOS text file line by line, the panel with its
// yellow key names, the number of lines a screen holds, wide lines kept
// inside the border, the built-in help when there is no file, UTF-8 and
// LF files, and paging through a long one.
#include "navigation/HelpViewer.h"
#include "navigation/BuiltInHelp.h"

#include <gtest/gtest.h>

#include "pc/Keys.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "tests/support/ViewerHarness.h"

namespace quire::testing {
namespace {

constexpr TextAttribute kPanel = 0x1F, kYellow = 0x1E;

// A reader over bytes in memory; every read at or after `failFrom` fails.
DosTextReader readerOver(const std::string& bytes, std::size_t chunkSize, std::size_t failFrom = SIZE_MAX) {
    DosTextReader r;
    r.size = bytes.size();
    r.chunkSize = chunkSize;
    r.read = [bytes, failFrom](std::uint64_t offset, std::size_t length) -> std::optional<std::vector<std::uint8_t>> {
        if (offset >= failFrom || offset + length > bytes.size()) return std::nullopt;
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
    };
    return r;
}

std::vector<std::string> allLines(DosTextReader& r) {
    std::vector<std::string> lines;
    std::string line;
    while (!atEndOfText(r) && readTextLine(r, line)) lines.push_back(line);
    return lines;
}

TEST(DosTextReader, LineEndsEndOfTextAndLongLines) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"empty", "", {}},
        {"no line end", "one", {"one"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"last line without end", "one\r\ntwo", {"one", "two"}},
        {"lone LF", "one\ntwo\n", {"one", "two"}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"CR ends the text up to the LF", "one\rgone\r\ntwo\r\n", {"one", "two"}},
        {"1Ah ends the text", "one\r\ntwo\x1Athree\r\nfour\r\n", {"one", "two"}},
        {"1Ah at a line start", "one\r\n\x1A", {"one"}},
        {"long line", std::string(300, 'x') + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
    };
    for (const auto& c : cases) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            DosTextReader r = readerOver(c.bytes, chunk);
            EXPECT_EQ(allLines(r), c.lines) << c.name << " in chunks of " << chunk;
            EXPECT_FALSE(r.failed) << c.name;
        }
    }
}

TEST(DosTextReader, FailedReadStopsTheLine) {
    DosTextReader r = readerOver("one\r\ntwo\r\n", 5, 5);  // the second chunk cannot be read
    std::string line;
    ASSERT_FALSE(atEndOfText(r));
    EXPECT_TRUE(readTextLine(r, line));
    EXPECT_EQ(line, "one");
    EXPECT_TRUE(atEndOfText(r));
    EXPECT_FALSE(readTextLine(r, line));
}

// A HELP.DOC in a directory of its own, removed at the end.
class HelpFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A new directory of its own (a parameterised test's name holds a
        // "/", and process ids come round again).
        std::string pattern = (std::filesystem::temp_directory_path() / "quire-help-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "HELP.DOC").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const std::string& bytes) {
        std::ofstream out(path_, std::ios::binary);
        out << bytes;
    }
    // A viewer of a plain book whose help file is ours.
    std::unique_ptr<ViewerHarness> viewer(int rows = 25, ColourDepth depth = ColourDepth::Colour256) {
        BookBuilder b = numberedBook(200);
        b.shortTitle("Help test");
        auto h = std::make_unique<ViewerHarness>(b.build(), rows, depth);
        EXPECT_EQ(h->start(), ViewerHarness::kRunning);
        h->session.nav.helpPath = path_;
        h->session.nav.helpLookedUp = true;
        h->v.helpFound = true;
        return h;
    }
    // Opens the help with H and stops while it waits for its key.
    std::unique_ptr<ViewerHarness> showing(const std::string& bytes, int rows = 25) {
        write(bytes);
        auto h = viewer(rows);
        h->backend.key('H');
        EXPECT_EQ(h->run(), kScriptEnded);
        return h;
    }
    static std::string inner(const ViewerHarness& h, int row) { return h.row(row).substr(1, 78); }
    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(HelpFile, EmptyFileGivesTheBorderedPanelTitleAndPrompt) {
    auto h = showing("");
    const int rows = 25;
    EXPECT_EQ(h->cell(1, 1).ch, 0xDA);
    EXPECT_EQ(h->cell(80, 1).ch, 0xBF);
    EXPECT_EQ(h->cell(1, rows).ch, 0xC0);
    EXPECT_EQ(h->cell(80, rows).ch, 0xD9);
    EXPECT_EQ(h->cell(1, 12).ch, 0xB3);
    EXPECT_EQ(h->cell(80, 12).ch, 0xB3);
    EXPECT_EQ(h->row(1).substr(37, 6), " Help ");
    EXPECT_EQ(h->cell(38, 1).attr, kYellow);
    EXPECT_EQ(h->row(rows).substr(32, 15), " Press any key ");
    EXPECT_EQ(h->cell(33, rows).attr, kYellow);
    for (int y = 2; y < rows; ++y) {
        EXPECT_EQ(inner(*h, y), std::string(78, ' ')) << y;
        EXPECT_EQ(h->cell(2, y).attr, kPanel) << y;
    }
}

struct HeightCase {
    int rows;
    int shown;
};

class HelpHeights : public HelpFile, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(HelpHeights, HundredLinesShowAsManyAsFourRowsLessThanTheScreen) {
    const HeightCase c = GetParam();
    std::string bytes;
    for (int i = 1; i <= 100; ++i) bytes += "Line " + std::to_string(i) + "\r\n";
    auto h = showing(bytes, c.rows);
    for (int n = 1; n <= c.shown; ++n) EXPECT_EQ(trimmed(inner(*h, n + 2)), "Line " + std::to_string(n));
    EXPECT_EQ(inner(*h, c.shown + 3), std::string(78, ' '));
    EXPECT_EQ(inner(*h, 2), std::string(78, ' '));
}

INSTANTIATE_TEST_SUITE_P(Screens, HelpHeights,
                         ::testing::Values(HeightCase{25, 21}, HeightCase{43, 39}, HeightCase{50, 46}),
                         [](const auto& info) { return "rows" + std::to_string(info.param.rows); });

TEST_F(HelpFile, KeyNameUpToTheFirstColonIsYellow) {
    auto h = showing("F1: help: more\r\nAll yellow:\r\nNo colon here\r\n:leading\r\n");
    EXPECT_EQ(trimmed(inner(*h, 3)), "F1: help: more");
    for (int x = 2; x <= 4; ++x) EXPECT_EQ(h->cell(x, 3).attr, kYellow) << x;
    for (int x = 5; x <= 15; ++x) EXPECT_EQ(h->cell(x, 3).attr, kPanel) << x;
    EXPECT_EQ(trimmed(inner(*h, 4)), "All yellow:");
    for (int x = 2; x <= 12; ++x) EXPECT_EQ(h->cell(x, 4).attr, kYellow) << x;
    EXPECT_EQ(h->cell(13, 4).attr, kPanel);
    for (int x = 2; x <= 14; ++x) EXPECT_EQ(h->cell(x, 5).attr, kPanel) << x;
    EXPECT_EQ(h->cell(2, 6).attr, kYellow);
    EXPECT_EQ(h->cell(3, 6).attr, kPanel);
}

TEST_F(HelpFile, EndOfTextByteStopsTheLines) {
    auto h = showing("one\r\ntwo\x1Athree\r\nfour\r\n");
    EXPECT_EQ(trimmed(inner(*h, 3)), "one");
    EXPECT_EQ(trimmed(inner(*h, 4)), "two");
    EXPECT_EQ(trimmed(inner(*h, 5)), "");
}

TEST_F(HelpFile, WideLinesStopInsideTheRightBorder) {
    auto h = showing(std::string(300, 'x') + "\r\n" + std::string(100, 'k') + ": tail\r\nshort: " +
                     std::string(90, 'e') + "\r\n");
    EXPECT_EQ(inner(*h, 3), std::string(78, 'x'));
    EXPECT_EQ(inner(*h, 4), std::string(78, 'k'));
    EXPECT_EQ(h->cell(79, 4).attr, kYellow);
    EXPECT_EQ(inner(*h, 5), "short: " + std::string(71, 'e'));
    for (int y = 3; y <= 5; ++y) {
        EXPECT_EQ(h->cell(80, y).ch, 0xB3) << y;
        EXPECT_EQ(h->cell(1, y + 1).ch, 0xB3) << y;
    }
}

TEST_F(HelpFile, AnyKeyBringsBackTheBarsAndTextAndIsUsedUp) {
    write("H: help\r\n");
    auto h = viewer();
    const TextScreen before = h->backend.presented;
    h->backend.extended(kF1.code).extended(kDown.code);
    EXPECT_EQ(h->run(), kScriptEnded);
    EXPECT_EQ(h->v.st.topLine, 1);
    EXPECT_EQ(h->backend.presented.cells, before.cells);
}

// No HELP.DOC (none found, or the one found is gone): the help built into
// quire, which is the shipped HELP.DOC.
TEST_F(HelpFile, WithoutAFileTheBuiltInHelpIsShown) {
    for (const bool found : {false, true}) {
        auto h = viewer();  // no file written: the path leads nowhere
        if (!found) h->session.nav.helpPath.clear();
        h->backend.key('h');
        EXPECT_EQ(h->run(), kScriptEnded);
        EXPECT_EQ(h->row(1).substr(37, 6), " Help ") << found;
        const std::string_view builtIn = builtInHelpText();
        const std::string firstLine(builtIn.substr(0, builtIn.find_first_of("\r\n")));
        EXPECT_EQ(trimmed(inner(*h, 3)), firstLine) << found;
        EXPECT_EQ(h->cell(2, 3).attr, kYellow) << found;
    }
}

// A Linux text file: LF line ends, UTF-8 letters and box drawing shown as
// their code page 437 characters, and '?' for a character it lacks.
TEST_F(HelpFile, LinuxTextFileInUtf8) {
    auto h = showing("Caf\u00E9: \u2500\u2502 \u20AC\nNext: line\n");
    EXPECT_EQ(trimmed(inner(*h, 3)), "Caf\x82: \xC4\xB3 ?");
    EXPECT_EQ(h->cell(6, 3).attr, kYellow);
    EXPECT_EQ(trimmed(inner(*h, 4)), "Next: line");
}

// A help text longer than the panel pages: PgDn a page on, Down a line,
// End to the last page, PgUp back, Home to the start; the footer says so;
// any other key closes it with the text as it was.
TEST_F(HelpFile, LongHelpPages) {
    std::string bytes;
    for (int i = 1; i <= 50; ++i) bytes += "Line " + std::to_string(i) + "\r\n";
    write(bytes);
    struct Step {
        std::uint8_t scan;
        int firstShown;  // the line on row 3 afterwards
    };
    const Step steps[] = {{kPgDn.code, 22}, {kDown.code, 23}, {kEnd.code, 30}, {kPgDn.code, 30},
                          {kPgUp.code, 9},  {kUp.code, 8},    {kHome.code, 1}, {kUp.code, 1}};
    for (std::size_t n = 0; n <= std::size(steps); ++n) {
        auto h = viewer();
        h->backend.key('H');
        for (std::size_t i = 0; i < n; ++i) h->backend.extended(steps[i].scan);
        EXPECT_EQ(h->run(), kScriptEnded);
        const int first = n == 0 ? 1 : steps[n - 1].firstShown;
        EXPECT_EQ(trimmed(inner(*h, 3)), "Line " + std::to_string(first)) << n;
        EXPECT_EQ(trimmed(inner(*h, 23)), first + 20 <= 50 ? "Line " + std::to_string(first + 20) : "") << n;
        EXPECT_NE(h->row(25).find("PgDn, PgUp"), std::string::npos);
    }
    auto h = viewer();
    h->backend.key('H').extended(kPgDn.code).key(kEsc).extended(kDown.code);
    EXPECT_EQ(h->run(), kScriptEnded);
    EXPECT_EQ(h->v.st.topLine, 2);  // Esc closed the help; Down moved the text
    EXPECT_EQ(h->row(1).find(" Help "), std::string::npos);
}

TEST_F(HelpFile, ReadErrorKeepsTheLinesSoFarAndWaits) {
    auto h = viewer();
    DosTextReader r = readerOver("one\r\ntwo\r\nthree\r\n", 5, 5);  // reads past the fifth byte fail
    EXPECT_THROW(showHelpText(h->v, r), ProgramExit);  // the script ends in the wait for a key
    presentScreen(h->con);
    EXPECT_EQ(trimmed(inner(*h, 3)), "one");
    EXPECT_EQ(trimmed(inner(*h, 4)), "");
    EXPECT_EQ(h->row(25).substr(32, 15), " Press any key ");
}

TEST_F(HelpFile, MonochromePanelWithYellowKeyNames) {
    write("Q: quit\r\n");
    auto h = viewer(25, ColourDepth::Monochrome);
    h->backend.key('H');
    EXPECT_EQ(h->run(), kScriptEnded);
    EXPECT_EQ(h->cell(2, 3).attr, 0x0E);
    EXPECT_EQ(h->cell(4, 3).attr, 0x07);
}

}  // namespace
}  // namespace quire::testing
