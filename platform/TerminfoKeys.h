// The key side of a terminfo entry: the strings its keys send (for the
// capabilities of TerminalMaps' key table) and the strings that switch the
// keypad's transmit mode on and off. Read with setupterm/tigetstr only, so
// that key reading does not depend on curses windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"

namespace quire {

struct TerminfoKeys {
    std::vector<TerminfoKey> keys;
    std::string keypadOn;   // smkx, or empty
    std::string keypadOff;  // rmkx, or empty
};

// Of the terminal already set up in this process (setupterm or newterm);
// empty when there is none.
TerminfoKeys currentTerminfoKeys();

// Of the entry named `term`, read on its own and then let go, leaving the
// current terminal as it was; nullopt when the database has no such entry.
std::optional<TerminfoKeys> terminfoKeysFor(const std::string& term);

}  // namespace quire
