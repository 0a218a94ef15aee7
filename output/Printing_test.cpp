// Tests of printing: whole jobs driven by keys through a recording printer
// channel, compared byte for byte with streams built here from the code
// tables (page header, Epson and Hewlett-Packard codes, CR LF, form feed).
#include "output/Printing.h"

#include <gtest/gtest.h>

#include "pc/Keys.h"

#include "tests/support/RecordingPrinterChannel.h"
#include "tests/support/ViewerHarness.h"

namespace quire::testing {
namespace {

// Runs print commands from queued keys and compares what reaches a recording printer channel with
// streams assembled from small helpers. PrintRig ties the channel to a headless viewer, Answers
// holds the replies and queuePrint types them in the order of the questions. A test that needs
// keys during the job queues them after queuePrint, and one that needs a failing or stalled
// printer sets it on the channel before the run. Keys are consumed strictly in order, so a changed
// question changes what the later keys answer.
const std::string kCrLf = "\r\n";
const std::string kFF = "\f";

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
// The number is right-aligned in 73 columns, followed by a point and six CR LF pairs, which makes
// 73 + 1 + 12 = 86 bytes for any page.
std::string header(int page) { return std::string(73 - std::to_string(page).size(), ' ') + std::to_string(page) + "." + times(kCrLf, 6); }
std::string epsonStart(int length) { return std::string("\x1b" "C") + static_cast<char>(length); }
std::string textLines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += "Line " + std::to_string(i) + kCrLf;
    return out;
}

// The answers of one print command, in the order they are asked.
struct Answers {
    std::uint8_t family = 'E';
    std::uint8_t range = 'W';
    std::vector<std::string> lengths = {""};  // "" keeps the offered length; each refusal asks the range again
    std::uint8_t pause = 'N';
    std::uint8_t alt = 'N';
};

// The pause and alternative character questions come once, after a length has been accepted, so
// the last entry of lengths must be one the command takes.
void queuePrint(HeadlessBackend& b, const Answers& a) {
    b.key('P').key(a.family);
    for (const std::string& length : a.lengths) {
        // The range is asked again in each round, so its key is repeated before every length.
        b.key(a.range);
        b.keys(length).key(13);
    }
    b.key(a.pause).key(a.alt);
}

// One viewer with its own printer. The channel is attached before the viewer starts.
struct PrintRig {
    explicit PrintRig(BookBuilder b, std::uint8_t permission = 1) : PrintRig(b.outputPermission(permission).build()) {}
    explicit PrintRig(BookImage image) : h(std::move(image)) {
        h.session.output.printer = &printer;
        EXPECT_EQ(h.start(), ViewerHarness::kRunning);
    }
    // Returns everything sent so far. The run is expected to end because the keys are used up,
    // with the viewer back at its main loop or waiting on a message.
    std::string print(const Answers& a) {
        queuePrint(h.backend, a);
        EXPECT_EQ(h.run(), kScriptEnded);
        return printer.sent;
    }
    // Declared before h, so it is destroyed after the viewer whose session points to it.
    RecordingPrinterChannel printer;
    ViewerHarness h;
};

TEST(PrintCodes, BothFamilies) {
    const PrinterCodes hp = printerCodes(true);
    EXPECT_EQ(hp.boldOn, "\x1b(s5B");
    EXPECT_EQ(hp.boldOff, "\x1b(s0B");
    EXPECT_EQ(hp.italicOn, "\x1b(s1S");
    EXPECT_EQ(hp.italicOff, "\x1b(s0S");
    EXPECT_EQ(hp.underlineOn, "\x1b&dD");
    EXPECT_EQ(hp.underlineOff, "\x1b&d@");
    EXPECT_EQ(hp.pageLengthPrefix, "");
    const PrinterCodes ep = printerCodes(false);
    EXPECT_EQ(ep.boldOn, "\x1b" "E");
    EXPECT_EQ(ep.boldOff, "\x1b" "F");
    EXPECT_EQ(ep.italicOn, "\x1b" "4");
    EXPECT_EQ(ep.italicOff, "\x1b" "5");
    EXPECT_EQ(ep.underlineOn, std::string("\x1b-\x01", 3));
    EXPECT_EQ(ep.underlineOff, std::string("\x1b-\x00", 3));
    EXPECT_EQ(ep.pageLengthPrefix, "\x1b" "C");
}

// The first page is full after 66 - 12 = 54 lines. The other 10 go on page 2, which needs 66 - 6 -
// 10 = 50 line ends to feed out.
TEST(PrintJob, FullPageHolds54LinesAndLastPageIsFedOut) {
    PrintRig r(numberedBook(64));
    EXPECT_EQ(r.print({}), epsonStart(66) + header(1) + textLines(1, 54) + kFF + header(2) + textLines(55, 64) +
                               times(kCrLf, 50));
    EXPECT_EQ(r.printer.begins, 1);
    EXPECT_EQ(r.printer.ends, 1);
}

// The stream starts with the page header at once. Three lines leave 66 - 6 - 3 = 57 to feed.
TEST(PrintJob, HewlettPackardHasNoPrefix) {
    PrintRig r(numberedBook(3));
    Answers a;
    a.family = 'H';
    EXPECT_EQ(r.print(a), header(1) + textLines(1, 3) + times(kCrLf, 57));
}

TEST(PrintJob, EnterAtFamilyQuestionIsEpson) {
    PrintRig r(numberedBook(1));
    Answers a;
    a.family = 13;
    EXPECT_EQ(r.print(a), epsonStart(66) + header(1) + textLines(1, 1) + times(kCrLf, 59));
}

// The header is sent before the first line is looked at, so a range without lines still gives one
// page, fed out by 66 - 6 = 60 line ends.
TEST(PrintJob, EmptyRangePrintsHeaderAndFeedsOut) {
    BookBuilder b;
    BookImage img = b.outputPermission(1).line("x").build();
    img.setRecordWord(rec::lineCount, 0);
    PrintRig r(std::move(img));
    EXPECT_EQ(r.print({}), epsonStart(66) + header(1) + times(kCrLf, 60));
}

// Unlike the hidden character, a form feed breaks the page even when nothing has been counted on
// it. The whole book line counts once, on page 3, which leaves 59 line ends.
TEST(PrintJob, TwoFormFeedsGiveAnEmptyPageWithItsHeader) {
    BookBuilder b;
    b.packed(false).line("x\f\fy");
    PrintRig r(b);
    EXPECT_EQ(r.print({}), epsonStart(66) + header(1) + "x" + kFF + header(2) + kFF + header(3) + "y" + kCrLf +
                               times(kCrLf, 59));
}

TEST(PrintJob, HiddenCharacterBeforeFirstSectionGivesNoPage) {
    BookBuilder b;
    b.packed(false).line("intro").section().line("one").section().line("two");
    // Lines: intro, hidden, one, hidden, two; section 1 starts at line 3.
    PrintRig r(b);
    EXPECT_EQ(r.print({}), epsonStart(66) + header(1) + "intro" + kCrLf + kCrLf + "one" + kCrLf + kFF + header(2) +
                               kCrLf + "two" + kCrLf + times(kCrLf, 58));
}

// With one line a page, the full page already breaks before the hidden line, which then finds no
// lines counted and adds no second break. Its empty line fills page 2, so b goes to page 3 and 13
// - 6 - 1 = 6 line ends follow.
TEST(PrintJob, HiddenCharacterAtTopOfPageGivesNoPage) {
    BookBuilder b;
    b.packed(false).line("a").line("\x1f").line("b");
    PrintRig r(b);
    Answers a;
    a.lengths = {"13"};  // one text line a page
    EXPECT_EQ(r.print(a), epsonStart(13) + header(1) + "a" + kCrLf + kFF + header(2) + kCrLf + kFF + header(3) + "b" +
                              kCrLf + times(kCrLf, 6));
}

// The line with the screen-only marker leaves no trace, not even a line end. The other three each
// get the margin of three blanks, and only those three count in 66 - 6 - 3 = 57.
TEST(PrintJob, ScreenOnlyLinesOutCellLinesWithMargin) {
    BookBuilder b;
    b.packed(false).leftMargin(3).line("-C-secret").line("shown").cellLine({{0x07, '=', 4}}).line("[Xprog]tag");
    PrintRig r(b);
    EXPECT_EQ(r.print({}), epsonStart(66) + header(1) + "   shown" + kCrLf + "   ====" + kCrLf + "   [Xprog]tag" +
                               kCrLf + times(kCrLf, 57));
}

TEST(PrintJob, TogglesBecomeFamilyCodes) {
    BookBuilder b;
    b.packed(false).line("\x06" "b\x05\x10i\x11\x03u\x04");
    PrintRig epson(b);
    // The length of 7 covers two codes of three bytes and the letter between them. Without it the
    // string would end before the zero byte of the last code.
    EXPECT_EQ(epson.print({}), epsonStart(66) + header(1) + "\x1b" "Eb\x1b" "F\x1b" "4i\x1b" "5" +
                                   std::string("\x1b-\x01u\x1b-\x00", 7) + kCrLf + times(kCrLf, 59));
    PrintRig hp(b);
    Answers a;
    a.family = 'H';
    EXPECT_EQ(hp.print(a), header(1) + "\x1b(s5Bb\x1b(s0B\x1b(s1Si\x1b(s0S\x1b&dDu\x1b&d@" + kCrLf + times(kCrLf, 59));
}

struct BoxCase {
    std::uint8_t alt;
    std::string expected;
};

class PrintBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(PrintBoxes, AlternativeLineCharacters) {
    // The first 18 characters have replacements. The plain bar after them and the last five box
    // characters have none and must come through unchanged in both modes.
    const std::string box = "\xDA\xC4\xBF\xC9\xCD\xBB\xB3\xBA\xC0\xC8\xD9\xBC\xC5\xCE\xCC\xB9\xC3\xB4|\xC1\xC2\xCA\xCB\xD5";
    BookBuilder b;
    b.packed(false).line(box);
    PrintRig r(b);
    Answers a;
    a.alt = GetParam().alt;
    EXPECT_EQ(r.print(a), epsonStart(66) + header(1) + GetParam().expected + kCrLf + times(kCrLf, 59));
    // The answer must also be kept in the session, as the default of the next print command.
    EXPECT_EQ(r.h.session.output.altLineChars, GetParam().alt == 'Y');
}

// Key 13 is Enter, which keeps the initial answer N, so it expects the same bytes as N.
INSTANTIATE_TEST_SUITE_P(
    OnOff, PrintBoxes,
    ::testing::Values(BoxCase{'Y', "+-++-+||++++++++++|\xC1\xC2\xCA\xCB\xD5"},
                      BoxCase{'N', "\xDA\xC4\xBF\xC9\xCD\xBB\xB3\xBA\xC0\xC8\xD9\xBC\xC5\xCE\xCC\xB9\xC3\xB4|\xC1\xC2\xCA\xCB\xD5"},
                      BoxCase{13, "\xDA\xC4\xBF\xC9\xCD\xBB\xB3\xBA\xC0\xC8\xD9\xBC\xC5\xCE\xCC\xB9\xC3\xB4|\xC1\xC2\xCA\xCB\xD5"}),
    [](const auto& info) {
        return info.param.alt == 'Y' ? std::string("yes") : info.param.alt == 'N' ? std::string("no") : std::string("enter");
    });

TEST(PrintJob, NoToContinueEndsJobAndBecomesDefault) {
    PrintRig r(numberedBook(64));
    Answers a;
    a.pause = 'Y';
    queuePrint(r.h.backend, a);
    // A key waiting between lines is read and dropped, so the answer comes
    // after one key for each of the 55 lines that start before the question.
    r.h.backend.keys(std::string(55, 'x')).key('N');  // Continue with next page? N
    EXPECT_EQ(r.h.run(), kScriptEnded);
    // The form feed goes out before the question, so it is the last byte sent; a declined job gets
    // neither a second header nor a feed-out.
    EXPECT_EQ(r.printer.sent, epsonStart(66) + header(1) + textLines(1, 54) + kFF);
    EXPECT_FALSE(r.h.session.output.continueAnswer);
    EXPECT_EQ(r.printer.ends, 1);
    // The next job offers N; Y goes on, and the form-feed page break asks too.
    BookBuilder b;
    b.packed(false).line("a\fb");
    PrintRig s(b);
    s.h.session.output.continueAnswer = false;
    queuePrint(s.h.backend, a);
    // The x is dropped by the Esc check before the only line, which leaves Enter for the question
    // raised in the middle of that line.
    s.h.backend.key('x').key(13);  // keeps N
    EXPECT_EQ(s.h.run(), kScriptEnded);
    EXPECT_EQ(s.printer.sent, epsonStart(66) + header(1) + "a" + kFF);
}

TEST(PrintJob, YesToContinueGoesOn) {
    PrintRig r(numberedBook(56));
    Answers a;
    a.pause = 'Y';
    queuePrint(r.h.backend, a);
    r.h.backend.keys(std::string(55, 'x')).key(13);  // default Y
    EXPECT_EQ(r.h.run(), kScriptEnded);
    EXPECT_EQ(r.printer.sent, epsonStart(66) + header(1) + textLines(1, 54) + kFF + header(2) + textLines(55, 56) +
                                  times(kCrLf, 58));
}

// The lengths typed in turn and the one that the job must finally use.
struct LengthCase {
    const char* name;
    std::vector<std::string> answers;
    int accepted;
};

class PrintPageLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PrintPageLength, RefusedLengthsAskAgain) {
    const LengthCase& c = GetParam();
    PrintRig r(numberedBook(1));
    Answers a;
    a.lengths = c.answers;
    const std::string sent = r.print(a);
    ASSERT_GE(sent.size(), 3u) << c.name;
    EXPECT_EQ(sent.substr(0, 3), epsonStart(c.accepted)) << c.name;
    // Six header lines and one text line leave accepted - 7 line ends of two bytes each. For 66
    // that is 3 + 86 + 8 + 118 = 215 bytes.
    EXPECT_EQ(sent.size(), 3 + header(1).size() + textLines(1, 1).size() + 2 * (c.accepted - 7)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, PrintPageLength,
    ::testing::Values(LengthCase{"twelve_refused", {"12", "13"}, 13}, LengthCase{"thirteen", {"13"}, 13},
                      LengthCase{"max", {"199"}, 199}, LengthCase{"two_hundred_refused", {"200", "199"}, 199},
                      // A refused number is offered again: Enter repeats it.
                      LengthCase{"zero_refused_and_offered", {"0", "", "14"}, 14},
                      LengthCase{"negative_refused_and_offered", {"-5", "", "15"}, 15},
                      LengthCase{"not_a_number_gives_66", {"abc", ""}, 66},
                      LengthCase{"default", {""}, 66}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintPageLengthParse, SignedSixteenBit) {
    int n = 0;
    EXPECT_TRUE(parsePageLength("66", n));
    EXPECT_EQ(n, 66);
    EXPECT_TRUE(parsePageLength("  -5", n));
    EXPECT_EQ(n, -5);
    EXPECT_TRUE(parsePageLength("$42", n));
    EXPECT_EQ(n, 66);
    EXPECT_TRUE(parsePageLength("-32768", n));
    EXPECT_EQ(n, -32768);
    // 32768 gets past the digit loop and is refused by the final range check. The lone sign and
    // the lone $ fail because no digit follows.
    for (const char* bad : {"", "-", "32768", "66 ", "6x", "1.5", "$"}) EXPECT_FALSE(parsePageLength(bad, n)) << bad;
}

TEST(PrintCommand, NotReadyBeepsAndSendsNothing) {
    PrintRig r(numberedBook(3));
    // The readiness check fails before the first question, so P is the only key needed.
    r.printer.status = false;
    r.h.backend.key('P');
    EXPECT_EQ(r.h.run(), kScriptEnded);  // waiting on the message
    EXPECT_EQ(r.h.backend.beeps, 1);
    EXPECT_EQ(r.h.row(25).substr(0, 38), "  Printer not ready.  Press any key.  ");
    EXPECT_EQ(r.printer.begins, 0);
    EXPECT_TRUE(r.printer.sent.empty());
}

TEST(PrintCommand, WriteFailingPartWayStopsJob) {
    PrintRig r(numberedBook(64));
    r.printer.failAfter = 500;
    queuePrint(r.h.backend, {});
    EXPECT_EQ(r.h.run(), kScriptEnded);  // waiting on the message
    EXPECT_EQ(r.h.row(25).substr(0, 38), "  Printer not ready.  Press any key.  ");
    EXPECT_EQ(r.printer.sent.size(), 500u);
    EXPECT_EQ(r.printer.failedWrites, 1);
    // The start of the job (89 bytes) goes first, then one write a line; the
    // write of line 47 crosses byte 500, and nothing is written after it.
    EXPECT_EQ(r.printer.writes, 48);
    EXPECT_EQ(r.printer.ends, 1);
}

TEST(PrintCommand, CommandFailingAtEndIsReported) {
    PrintRig r(numberedBook(2));
    // Every write succeeds here and only the closing call fails, which must still give the reader
    // the message.
    r.printer.endResult = false;
    queuePrint(r.h.backend, {});
    EXPECT_EQ(r.h.run(), kScriptEnded);
    EXPECT_EQ(r.h.row(25).substr(0, 38), "  Printer not ready.  Press any key.  ");
}

struct CancelCase {
    const char* name;
    std::string keys;  // after 'P'
};

class PrintCancel : public ::testing::TestWithParam<CancelCase> {};

// Each key string leaves the command at a later question. The job must not have begun, and the
// normal status row must be back.
TEST_P(PrintCancel, EscSendsNothing) {
    PrintRig r(numberedBook(3));
    r.h.backend.key('P').keys(GetParam().keys);
    EXPECT_EQ(r.h.run(), kScriptEnded);
    EXPECT_EQ(r.printer.begins, 0) << GetParam().name;
    EXPECT_TRUE(r.printer.sent.empty()) << GetParam().name;
    EXPECT_EQ(r.h.row(25).substr(0, 4), " L: ") << GetParam().name;
}

// The last case ends in a blank because the message about the missing block waits for a key before
// the command returns.
INSTANTIATE_TEST_SUITE_P(Questions, PrintCancel,
                         ::testing::Values(CancelCase{"family", "\x1b"}, CancelCase{"range", "E\x1b"},
                                           CancelCase{"length", "EW\x1b"},
                                           CancelCase{"marked_without_block", "EM "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintCommand, EscBetweenLinesStopsWithoutFeedOut) {
    PrintRig r(numberedBook(10));
    queuePrint(r.h.backend, {});
    r.h.backend.key(27);
    EXPECT_EQ(r.h.run(), kScriptEnded);
    EXPECT_EQ(r.printer.sent, epsonStart(66) + header(1));
    EXPECT_EQ(r.printer.cancels, 1);  // ended at once, not waited for
    EXPECT_EQ(r.printer.ends, 0);
}

// A printer that takes nothing after a few bytes (a command that never
// reads): the job waits while it polls the keyboard, Esc ends it there, and
// the viewer takes the next key.
TEST(PrintCommand, PrinterThatTakesNothingIsLeftWithEsc) {
    PrintRig r(numberedBook(100));
    r.printer.stallAfter = 10;  // inside the first page header
    queuePrint(r.h.backend, {});
    // Esc breaks the stalled write. The Down key after it must reach the viewer, which is shown by
    // the top line moving to 2.
    r.h.backend.key(kEsc).extended(kDown.code);
    EXPECT_EQ(r.h.run(), kScriptEnded);
    EXPECT_EQ(r.printer.sent.size(), 10u);
    EXPECT_GE(r.printer.waitPolls, 1);
    EXPECT_EQ(r.printer.cancels, 1);
    EXPECT_EQ(r.h.v.st.topLine, 2);
    EXPECT_EQ(r.h.row(25).find("PRINTING"), std::string::npos);
}

// The stream stops right after the last marked line, so that the paper stays where the block ends.
TEST(PrintCommand, MarkedBlockHasNoFeedOut) {
    PrintRig r(numberedBook(10));
    r.h.v.st.markOn = true;
    r.h.v.st.markFirst = 2;
    r.h.v.st.markLast = 4;
    Answers a;
    a.range = 13;  // the default is the marked text
    EXPECT_EQ(r.print(a), epsonStart(66) + header(1) + textLines(2, 4));
}

// With 0 the P key must start no job, while 1 and 2 both allow printing. The result of the run is
// not checked, because without permission the queued answers go to the viewer as ordinary keys.
TEST(PrintCommand, OnlyWithPermission) {
    for (const std::uint8_t permission : {0, 1, 2}) {
        PrintRig r(numberedBook(1), permission);
        queuePrint(r.h.backend, {});
        r.h.run();
        EXPECT_EQ(r.printer.begins, permission == 0 ? 0 : 1) << int(permission);
    }
}

}  // namespace
}  // namespace quire::testing
