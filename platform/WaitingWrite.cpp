// Writes that wait for a slow reader in small steps, asking the caller
// between the steps whether to go on.
#include "platform/WaitingWrite.h"

#include "platform/HeldSignals.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace quire {
namespace {

void pause(int milliseconds) {
    timespec t{0, milliseconds * 1000000L};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

}  // namespace

WriteResult writeWaiting(int fd, std::string_view bytes, const WaitPoll& keepWaiting) {
    HeldSignals held;
    bool readyButRefused = false;  // poll said "writable" and the write still waited
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            readyButRefused = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return WriteResult::Failed;
        // The reader is not taking bytes now: wait a step, then ask.
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, kWaitPollMilliseconds);
        if (ready > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0 && (p.revents & POLLOUT) == 0) {
            return WriteResult::Failed;
        }
        // Some devices report "writable" at once and still refuse the
        // write; the pause keeps that from spinning.
        if (ready > 0 && readyButRefused) pause(kWaitPollMilliseconds);
        readyButRefused = ready > 0;
        if (keepWaiting && !keepWaiting()) return WriteResult::Cancelled;
    }
    return WriteResult::Written;
}

}  // namespace quire
