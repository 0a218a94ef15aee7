// The terminal backend: the terminal's own sequences from its terminfo entry
// (TerminalOutput), planned by the presenter (Presenter) and sent in one
// write per update; the terminal's bytes read in raw mode and turned into PC
// keys by the KeyReader. No curses screen is made.
//
// Presenting: the text screen (80 columns by screen.rows, 1-based) is shown
// at the terminal's top left. present() takes the frame; it reaches the
// terminal before the program next waits (for a key, a pause, a poll for a
// key), so a frame that is replaced before anyone could see it (the blank
// screen before the screen is given back) costs nothing.
//
// Giving the terminal back: leaveFullScreen and the destructor put the
// terminal's modes and the normal screen back. A SIGINT, SIGTERM or SIGHUP
// does the same with async-signal-safe calls and then ends the process with
// the signal's default action.
#include "platform/TerminalBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <vector>

#include "platform/KeyReader.h"
#include "platform/Presenter.h"
#include "platform/TerminalMaps.h"
#include "platform/TerminalOutput.h"

namespace quire {

namespace {

constexpr int kMinColumns = 80;
constexpr int kMinRows = 24;
constexpr int kMaxRows = 255;
constexpr int kEscapeDelayMs = 25;

std::string sizeMessage(int columns, int rows) {
    return "quire needs a terminal of at least 80 columns and 24 rows; this one has " + std::to_string(columns) +
           "x" + std::to_string(rows);
}

// What a signal handler needs to give the terminal back. A signal handler
// cannot be handed a value, so this one record (and the resize pipe) is the
// backend's only process-wide state; it is filled while the terminal is
// taken and cleared when it is given back.
struct SignalRestore {
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t shapeSet = 0;  // the cursor shape was changed: put the default back
    termios shellModes{};
    char text[256] = {};
    std::size_t length = 0;
    char shapeText[32] = {};
    std::size_t shapeLength = 0;
};
SignalRestore gSignalRestore;
// A resize (SIGWINCH) is told to the key loop through this pipe.
int gResizePipe[2] = {-1, -1};

void writeAllSafe(const char* text, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(STDOUT_FILENO, text + done, length - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

extern "C" void restoreTerminalOnSignal(int sig) {
    if (gSignalRestore.active) {
        const int saved = errno;
        if (gSignalRestore.shapeSet) writeAllSafe(gSignalRestore.shapeText, gSignalRestore.shapeLength);
        writeAllSafe(gSignalRestore.text, gSignalRestore.length);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &gSignalRestore.shellModes);
        errno = saved;
    }
    // SA_RESETHAND has put back the default action; the signal raised here
    // is delivered, and ends the process, as soon as this handler returns.
    ::raise(sig);
}

extern "C" void noteResize(int) {
    const int saved = errno;
    const char byte = 'r';
    if (gResizePipe[1] >= 0) (void)!::write(gResizePipe[1], &byte, 1);
    errno = saved;
}

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TtyTerminal final : public TerminalBackend {
public:
    TtyTerminal() = default;
    ~TtyTerminal() override;

    bool start(std::string& error);

    DisplayInfo display() override;
    void present(TextScreen& screen) override;
    KeyEvent waitKey() override;
    bool keyWaiting() override;
    void delay(int milliseconds) override;
    std::int64_t nowMs() override { return monotonicMs(); }
    void leaveFullScreen() override;
    void enterFullScreen() override;
    void writeStdout(std::string_view text) override;
    void waitKeyOnNormalScreen(std::string_view text, TextAttribute attr) override;
    void beep() override;
    void suspend() override;

private:
    void setUpKeys();
    void installSignalHandlers();
    void restoreSignalHandlers();
    void updateSignalText();
    void setRawModes();
    void flush();
    void send(std::string_view bytes) { writeToTerminal(STDOUT_FILENO, bytes); }

    // Reads what the terminal has sent, waiting up to `timeoutMs` (-1: until
    // something comes). Returns false when nothing came; `resized` is set
    // when a resize was noted meanwhile.
    bool readInput(int timeoutMs, bool& resized);
    std::optional<KeyEvent> nextKey(bool wait);
    std::optional<KeyEvent> handle(const DecodedKey& key);
    bool takeResize();
    KeyEvent resizeEvent();
    void showTooSmallNotice(int columns, int rows);

    TerminalCaps caps_;
    PresenterState state_;
    bool fullScreen_ = false;
    bool noColor_ = false;
    bool modesTaken_ = false;
    termios rawModes_{};

    // The frame taken by present() and not yet sent, with its scrolls; the
    // last frame sent, for the repaint after a suspend.
    TextScreen pending_;
    std::vector<ScrollOp> pendingScrolls_;
    bool havePending_ = false;
    TextScreen last_;
    bool haveLast_ = false;

    KeyReader reader_;
    std::int64_t incompleteSince_ = -1;  // when the reader last stopped at an incomplete sequence
    bool resizePending_ = false;
    std::deque<KeyEvent> pendingEvents_;

    struct sigaction oldActions_[std::size(kHandledSignals)] = {};
    struct sigaction oldWinch_ = {};
    bool signalsInstalled_ = false;
};

bool TtyTerminal::start(std::string& error) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        error = "quire needs a terminal: standard input and standard output must both be connected to one";
        return false;
    }
    if (!loadTerminalCaps(std::getenv("TERM"), STDOUT_FILENO, caps_, error)) return false;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
        ws.ws_col = 0;
        ws.ws_row = 0;
    }
    caps_.columns = ws.ws_col;
    caps_.rows = ws.ws_row;
    if (caps_.columns < kMinColumns || caps_.rows < kMinRows) {
        error = sizeMessage(caps_.columns, caps_.rows);
        return false;
    }
    if (::tcgetattr(STDIN_FILENO, &gSignalRestore.shellModes) != 0) {
        error = std::string("quire cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    const char* noColor = std::getenv("NO_COLOR");
    noColor_ = noColor != nullptr && noColor[0] != '\0';
    caps_.noColor = noColor_;

    setUpKeys();
    if (::pipe2(gResizePipe, O_CLOEXEC | O_NONBLOCK) != 0) gResizePipe[0] = gResizePipe[1] = -1;
    installSignalHandlers();
    rawModes_ = gSignalRestore.shellModes;
    rawModes_.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
    rawModes_.c_oflag &= static_cast<tcflag_t>(~OPOST);
    rawModes_.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    rawModes_.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB));
    rawModes_.c_cflag |= CS8;
    rawModes_.c_cc[VMIN] = 1;
    rawModes_.c_cc[VTIME] = 0;
    enterFullScreen();
    return true;
}

TtyTerminal::~TtyTerminal() {
    leaveFullScreen();
    restoreSignalHandlers();
}

void TtyTerminal::setUpKeys() {
    std::vector<KeySequence> table;
    table.reserve(2 * std::size(keyBindings()));
    auto add = [&](std::string bytes, PcKey key) {
        if (bytes.size() < 2 || bytes[0] != '\x1b') return;  // single characters are read as characters
        table.push_back(KeySequence{std::move(bytes), key});
    };
    // The terminal's own strings first: of equal sequences the first wins.
    for (const KeyBinding& binding : keyBindings()) add(capabilityString(binding.capability), binding.key);
    for (const KeyBinding& binding : keyBindings()) {
        for (const char* sequence : binding.sequences) {
            if (sequence == nullptr) break;
            add(sequence, binding.key);
        }
    }
    reader_ = KeyReader(std::move(table));
}

void TtyTerminal::installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = restoreTerminalOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) sigaction(kHandledSignals[i], &action, &oldActions_[i]);
    struct sigaction winch {};
    winch.sa_handler = noteResize;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &oldWinch_);
    signalsInstalled_ = true;
}

void TtyTerminal::restoreSignalHandlers() {
    if (!signalsInstalled_) return;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) sigaction(kHandledSignals[i], &oldActions_[i], nullptr);
    sigaction(SIGWINCH, &oldWinch_, nullptr);
    signalsInstalled_ = false;
}

// The bytes a signal handler sends: the whole screen as the scroll region,
// the pen reset, the cursor shown, keypad mode off and the normal screen.
void TtyTerminal::updateSignalText() {
    gSignalRestore.active = 0;
    std::string restore;
    if (!caps_.csr.empty()) restore += caps_.format(caps_.csr, 0, caps_.rows - 1);
    restore += caps_.sgr0 + caps_.cnorm + caps_.rmkx + (caps_.rmcup.empty() ? caps_.clear : caps_.rmcup);
    gSignalRestore.length = std::min(restore.size(), sizeof gSignalRestore.text);
    std::memcpy(gSignalRestore.text, restore.data(), gSignalRestore.length);
    gSignalRestore.shapeLength = std::min(caps_.resetShape.size(), sizeof gSignalRestore.shapeText);
    std::memcpy(gSignalRestore.shapeText, caps_.resetShape.data(), gSignalRestore.shapeLength);
    gSignalRestore.active = fullScreen_ ? 1 : 0;
}

void TtyTerminal::setRawModes() {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &rawModes_);
    modesTaken_ = true;
}

DisplayInfo TtyTerminal::display() {
    DisplayInfo info;
    info.rows = std::min(caps_.rows, kMaxRows);
    info.columns = caps_.columns;
    info.depth = caps_.depth;
    info.noColor = noColor_;
    return info;
}

void TtyTerminal::present(TextScreen& screen) {
    if (!fullScreen_) {
        screen.pendingScrolls.clear();
        return;
    }
    pendingScrolls_.insert(pendingScrolls_.end(), screen.pendingScrolls.begin(), screen.pendingScrolls.end());
    screen.pendingScrolls.clear();
    pending_.rows = screen.rows;
    pending_.cells = screen.cells;
    pending_.cursorX = screen.cursorX;
    pending_.cursorY = screen.cursorY;
    pending_.cursorStart = screen.cursorStart;
    pending_.cursorEnd = screen.cursorEnd;
    pending_.cursorVisible = screen.cursorVisible;
    pending_.blinkEnabled = screen.blinkEnabled;
    pending_.videoMode = screen.videoMode;
    havePending_ = true;
}

// Sends the frame present() took, if any.
void TtyTerminal::flush() {
    if (!havePending_) return;
    havePending_ = false;
    if (!fullScreen_) return;
    if (pending_.rows > caps_.rows) pending_.rows = caps_.rows;  // the terminal shrank meanwhile
    pending_.cells.resize(static_cast<std::size_t>(kScreenColumns * pending_.rows));
    const std::string bytes = planUpdate(caps_, state_, pending_, pendingScrolls_);
    pendingScrolls_.clear();
    if (!bytes.empty()) send(bytes);
    if (state_.shapeSet) gSignalRestore.shapeSet = 1;
    std::swap(last_, pending_);
    haveLast_ = true;
}

bool TtyTerminal::readInput(int timeoutMs, bool& resized) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gResizePipe[0], POLLIN, 0}};
    const nfds_t count = gResizePipe[0] >= 0 ? 2 : 1;
    const std::int64_t deadline = timeoutMs < 0 ? -1 : monotonicMs() + timeoutMs;
    for (;;) {
        int wait = -1;
        if (deadline >= 0) wait = static_cast<int>(std::max<std::int64_t>(0, deadline - monotonicMs()));
        const int r = ::poll(fds, count, wait);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return false;
        if (count == 2 && (fds[1].revents & POLLIN)) {
            char drain[16];
            while (::read(gResizePipe[0], drain, sizeof drain) > 0) {
            }
            resizePending_ = true;
            resized = true;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) {
                reader_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                return true;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // End of file or an error: the terminal is gone, as with a hangup.
            ::raise(SIGHUP);
            throw ProgramExit{129};
        }
        if (resized) return false;
    }
}

std::optional<KeyEvent> TtyTerminal::handle(const DecodedKey& key) {
    KeyEvent e;
    switch (key.action) {
    case KeyAction::Break: e.kind = KeyEvent::Kind::Break; return e;
    case KeyAction::Suspend: suspend(); return std::nullopt;
    case KeyAction::Escape:
    case KeyAction::Key:
        e.code = key.key.code;
        e.extended = key.key.extended;
        return e;
    case KeyAction::Ignore: break;
    }
    return std::nullopt;
}

// The next key from the bytes read so far and, with `wait`, from the
// terminal; without `wait` nothing blocks. A resize seen meanwhile is left
// in resizePending_.
std::optional<KeyEvent> TtyTerminal::nextKey(bool wait) {
    for (;;) {
        bool timedOut = incompleteSince_ >= 0 && monotonicMs() - incompleteSince_ >= kEscapeDelayMs;
        const KeyReader::Result r = reader_.next(timedOut);
        if (r.status == KeyReader::Status::Key) {
            incompleteSince_ = -1;
            if (const auto e = handle(r.key)) return e;
            continue;
        }
        bool resized = false;
        if (r.status == KeyReader::Status::Incomplete) {
            if (incompleteSince_ < 0) incompleteSince_ = monotonicMs();
            const int left = static_cast<int>(kEscapeDelayMs - (monotonicMs() - incompleteSince_));
            if (!readInput(wait ? std::max(left, 0) : 0, resized) && !resized && wait) {
                incompleteSince_ = monotonicMs() - kEscapeDelayMs;  // the delay has passed
                continue;
            }
            if (!wait) {
                if (monotonicMs() - incompleteSince_ >= kEscapeDelayMs) continue;
                return std::nullopt;
            }
            continue;
        }
        if (!wait) {
            if (!readInput(0, resized)) return std::nullopt;
            continue;
        }
        if (resizePending_) return std::nullopt;
        readInput(-1, resized);
        if (resizePending_ && reader_.empty()) return std::nullopt;
    }
}

bool TtyTerminal::takeResize() {
    if (!resizePending_) return false;
    resizePending_ = false;
    return true;
}

void TtyTerminal::showTooSmallNotice(int columns, int rows) {
    const std::string text = "Please enlarge the terminal to at least 80x24 (now " + std::to_string(columns) + "x" +
                             std::to_string(rows) + ")";
    send(caps_.sgr0 + caps_.clear + text.substr(0, static_cast<std::size_t>(std::max(columns, 1))));
    state_.valid = false;
    state_.penKnown = false;
    state_.cursorX = state_.cursorY = 0;
}

KeyEvent TtyTerminal::resizeEvent() {
    for (;;) {
        winsize ws{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            caps_.columns = ws.ws_col;
            caps_.rows = ws.ws_row;
        }
        // The region the terminal had is gone with its old size.
        state_.regionTop = 1;
        state_.regionBottom = caps_.rows;
        state_.valid = false;
        updateSignalText();
        if (caps_.columns >= kMinColumns && caps_.rows >= kMinRows) break;
        showTooSmallNotice(caps_.columns, caps_.rows);
        // Every key but the break key waits for the terminal to grow.
        for (;;) {
            const auto e = nextKey(true);
            if (e && e->kind == KeyEvent::Kind::Break) return *e;
            if (takeResize()) break;
        }
    }
    KeyEvent e;
    e.kind = KeyEvent::Kind::Resize;
    e.code = static_cast<std::uint8_t>(std::min(caps_.rows, kMaxRows));
    return e;
}

KeyEvent TtyTerminal::waitKey() {
    flush();
    for (;;) {
        if (!pendingEvents_.empty()) {
            const KeyEvent e = pendingEvents_.front();
            pendingEvents_.pop_front();
            return e;
        }
        if (takeResize()) return resizeEvent();
        if (const auto e = nextKey(true)) return *e;
    }
}

bool TtyTerminal::keyWaiting() {
    flush();
    // A resize stays queued for the next key read; on its own it is no key.
    for (const KeyEvent& e : pendingEvents_) {
        if (e.kind != KeyEvent::Kind::Resize) return true;
    }
    while (const auto e = nextKey(false)) {
        pendingEvents_.push_back(*e);
        if (e->kind != KeyEvent::Kind::Resize) return true;
    }
    return false;
}

void TtyTerminal::delay(int milliseconds) {
    flush();
    if (milliseconds <= 0) return;
    timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void TtyTerminal::beep() {
    flush();
    const std::string bell = capabilityString("bel");
    send(bell.empty() ? std::string("\a") : bell);
}

void TtyTerminal::leaveFullScreen() {
    // A frame not yet sent would only be seen for the moment before the
    // screen goes: it is dropped.
    havePending_ = false;
    pendingScrolls_.clear();
    if (!fullScreen_) return;
    gSignalRestore.active = 0;
    gSignalRestore.shapeSet = 0;
    send(planLeave(caps_, state_));
    if (modesTaken_) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSignalRestore.shellModes);
    modesTaken_ = false;
    fullScreen_ = false;
}

void TtyTerminal::enterFullScreen() {
    if (fullScreen_) return;
    setRawModes();
    fullScreen_ = true;
    send(planEnter(caps_, state_));
    updateSignalText();
}

void TtyTerminal::waitKeyOnNormalScreen(std::string_view text, TextAttribute attr) {
    if (fullScreen_) {
        waitKey();
        return;
    }
    // The program's output may not have ended its last line. A full line of
    // blanks then "\r" leaves the cursor at the start of the line it stood on
    // when that was at its first column (the wrap is deferred at the last
    // one), and at the start of the next line otherwise: the prompt always
    // gets a line of its own.
    std::string out;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
        out.assign(ws.ws_col, ' ');
        out.push_back('\r');
    }
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    out += "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]) + ";" +
           std::to_string(40 + kAnsi[bg]) + "m";
    out.append(text);
    out.append("\x1b[0m");
    writeStdout(out);
    termios saved{};
    const bool tty = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
    if (tty) {
        termios drain = saved;
        drain.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        drain.c_cc[VMIN] = 0;
        drain.c_cc[VTIME] = 1;  // 100 ms: the rest of a key's sequence
        ::tcsetattr(STDIN_FILENO, TCSANOW, &drain);
        char rest[32];
        while (::read(STDIN_FILENO, rest, sizeof rest) > 0) {
        }
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    writeStdout("\r\n");
}

void TtyTerminal::writeStdout(std::string_view text) {
    flush();
    send(text);
}

void TtyTerminal::suspend() {
    const bool wasFullScreen = fullScreen_;
    if (wasFullScreen) flush();
    leaveFullScreen();
    // Stop with the default action; execution goes on here when the shell
    // continues the process.
    struct sigaction defaultAction {}, previous {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGTSTP, &defaultAction, &previous);
    ::raise(SIGTSTP);
    sigaction(SIGTSTP, &previous, nullptr);
    if (wasFullScreen) {
        enterFullScreen();
        if (haveLast_) {
            TextScreen copy = last_;
            copy.pendingScrolls.clear();
            present(copy);
            flush();
        }
    }
}

}  // namespace

TerminalBackend::~TerminalBackend() = default;

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
    auto terminal = std::make_unique<TtyTerminal>();
    if (!terminal->start(error)) return nullptr;
    return terminal;
}

}  // namespace quire
