// The print command and the print job. A job's bytes are gathered a book
// line at a time and handed to the printer channel at the end of each line
// and before each pause, so that the first failed write stops the job and
// nothing more is sent after it. While the printer takes nothing, the
// keyboard is polled for Esc, which ends the job there.
#include "output/OutputRange.h"
#include "output/Printing.h"
#include "platform/PrinterChannel.h"
#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/StatusBar.h"
#include "viewer/Volumes.h"

#include <cctype>
#include <string>


namespace quire {
namespace {

// Asks the print questions, then turns a range of book lines into a byte stream for one printer
// family. printText collects the answers and calls runPrintJob, which fetches each line as text
// and passes it byte by byte to JobRun::printChar. The bytes gather in JobRun::out until flush
// hands them to the channel. Whatever ends a job early goes through JobRun::stop, so after each
// call that may flush or ask, the loops test stopped before going on.
constexpr std::uint8_t kBell = 0x07;
constexpr const char* kCrLf = "\r\n";
constexpr TextAttribute kBannerAttr = 0x1E;  // yellow on blue
constexpr int kHeaderLines = 6;
// A page of 66 lines takes 66 - 12 = 54 book lines, and the shortest accepted page, 13, takes one.
constexpr int kPageReserve = 12;  // header and bottom margin

bool isHorizontalLine(std::uint8_t c) { return c == 0xC4 || c == 0xCD; }
bool isVerticalLine(std::uint8_t c) { return c == 0xB3 || c == 0xBA; }
// Only the characters listed here become a plus sign. Others, such as 0xC1 or 0xD5, go to the
// printer unchanged even when alternative characters are chosen.
bool isCornerOrCross(std::uint8_t c) {
    switch (c) {
    case 0xBF: case 0xBB: case 0xDA: case 0xC9: case 0xC0: case 0xC8: case 0xD9:
    case 0xBC: case 0xC5: case 0xCE: case 0xCC: case 0xB9: case 0xC3: case 0xB4:
        return true;
    default:
        return false;
    }
}

// The running state of one job. It holds references to the viewer, the remembered answers and the
// channel, so it must not outlive the call that made it.
struct JobRun {
    Viewer& v;
    OutputState& state;
    const PrintJob& job;
    PrinterCodes codes;
    PrinterChannel& printer;
    std::string out;
    int pageNumber = 1;
    // Counts finished book lines since the last page header, not CR LF pairs. A page break in the
    // middle of a line sets it to 0, and the end of that line then makes it 1.
    int linesOnPage = 0;
    int firstSectionLine = 0;  // 0 in a book without sections (or in a volume after the first)
    std::uint8_t hiddenChar = 0;  // of the image being printed
    bool stopped = false;
    PrintOutcome outcome = PrintOutcome::Completed;

    void stop(PrintOutcome why) {
        stopped = true;
        outcome = why;
    }

    // Waits as long as the channel's write does, with the callback telling it to go on until Esc
    // is pressed. Callers must look at stopped afterwards.
    void flush() {
        if (out.empty()) return;
        switch (printer.write(out, [this] { return !escPressed(v.con); })) {
        case WriteResult::Written: break;
        case WriteResult::Failed: stop(PrintOutcome::NotReady); break;
        case WriteResult::Cancelled: stop(PrintOutcome::Cancelled); break;
        }
        // Cleared whatever the result, so that bytes of a failed or cancelled write are not
        // offered again by a later flush.
        out.clear();
    }

    void pageHeader() {
        out += numberField(pageNumber, 73);
        out += '.';
        for (int i = 0; i < kHeaderLines; ++i) out += kCrLf;
    }

    // Ends the page and starts the next with its header. It can stop the job, in which case no
    // header is added and linesOnPage keeps its old value.
    void newPage() {
        out += '\f';
        ++pageNumber;
        if (job.pauseEachPage) {
            // The finished page, form feed included, has to reach the printer before the question,
            // or the reader would be asked about a page not yet sent.
            flush();
            if (stopped) return;
            // The answer is written straight into the shared output state, so N both ends this job
            // and is offered as the default next time.
            askYesNo(v, "Continue with next page", state.continueAnswer);
            if (!state.continueAnswer) {
                stop(PrintOutcome::Declined);
                return;
            }
            // askYesNo has drawn the status bars over the banner, so it is put back.
            showPrintingBanner(v);
        }
        pageHeader();
        linesOnPage = 0;
    }

    // Adds the printer's form of one byte to out. Toggles become the family's codes, a tab is
    // always eight blanks whatever the column, and line drawing is replaced only on request. The
    // hidden character and the form feed may call newPage, which can stop the job.
    void printChar(std::uint8_t c, int line) {
        const bool alt = job.altLineChars;
        switch (c) {
        case kBoldOn: out += codes.boldOn; return;
        case kBoldOff: out += codes.boldOff; return;
        case kItalicOn: out += codes.italicOn; return;
        case kItalicOff: out += codes.italicOff; return;
        case kUnderlineOn: out += codes.underlineOn; return;
        case kUnderlineOff: out += codes.underlineOff; return;
        case kCR: out += kCrLf; return;
        case kTab: out.append(8, ' '); return;
        default: break;
        }
        if (isHorizontalLine(c)) {
            out += alt ? '-' : static_cast<char>(c);
        } else if (isVerticalLine(c)) {
            out += alt ? '|' : static_cast<char>(c);
        } else if (isCornerOrCross(c)) {
            out += alt ? '+' : static_cast<char>(c);
        } else if (c == hiddenChar) {
            // The section break: a new page, but none just before the first
            // section and none on a page that has nothing on it yet.
            if (line + 1 != firstSectionLine && linesOnPage != 0) newPage();
        } else if (c == kFormFeed) {
            newPage();
        } else {
            out += static_cast<char>(c);
        }
    }
};

}  // namespace

PrinterCodes printerCodes(bool isHpLaser) {
    PrinterCodes c;
    if (isHpLaser) {
        c.boldOn = "\x1b(s5B";
        c.boldOff = "\x1b(s0B";
        c.italicOn = "\x1b(s1S";
        c.italicOff = "\x1b(s0S";
        c.underlineOn = "\x1b&dD";
        c.underlineOff = "\x1b&d@";
    } else {
        // The literals are split because E, F, 4, 5 and C are hex digits and would otherwise be
        // read as part of the \x escape.
        c.boldOn = "\x1b" "E";
        c.boldOff = "\x1b" "F";
        c.italicOn = "\x1b" "4";
        c.italicOff = "\x1b" "5";
        c.underlineOn = std::string("\x1b-\x01", 3);
        // The explicit length keeps the final zero byte, at which a plain C string would end.
        c.underlineOff = std::string("\x1b-\x00", 3);
        c.pageLengthPrefix = "\x1b" "C";
    }
    return c;
}

// Leaves value untouched when it returns false. Trailing blanks are refused, and $42 gives 4 * 16
// + 2 = 66.
bool parsePageLength(std::string_view text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    if (i >= text.size()) return false;
    long n = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit = 0;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (hex && std::isxdigit(c)) {
            digit = std::toupper(c) - 'A' + 10;
        } else {
            return false;
        }
        n = n * (hex ? 16 : 10) + digit;
        // Stopping here keeps n from overflowing on a long answer. 32768 itself must pass, because
        // a minus sign may still turn it into the valid -32768.
        if (n > 32768) return false;
    }
    if (negative) n = -n;
    if (n < -32768 || n > 32767) return false;
    value = static_cast<int>(n);
    return true;
}

// Returns only on Y, N or Enter; other keys, Esc among them, are ignored. The answer passed in is
// shown as the default and changed in place.
void askYesNo(Viewer& v, std::string_view question, bool& answer) {
    Console& con = v.con;
    setTextAttr(con, v.messageAttr);
    setCursorPosition(con, 1, v.st.screenRows);
    writeAtCursor(v, std::string(" ").append(question).append(" ? (Y/N) "));
    writeAtCursor(v, answer ? "Y " : "N ");
    // The letter and the blank after it moved the cursor two columns, so this puts it back on the
    // letter.
    setCursorPosition(con, con.screen.cursorX - 2, con.screen.cursorY);
    showCursor(con);
    for (;;) {
        const PcKey key = upperCaseKey(readKey(con));
        if (key.extended) continue;
        if (key.code == 'Y') answer = true;
        if (key.code == 'N') answer = false;
        if (key.code == kEnter || key.code == 'Y' || key.code == 'N') break;
    }
    hideCursor(con);
    useNormalAttr(v);
    drawStatusBars(v);
}

void showPrintingBanner(Viewer& v) {
    writeAttrText(v.con, 1, v.st.screenRows, kBannerAttr, "  PRINTING (press Esc to cancel)  ");
}

PrintOutcome runPrintJob(Viewer& v, OutputState& out, const PrintJob& job, const OutputRange& range) {
    PrinterChannel* printer = out.printer;
    if (printer == nullptr || !printer->beginJob()) {
        showMessage(v, "Printer not ready");
        return PrintOutcome::NotReady;
    }
    JobRun run{v, out, job, printerCodes(job.isHpLaser), *printer, {}};
    run.firstSectionLine = v.book.sectionCount() > 0 ? v.book.sectionStart(1) : 0;
    run.out += run.codes.pageLengthPrefix;
    // The Epson length code ends in the length as one byte. The accepted maximum of 199 fits.
    if (!job.isHpLaser) run.out += static_cast<char>(static_cast<std::uint8_t>(job.pageLength));
    run.pageHeader();
    run.flush();

    // The lines first..last of one volume's image; false when the job stopped.
    auto printLines = [&](const BookImage& book, int first, int last) {
        run.hiddenChar = book.hiddenChar();
        const std::string margin(book.leftMargin(), ' ');
        for (int line = first; line <= last && !run.stopped; ++line) {
            if (escPressed(v.con)) {
                run.stop(PrintOutcome::Cancelled);
                break;
            }
            // Equality is enough because the count grows by one at a time and restarts at 0.
            // Testing before a line rather than after it means that a range of exactly 54 lines
            // does not open an empty second page.
            if (run.linesOnPage == job.pageLength - kPageReserve) {
                run.newPage();
                if (run.stopped) break;
            }
            const std::string text = lineText(book, v.decoder, line, true);
            // A cell line is printed even if its text begins like a screen-only marker. A skipped
            // line sends nothing and is not counted.
            if (!v.decoder.lastLineIsCell && startsWithScreenOnlyMarker(text)) continue;
            const std::string full = margin + text;
            for (const char ch : full) {
                run.printChar(static_cast<std::uint8_t>(ch), line);
                if (run.stopped) break;
            }
            if (run.stopped) break;
            run.printChar(kCR, line);
            ++run.linesOnPage;
            run.flush();
        }
        return !run.stopped;
    };
    if (range.allVolumes) {
        // The first section of a later volume is a section break of the book.
        const bool whole = forEachVolume(v, [&](const BookImage& book, int volume) {
            // With 0 the test in printChar cannot match, as line + 1 is at least 2, so the break
            // before a later volume's first section is kept.
            if (volume > 1) run.firstSectionLine = 0;
            return printLines(book, 1, book.lineCount());
        });
        // A volume that cannot be read (its message has been shown) ends the job.
        if (!whole && !run.stopped) run.stop(PrintOutcome::Cancelled);
    } else {
        printLines(v.book, range.firstLine, range.lastLine);
    }
    if (!run.stopped) {
        if (!range.isMarkedBlock) {
            // Feeds the last page out with blank lines. After 10 lines on a 66-line page that is
            // 66 - 6 - 10 = 50. A marked block is left where it ends.
            for (int i = job.pageLength - kHeaderLines - run.linesOnPage; i > 0; --i) run.out += kCrLf;
        }
        run.flush();
    }
    // A cancelled job is dropped without waiting; the other outcomes, Declined and NotReady
    // included, close the job through endJob.
    if (run.outcome == PrintOutcome::Cancelled) {
        printer->cancelJob();
    } else {
        bool escAtEnd = false;
        // The callback notes Esc as well as ending the wait, so that a wait broken off by the
        // reader is told apart from a failure of the printer.
        const bool ended = printer->endJob([&] { return !(escAtEnd = escPressed(v.con)); });
        if (escAtEnd) {
            run.outcome = PrintOutcome::Cancelled;
        } else if (run.outcome != PrintOutcome::NotReady && !ended) {
            run.outcome = PrintOutcome::NotReady;
        }
    }
    clearLineKind(v.decoder);
    if (run.outcome == PrintOutcome::NotReady) showMessage(v, "Printer not ready");
    drawStatusBars(v);
    return run.outcome;
}

void printText(Viewer& v, OutputState& out) {
    PrintJob job;
    job.pauseEachPage = false;
    PrinterChannel* printer = out.printer;
    // Asked before the questions, so that the reader does not answer them all for a printer that
    // cannot print.
    if (printer == nullptr || !printer->ready()) {
        writeText(v.con, std::string(1, static_cast<char>(kBell)));
        showMessage(v, "Printer not ready");
        drawStatusBars(v);
        return;
    }
    const std::optional<std::uint8_t> family = askSingleKey(
        v, " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? ", "\x1b" "EH", 'E');
    useNormalAttr(v);
    drawStatusBars(v);
    if (!family) return;
    job.isHpLaser = family == 'H';
    job.pageLength = kDefaultPageLength;

    OutputRange range;
    for (;;) {
        const std::optional<OutputRange> chosen = chooseOutputRange(v);
        if (!chosen) return;
        range = *chosen;
        const std::optional<std::string> answer =
            askText(v, "Printing page length: ", std::to_string(job.pageLength));
        if (!answer) return;
        int length = 0;
        // Only the first eight characters are read. An answer that is not a number brings back 66
        // as the offered length, and the range is asked again.
        if (!parsePageLength(answer->substr(0, 8), length)) {
            job.pageLength = kDefaultPageLength;
            continue;
        }
        // Stored before the limits are checked, so a refused number such as 12 is what the next
        // round offers.
        job.pageLength = length;
        if (length >= kMinPageLength && length <= kMaxPageLength) break;
    }

    drawStatusBars(v);
    askYesNo(v, "Pause after each page", job.pauseEachPage);
    // Changes the remembered setting directly, so it is the default of the next job, while the
    // pause question starts from N each time.
    askYesNo(v, "Use alternative line drawing characters", out.altLineChars);
    job.altLineChars = out.altLineChars;
    showPrintingBanner(v);
    runPrintJob(v, out, job, range);
}

}  // namespace quire
