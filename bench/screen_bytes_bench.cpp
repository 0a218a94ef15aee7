// Terminal output per action: runs the built quire (the sample book) in an
// 80x25 pseudo-terminal with TERM=xterm-256color and counts the bytes it
// writes for the first screen, Enter from the section menu to the text, one
// line down, one page down and Alt+C. The figures are byte counts, not
// times: they are reported as counters of a single iteration.
//
// quire is looked for beside the build's bench folder (../quire from this
// executable); QUIRE_EXE in the environment names another one.
//
// The pseudo-terminal is read here directly with the C library (the byte
// count needs no terminal model), so this benchmark links nothing beyond
// what the benchmark folder gives every benchmark.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string quirePath() {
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
    explicit PtyRun(const std::string& program) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::unsetenv("LINES");
            ::unsetenv("COLUMNS");
            ::unsetenv("NO_COLOR");
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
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
            wait = idleMs;
        }
    }
    std::size_t act(std::string_view keys) {
        (void)!::write(master_, keys.data(), keys.size());
        return readQuiet();
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
};

void ScreenBytes80x25(benchmark::State& state) {
    const std::string program = quirePath();
    for (auto _ : state) {
        PtyRun run(program);
        if (!run.started()) {
            state.SkipWithError("cannot start quire in a pseudo-terminal");
            return;
        }
        const std::size_t first = run.readQuiet();
        if (first == 0) {
            state.SkipWithError(("quire wrote nothing: " + program).c_str());
            return;
        }
        state.counters["first_screen"] = static_cast<double>(first);
        state.counters["menu_enter"] = static_cast<double>(run.act("\r"));
        state.counters["line_down"] = static_cast<double>(run.act("\x1bOB"));
        state.counters["page_down"] = static_cast<double>(run.act("\x1b[6~"));
        state.counters["alt_c"] = static_cast<double>(run.act("\x1b" "c"));
        state.counters["line_down_2"] = static_cast<double>(run.act("\x1bOB"));
        run.act("q");
    }
}
BENCHMARK(ScreenBytes80x25)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
