// Running a bound book from memory: memfd_create and fexecve (see View.h).
#include "tools/quire-make/View.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quire::make {

std::string runInMemory(const std::vector<std::uint8_t>& program, const std::string& argv0,
                        const std::vector<std::string>& args) {
    // Close-on-exec: the book does not inherit a descriptor of its own
    // image (the kernel holds the file while it runs).
    // The memory file is named after the viewer the book was made from, so
    // that the book finds what lies beside that viewer (its help file,
    // quire-make); a name too long for a memory file gives a plain one.
    char* real = realpath(argv0.c_str(), nullptr);
    const std::string viewer = real != nullptr ? real : "";
    std::free(real);
    const int fd = memfd_create(!viewer.empty() && viewer.size() < 240 ? viewer.c_str() : "quire-book", MFD_CLOEXEC);
    if (fd < 0) return std::string("cannot make the book in memory: ") + std::strerror(errno);
    std::size_t done = 0;
    while (done < program.size()) {
        const ssize_t n = write(fd, program.data() + done, program.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string error = std::string("cannot make the book in memory: ") + std::strerror(errno);
            close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    fexecve(fd, argv.data(), environ);
    const std::string error = std::string("cannot run the book: ") + std::strerror(errno);
    close(fd);
    return error;
}

}  // namespace quire::make
