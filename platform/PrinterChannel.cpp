// The printer channel on Linux: a device or file opened once for appending,
// or a command started for each job with the job on its standard input; and
// the recording fake.
#include "platform/PrinterChannel.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace quire {
namespace {

constexpr const char* kDefaultPrinterDevice = "/dev/lp0";

// Writes all bytes, going on after interruptions; false at the first error.
// SIGPIPE is held back while writing, so a command that stops reading makes
// the write fail instead of ending quire.
bool writeAll(int fd, std::string_view bytes) {
    sigset_t pipeSet, oldMask, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    bool ok = true;
    bool brokenPipe = false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            brokenPipe = errno == EPIPE;
            ok = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (brokenPipe && !wasPending) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return ok;
}

// A device or file, open for the whole run.
class PathPrinterChannel : public PrinterChannel {
public:
    PathPrinterChannel(const std::string& path, bool create) {
        // Opened without blocking, so that a parallel-port driver does not
        // refuse or hold the open while the printer is off; the status is
        // read at each job instead. Writes then block as usual.
        int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        if (create) flags |= O_CREAT;
        fd_ = ::open(path.c_str(), flags, 0666);
        if (fd_ >= 0) {
            const int fl = ::fcntl(fd_, F_GETFL);
            if (fl >= 0) ::fcntl(fd_, F_SETFL, fl & ~O_NONBLOCK);
        }
    }
    ~PathPrinterChannel() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ready() override {
        if (fd_ < 0) return false;
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode)) {
            int status = 0;
            // Only a parallel-port device answers; any other character
            // device counts as ready because it could be opened.
            if (::ioctl(fd_, LPGETSTATUS, &status) == 0) {
                return printerStatusReady(pcPrinterStatus(static_cast<std::uint8_t>(status)));
            }
        }
        return true;
    }
    bool beginJob() override { return fd_ >= 0; }
    bool write(std::string_view bytes) override { return fd_ >= 0 && writeAll(fd_, bytes); }
    bool endJob() override { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A command that receives each job on its standard input.
class CommandPrinterChannel : public PrinterChannel {
public:
    explicit CommandPrinterChannel(std::string command) : command_(std::move(command)) {}
    ~CommandPrinterChannel() override {
        if (pid_ > 0) endJob();
    }
    bool ready() override { return ::access("/bin/sh", X_OK) == 0; }
    bool beginJob() override {
        if (pid_ > 0) endJob();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::string sh = "sh", dashC = "-c";
        char* argv[] = {sh.data(), dashC.data(), command_.data(), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[0]);
        if (rc != 0) {
            ::close(fds[1]);
            return false;
        }
        pid_ = pid;
        fd_ = fds[1];
        return true;
    }
    bool write(std::string_view bytes) override { return fd_ >= 0 && writeAll(fd_, bytes); }
    bool endJob() override {
        if (pid_ <= 0) return false;
        bool ok = true;
        if (fd_ >= 0 && ::close(fd_) != 0) ok = false;
        fd_ = -1;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid_, &status, 0);
        } while (r < 0 && errno == EINTR);
        pid_ = -1;
        return ok && r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::string command_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace

PrinterSetting parsePrinterSetting(const char* value) {
    PrinterSetting s;
    if (value == nullptr) {
        s.target = kDefaultPrinterDevice;
    } else if (value[0] == '|') {
        s.kind = PrinterSetting::Kind::Command;
        s.target = value + 1;
    } else {
        s.target = value;
    }
    return s;
}

std::unique_ptr<PrinterChannel> openPrinterChannel(const PrinterSetting& setting) {
    if (setting.kind == PrinterSetting::Kind::Command) return std::make_unique<CommandPrinterChannel>(setting.target);
    // The default device is never created; a path the user named is.
    return std::make_unique<PathPrinterChannel>(setting.target, setting.target != kDefaultPrinterDevice);
}

std::unique_ptr<PrinterChannel> openPrinterChannelFromEnvironment() {
    return openPrinterChannel(parsePrinterSetting(std::getenv("QUIRE_PRINTER")));
}

}  // namespace quire
