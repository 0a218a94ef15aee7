// End-to-end tests of the terminal backend through terminal_probe, a small
// program that shows glyphs and attributes and reports the keys it gets on
// its last row (see terminal_probe.cpp for its layout).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <algorithm>

#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

// A test fills `env` if it needs to, calls open(), then sends keys and reads the probe's screen
// through `t`. Tests with several cases reset `t` after each, so that every case gets a new
// terminal and a new process.
class TerminalProbe : public ::testing::Test {
protected:
    void open(int rows = 25, int columns = 80) {
        t = std::make_unique<PtyTerminal>(rows, columns);
        t->captureStderr(true);
        // Before start(), because a process gets its environment when it is started.
        for (const auto& [name, value] : env) t->setEnv(name, value);
        std::string error;
        ASSERT_TRUE(t->start(TERMINAL_PROBE_EXE, {}, &error)) << error;
        // Row 9 holds the probe's line of facts (rows, columns, colour depth); once it is there
        // the first frame is being drawn, and the pump below takes in the rest of it.
        ASSERT_TRUE(t->pumpUntil([&] { return t->rowText(9).rfind("rows=", 0) == 0; }))
            << t->screenText() << t->stderrText();
        t->pump(100);
    }
    // Follows the terminal's present height, so it still finds the report after a resize. The cut
    // at 20 columns leaves out the previous key, which the probe shows from column 41.
    std::string lastRow() const { return t->rowText(t->rows()).substr(0, 20); }
    // Sends a key and waits for the report of it on the last row.
    bool keyGives(std::string_view bytes, const std::string& report) {
        // A "." goes first so that the last row surely changes: two cases in a row may expect the
        // same report, such as "key 48 ext" for both forms of the up arrow, and the old one would
        // otherwise pass for the new. A test that looks at the previous key therefore finds 2E
        // there.
        t->sendAndPump(".", 0);
        if (!t->pumpUntil([&] { return lastRow().rfind("key 2E chr", 0) == 0; })) return false;
        t->send(bytes);
        // The space after the report makes it match as a whole, not as the beginning of a longer
        // one.
        const bool shown = t->pumpUntil([&] { return lastRow().rfind(report + " ", 0) == 0; }, 3000);
        t->pump(50);  // the rest of that frame
        return shown;
    }
    // The probe lays the 256 attributes out 80 to a row from row 5. Attribute 9Eh is 158: 158 % 80
    // + 1 is column 79, and 158 / 80 + 5 is row 6.
    TerminalCell attrCell(int attr) const { return t->cell(attr % 80 + 1, attr / 80 + 5); }

    // Read by open() only, so a change has no effect on a terminal already running. Assigning a
    // new list drops the variables of the case before.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    std::unique_ptr<PtyTerminal> t;
};

TEST_F(TerminalProbe, KeysBecomePcKeys) {
    open();
    struct Case {
        std::string bytes, report;
    };
    // "ext" reports a scan code, "chr" a character code, both in hex. Several byte forms lead to
    // one key: ESC O A and ESC [ A are the up arrow, Alt+c and Alt+C are both 2Eh, and DEL and
    // backspace are both 08h. The two UTF-8 bytes of a-umlaut become its one code page 437 byte,
    // 84h.
    const Case cases[] = {
        {"\x1bOA", "key 48 ext"},     {"\x1b[A", "key 48 ext"},     {"\x1bOB", "key 50 ext"},
        {"\x1bOD", "key 4B ext"},     {"\x1b[C", "key 4D ext"},     {"\x1b[5~", "key 49 ext"},
        {"\x1b[6~", "key 51 ext"},    {"\x1bOH", "key 47 ext"},     {"\x1b[1~", "key 47 ext"},
        {"\x1bOF", "key 4F ext"},     {"\x1b[4~", "key 4F ext"},    {"\x1b[2~", "key 52 ext"},
        {"\x1b[3~", "key 53 ext"},    {"\x1bOP", "key 3B ext"},     {"\x1b[15~", "key 3F ext"},
        {"\x1b[21~", "key 44 ext"},   {"\x1b[Z", "key 0F ext"},     {"\x1b[1;5D", "key 73 ext"},
        {"\x1b[1;5C", "key 74 ext"},  {"\x1b[5;5~", "key 84 ext"},  {"\x1b[6;5~", "key 76 ext"},
        {"\x1b[1;2P", "key 54 ext"},  {"\x1b[1;2R", "key 56 ext"},  {"\x1b[18;5~", "key 64 ext"},
        {"\x1b[21;5~", "key 67 ext"}, {"\x1b[1;3P", "key 68 ext"},  {"\x1b[1;3Q", "key 69 ext"},
        {"\x1b[1;3S", "key 6B ext"},  {"\x1b[17;3~", "key 6D ext"}, {"\x1b[19;3~", "key 6F ext"},
        {"\x1b[20;3~", "key 70 ext"}, {"\x1b[21;3~", "key 71 ext"}, {"\x1b" "c", "key 2E ext"},
        {"\x1b" "C", "key 2E ext"},   {"\x1bq", "key 10 ext"},      {"\x1b" "1", "key 78 ext"},
        {"\r", "key 0D chr"},         {"\n", "key 0A chr"},         {"\x7f", "key 08 chr"},
        {"\b", "key 08 chr"},         {"\t", "key 09 chr"},         {"\x13", "key 13 chr"},
        {"\x0c", "key 0C chr"},       {"\x11", "key 11 chr"},       {"q", "key 71 chr"},
        {"\xc3\xa4", "key 84 chr"},   {"\x1b", "key 1B chr"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Read as unsigned char, or bytes such as C3h could be negative and would count as control
        // characters by accident of sign.
        for (unsigned char b : c.bytes) shown += b < 0x20 || b >= 0x7F ? "\\x" + std::to_string(b) : std::string(1, char(b));
        EXPECT_TRUE(keyGives(c.bytes, c.report)) << shown << " gave " << lastRow();
    }
}

TEST_F(TerminalProbe, EscapeThenKeyIsEscAndTheKey) {
    open();
    t->send("\x1b");
    // Esc must be reported before the next byte is sent; otherwise the two could be read together
    // as an Alt key, which is the other half of this test.
    ASSERT_TRUE(t->pumpUntil([&] { return lastRow().rfind("key 1B chr", 0) == 0; }));
    // Esc shown on its own, then ',': Esc and the ','.
    t->send(",");
    ASSERT_TRUE(t->pumpUntil([&] { return lastRow().rfind("key 2C chr", 0) == 0; }));
    t->pump(50);  // the rest of that frame
    // The previous key's field proves that Esc was a key of its own and was not swallowed by the
    // ','.
    EXPECT_EQ(t->rowText(25).substr(40, 10), "key 1B chr");
    // Sent together they are Alt+',' of the enhanced keyboard; ESC '!' has
    // no PC key and gives nothing (the next key is reported after '.').
    ASSERT_TRUE(keyGives("\x1b,", "key 33 ext"));
    ASSERT_TRUE(keyGives("\x1b!x", "key 78 chr"));
    // Still the "." that keyGives() sent first: had ESC '!' been reported as a key, it would stand
    // here instead.
    EXPECT_EQ(t->rowText(25).substr(40, 10), "key 2E chr");
}

TEST_F(TerminalProbe, Glyphs) {
    open();
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0x00, " "},      {0x01, "\u263A"}, {0x15, "\u00A7"}, {0x18, "\u2191"}, {0x1F, "\u25BC"},
        {'A', "A"},       {0x7F, "\u2302"}, {0x82, "\u00E9"}, {0xAE, "\u00AB"}, {0xAF, "\u00BB"},
        {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xFF, "\u00A0"},
    };
    // Codes lie 80 to a row from row 1: C9h is 201, so column 201 % 80 + 1 = 42 and row 201 / 80 +
    // 1 = 3.
    for (const Case& c : cases) EXPECT_EQ(t->cell(c.code % 80 + 1, c.code / 80 + 1).text, c.text) << c.code;
}

TEST_F(TerminalProbe, ExactVgaColoursAndBit7) {
    open();
    EXPECT_EQ(t->rowText(9).substr(0, 33), "rows=25 cols=80 depth=3 nocolor=0");
    struct Case {
        int attr, fg, bg;
    };
    // The low four bits of an attribute are the foreground, the high four the background. The
    // expected numbers are from the 256-colour palette, whose cube is 16 + 36r + 6g + b: 227 is
    // (5,5,1), a light yellow, and 19 is (0,0,3), a dark blue. In 9Eh bit 7 selects a bright
    // background here (63), not blinking.
    for (const Case& c : {Case{0x1E, 227, 19}, Case{0x06, 130, 16}, Case{0x4F, 231, 124}, Case{0x9E, 227, 63},
                          Case{0x0F, 231, 16}, Case{0x17, 248, 19}}) {
        const TerminalCell cell = attrCell(c.attr);
        EXPECT_EQ(cell.foreground, c.fg) << c.attr;
        EXPECT_EQ(cell.background, c.bg) << c.attr;
        EXPECT_FALSE(cell.blink) << c.attr;
    }
    // Attribute 07h is pair 0: the terminal's default colours, which stand
    // for grey on black; 70h is the same two colours swapped.
    const TerminalCell plain = attrCell(0x07);
    EXPECT_EQ(plain.foreground, -1);
    EXPECT_EQ(plain.background, -1);
    EXPECT_FALSE(plain.reverse);
    const TerminalCell bar = attrCell(0x70);
    EXPECT_EQ(bar.foreground, -1);
    EXPECT_EQ(bar.background, -1);
    EXPECT_TRUE(bar.reverse);

    ASSERT_TRUE(keyGives("$", "key 24 chr"));  // blinking on: bit 7 blinks over a dark background
    // The same attribute as in the table above, now with background 19, that of 1Eh, in place of
    // 63.
    const TerminalCell blinking = attrCell(0x9E);
    EXPECT_EQ(blinking.foreground, 227);
    EXPECT_EQ(blinking.background, 19);
    EXPECT_TRUE(blinking.blink);
    EXPECT_FALSE(attrCell(0x1E).blink);
}

TEST_F(TerminalProbe, EightColoursBoldForBright) {
    env = {{"TERM", std::string("xterm")}};
    open();
    EXPECT_EQ(t->rowText(9).substr(0, 33), "rows=25 cols=80 depth=1 nocolor=0");
    // The PC and the terminal number the colours differently, with red and blue changing places:
    // PC background 1 is terminal colour 4, and PC 4 is 1. Yellow (Eh) is brown (6) with the
    // bright bit, so both become colour 3 and bold alone tells them apart, as 46h shows.
    const TerminalCell yellowOnBlue = attrCell(0x1E);
    EXPECT_EQ(yellowOnBlue.foreground, 3);
    EXPECT_EQ(yellowOnBlue.background, 4);
    EXPECT_TRUE(yellowOnBlue.bold);
    const TerminalCell brownOnRed = attrCell(0x46);
    EXPECT_EQ(brownOnRed.foreground, 3);
    EXPECT_EQ(brownOnRed.background, 1);
    EXPECT_FALSE(brownOnRed.bold);
    EXPECT_TRUE(attrCell(0x9E).blink);  // the bright background as blink
}

TEST_F(TerminalProbe, MonochromeTerminalAndNoColor) {
    struct Case {
        const char* term;
        const char* noColor;
        const char* facts;
    };
    // The second case reaches the same look from the other side: the terminal still has its full
    // depth of 3, but NO_COLOR keeps the colours from being used.
    for (const Case& c : {Case{"vt100", nullptr, "depth=0 nocolor=0"}, Case{"xterm-256color", "1", "depth=3 nocolor=1"}}) {
        env = {{"TERM", std::string(c.term)}};
        if (c.noColor) env.emplace_back("NO_COLOR", std::string(c.noColor));
        open();
        // "rows=25 cols=80 " takes the first 16 characters; the 17 after it are the depth and the
        // colour flag.
        EXPECT_EQ(t->rowText(9).substr(16, 17), c.facts) << c.term;
        // Without colours the attributes have to stay apart by other means: 70h is reversed, a
        // bright foreground is bold, and foreground 1 is underlined, as on a monochrome PC
        // display.
        const TerminalCell reverse = attrCell(0x70);
        EXPECT_TRUE(reverse.reverse) << c.term;
        EXPECT_EQ(reverse.foreground, -1) << c.term;
        EXPECT_EQ(reverse.background, -1) << c.term;
        EXPECT_FALSE(attrCell(0x07).reverse) << c.term;
        EXPECT_TRUE(attrCell(0x0F).bold) << c.term;
        EXPECT_TRUE(attrCell(0x01).underline) << c.term;
        t.reset();
    }
}

TEST_F(TerminalProbe, EmptyNoColorCountsAsUnset) {
    env = {{"NO_COLOR", std::string("")}};
    open();
    EXPECT_EQ(t->rowText(9).substr(16, 17), "depth=3 nocolor=0");
    EXPECT_EQ(attrCell(0x1E).background, 19);
}

TEST_F(TerminalProbe, OneLineScrollSendsAboutOneRow) {
    open();
    // The scrolling part is rows 10 to 24, fifteen lines: 0 to 14 at first, 1 to 15 after one "#",
    // 2 to 16 after the second.
    EXPECT_EQ(t->rowText(10).substr(0, 7), "line 0 ");
    t->send("#");
    ASSERT_TRUE(t->pumpUntil([&] { return lastRow().rfind("key 23 chr", 0) == 0; }));
    // Not checked itself; the figure only goes into the message if the second scroll sends too
    // much.
    const std::size_t bytes = t->pump(200);
    EXPECT_EQ(t->rowText(10).substr(0, 7), "line 1 ");
    EXPECT_EQ(t->rowText(24).substr(0, 8), "line 15 ");
    // The row that came in must have its own background, not the terminal's default that a scroll
    // may leave behind.
    EXPECT_EQ(t->cell(1, 24).background, 19);
    const std::size_t before = t->totalBytes();
    t->send("#");
    ASSERT_TRUE(t->pumpUntil([&] { return t->rowText(24).rfind("line 16 ", 0) == 0; }));
    t->pump(200);
    // Painting the fifteen rows anew would take about 1200 cells, so fewer than 200 bytes means
    // that the terminal was told to scroll and got little more than the new line.
    EXPECT_LT(t->totalBytes() - before, 200u) << "first scroll " << bytes;
    EXPECT_EQ(t->rowText(10).substr(0, 7), "line 2 ");
    EXPECT_EQ(t->rowText(23).substr(0, 8), "line 15 ");
}

TEST_F(TerminalProbe, CursorShownOnlyWhenVisible) {
    open();
    // Hidden from the start; the probe's "%" turns it on, and its position is checked as well
    // because a visible cursor has to stand where the program put it, not where the last output
    // ended.
    EXPECT_FALSE(t->cursorVisible());
    ASSERT_TRUE(keyGives("%", "key 25 chr"));
    EXPECT_TRUE(t->cursorVisible());
    EXPECT_EQ(t->cursorX(), 5);
    EXPECT_EQ(t->cursorY(), 9);
}

TEST_F(TerminalProbe, EndsAndGivesTheTerminalBack) {
    struct Case {
        std::string key;
        int code;
    };
    // Typed Ctrl+C ends the probe with 255, not with the 130 (128 + 2) that a SIGINT gives: the
    // byte arrives as input and is not turned into a signal by the terminal.
    for (const Case& c : {Case{"!", 0}, Case{"\x03", 255}}) {
        open();
        // Checked while the probe runs, or the check after its end could pass without the terminal
        // ever having been taken.
        EXPECT_TRUE(t->altScreen());
        EXPECT_FALSE(t->lineModesOn());
        t->send(c.key);
        EXPECT_EQ(t->waitExit(), c.code);
        EXPECT_TRUE(t->terminalGivenBack()) << t->screenText();
        t.reset();
    }
}

TEST_F(TerminalProbe, SignalsGiveTheTerminalBackAndEndTheProgram) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        open();
        ::kill(t->pid(), sig);
        // The shell's convention for death by signal: SIGTERM is 15, so the code is 143. The
        // screen, line modes and mouse must be restored on this path too, not just on a normal
        // exit.
        EXPECT_EQ(t->waitExit(), 128 + sig) << sig;
        EXPECT_TRUE(t->terminalGivenBack()) << sig;
        EXPECT_FALSE(t->mouseReporting()) << sig;
        t.reset();
    }
}

// A terminal that reports a size of 0x0 has reported none: LINES and
// COLUMNS give it, each one that is not a number the terminfo entry
// (xterm-256color: 80x24).
TEST_F(TerminalProbe, NoReportedSizeFallsBackToLinesColumnsThenTerminfo) {
    struct Case {
        std::optional<std::string> lines, columns;
        std::string shown;
    };
    // The third case shows that the two values fall back separately: "many" is no number, so the
    // rows come from terminfo, while the columns keep the 90 given.
    const Case cases[] = {
        {"25", "100", "rows=25 cols=100"},
        {std::nullopt, std::nullopt, "rows=24 cols=80"},
        {"many", "90", "rows=24 cols=90"},
    };
    for (const Case& c : cases) {
        // Built here and not by open(), because the size of 0x0 has to be reported before the
        // probe starts and asks for it.
        t = std::make_unique<PtyTerminal>(25, 80);
        t->reportSize(0, 0);
        t->captureStderr(true);
        t->setEnv("LINES", c.lines);
        t->setEnv("COLUMNS", c.columns);
        std::string error;
        ASSERT_TRUE(t->start(TERMINAL_PROBE_EXE, {}, &error)) << error;
        EXPECT_TRUE(t->pumpUntil([&] { return t->rowText(9).rfind(c.shown + " ", 0) == 0; }))
            << c.shown << "\n" << t->screenText() << t->stderrText();
        t->send("!");
        EXPECT_EQ(t->waitExit(), 0);
        t.reset();
    }
}

// While a program runs it owns the terminal: SIGINT and SIGQUIT (which the
// terminal sends it) leave quire waiting; SIGTERM and SIGHUP end quire with
// 128 + the signal and remove the swap file first.
TEST_F(TerminalProbe, EndingSignalsDuringAProgramRemoveTheSwapFile) {
    // The process id keeps test programs that run at the same time out of each other's directory;
    // the swap file's own name is fixed.
    const std::string dir = ::testing::TempDir() + "/quire-probe-swap-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string swap = dir + "/quire-probe-swap";
    env = {{"TMPDIR", dir}};
    for (const int sig : {SIGTERM, SIGHUP}) {
        open();
        // Has the probe start another program, which prints "running " and its process id on the
        // screen.
        t->send("*");
        ASSERT_TRUE(t->pumpUntil([&] { return t->screenText().find("running ") != std::string::npos; }))
            << t->screenText();
        const std::string text = t->screenText();
        // The 8 skips "running "; atoi then stops at the first character that is no digit.
        const pid_t program = std::atoi(text.c_str() + text.find("running ") + 8);
        // Must hold before the id is used: atoi gives 0 when there is no number, and kill() with 0
        // would signal the test's own process group.
        ASSERT_GT(program, 0) << text;
        EXPECT_TRUE(std::filesystem::exists(swap)) << sig;
        ::kill(t->pid(), SIGINT);
        ::kill(t->pid(), SIGQUIT);
        // Time for the two signals to take effect; without it the checks below could pass before
        // quire had handled them.
        t->pump(300);
        EXPECT_TRUE(t->running()) << sig;
        EXPECT_TRUE(std::filesystem::exists(swap)) << sig;
        ::kill(t->pid(), sig);
        EXPECT_EQ(t->waitExit(), 128 + sig) << sig;
        EXPECT_FALSE(std::filesystem::exists(swap)) << sig;
        ::kill(program, SIGKILL);
        t.reset();
    }
    std::filesystem::remove_all(dir);
}

// A terminal closed under the program while SIGHUP cannot reach it: the
// failing read ends the program (and nothing spins meanwhile).
TEST_F(TerminalProbe, TerminalGoneEndsTheProgram) {
    // Built by hand because the signal must be blocked before the program starts. Closing a
    // terminal normally sends SIGHUP, which would end the probe before its read could fail.
    t = std::make_unique<PtyTerminal>();
    t->blockSignal(SIGHUP);
    ASSERT_TRUE(t->start(TERMINAL_PROBE_EXE, {}));
    ASSERT_TRUE(t->pumpUntil([&] { return t->rowText(9).rfind("rows=", 0) == 0; })) << t->screenText();
    t->hangUp();
    // 128 + 1, the code of a SIGHUP, although the signal itself was kept away: to the caller a
    // lost terminal looks the same either way.
    EXPECT_EQ(t->waitExit(10000), 129);
}

TEST_F(TerminalProbe, MouseReportingWhileTheScreenIsTaken) {
    open();
    EXPECT_TRUE(t->mouseReporting());
    // 1000 turns on reports of buttons and the wheel, 1006 selects their SGR form, whose
    // coordinates are decimal numbers and so are not limited by what fits in a byte.
    EXPECT_NE(t->rawOutput().find("\x1b[?1000h\x1b[?1006h"), std::string::npos);
    t->wheel(1);
    ASSERT_TRUE(t->pumpUntil([&] { return lastRow().rfind("wheel 1 ", 0) == 0; })) << lastRow();
    t->wheel(-1);
    ASSERT_TRUE(t->pumpUntil([&] { return lastRow().rfind("wheel -1 ", 0) == 0; })) << lastRow();
    // Off while the screen is given back, on again after.
    const std::size_t before = t->rawOutput().size();
    ASSERT_TRUE(keyGives(")", "key 29 chr"));
    const std::string since = t->rawOutput().substr(before);
    // "out" is what the probe prints while it has given the screen back. If it were missing, `out`
    // would be npos and the comparison with `on` would fail.
    const std::size_t off = since.find("\x1b[?1000l"), out = since.find("out\r"), on = since.find("\x1b[?1000h");
    ASSERT_NE(off, std::string::npos);
    ASSERT_NE(on, std::string::npos);
    EXPECT_LT(off, out);
    EXPECT_LT(out, on);
    EXPECT_TRUE(t->mouseReporting());
    t->send("!");
    EXPECT_EQ(t->waitExit(), 0);
    EXPECT_FALSE(t->mouseReporting());
}

// The keys of terminals whose entries name few of them, as one key each.
TEST_F(TerminalProbe, KeysTheEntryDoesNotName) {
    struct Case {
        const char* term;
        std::string bytes, report;
    };
    // Among these, a modified arrow without a key of its own gives the plain one (Shift+Up is
    // 48h), and ESC O q and its like are the numeric keypad's characters. ESC [1;5q stands for no
    // key: it must be swallowed whole, so that the "z" behind it is the next report.
    const Case cases[] = {
        {"screen", "\x1b[1;2A", "key 48 ext"},       {"screen", "\x1b[1;3B", "key A0 ext"},
        {"screen", "\x1b[3;5~", "key 93 ext"},       {"screen", "\x1b[1;5qz", "key 7A chr"},
        {"tmux-256color", "\x1bOq", "key 31 chr"},   {"tmux-256color", "\x1bOk", "key 2B chr"},
        {"tmux-256color", "\x1bOM", "key 0D chr"},   {"linux", "\x1b[[A", "key 3B ext"},
        {"screen-256color", "\x1b[1;5H", "key 77 ext"},
    };
    for (const Case& c : cases) {
        env = {{"TERM", std::string(c.term)}};
        open();
        EXPECT_TRUE(keyGives(c.bytes, c.report)) << c.term << " " << c.report << " gave " << lastRow();
        t.reset();
    }
}

TEST_F(TerminalProbe, TooSmallTerminalIsRefusedWithOneLine) {
    // Both sizes too small, then the columns alone, then the rows alone, each of the last two by
    // one.
    for (const auto& [rows, columns] : {std::pair{20, 70}, std::pair{25, 79}, std::pair{23, 80}}) {
        PtyTerminal small(rows, columns);
        small.captureStderr(true);
        ASSERT_TRUE(small.start(TERMINAL_PROBE_EXE, {}));
        EXPECT_EQ(small.waitExit(), 1);
        // The message names columns first, the pairs above rows first: 20 rows and 70 columns are
        // shown as "70x20".
        EXPECT_EQ(small.stderrText(), "terminal_probe: quire needs a terminal of at least 80 columns and 24 rows; this one has " +
                                          std::to_string(columns) + "x" + std::to_string(rows) + "\n");
        // The refusal has to come before the alternate screen is taken, or the message could
        // vanish with it.
        EXPECT_EQ(small.rawOutput().find("\x1b[?1049h"), std::string::npos);
        EXPECT_TRUE(small.terminalGivenBack());
    }
}

// Standard output not a terminal, or standard input not one and no
// controlling terminal to take the keys from instead: refused in one line.
// (Standard input alone not a terminal is no refusal: the keys come from
// /dev/tty.)
TEST_F(TerminalProbe, NotATerminalIsRefused) {
    for (const char* redirect : {" >/dev/null", " </dev/null"}) {
        PtyTerminal t2;
        t2.captureStderr(true);
        // setsid starts the probe in a session without a controlling terminal, so /dev/tty cannot
        // stand in for the input; -w waits for it and passes on its exit code. With the output
        // redirected this is not needed, as that alone is reason to refuse.
        const std::string prefix = std::string(redirect) == " </dev/null" ? "exec setsid -w " : "exec ";
        ASSERT_TRUE(t2.start("/bin/sh", {"-c", prefix + TERMINAL_PROBE_EXE + redirect}));
        EXPECT_EQ(t2.waitExit(), 1) << redirect;
        const std::string err = t2.stderrText();
        EXPECT_NE(err.find("quire needs a terminal"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // The counterpart with a controlling terminal: the same redirected input, but without setsid,
    // so the "!" typed at the terminal still reaches the probe and ends it.
    PtyTerminal t3;
    ASSERT_TRUE(t3.start("/bin/sh", {"-c", std::string("exec ") + TERMINAL_PROBE_EXE + " </dev/null"}));
    ASSERT_TRUE(t3.pumpUntil([&] { return t3.rowText(9).rfind("rows=", 0) == 0; })) << t3.screenText();
    t3.send("!");
    EXPECT_EQ(t3.waitExit(), 0);
    EXPECT_TRUE(t3.terminalGivenBack());
}

TEST_F(TerminalProbe, SmallestAndWiderTerminals) {
    open(24, 80);
    EXPECT_EQ(t->rowText(9).substr(0, 15), "rows=24 cols=80");
    t.reset();
    open(30, 100);
    EXPECT_EQ(t->rowText(9).substr(0, 16), "rows=30 cols=100");
    EXPECT_EQ(t->cell(80, 1).text, "O");  // code 4Fh, the last of row 1
    // The probe uses 80 columns at any width; those beyond must be blank and not continue the
    // attributes of row 5.
    for (int x = 81; x <= 100; ++x) EXPECT_EQ(t->cell(x, 5).text, " ") << x;
    // No key has been sent yet, so the last row, now row 30, has no report.
    EXPECT_EQ(t->rowText(30).substr(0, 3), "   ");
}

TEST_F(TerminalProbe, ResizeReportsNewRowsAndWaitsWhileTooSmall) {
    open();
    t->resize(30, 90);
    // The report moves to the new last row, which shows that the probe draws by the new height.
    ASSERT_TRUE(t->pumpUntil([&] { return t->rowText(30).rfind("resize 30 ", 0) == 0; })) << t->screenText();
    EXPECT_EQ(t->rowText(9).substr(0, 15), "rows=30 cols=90");
    t->resize(20, 70);
    ASSERT_TRUE(t->pumpUntil([&] { return t->screenText().find("enlarge") != std::string::npos; })) << t->screenText();
    t->send("x");  // keys wait for the terminal to grow
    t->pump(200);
    EXPECT_NE(t->screenText().find("enlarge"), std::string::npos);
    t->resize(25, 80);
    ASSERT_TRUE(t->pumpUntil([&] { return t->rowText(25).rfind("resize 25 ", 0) == 0; })) << t->screenText();
    EXPECT_EQ(t->rowText(9).substr(0, 15), "rows=25 cols=80");
    // A glyph from the top of the screen: after the notice the whole frame has to be painted
    // again, not just the rows that report the change.
    EXPECT_EQ(t->cell(0xC9 % 80 + 1, 0xC9 / 80 + 1).text, "\u2554");
}

TEST_F(TerminalProbe, LeavingAndTakingTheScreenAgain) {
    open();
    const std::size_t before = t->rawOutput().size();
    ASSERT_TRUE(keyGives(")", "key 29 chr"));
    const std::string since = t->rawOutput().substr(before);
    const std::size_t left = since.find("\x1b[?1049l");
    const std::size_t out = since.find("out\r");
    const std::size_t back = since.find("\x1b[?1049h");
    // All three are checked first, since npos is the largest value and a missing sequence could
    // satisfy one of the comparisons below.
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(out, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(left, out);
    EXPECT_LT(out, back);
    EXPECT_TRUE(t->altScreen());
    // Taking the screen back must also switch the line modes off again, or keys would be held
    // until Enter.
    EXPECT_FALSE(t->lineModesOn());
    EXPECT_EQ(t->cell(0xC9 % 80 + 1, 0xC9 / 80 + 1).text, "\u2554");  // all painted again
    EXPECT_EQ(t->rowText(9).substr(0, 5), "rows=");
    EXPECT_TRUE(keyGives("\x1bOA", "key 48 ext"));  // keypad mode is back
}

TEST_F(TerminalProbe, CtrlZWhereStopsAreDiscardedComesBack) {
    // A child of a bare pseudo-terminal is an orphaned process group: the
    // stop is discarded, and the program must come back with its screen.
    open();
    t->send("\x1a");
    // A fixed wait, as no report on the last row is expected for this key.
    t->pump(300);
    EXPECT_TRUE(t->altScreen());
    EXPECT_EQ(t->cell(0xC9 % 80 + 1, 0xC9 / 80 + 1).text, "\u2554");
    EXPECT_TRUE(keyGives("\x1bOB", "key 50 ext"));
}

TEST_F(TerminalProbe, PauseKeepsWorking) {
    open();
    // The check is that the key's own report appears within the 3000 ms that keyGives() allows.
    EXPECT_TRUE(keyGives("&", "key 26 chr"));
}

}  // namespace
}  // namespace quire::e2e
