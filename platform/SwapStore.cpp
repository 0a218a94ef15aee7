// The swap stores on memfd, mmap, files and statvfs, and the system's swap media.
#include "platform/SwapStore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/HeldSignals.h"
#include "platform/SignalCleanup.h"

namespace quire {

// Tests by creating a memfd and closing it at once, so a false answer can also mean that no
// descriptor was left.
bool expandedMemoryPresent() {
    const int fd = ::memfd_create("quire-probe", MFD_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Writes to ems only after both steps succeed, so a failure leaves it as it was. A descriptor
// already held there is replaced without being closed.
bool allocateExpandedPages(ExpandedMemory& ems, int pages) {
    if (pages <= 0) return false;
    const int fd = ::memfd_create("quire-expanded", MFD_CLOEXEC);
    if (fd < 0) return false;
    // A file-size limit below the pages makes this fail rather than end quire.
    HeldSignals held;
    // Both factors are widened first so the product is not computed in int.
    if (::ftruncate(fd, static_cast<off_t>(pages) * static_cast<off_t>(kExpandedPageSize)) != 0) {
        ::close(fd);
        return false;
    }
    ems.fd = fd;
    ems.pages = pages;
    return true;
}

// Reserves the address range only: with PROT_NONE any access faults until mapExpandedPage puts a
// page there.
bool mapPageFrame(ExpandedMemory& ems) {
    void* p = ::mmap(nullptr, kExpandedPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    ems.frame = static_cast<std::uint8_t*>(p);
    return true;
}

bool mapExpandedPage(ExpandedMemory& ems, int page) {
    if (ems.fd < 0 || ems.frame == nullptr || page < 0 || page >= ems.pages) return false;
    // MAP_FIXED replaces the page now in the frame, so the frame's address stays the same.
    // MAP_SHARED keeps what was written to the replaced page in the memfd; page 3 starts at offset
    // 3 * kExpandedPageSize.
    void* p = ::mmap(ems.frame, kExpandedPageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, ems.fd,
                     static_cast<off_t>(page) * static_cast<off_t>(kExpandedPageSize));
    return p != MAP_FAILED;
}

void releaseExpandedMemory(ExpandedMemory& ems) {
    if (ems.frame != nullptr) ::munmap(ems.frame, kExpandedPageSize);
    if (ems.fd >= 0) ::close(ems.fd);
    ems = ExpandedMemory{};
}

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    if (dir != nullptr && dir[0] != '\0') return dir;
    return "/tmp";
}

std::int64_t freeSpace(const std::string& directory) {
    struct statvfs fs {};
    if (::statvfs(directory.c_str(), &fs) != 0) return -1;
    // f_bavail leaves out blocks reserved for root and is counted in units of f_frsize: 1000
    // blocks of 4096 give 4096000 bytes. A full disk gives 0, a failed query -1.
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

bool createSwapFile(SwapFile& file, const std::string& path) {
    // O_EXCL fails on any existing name, even a symbolic link, so the file is always newly made
    // here.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    file.fd = fd;
    file.path = path;
    // Named only once the open has succeeded, or a signal could remove a file that was already
    // there.
    removeOnFatalSignal(path);
    return true;
}

// Reads and writes share one file offset, so the image can be read back only after a rewind.
bool seekSwapFile(SwapFile& file) {
    return ::lseek(file.fd, 0, SEEK_SET) == 0;
}

long writeSwapFile(SwapFile& file, const std::uint8_t* data, std::size_t length) {
    // A file-size limit below the image makes the write fail, not end quire.
    HeldSignals held;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(file.fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        // An error gives -1 even when part was written; a write of zero bytes ends with a short
        // count, so callers must compare the result with length.
        if (n <= 0) return n < 0 ? -1 : static_cast<long>(done);
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long readSwapFile(SwapFile& file, std::uint8_t* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(file.fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file gives a short count, not an error.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

void closeAndDeleteSwapFile(SwapFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    // Unlinked before the name is forgotten: a signal in between merely tries again, while the
    // other order could leave the file behind.
    if (!file.path.empty()) ::unlink(file.path.c_str());
    forgetOnFatalSignal();
    file = SwapFile{};
}

FileStamp inspectFile(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link is reported as not regular, whatever it
    // points to.
    if (::lstat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.regular = S_ISREG(st.st_mode);
    stamp.ownedByUser = st.st_uid == ::geteuid();
    stamp.modified = st.st_mtime;
    return stamp;
}

bool deleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// The quire:: prefix is needed here and below: without it the member would call itself.
bool SwapMedia::expandedMemoryPresent() { return quire::expandedMemoryPresent(); }
bool SwapMedia::allocateExpandedPages(ExpandedMemory& ems, int pages) { return quire::allocateExpandedPages(ems, pages); }
bool SwapMedia::mapPageFrame(ExpandedMemory& ems) { return quire::mapPageFrame(ems); }
bool SwapMedia::mapExpandedPage(ExpandedMemory& ems, int page) { return quire::mapExpandedPage(ems, page); }
void SwapMedia::pageCopiedBack(std::uint8_t*, std::size_t) {}
std::int64_t SwapMedia::freeSpace(const std::string& directory) { return quire::freeSpace(directory); }
bool SwapMedia::seekSwapFile(SwapFile& file) { return quire::seekSwapFile(file); }
long SwapMedia::writeSwapFile(SwapFile& file, const std::uint8_t* data, std::size_t length) {
    return quire::writeSwapFile(file, data, length);
}
long SwapMedia::readSwapFile(SwapFile& file, std::uint8_t* data, std::size_t length) {
    return quire::readSwapFile(file, data, length);
}
bool SwapMedia::releaseArena(MemoryArena& arena) { return quire::releaseArena(arena); }
bool SwapMedia::restoreArena(MemoryArena& arena) { return quire::restoreArena(arena); }

SwapMedia& systemSwapMedia() {
    static SwapMedia media;
    return media;
}

}  // namespace quire
