// The output file of a send-to-file job on Linux: plain system calls on the
// reader's path, a 1,024-byte buffer, and the three ways a job may end
// (finish, abandon after a write error, cancel by Esc).
#include "platform/TextFileOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace quire {
namespace {

constexpr std::size_t kBufferSize = 1024;
constexpr std::size_t kEofSearch = 128;
constexpr char kEofMark = 0x1A;

// Writes all bytes at the file position. A file-size limit makes the write
// fail with EFBIG instead of ending the process: SIGXFSZ is held back while
// writing and taken away again if the write raised it.
bool writeAll(int fd, std::string_view bytes) {
    sigset_t set, oldMask, pending;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &set, &oldMask);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGXFSZ) == 1;
    bool ok = true;
    bool tooBig = false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            tooBig = errno == EFBIG;
            ok = false;
            break;
        }
        if (n == 0) {
            ok = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (tooBig && !wasPending) {
        const timespec zero{0, 0};
        while (sigtimedwait(&set, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return ok;
}

bool readAt(int fd, std::uint64_t offset, std::string& out, std::size_t length) {
    out.assign(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TextFileOutput::~TextFileOutput() {
    if (fd_ >= 0) cancel();
}

bool TextFileOutput::exists(const std::string& name) {
    if (name.empty()) return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    // A directory opens for reading here but is no file to append to or
    // overwrite: it counts as absent, and making it then fails.
    struct stat st {};
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return !directory;
}

bool TextFileOutput::open(const std::string& name, FileOutputMode mode) {
    if (fd_ >= 0 || name.empty()) return false;
    mode_ = mode;
    path_ = name;
    tempPath_.clear();
    target_.clear();
    cutAt_ = 0;
    cutTail_.clear();
    buffer_.clear();
    failed_ = false;
    regular_ = true;

    if (mode == FileOutputMode::Create) {
        // Never over a file that appeared since the reader was asked.
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        return fd_ >= 0;
    }

    if (mode == FileOutputMode::Overwrite) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) return false;
        if (!S_ISREG(st.st_mode)) {
            // A device or pipe cannot be replaced; it is written in place.
            regular_ = false;
            fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            return fd_ >= 0;
        }
        // A read-only file is refused as it would be by truncating it.
        if (::access(name.c_str(), W_OK) != 0) return false;
        // Follow symbolic links, so that the file they name is replaced.
        char resolved[PATH_MAX];
        target_ = ::realpath(name.c_str(), resolved) != nullptr ? std::string(resolved) : name;
        std::string pattern = directoryOf(target_) + "/." + baseNameOf(target_) + ".XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return false;
        ::fchmod(fd, st.st_mode & 07777);
        tempPath_ = pattern;
        fd_ = fd;
        return true;
    }

    // Append.
    fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        closeFd();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        regular_ = false;
        return true;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    cutAt_ = size;
    const std::size_t tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEofSearch));
    std::string tail;
    if (tailLength > 0 && readAt(fd_, size - tailLength, tail, tailLength)) {
        const std::size_t mark = tail.find(kEofMark);
        if (mark != std::string::npos) {
            cutAt_ = size - tailLength + mark;
            cutTail_ = tail.substr(mark);
            if (::ftruncate(fd_, static_cast<off_t>(cutAt_)) != 0) {
                closeFd();
                return false;
            }
        }
    }
    if (::lseek(fd_, static_cast<off_t>(cutAt_), SEEK_SET) < 0) {
        cancel();
        return false;
    }
    return true;
}

bool TextFileOutput::write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) return flush();
    return true;
}

bool TextFileOutput::flush() {
    if (failed_) return false;
    if (!buffer_.empty() && !writeAll(fd_, buffer_)) failed_ = true;
    buffer_.clear();
    return !failed_;
}

void TextFileOutput::closeFd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TextFileOutput::finish() {
    if (fd_ < 0) return false;
    bool ok = flush();
    const bool replacing = mode_ == FileOutputMode::Overwrite && regular_;
    if (ok && replacing && ::fsync(fd_) != 0) ok = false;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    if (replacing) {
        if (ok && ::rename(tempPath_.c_str(), target_.c_str()) != 0) ok = false;
        if (!ok) ::unlink(tempPath_.c_str());
    }
    return ok;
}

void TextFileOutput::abandon() {
    if (fd_ < 0) return;
    buffer_.clear();
    closeFd();
    if (mode_ == FileOutputMode::Overwrite && regular_) ::unlink(tempPath_.c_str());
}

void TextFileOutput::cancel() {
    if (fd_ < 0) return;
    buffer_.clear();
    if (regular_) {
        switch (mode_) {
        case FileOutputMode::Create:
            closeFd();
            ::unlink(path_.c_str());
            return;
        case FileOutputMode::Overwrite:
            closeFd();
            ::unlink(tempPath_.c_str());
            return;
        case FileOutputMode::Append:
            if (::ftruncate(fd_, static_cast<off_t>(cutAt_)) == 0 && !cutTail_.empty() &&
                ::lseek(fd_, static_cast<off_t>(cutAt_), SEEK_SET) >= 0) {
                writeAll(fd_, cutTail_);
            }
            break;
        }
    }
    closeFd();
}

namespace {

class SystemTextFiles : public TextFileStore {
public:
    bool exists(const std::string& name) override { return TextFileOutput::exists(name); }
    std::unique_ptr<TextFileJob> open(const std::string& name, FileOutputMode mode) override {
        auto file = std::make_unique<TextFileOutput>();
        if (!file->open(name, mode)) return nullptr;
        return file;
    }
};

}  // namespace

TextFileStore& systemTextFiles() {
    static SystemTextFiles files;
    return files;
}

}  // namespace quire
