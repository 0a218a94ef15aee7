// Writing to a descriptor whose reader may be slow or may never read (a
// printer command, a FIFO, a device): the write waits only while the caller
// says so, so a stuck reader can never hold quire. A descriptor opened with
// O_NONBLOCK is polled in steps of about 50 ms, and the caller's wait poll
// runs between the steps; a regular file is written as usual.
#pragma once

#include <functional>
#include <string_view>

namespace quire {

// Asked about every 50 ms while a write cannot go on; false gives up (the
// reader pressed Esc). An empty function waits as long as it takes.
using WaitPoll = std::function<bool()>;

enum class WriteResult { Written, Failed, Cancelled };

// Writes all bytes at the descriptor's position. Held back while writing:
// SIGPIPE (a reader that went away makes the write fail) and SIGXFSZ (a
// file-size limit makes it fail with EFBIG); neither ends the process.
// After Failed, errno is the failed write's error.
WriteResult writeWaiting(int fd, std::string_view bytes, const WaitPoll& keepWaiting);

// Milliseconds between two calls of the wait poll.
inline constexpr int kWaitPollMilliseconds = 50;

}  // namespace quire
