// The printer channel on Linux: a device or file opened once for appending,
// or a command started for each job with the job on its standard input; and
// the recording fake. Every descriptor the channel writes is non-blocking,
// so a printer that takes nothing only holds a write while the job's wait
// poll lets it.
#include "platform/PrinterChannel.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Process.h"

extern char** environ;

namespace quire {
namespace {

constexpr const char* kDefaultPrinterDevice = "/dev/lp0";
constexpr const char* kSpoolerProgram = "lp";
constexpr const char* kSpoolerCommand = "lp -o raw";

bool isRunnableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void sleepMilliseconds(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

// A device or file, open for the whole run.
class PathPrinterChannel : public PrinterChannel {
public:
    PathPrinterChannel(const std::string& path, bool create) {
        // Opened without blocking, so that a parallel-port driver does not
        // refuse or hold the open while the printer is off and a FIFO
        // without a reader is refused at once (ENXIO); the status is read at
        // each job instead. It stays non-blocking: writes wait through the
        // job's wait poll.
        int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        if (create) flags |= O_CREAT;
        fd_ = ::open(path.c_str(), flags, 0666);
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
    WriteResult write(std::string_view bytes, const WaitPoll& keepWaiting) override {
        if (fd_ < 0) return WriteResult::Failed;
        return writeWaiting(fd_, bytes, keepWaiting);
    }
    bool endJob(const WaitPoll&) override { return fd_ >= 0; }
    void cancelJob() override {}

private:
    int fd_ = -1;
};

// A command that receives each job on its standard input.
class CommandPrinterChannel : public PrinterChannel {
public:
    explicit CommandPrinterChannel(std::string command) : command_(std::move(command)) {}
    ~CommandPrinterChannel() override {
        if (pid_ > 0) cancelJob();
        reapLeftovers();
    }
    bool ready() override { return !program().empty(); }
    bool beginJob() override {
        if (pid_ > 0) cancelJob();
        reapLeftovers();
        const std::string path = program();
        if (path.empty()) return false;
        std::vector<std::string> words = splitArguments(command_);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);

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
        // Its own process group: the terminal's Ctrl+C and Ctrl+Z are keys
        // for quire, not signals for the printer command.
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[0]);
        if (rc != 0) {
            ::close(fds[1]);
            return false;
        }
        const int fl = ::fcntl(fds[1], F_GETFL);
        if (fl >= 0) ::fcntl(fds[1], F_SETFL, fl | O_NONBLOCK);
        pid_ = pid;
        fd_ = fds[1];
        return true;
    }
    WriteResult write(std::string_view bytes, const WaitPoll& keepWaiting) override {
        if (fd_ < 0) return WriteResult::Failed;
        return writeWaiting(fd_, bytes, keepWaiting);
    }
    bool endJob(const WaitPoll& keepWaiting) override {
        if (pid_ <= 0) return false;
        bool ok = true;
        if (fd_ >= 0 && ::close(fd_) != 0) ok = false;
        fd_ = -1;
        for (int waited = 0;; waited += kWaitPollMilliseconds) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r < 0 && errno == EINTR) continue;
            if (r == pid_) {
                pid_ = -1;
                return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            if (r < 0) {  // not ours to wait for (SIGCHLD ignored): it ran
                pid_ = -1;
                return ok;
            }
            if (waited >= kJobEndWaitMilliseconds) {
                // It has the whole job; it finishes on its own.
                leftovers_.push_back(pid_);
                pid_ = -1;
                return ok;
            }
            if (keepWaiting && !keepWaiting()) {
                cancelJob();
                return ok;
            }
            sleepMilliseconds(kWaitPollMilliseconds);
        }
    }
    void cancelJob() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        leftovers_.push_back(pid_);
        pid_ = -1;
        reapLeftovers();
    }

private:
    std::string program() const {
        const std::vector<std::string> words = splitArguments(command_);
        return words.empty() ? std::string() : findCommandProgram(words.front(), getEnvironment("PATH"));
    }
    // Collects commands of earlier jobs that have ended since.
    void reapLeftovers() {
        for (std::size_t i = 0; i < leftovers_.size();) {
            int status = 0;
            const pid_t r = ::waitpid(leftovers_[i], &status, WNOHANG);
            if (r == 0 || (r < 0 && errno == EINTR)) {
                ++i;
            } else {
                leftovers_.erase(leftovers_.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }

    std::string command_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::vector<pid_t> leftovers_;
};

// No printer: never ready.
class NoPrinterChannel : public PrinterChannel {
public:
    bool ready() override { return false; }
    bool beginJob() override { return false; }
    WriteResult write(std::string_view, const WaitPoll&) override { return WriteResult::Failed; }
    bool endJob(const WaitPoll&) override { return false; }
    void cancelJob() override {}
};

}  // namespace

std::string findCommandProgram(const std::string& command, const std::string& pathValue) {
    if (command.empty()) return {};
    if (command.find('/') != std::string::npos) return isRunnableFile(command) ? command : std::string();
    for (const std::string& dir : splitSearchPath(pathValue)) {
        const std::string candidate = joinPath(dir, command);
        if (isRunnableFile(candidate)) return candidate;
    }
    return {};
}

PrinterSetting defaultPrinterSetting(bool deviceExists, bool spoolerOnPath) {
    PrinterSetting s;
    if (deviceExists) {
        s.target = kDefaultPrinterDevice;
    } else if (spoolerOnPath) {
        s.kind = PrinterSetting::Kind::Command;
        s.target = kSpoolerCommand;
    } else {
        s.kind = PrinterSetting::Kind::None;
    }
    return s;
}

PrinterSetting parsePrinterSetting(const char* value) {
    if (value == nullptr) {
        struct stat st {};
        const bool device = ::stat(kDefaultPrinterDevice, &st) == 0 && S_ISCHR(st.st_mode);
        return defaultPrinterSetting(device, !findCommandProgram(kSpoolerProgram, getEnvironment("PATH")).empty());
    }
    PrinterSetting s;
    if (value[0] == '|') {
        s.kind = PrinterSetting::Kind::Command;
        s.target = value + 1;
    } else {
        s.target = value;
    }
    return s;
}

std::unique_ptr<PrinterChannel> openPrinterChannel(const PrinterSetting& setting) {
    switch (setting.kind) {
    case PrinterSetting::Kind::Command:
        return std::make_unique<CommandPrinterChannel>(setting.target);
    case PrinterSetting::Kind::None:
        return std::make_unique<NoPrinterChannel>();
    case PrinterSetting::Kind::Path:
        break;
    }
    // The default device is never created; a path the user named is.
    return std::make_unique<PathPrinterChannel>(setting.target, setting.target != kDefaultPrinterDevice);
}

std::unique_ptr<PrinterChannel> openPrinterChannelFromEnvironment() {
    return openPrinterChannel(parsePrinterSetting(std::getenv("QUIRE_PRINTER")));
}

}  // namespace quire
