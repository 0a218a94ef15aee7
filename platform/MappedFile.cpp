// Read-only file mappings (see MappedFile.h). The descriptor is closed as
// soon as the mapping stands; it is opened close-on-exec, so a program
// started meanwhile never inherits it.
#include "platform/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/Files.h"

namespace quire {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

bool MappedFile::open(const std::string& path, std::string& error) {
    release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return false;
    }
    if (st.st_size == 0) {
        ::close(fd);
        return true;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    const int mapError = errno;
    ::close(fd);
    if (at == MAP_FAILED) {
        error = "cannot read " + path + ": " + std::strerror(mapError);
        return false;
    }
    data_ = static_cast<const std::uint8_t*>(at);
    size_ = size;
    mapped_ = true;
    return true;
}

bool MappedFile::openOwnProgram(std::string& error) {
    // The link in /proc opens the very file the process runs, also when it
    // was a memory file or has been replaced or removed since.
    if (open("/proc/self/exe", error)) return true;
    const std::string path = executablePath();
    return !path.empty() && open(path, error);
}

}  // namespace quire
