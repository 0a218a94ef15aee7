// The output file of a send-to-file job on Linux: plain system calls on the
// reader's path, a 1,024-byte buffer, and the three ways a job may end
// (finish, abandon after a write error, cancel by Esc).
#include "platform/TextFileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "pc/CodePage437.h"

namespace quire {
namespace {

constexpr std::size_t kBufferSize = 1024;
constexpr std::size_t kEofSearch = 128;
constexpr char kEofMark = 0x1A;
// An old file up to this size is kept in memory while it is overwritten in
// place, so that a cancel or a write error can put it back.
constexpr std::uint64_t kKeepOldLimit = 64u << 20;

// Every open: no controlling terminal, and never a wait for a FIFO's reader
// (O_NONBLOCK; a FIFO without one gives ENXIO).
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool writeAll(int fd, std::string_view bytes) { return writeWaiting(fd, bytes, {}) == WriteResult::Written; }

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

bool readAll(int fd, std::uint64_t size, std::string& out) {
    return readAt(fd, 0, out, static_cast<std::size_t>(size));
}

}  // namespace

TextForm textFormFromSetting(const char* value) {
    if (value == nullptr) return TextForm::Linux;
    const std::string v(value);
    if (v.size() == 3 && (v[0] | 0x20) == 'd' && (v[1] | 0x20) == 'o' && (v[2] | 0x20) == 's') return TextForm::Dos;
    return TextForm::Linux;
}

TextForm textFormFromEnvironment() { return textFormFromSetting(std::getenv("QUIRE_TEXT")); }

TextFileOutput::~TextFileOutput() {
    if (fd_ >= 0) cancel();
}

bool TextFileOutput::exists(const std::string& name) {
    if (name.empty()) return false;
    const int fd = ::open(name.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) return false;
    // A directory opens for reading here but is no file to append to or
    // overwrite: it counts as absent, and making it then fails.
    struct stat st {};
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return !directory;
}

bool TextFileOutput::open(const std::string& name, FileOutputMode mode, TextForm form) {
    if (fd_ >= 0 || name.empty()) return false;
    startJob(name, mode, form);
    if (mode == FileOutputMode::Create) {
        // Never over a file that appeared since the reader was asked.
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
        return fd_ >= 0;
    }
    if (mode == FileOutputMode::Overwrite) return openOverwrite(name);
    return openAppend(name);
}

void TextFileOutput::startJob(const std::string& name, FileOutputMode mode, TextForm form) {
    mode_ = mode;
    form_ = form;
    path_ = name;
    tempPath_.clear();
    target_.clear();
    cutAt_ = 0;
    cutTail_.clear();
    buffer_.clear();
    oldBytes_.clear();
    failed_ = false;
    cancelled_ = false;
    writeError_ = 0;
    regular_ = true;
    inPlace_ = false;
    oldKept_ = false;
}

bool TextFileOutput::openStandardOutput(TextForm form) {
    if (fd_ >= 0) return false;
    startJob(std::string(), FileOutputMode::Create, form);
    // Written in place as a device is: a cancel deletes nothing.
    regular_ = false;
    fd_ = STDOUT_FILENO;
    return true;
}

bool TextFileOutput::readerWentAway() const { return writeError_ == EPIPE; }

std::string TextFileOutput::writeErrorText() const { return std::strerror(writeError_); }

bool TextFileOutput::openOverwrite(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        // A device or pipe cannot be replaced; it is written in place.
        regular_ = false;
        fd_ = ::open(name.c_str(), O_WRONLY | kOpenFlags);
        return fd_ >= 0;
    }
    // A read-only file is refused as it would be by truncating it.
    if (::access(name.c_str(), W_OK) != 0) return false;
    // Follow symbolic links, so that the file they name is replaced.
    char resolved[PATH_MAX];
    target_ = ::realpath(name.c_str(), resolved) != nullptr ? std::string(resolved) : name;
    std::string pattern = directoryOf(target_) + "/." + baseNameOf(target_) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, st.st_mode & 07777);
        tempPath_ = pattern;
        fd_ = fd;
        return true;
    }
    if (errno != EACCES && errno != EPERM) return false;

    // The directory takes no new file: the file itself is written, from its
    // start, and cut to the new length when the job completes. Its old bytes
    // are kept to put back if the job does not complete.
    inPlace_ = true;
    fd_ = ::open(target_.c_str(), O_RDWR | kOpenFlags);
    if (fd_ < 0) fd_ = ::open(target_.c_str(), O_WRONLY | kOpenFlags);
    if (fd_ < 0) return false;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    oldKept_ = size <= kKeepOldLimit && readAll(fd_, size, oldBytes_);
    if (!oldKept_) oldBytes_.clear();
    return true;
}

bool TextFileOutput::openAppend(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        // A device or pipe: written at its end, with no mark to look for.
        regular_ = false;
        fd_ = ::open(name.c_str(), O_WRONLY | O_APPEND | kOpenFlags);
        return fd_ >= 0;
    }
    fd_ = ::open(name.c_str(), O_RDWR | kOpenFlags);
    if (fd_ < 0) return false;
    if (::fstat(fd_, &st) != 0) {
        closeFd();
        return false;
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

bool TextFileOutput::writeText(std::string_view cp437) {
    return write(form_ == TextForm::Linux ? std::string_view(screenTextToUtf8(cp437)) : cp437);
}

bool TextFileOutput::endLine() { return write(form_ == TextForm::Linux ? "\n" : "\r\n"); }

bool TextFileOutput::flush() {
    if (failed_) return false;
    if (!buffer_.empty()) {
        const WriteResult r = writeWaiting(fd_, buffer_, regular_ ? WaitPoll{} : waitPoll_);
        if (r == WriteResult::Failed) writeError_ = errno;
        if (r != WriteResult::Written) failed_ = true;
        if (r == WriteResult::Cancelled) cancelled_ = true;
    }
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
    const bool replacing = mode_ == FileOutputMode::Overwrite && regular_ && !inPlace_;
    if (ok && replacing && ::fsync(fd_) != 0) ok = false;
    if (ok && inPlace_) {
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(fd_, end) != 0) ok = false;
    }
    if (!ok && inPlace_) restoreOld();
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    if (replacing) {
        if (ok && ::rename(tempPath_.c_str(), target_.c_str()) != 0) ok = false;
        if (!ok) ::unlink(tempPath_.c_str());
    }
    return ok;
}

void TextFileOutput::restoreOld() {
    if (!oldKept_) return;
    if (::lseek(fd_, 0, SEEK_SET) == 0 && writeAll(fd_, oldBytes_)) {
        if (::ftruncate(fd_, static_cast<off_t>(oldBytes_.size())) != 0) {
            // Nothing more can be done: the old bytes are back, a longer tail may follow them.
        }
    }
}

void TextFileOutput::abandon() {
    if (fd_ < 0) return;
    buffer_.clear();
    // In place the old file is put back: a write error must not lose it.
    if (inPlace_) restoreOld();
    closeFd();
    if (mode_ == FileOutputMode::Overwrite && regular_ && !inPlace_) ::unlink(tempPath_.c_str());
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
            if (inPlace_) {
                restoreOld();
                closeFd();
                return;
            }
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
    std::unique_ptr<TextFileJob> open(const std::string& name, FileOutputMode mode, TextForm form) override {
        auto file = std::make_unique<TextFileOutput>();
        if (!file->open(name, mode, form)) return nullptr;
        return file;
    }
};

}  // namespace

TextFileStore& systemTextFiles() {
    static SystemTextFiles files;
    return files;
}

}  // namespace quire
