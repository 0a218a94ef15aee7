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

// Writes all of `bytes` to `fd` (one write unless the terminal takes less);
// false when the terminal is gone.
bool writeToTerminal(int fd, std::string_view bytes);

}  // namespace quire
