// Printing a range of the book through the printer channel: the printer
// family and its escape codes, the page length, the two yes/no questions,
// page headers and page breaks, the box-drawing replacements, and the
// feed-out of the last page. Works in 1-based book lines and in printed
// lines on a page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/OutputState.h"
#include "viewer/Viewer.h"

namespace quire {

// The seven code strings of one printer family.
struct PrinterCodes {
    std::string boldOn, boldOff, italicOn, italicOff, underlineOn, underlineOff;
    std::string pageLengthPrefix;
};
PrinterCodes printerCodes(bool isHpLaser);

constexpr int kDefaultPageLength = 66;
constexpr int kMinPageLength = 13;
constexpr int kMaxPageLength = 199;

// The answers of one job.
struct PrintJob {
    bool isHpLaser = false;
    int pageLength = kDefaultPageLength;
    bool pauseEachPage = false;
    bool altLineChars = false;
};

enum class PrintOutcome {
    Completed,
    Cancelled,      // Esc between lines
    Declined,       // N to "Continue with next page"
    NotReady,       // the job could not start, a write failed or the channel reported an error at the end
};

// The print command ("P").
void printText(Viewer& v, OutputState& out);
// Sends one job (everything after the questions) and reports how it ended;
// "Printer not ready" has been shown for NotReady.
PrintOutcome runPrintJob(Viewer& v, OutputState& out, const PrintJob& job, const OutputRange& range);
// Yes/no question on the status row; Enter keeps `answer`.
void askYesNo(Viewer& v, std::string_view question, bool& answer);
void showPrintingBanner(Viewer& v);
// Reads a page-length answer as a signed 16-bit whole number (leading
// blanks, a sign, decimal digits or $ and hex digits); false if it is none.
bool parsePageLength(std::string_view text, int& value);

}  // namespace quire
