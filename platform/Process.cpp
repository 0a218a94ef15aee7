// Program files and program runs on Linux: name matching on the file layer's
// DOS-style lookup, argument splitting, posix_spawn and the errno to DOS
// code table.
#include "platform/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"

extern char** environ;

namespace quire {

int dosErrorCode(int error) {
    switch (error) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES: return 5;
    case ENOMEM: case E2BIG: return 8;
    case ENOEXEC: return 11;
    default: return kOtherExecError;
    }
}

std::vector<std::string> splitArguments(std::string_view parameters) {
    std::vector<std::string> args;
    std::string current;
    bool inWord = false, quoted = false;
    for (const char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) args.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current.push_back(c);
            inWord = true;
        }
    }
    if (inWord) args.push_back(current);
    return args;
}

int splitArgumentsInto(const char* program, const char* parameters, char* buffer, std::size_t bufferSize,
                       char** argv, int maxArgs) {
    int argc = 0;
    std::size_t used = 0;
    const auto add = [&](const char* begin, std::size_t length, bool dequote) {
        if (argc >= maxArgs - 1 || used + length + 1 > bufferSize) return;
        char* out = buffer + used;
        std::size_t k = 0;
        for (std::size_t i = 0; i < length; ++i) {
            if (dequote && begin[i] == '"') continue;
            out[k++] = begin[i];
        }
        out[k] = '\0';
        used += k + 1;
        argv[argc++] = out;
    };
    add(program, std::strlen(program), false);
    const char* p = parameters;
    while (*p != '\0') {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        const char* start = p;
        bool quoted = false;
        while (*p != '\0' && (quoted || *p != ' ')) {
            if (*p == '"') quoted = !quoted;
            ++p;
        }
        add(start, static_cast<std::size_t>(p - start), true);
    }
    argv[argc] = nullptr;
    return argc;
}

std::string findProgramFile(const std::string& path) {
    if (path.empty()) return {};
    if (path.find('/') == std::string::npos) return findFileInDirectory(".", path);
    // Relative to the current directory, spelt as the parts are on disk.
    return findFileInDirectory("", path);
}

std::string searchProgramPath(const std::string& name, const std::string& pathValue) {
    if (name.empty()) return {};
    std::string found = findProgramFile(name);
    if (!found.empty()) return found;
    // A name with a directory part is not looked for on PATH, as a shell does.
    if (name.find('/') != std::string::npos) return {};
    for (const std::string& dir : splitSearchPath(pathValue)) {
        found = findFileInDirectory(dir, name);
        if (!found.empty()) return found;
    }
    return {};
}

int execInPlace(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    return errno;
}

namespace {

// The signals whose handling a program gets as quire found it at start.
constexpr int kPassedSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGWINCH, SIGCHLD, SIGXFSZ};

// Which of them were ignored when quire started (under nohup, say). This is
// process-wide state of the operating system, read once, before the terminal
// backend or any command changes a handler.
struct StartSignals {
    bool recorded = false;
    sigset_t ignored;
};
StartSignals& startSignals() {
    static StartSignals s;
    return s;
}

}  // namespace

void recordStartSignals() {
    StartSignals& s = startSignals();
    sigemptyset(&s.ignored);
    for (const int sig : kPassedSignals) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) sigaddset(&s.ignored, sig);
    }
    s.recorded = true;
}

int spawnAndWait(const char* path, char* const argv[]) {
    const StartSignals& start = startSignals();
    struct sigaction ignore {}, oldInt {}, oldQuit {}, stop {}, oldStop {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    // A stop from the terminal (Ctrl+Z) stops quire with the program, as the
    // shell expects of a job; no handler of quire's may take the terminal's
    // modes back when the job is continued.
    stop.sa_handler = start.recorded && sigismember(&start.ignored, SIGTSTP) ? SIG_IGN : SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &oldStop);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    // Every passed signal goes back to its default handling unless it was
    // ignored at start, in which case the program inherits it ignored.
    for (const int sig : kPassedSignals) {
        if (!start.recorded || !sigismember(&start.ignored, sig)) sigaddset(&defaults, sig);
    }
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int error = posix_spawn(&pid, path, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (error == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    sigaction(SIGTSTP, &oldStop, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return dosErrorCode(error);
}

}  // namespace quire
