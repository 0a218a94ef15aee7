// The terminal's key reader: raw bytes from the terminal read with read(2),
// poll(2) waiting out the Esc delay, and the key decoder turning them into
// PC keys. A change of the window's size (SIGWINCH) wakes a wait; end of
// file or a read error (EIO once the terminal has hung up) means the
// terminal is gone, and every later wait says so at once.
//
// Nothing here writes to the terminal or changes its modes.
#pragma once

#include <signal.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/KeyDecoder.h"

namespace quire {

class TerminalInput {
public:
    enum class Outcome { Key, Resize, Ended, TimedOut };
    struct Result {
        Outcome outcome = Outcome::TimedOut;
        TerminalKey key;  // with Outcome::Key
    };

    // Reads from `fd` with the terminal's key strings. Catches SIGWINCH and
    // SIGTSTP (a stop from outside comes out as the suspend key) while it
    // exists (one reader at a time), and puts the previous handling back
    // when it goes.
    TerminalInput(int fd, const std::vector<TerminfoKey>& keys);
    ~TerminalInput();
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    // The next key, a resize, the end of the terminal, or nothing within
    // `timeoutMs` (negative: no limit; 0: only what has already come). Keys
    // read before the terminal went away are still given first.
    Result next(int timeoutMs);
    bool ended() const { return ended_ && keys_.empty(); }

private:
    void readAvailable(std::int64_t now);

    int fd_;
    KeyDecoder decoder_;
    std::deque<TerminalKey> keys_;
    bool ended_ = false;
    int wakeRead_ = -1, wakeWrite_ = -1;
    struct sigaction previousWinch_ {};
    struct sigaction previousStop_ {};
    bool stopCaught_ = false;
};

// Milliseconds of the monotonic clock.
std::int64_t monotonicMs();

}  // namespace quire
