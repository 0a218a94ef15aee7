// The output side of the terminal: its capabilities read from the terminfo
// entry (through the low-level terminfo functions only) and a writer that
// sends a planned update to the terminal in one write.
#pragma once

#include <string>
#include <string_view>

#include "platform/Presenter.h"

namespace quire {

// Reads the entry of terminal `term` (as TERM names it; null when TERM is not
// set). False with one line in `error` when there is no entry, or the terminal
// cannot place the cursor. `fd` is the terminal (or -1). The capabilities
// stay loaded for capabilityString.
bool loadTerminalCaps(const char* term, int fd, TerminalCaps& caps, std::string& error);
// A string capability of the loaded entry (empty where it has none), padding removed.
std::string capabilityString(const char* name);

struct TerminalSize {
    int rows = 0;
    int columns = 0;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};
// The terminal's size: as the terminal reports it; where it reports none (a
// 0 in either, as some serial lines and containers do), the numbers in
// LINES and COLUMNS (`lines`, `columns`: the variables' values, null when
// unset), each one that is not a positive number replaced by the terminfo
// entry's (`terminfo`).
TerminalSize chooseTerminalSize(TerminalSize reported, const char* lines, const char* columns, TerminalSize terminfo);
// lines and cols of the loaded entry (0 where it has none).
TerminalSize terminfoSize();

// Writes all of `bytes` to `fd` (one write unless the terminal takes less);
// false when the terminal is gone.
bool writeToTerminal(int fd, std::string_view bytes);

}  // namespace quire
