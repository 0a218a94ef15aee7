// The terminal's key reader: poll and read on the terminal, a self-pipe for
// SIGWINCH, the key decoder for the bytes.
#include "platform/TerminalInput.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace quire {

namespace {

// The write end of the reader's wake pipe, for the SIGWINCH handler (which
// cannot be handed a value); -1 while no reader exists.
volatile sig_atomic_t gWakeFd = -1;

extern "C" void wakeOnResize(int) {
    const int saved = errno;
    const int fd = gWakeFd;
    if (fd >= 0) {
        const char byte = 'w';
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe has woken the reader already
    }
    errno = saved;
}

// A stop asked for from outside (kill -TSTP): the wait takes it up and
// suspends the way the suspend key does, so the terminal is given back first.
volatile sig_atomic_t gSuspendAsked = 0;

extern "C" void askSuspend(int sig) {
    gSuspendAsked = 1;
    wakeOnResize(sig);
}

}  // namespace

std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TerminalInput::TerminalInput(int fd, const std::vector<TerminfoKey>& keys) : fd_(fd), decoder_(makeKeyDecoder(keys)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
        gWakeFd = wakeWrite_;
        struct sigaction action {};
        action.sa_handler = wakeOnResize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &action, &previousWinch_);
        // A stop ignored at start (a job control-less shell) stays ignored.
        struct sigaction current {};
        if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            action.sa_handler = askSuspend;
            sigaction(SIGTSTP, &action, &previousStop_);
            stopCaught_ = true;
        }
    }
}

TerminalInput::~TerminalInput() {
    if (wakeWrite_ >= 0) {
        sigaction(SIGWINCH, &previousWinch_, nullptr);
        if (stopCaught_) sigaction(SIGTSTP, &previousStop_, nullptr);
        gWakeFd = -1;
        ::close(wakeWrite_);
        ::close(wakeRead_);
    }
}

void TerminalInput::readAvailable(std::int64_t now) {
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        std::vector<TerminalKey> out;
        decodeInput(decoder_, std::string_view(buffer, static_cast<std::size_t>(n)), now, out);
        keys_.insert(keys_.end(), out.begin(), out.end());
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    ended_ = true;  // end of file, EIO after a hangup, or any other failure
}

TerminalInput::Result TerminalInput::next(int timeoutMs) {
    const std::int64_t start = monotonicMs();
    bool polled = false;
    for (;;) {
        // Settle pending bytes whose delay has run out.
        if (const auto deadline = decodeDeadline(decoder_); deadline && monotonicMs() >= *deadline) {
            std::vector<TerminalKey> out;
            decodeInput(decoder_, {}, monotonicMs(), out);
            keys_.insert(keys_.end(), out.begin(), out.end());
        }
        if (!keys_.empty()) {
            const TerminalKey k = keys_.front();
            keys_.pop_front();
            return {Outcome::Key, k};
        }
        if (ended_) return {Outcome::Ended, {}};

        const std::int64_t now = monotonicMs();
        if (polled && timeoutMs >= 0 && now - start >= timeoutMs) return {Outcome::TimedOut, {}};
        int wait = -1;
        if (timeoutMs >= 0) wait = static_cast<int>(std::max<std::int64_t>(0, start + timeoutMs - now));
        if (const auto deadline = decodeDeadline(decoder_)) {
            const int untilDeadline = static_cast<int>(std::max<std::int64_t>(0, *deadline - now));
            wait = wait < 0 ? untilDeadline : std::min(wait, untilDeadline);
        }

        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = ::poll(fds, wakeRead_ >= 0 ? 2 : 1, wait);
        polled = true;
        if (ready < 0) {
            if (errno != EINTR && errno != EAGAIN) ended_ = true;
            continue;
        }
        if (ready > 0 && wakeRead_ >= 0 && (fds[1].revents & POLLIN)) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
            if (gSuspendAsked) {
                gSuspendAsked = 0;
                TerminalKey stop;
                stop.kind = TerminalKey::Kind::Suspend;
                return {Outcome::Key, stop};
            }
            return {Outcome::Resize, {}};
        }
        if (ready > 0 && fds[0].revents != 0) {
            // POLLIN, or POLLHUP / POLLERR: the read tells which.
            if (fds[0].revents & POLLNVAL) {
                ended_ = true;
            } else {
                readAvailable(monotonicMs());
            }
        }
    }
}

}  // namespace quire
