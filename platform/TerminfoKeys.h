// The key side of a terminfo entry: the strings its keys send, for the
// capabilities of TerminalMaps' key table. Read with the low-level terminfo
// functions only (setupterm, tigetstr).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"

namespace quire {

struct TerminfoKeys {
    std::vector<TerminfoKey> keys;
};

// Of the terminal already set up in this process (setupterm or newterm);
// empty when there is none.
TerminfoKeys currentTerminfoKeys();

// Of the entry named `term`, read on its own and then let go, leaving the
// current terminal as it was; nullopt when the database has no such entry.
std::optional<TerminfoKeys> terminfoKeysFor(const std::string& term);

}  // namespace quire
