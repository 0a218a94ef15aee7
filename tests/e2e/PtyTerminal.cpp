// End-to-end test harness: a program in a pseudo-terminal, read back through
// libvterm. Rows and columns are 1-based here and 0-based in libvterm.
#include "tests/e2e/PtyTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/Utf8.h"

namespace quire::e2e {

namespace {

// The steady clock does not follow changes of the system time, so a deadline made from it keeps
// its length.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The default flag is tested first because libvterm sets it beside the colour's type: a default
// colour would otherwise come out as an index or as -2.
int colourIndex(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;
}

}  // namespace

PtyTerminal::PtyTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer, not a copy, and calls through it for as long as
    // the model lives.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, &PtyTerminal::onMoveCursor, &PtyTerminal::onSetTermProp, nullptr, nullptr, nullptr, nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Without an alternate buffer libvterm refuses the switch to it, and altScreen_ would stay
    // false.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &PtyTerminal::onOutput, this);
}

PtyTerminal::~PtyTerminal() {
    // Once the exit code has been collected the pid may belong to another process, so the signal
    // goes out only before that. The blocking reap then leaves no zombie.
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    if (outputHold_ >= 0) ::close(outputHold_);
    if (master_ >= 0) ::close(master_);
    if (stderrPipe_ >= 0) ::close(stderrPipe_);
    vterm_free(vt_);
}

void PtyTerminal::setEnv(const std::string& name, std::optional<std::string> value) { env_[name] = std::move(value); }

// Forks the program onto a new pseudo-terminal. The parent keeps the master side and, if asked
// for, the read end of the stderr pipe; the child applies the environment, signal mask and limits,
// then executes the program. A failed exec still returns true here and shows up later as exit code
// 127.
bool PtyTerminal::start(const std::string& program, const std::vector<std::string>& args, std::string* error) {
    int errPipe[2] = {-1, -1};
    // Close-on-exec removes both pipe ends from the program; the copy dup2 makes on descriptor 2
    // does not inherit the flag and stays open.
    if (captureStderr_ && ::pipe2(errPipe, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(reported_ ? reported_->first : rows_);
    ws.ws_col = static_cast<unsigned short>(reported_ ? reported_->second : columns_);

    // Everything the child needs is prepared before the fork.
    std::map<std::string, std::optional<std::string>> env = {
        {"TERM", std::string("xterm-256color")}, {"LINES", std::nullopt}, {"COLUMNS", std::nullopt},
        {"NO_COLOR", std::nullopt}};
    // Values from setEnv replace the defaults above, so a test can even remove TERM.
    for (const auto& [name, value] : env_) env[name] = value;
    std::vector<std::string> argStrings;
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // The pointers lead into argStrings, which must not change from here to the exec. execv needs
    // the closing null.
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        if (error) *error = std::string("forkpty: ") + std::strerror(errno);
        if (errPipe[0] >= 0) {
            ::close(errPipe[0]);
            ::close(errPipe[1]);
        }
        return false;
    }
    if (pid == 0) {
        // Done in the child, so the test process keeps its own environment.
        for (const auto& [name, value] : env) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        // Must follow forkpty, which has just put standard error on the terminal.
        if (errPipe[1] >= 0) ::dup2(errPipe[1], STDERR_FILENO);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        // The mask replaces the inherited one and survives the exec, so the program starts with
        // just the signals in blocked_ held back.
        sigset_t mask;
        sigemptyset(&mask);
        for (const int sig : blocked_) sigaddset(&mask, sig);
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
        // Signals that dump core leave no core file behind the tests.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Negative means no limit was asked for; 0 is a real limit.
        if (fileSizeLimit_ >= 0) {
            const rlimit fileSize{static_cast<rlim_t>(fileSizeLimit_), static_cast<rlim_t>(fileSizeLimit_)};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
        }
        ::execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and buffered output
        // copied from the test process.
        const char* msg = "exec failed\n";
        (void)!::write(STDERR_FILENO, msg, std::strlen(msg));
        ::_exit(127);
    }
    pid_ = pid;
    // Close-on-exec keeps the master out of programs started later; a copy held there would keep
    // the terminal open after hangUp.
    master_ = master;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // With the parent's write end closed, a read can report the end once the program's side is
    // gone. Non-blocking mode lets drainStderr stop when the pipe is merely empty.
    if (errPipe[1] >= 0) {
        ::close(errPipe[1]);
        stderrPipe_ = errPipe[0];
        ::fcntl(stderrPipe_, F_SETFL, O_NONBLOCK);
    }
    return true;
}

// Repeats after partial writes and interruptions; on another error, or with the master closed, the
// rest is dropped without a report.
void PtyTerminal::send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && master_ >= 0) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

bool PtyTerminal::readOutput(int timeoutMs) {
    if (closed_ || master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    // An interruption counts as progress, so that pump does not take it for silence.
    if (r < 0 && errno == EINTR) return true;
    if (r <= 0) return false;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {  // EIO: the program and its children have closed the terminal
        closed_ = true;
        return false;
    }
    totalBytes_ += static_cast<std::size_t>(n);
    raw_.append(buffer, static_cast<std::size_t>(n));
    // The model may answer a query in these bytes at once: onOutput then writes to the program
    // from inside this call.
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
    return true;
}

// Every read starts the idle wait anew, and the limit is checked between reads. With 200 and
// 10000, a wait begun at 9990 ms can last until about 10190 ms.
std::size_t PtyTerminal::pump(int idleMs, int limitMs) {
    const std::size_t before = totalBytes_;
    const std::int64_t end = nowMs() + limitMs;
    while (nowMs() < end) {
        if (!readOutput(idleMs)) break;
    }
    drainStderr();
    return totalBytes_ - before;
}

bool PtyTerminal::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const std::int64_t end = nowMs() + timeoutMs;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // time-out of 0.
    while (!done()) {
        if (nowMs() >= end) return false;
        if (!readOutput(50) && closed_) {
            // No more terminal output can come, but the stderr text just drained may still satisfy
            // the condition.
            drainStderr();
            return done();
        }
    }
    drainStderr();
    return true;
}

// The model and the kernel's record of the size change together; cell() takes its bounds from
// rows_ and columns_.
void PtyTerminal::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (master_ >= 0) ::ioctl(master_, TIOCSWINSZ, &ws);
}

bool PtyTerminal::alternateScroll() const {
    // libvterm does not keep this mode: the last of the program's own
    // sequences for it counts.
    const std::size_t on = raw_.rfind("\x1b[?1007h"), off = raw_.rfind("\x1b[?1007l");
    // With "on" found at byte 40 and "off" at 12 the mode is on; with "off" at 90 it is off. Never
    // switched on counts as off.
    return on != std::string::npos && (off == std::string::npos || on > off);
}

void PtyTerminal::wheel(int notches, int x, int y) {
    const bool asKeys = mouseMode_ == 0 && altScreen_ && alternateScroll();
    for (int i = 0; i < std::abs(notches); ++i) {
        if (asKeys) {
            // In the cursor-key mode the program set (smkx: ESC O A).
            vterm_keyboard_key(vt_, notches < 0 ? VTERM_KEY_UP : VTERM_KEY_DOWN, VTERM_MOD_NONE);
        } else {
            // A button report carries the last position given to the model, so the move comes
            // first. Buttons 4 and 5 are wheel up and down: -2 notches press button 4 twice. With
            // mouse reporting off libvterm sends nothing.
            vterm_mouse_move(vt_, y - 1, x - 1, VTERM_MOD_NONE);
            vterm_mouse_button(vt_, notches < 0 ? 4 : 5, true, VTERM_MOD_NONE);
        }
    }
}

void PtyTerminal::holdOutput(bool held) {
    if (master_ < 0) return;
    // Opens the program's side of the terminal once and keeps it for the later release. While it
    // is open, the program's end alone does not bring the EIO that sets closed_.
    if (outputHold_ < 0) {
        const char* name = ::ptsname(master_);
        if (name == nullptr) return;
        outputHold_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (outputHold_ < 0) return;
    }
    ::tcflow(outputHold_, held ? TCOOFF : TCOON);
}

void PtyTerminal::hangUp() {
    if (master_ >= 0) ::close(master_);
    // At -1 the other methods skip the terminal, and closed_ makes the wait loops stop expecting
    // output.
    master_ = -1;
    closed_ = true;
}

// A position off the screen gives empty text and default colours, whereas a blank cell on it gives
// " ".
TerminalCell PtyTerminal::cell(int x, int y) const {
    TerminalCell out;
    VTermScreenCell c{};
    VTermPos pos{y - 1, x - 1};
    if (x < 1 || y < 1 || x > columns_ || y > rows_ || !vterm_screen_get_cell(screen_, pos, &c)) return out;
    // A cell may hold a base character and combining marks; a zero ends the list early.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) appendUtf8(out.text, c.chars[i]);
    if (out.text.empty()) out.text.push_back(' ');
    out.foreground = colourIndex(c.fg, true);
    out.background = colourIndex(c.bg, false);
    out.bold = c.attrs.bold;
    out.underline = c.attrs.underline != 0;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    return out;
}

// Byte offsets in the result match columns only as long as the characters before them are ASCII.
std::string PtyTerminal::rowText(int y) const {
    std::string s;
    for (int x = 1; x <= columns_; ++x) s += cell(x, y).text;
    return s;
}

std::string PtyTerminal::screenText() const {
    std::string s;
    for (int y = 1; y <= rows_; ++y) s += rowText(y) + "\n";
    return s;
}

// Collects the exit status once. Options of 0 wait for the end; WNOHANG returns at once, with
// waitpid giving 0 while the program runs.
void PtyTerminal::reap(int options) {
    if (pid_ <= 0 || exitCode_) return;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, options);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return;
    // Signals follow the shell's convention: SIGKILL, 9, gives 137.
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
}

bool PtyTerminal::running() {
    reap(WNOHANG);
    return pid_ > 0 && !exitCode_;
}

// Keeps reading while it waits, since a program blocked on a full terminal could not reach its
// end.
std::optional<int> PtyTerminal::waitExit(int timeoutMs) {
    const std::int64_t end = nowMs() + timeoutMs;
    while (!exitCode_ && nowMs() < end) {
        if (!readOutput(20)) {
            reap(WNOHANG);
            // On a closed terminal readOutput returns immediately; the pause keeps this loop from
            // spinning.
            if (closed_ && !exitCode_) ::usleep(10000);
        }
        reap(WNOHANG);
    }
    // What the program wrote just before it ended.
    while (readOutput(50)) {
    }
    drainStderr();
    return exitCode_;
}

std::optional<int> PtyTerminal::waitExitUnread(int timeoutMs) {
    const std::int64_t end = nowMs() + timeoutMs;
    while (!exitCode_ && nowMs() < end) {
        reap(WNOHANG);
        if (!exitCode_) ::usleep(10000);
    }
    return exitCode_;
}

// While captured_ is set, onOutput appends the model's bytes here and the program receives
// nothing. Up gives ESC O A in application cursor mode and ESC [ A otherwise.
std::string PtyTerminal::keyBytes(VTermKey key) {
    std::string out;
    captured_ = &out;
    vterm_keyboard_key(vt_, key, VTERM_MOD_NONE);
    captured_ = nullptr;
    return out;
}

// With bracketed paste on, the result is the start and end markers with nothing between them.
std::string PtyTerminal::pasteBytes() {
    std::string out;
    captured_ = &out;
    vterm_keyboard_start_paste(vt_);
    vterm_keyboard_end_paste(vt_);
    captured_ = nullptr;
    return out;
}

bool PtyTerminal::lineModesOn() const {
    // On Linux, asking the master gives the modes of the program's side.
    termios t{};
    if (master_ < 0 || ::tcgetattr(master_, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
}

// Equal strings before and after a run mean that the flags and control characters printed here
// were restored.
std::string PtyTerminal::modes() const {
    termios t{};
    if (master_ < 0 || ::tcgetattr(master_, &t) != 0) return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%x:%x:%x:%x", static_cast<unsigned>(t.c_iflag),
                  static_cast<unsigned>(t.c_oflag), static_cast<unsigned>(t.c_cflag), static_cast<unsigned>(t.c_lflag));
    std::string out = buffer;
    for (int i = 0; i < NCCS; ++i) {
        std::snprintf(buffer, sizeof buffer, ":%x", static_cast<unsigned>(t.c_cc[i]));
        out += buffer;
    }
    return out;
}

void PtyTerminal::drainStderr() {
    if (stderrPipe_ < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(stderrPipe_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Ends both on an empty pipe and at its end, so calls may be repeated at any time.
        if (n <= 0) break;
        stderr_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string PtyTerminal::stderrText() {
    drainStderr();
    return stderr_;
}

// The property decides which member of the value union is valid. Returning 1 tells libvterm the
// change was accepted.
int PtyTerminal::onSetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
    if (prop == VTERM_PROP_MOUSE) self->mouseMode_ = value->number;
    return 1;
}

int PtyTerminal::onMoveCursor(VTermPos pos, VTermPos, int, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    self->cursorX_ = pos.col + 1;
    self->cursorY_ = pos.row + 1;
    return 1;
}

void PtyTerminal::onOutput(const char* s, std::size_t len, void* user) {
    // Answers of the terminal model (cursor reports and the like) go to the
    // program, unless a probe has asked for them.
    auto* self = static_cast<PtyTerminal*>(user);
    if (self->captured_ != nullptr) {
        self->captured_->append(s, len);
        return;
    }
    self->send(std::string_view(s, len));
}

}  // namespace quire::e2e
