// SIGPIPE and SIGXFSZ held back around writes that may fail.
#include "platform/HeldSignals.h"

#include <time.h>

#include <cerrno>
#include <initializer_list>

namespace quire {

HeldSignals::HeldSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGPIPE);
    sigaddset(&set_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &set_, &oldMask_);
    sigpending(&pendingBefore_);
}

HeldSignals::~HeldSignals() {
    // The error of a failed write is the caller's to read.
    const int savedErrno = errno;
    sigset_t pending;
    sigpending(&pending);
    for (const int sig : {SIGPIPE, SIGXFSZ}) {
        if (sigismember(&pending, sig) == 1 && sigismember(&pendingBefore_, sig) != 1) {
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            const timespec zero{0, 0};
            while (sigtimedwait(&one, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    errno = savedErrno;
}

}  // namespace quire
