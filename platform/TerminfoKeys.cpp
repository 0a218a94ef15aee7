// Key strings from terminfo. This file includes the terminfo header, whose
// macros collide with ordinary names, and does nothing else.
#include "platform/TerminfoKeys.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/TerminalMaps.h"

#include <term.h>

namespace quire {

namespace {

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    // tigetstr gives -1 for a name that is no string capability and null for one the entry lacks;
    // both become empty, which the caller skips.
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

}  // namespace

TerminfoKeys currentTerminfoKeys() {
    TerminfoKeys out;
    if (cur_term == nullptr) return out;
    for (const KeyBinding& b : keyBindings()) {
        std::string s = capability(b.capability);
        if (!s.empty()) out.keys.push_back({b.capability, std::move(s)});
    }
    return out;
}

std::optional<TerminfoKeys> terminfoKeysFor(const std::string& term) {
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    TERMINAL* previous = set_curterm(nullptr);
    int status = 0;
    // Given a status pointer, setupterm returns on an unknown terminal; with null it would print a
    // message and exit the process.
    const bool found = setupterm(term.c_str(), fd, &status) == 0;
    std::optional<TerminfoKeys> out;
    if (found) out = currentTerminfoKeys();
    TERMINAL* loaded = cur_term;
    // The previous terminal goes back before this one is freed, so cur_term never points at freed
    // memory; the key strings are already copies.
    set_curterm(previous);
    if (found && loaded != nullptr) del_curterm(loaded);
    if (fd >= 0) ::close(fd);
    return out;
}

}  // namespace quire
