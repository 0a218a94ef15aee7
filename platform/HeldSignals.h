// Writes that must fail rather than end the process: while a HeldSignals
// lives, SIGPIPE (a reader that went away) and SIGXFSZ (a file-size limit)
// are blocked, so the write reports EPIPE or EFBIG; a signal that the writes
// raised (and that was not pending before) is taken away again when it goes,
// so it never reaches the process's handler; errno stays as the last write
// left it. Allocates nothing.
#pragma once

#include <signal.h>

namespace quire {

class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t set_, oldMask_, pendingBefore_;
};

}  // namespace quire
