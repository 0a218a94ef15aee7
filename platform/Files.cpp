// Files, directories, the environment and the search path for the rest of
// quire. Names from the PC world are looked up the DOS way: the exact
// spelling first, then any spelling that differs only in ASCII letter case,
// part by part for a name with a directory part; only regular files (or
// links to them) count as found. Paths are plain
// POSIX paths; fullPath normalises them lexically, without following links.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace quire {

namespace {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return b[i] == '\0';
}

}  // namespace

std::string getEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string currentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.c_str());
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string executablePath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<std::size_t>(n) < buffer.size()) return buffer.substr(0, static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);  // possibly cut: try again with more room
    }
}

std::string programPath() {
    // A memory file shows as "/memfd:NAME (deleted)".
    const std::string path = executablePath();
    const std::string memfd = "/memfd:", deleted = " (deleted)";
    if (path.rfind(memfd, 0) != 0) return path;
    std::string name = path.substr(memfd.size());
    if (name.size() >= deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
        name.resize(name.size() - deleted.size());
    }
    return !name.empty() && name[0] == '/' ? name : std::string();
}

std::string executableDirectory() {
    const std::string path = programPath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of `directory` called `name` that pass `accept`: the exact
// spelling first, then the spellings that differ only in letter case in
// byte order, so the answer does not depend on the order of the directory.
template <typename Accept>
std::vector<std::string> matchEntries(const std::string& directory, const std::string& name, Accept accept) {
    std::vector<std::string> found;
    const std::string exact = joinPath(directory, name);
    if (accept(exact)) found.push_back(exact);
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return found;
    std::vector<std::string> others;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name == name || !equalsIgnoringCase(name, entry->d_name)) continue;
        std::string candidate = joinPath(directory, entry->d_name);
        if (accept(candidate)) others.push_back(std::move(candidate));
    }
    ::closedir(dir);
    std::sort(others.begin(), others.end());
    found.insert(found.end(), others.begin(), others.end());
    return found;
}

// Matches the parts of `name` from `start` on within `directory`; each
// spelling of a directory part is tried in turn until one leads to the file.
std::string matchParts(const std::string& directory, const std::string& name, std::size_t start) {
    const std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) {
        const std::vector<std::string> files = matchEntries(directory, name.substr(start), isRegularFile);
        return files.empty() ? std::string() : files.front();
    }
    const std::string part = name.substr(start, slash - start);
    const std::size_t next = name.find_first_not_of('/', slash);
    if (next == std::string::npos) return std::string();  // ends in '/': names a directory
    if (part == "." || part == "..") return matchParts(joinPath(directory, part), name, next);
    for (const std::string& sub : matchEntries(directory, part, isDirectory)) {
        std::string found = matchParts(sub, name, next);
        if (!found.empty()) return found;
    }
    return std::string();
}

}  // namespace

std::string findFileInDirectory(const std::string& directory, const std::string& name) {
    if (name.empty()) return std::string();
    const std::string exact = joinPath(directory, name);
    if (isRegularFile(exact)) return exact;
    // A name with a directory part: each part is matched in turn, a
    // directory for each part but the last.
    const bool absolute = name.front() == '/';
    const std::size_t start = absolute ? name.find_first_not_of('/') : 0;
    if (start == std::string::npos) return std::string();
    return matchParts(absolute ? std::string(1, '/') : directory, name, start);
}

namespace {

// The smallest spelling of `name` other than the exact one that is a regular
// file in `directory` (see findFileInDirectory), read with getdents64 in
// large blocks.
std::string otherSpelling(const std::string& directory, const std::string& name) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::string();
    struct LinuxDirent {
        ino64_t d_ino;
        off64_t d_off;
        unsigned short d_reclen;
        unsigned char d_type;
        char d_name[1];
    };
    alignas(LinuxDirent) char buffer[32768];
    const char first = asciiLower(name[0]);
    std::string best;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += entry->d_reclen;
            if (asciiLower(entry->d_name[0]) != first || !equalsIgnoringCase(name, entry->d_name)) continue;
            const std::string candidate = joinPath(directory, entry->d_name);
            if (candidate == joinPath(directory, name) || !isRegularFile(candidate)) continue;
            if (best.empty() || candidate < best) best = candidate;
        }
    }
    ::close(fd);
    return best;
}

}  // namespace

std::string findFileInDirectories(const std::vector<std::string>& directories, const std::string& name) {
    if (name.empty()) return std::string();
    std::size_t exactAt = directories.size();
    std::string exact;
    for (std::size_t i = 0; i < directories.size(); ++i) {
        exact = joinPath(directories[i], name);
        if (isRegularFile(exact)) {
            exactAt = i;
            break;
        }
    }
    if (name.find('/') == std::string::npos) {
        std::vector<std::pair<dev_t, ino_t>> read;
        for (std::size_t i = 0; i < exactAt; ++i) {
            struct stat st {};
            if (::stat(directories[i].empty() ? "." : directories[i].c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
            const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
            // Read already, and found nothing there, or the search had ended.
            if (std::find(read.begin(), read.end(), id) != read.end()) continue;
            read.push_back(id);
            std::string other = otherSpelling(directories[i], name);
            if (!other.empty()) return other;
        }
    }
    return exactAt < directories.size() ? exact : std::string();
}

std::vector<std::string> splitSearchPath(const std::string& pathValue) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = pathValue.find(':', start);
        std::string entry = pathValue.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        entries.push_back(entry.empty() ? std::string(".") : entry);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return entries;
}

std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::string fullPath(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') absolute = joinPath(currentDirectory(), path);

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        std::size_t slash = absolute.find('/', start);
        if (slash == std::string::npos) slash = absolute.size();
        const std::string part = absolute.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    if (parts.empty()) return "/";
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::vector<std::uint8_t>> readFileRange(const std::string& path, std::uint64_t offset,
                                                       std::size_t length) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX) || length > static_cast<std::uint64_t>(LLONG_MAX) - offset)
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> data(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, data.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done < length) return std::nullopt;
    return data;
}

}  // namespace quire
