// A program in a pseudo-terminal (80 columns, 25 rows and xterm-256color
// unless told otherwise) for the benchmarks: start it, count the bytes it
// writes until it is quiet, send keys or a resize, and end it with its peak
// resident set. The pseudo-terminal is read with the C library alone: the
// figures need no terminal model.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quire::bench {

// The middle of a run of measurements (0 for none).
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// quire beside the build's bench folder (../quire from this executable), or
// QUIRE_EXE from the environment.
inline std::string quirePath() {
    if (const char* env = std::getenv("QUIRE_EXE"); env && *env) return env;
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "quire";
    std::string self(buffer, static_cast<std::size_t>(n));
    std::string dir = self.substr(0, self.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/quire";
}

class PtyRun {
public:
    explicit PtyRun(const std::string& program, const std::vector<std::string>& args = {},
                    const std::string& term = "xterm-256color", int rows = 25) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = 80;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            ::setenv("TERM", term.c_str(), 1);
            ::unsetenv("LINES");
            ::unsetenv("COLUMNS");
            ::unsetenv("NO_COLOR");
            // less as it comes: no options, no input filter, no history file.
            ::unsetenv("LESS");
            ::unsetenv("LESSOPEN");
            ::unsetenv("LESSCLOSE");
            ::setenv("LESSHISTFILE", "-", 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~PtyRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    bool started() const { return pid_ > 0; }

    // Bytes written until the program has been quiet for `idleMs`, waiting
    // up to `firstMs` for the first byte.
    std::size_t readQuiet(int idleMs = 250, int firstMs = 5000) {
        std::size_t total = 0;
        lastRead_ = 0;
        char buffer[8192];
        int wait = firstMs;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            const int r = ::poll(&p, 1, wait);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return total;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return total;
            total += static_cast<std::size_t>(n);
            lastRead_ = total;
            finished_ += static_cast<std::size_t>(n);
            lastByte_ = std::chrono::steady_clock::now();
            wait = idleMs;
        }
    }
    std::size_t act(std::string_view keys) {
        (void)!::write(master_, keys.data(), keys.size());
        return readQuiet();
    }
    // Tells the program its window changed (to the same size: a redraw).
    std::size_t winch() {
        winsize ws{};
        ::ioctl(master_, TIOCGWINSZ, &ws);
        ::ioctl(master_, TIOCSWINSZ, &ws);
        ::kill(pid_, SIGWINCH);
        return readQuiet();
    }
    // Waits for the program to end by itself; its exit status, or -1.
    int waitExit(int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (readQuiet(20, 20) == 0) ::usleep(20000);  // a closed terminal answers at once
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
        }
        return -1;
    }

    // Bytes written since the last finish() began.
    std::size_t lastReadBytes() const { return finished_; }
    // When the last byte of the latest read arrived.
    std::chrono::steady_clock::time_point lastByte() const { return lastByte_; }
    // Sends `keys`, waits for the program to end and gives its peak resident
    // set in kilobytes (0 when it did not end within a few seconds).
    long finish(std::string_view keys) {
        finished_ = 0;
        (void)!::write(master_, keys.data(), keys.size());
        for (int i = 0; i < 100; ++i) {
            readQuiet(20, 20);
            int status = 0;
            rusage usage{};
            if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
                pid_ = -1;
                return usage.ru_maxrss;
            }
        }
        return 0;
    }

private:
    std::chrono::steady_clock::time_point lastByte_ = std::chrono::steady_clock::now();
    std::size_t lastRead_ = 0;
    std::size_t finished_ = 0;
    int master_ = -1;
    pid_t pid_ = -1;
};

}  // namespace quire::bench
