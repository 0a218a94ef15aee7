// The terminal backend: the terminal's own sequences from its terminfo entry
// (TerminalOutput), planned by the presenter (Presenter) and sent in one
// write per update; the terminal's bytes read in raw mode by the terminal
// input reader (TerminalInput: read and poll, the key decoder with this
// terminal's terminfo key strings, SIGWINCH). No curses screen is made.
// The keys come from standard input when that is a terminal, else (behind a
// pipe, as in pagers) from the controlling terminal, /dev/tty, whose modes
// are then the ones taken and given back.
// While the screen is taken the keypad is in transmit mode and either mouse
// reporting in the SGR form is on for the wheel (when asked for), or
// alternate scroll mode (DECSET 1007), in which a terminal that has it sends
// the wheel as arrow keys and leaves the mouse to the terminal's selection.
//
// Presenting: the text screen (80 columns by screen.rows, 1-based) is shown
// at the terminal's top left. present() takes the frame; it reaches the
// terminal before the program next waits (for a key, a pause, a poll for a
// key), so a frame that is replaced before anyone could see it (the blank
// screen before the screen is given back) costs nothing.
//
// Giving the terminal back: leaveFullScreen and the destructor put the
// terminal's modes and the normal screen back (mouse reporting off); taking
// it again after a program (or a suspend) first resets the modes that one
// may have left. The screen's writes wait for the terminal as long as it
// takes, and a signal interrupts them. A SIGINT, SIGTERM, SIGHUP or SIGQUIT
// gives the terminal back with async-signal-safe calls, writing only what
// the terminal takes within about a second (a terminal that has stopped
// reading never holds quire's end), removes the file named for fatal
// signals (the swap file), and ends the process with the signal's default
// action; one that comes in the pause on the normal screen puts the modes
// back.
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

#include "pc/Attributes.h"
#include "pc/CodePage437.h"
#include "platform/Presenter.h"
#include "platform/SignalCleanup.h"
#include "platform/TerminalInput.h"
#include "platform/TerminalMaps.h"
#include "platform/TerminfoKeys.h"
#include "platform/TerminalOutput.h"

namespace quire {

namespace {

constexpr int kMinColumns = 80;
constexpr int kMinRows = 24;
constexpr int kMaxRows = 255;

std::string sizeMessage(int columns, int rows) {
    return "quire needs a terminal of at least 80 columns and 24 rows; this one has " + std::to_string(columns) +
           "x" + std::to_string(rows);
}

// What a signal handler needs to give the terminal back. A signal handler
// cannot be handed a value, so this one record (and the resize pipe) is the
// backend's only process-wide state; it is filled while the terminal is
// taken and cleared when it is given back.
struct SignalRestore {
    // 0: nothing to do; kRestoreScreen: the screen is taken (write `text`,
    // put the modes back); kRestoreModes: a wait on the normal screen has
    // changed the modes (write `pauseText`, put the modes back).
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t shapeSet = 0;  // the cursor shape was changed: put the default back
    termios shellModes{};
    int keysFd = STDIN_FILENO;  // the terminal the keys come from, whose modes are taken
    char text[256] = {};
    std::size_t length = 0;
    char shapeText[32] = {};
    std::size_t shapeLength = 0;
    char pauseText[256] = {};
    std::size_t pauseLength = 0;
};
SignalRestore gSignalRestore;
constexpr sig_atomic_t kRestoreScreen = 1, kRestoreModes = 2;

// How long a signal that ends quire waits for a terminal that does not read.
constexpr long kRestoreDeadlineMs = 1000;

long msUntil(const timespec& deadline) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

// Writes what the terminal takes before `deadline` and never blocks
// (`fd` is non-blocking): a terminal that has stopped reading gets what
// fits. False when not all of it went. Async-signal-safe.
bool writeBeforeDeadline(int fd, const char* text, std::size_t length, const timespec& deadline) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, text + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const long left = msUntil(deadline);
            if (left <= 0) return false;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

// The restore bytes for a signal: within the first half of the deadline as
// the terminal takes them; a terminal that has stopped reading then loses
// what it has not read yet (a frame it will never need) and gets CAN, which
// ends any sequence cut short, and the restore bytes again, in the time
// left. Async-signal-safe.
void writeRestore(int fd, const char* text, std::size_t length, const timespec& deadline) {
    timespec half = deadline;
    half.tv_nsec -= kRestoreDeadlineMs / 2 * 1000000L;
    while (half.tv_nsec < 0) {
        half.tv_nsec += 1000000000L;
        --half.tv_sec;
    }
    if (writeBeforeDeadline(fd, text, length, half)) return;
    ::tcflush(fd, TCOFLUSH);
    static constexpr char kCancel = '\x18';
    if (writeBeforeDeadline(fd, &kCancel, 1, deadline)) writeBeforeDeadline(fd, text, length, deadline);
}

extern "C" void restoreTerminalOnSignal(int sig) {
    const int saved = errno;
    removeFileForFatalSignal();
    const sig_atomic_t active = gSignalRestore.active;
    gSignalRestore.active = 0;  // a second ending signal finds nothing left to do
    if (active) {
        // The writes may not wait for the terminal: the descriptor is made
        // non-blocking for them (and put back, as the shell shares it), and
        // they end by a deadline.
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        const bool madeNonBlocking = flags >= 0 && (flags & O_NONBLOCK) == 0 &&
                                     ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += kRestoreDeadlineMs / 1000;
        deadline.tv_nsec += kRestoreDeadlineMs % 1000 * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
        char text[sizeof gSignalRestore.shapeText + sizeof gSignalRestore.text + sizeof gSignalRestore.pauseText];
        std::size_t length = 0;
        const auto add = [&](const char* part, std::size_t n) {
            for (std::size_t i = 0; i < n && length < sizeof text; ++i) text[length++] = part[i];
        };
        if (active == kRestoreScreen) {
            if (gSignalRestore.shapeSet) add(gSignalRestore.shapeText, gSignalRestore.shapeLength);
            add(gSignalRestore.text, gSignalRestore.length);
        } else {
            add(gSignalRestore.pauseText, gSignalRestore.pauseLength);
        }
        writeRestore(STDOUT_FILENO, text, length, deadline);
        ::tcsetattr(gSignalRestore.keysFd, TCSANOW, &gSignalRestore.shellModes);
        if (madeNonBlocking) ::fcntl(STDOUT_FILENO, F_SETFL, flags);
    }
    errno = saved;
    // SA_RESETHAND has put back the default action; the signal raised here
    // is delivered, and ends the process, as soon as this handler returns.
    ::raise(sig);
}

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Mouse reporting: button events in the SGR form (the wheel is all quire reads).
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
// Alternate scroll: the wheel as cursor keys while the alternate screen shows.
constexpr std::string_view kAltScrollOn = "\x1b[?1007h";
constexpr std::string_view kAltScrollOff = "\x1b[?1007l";

class TtyTerminal final : public TerminalBackend {
public:
    explicit TtyTerminal(TerminalOptions options) : options_(options) {}
    ~TtyTerminal() override;

    bool start(std::string& error);

    DisplayInfo display() override;
    void present(const TextScreen& screen, std::span<const ScrollOp> scrolls) override;
    KeyEvent waitKey() override;
    bool keyWaiting() override;
    void delay(int milliseconds) override;
    std::int64_t nowMs() override { return monotonicMs(); }
    void leaveFullScreen() override;
    void enterFullScreen() override;
    void writeStdoutLine(std::string_view text) override;
    KeyEvent waitKeyOnNormalScreen(int row, std::string_view text, TextAttribute attr) override;
    void beep() override;
    void suspend() override;

private:
    void installSignalHandlers();
    void restoreSignalHandlers();
    void updateSignalText();
    void setRawModes();
    void flush();
    void send(std::string_view bytes) { writeToTerminal(STDOUT_FILENO, bytes); }

    // Reads what the terminal gives within `timeoutMs` into pendingEvents_
    // (a suspend key suspends at once); false when nothing came in time.
    bool readEvents(int timeoutMs);
    std::optional<KeyEvent> resizeEvent();
    bool takeNewSize();
    std::string mouseOn() const { return std::string(options_.mouse ? kMouseOn : kAltScrollOn); }
    std::string mouseOff() const { return std::string(options_.mouse ? kMouseOff : kAltScrollOff); }
    void showTooSmallNotice(int columns, int rows);
    // The bytes that end the pause after a program on a terminal of
    // `now`'s size, with the cursor on the prompt's row, the last: the modes
    // reset, the cursor at the start of that row and shown.
    static std::string endOfPauseText(const TerminalCaps& now);
    // What a signal in that pause sends: the same and a line end.
    static void setPauseSignalText(const TerminalCaps& now);

    TerminalCaps caps_;
    PresenterState state_;
    bool fullScreen_ = false;
    bool noColor_ = false;
    bool modesTaken_ = false;
    // The terminal has been given away since it was last taken: whatever
    // had it (a program, the shell while quire was suspended) may have left
    // modes behind, which taking it again resets.
    bool givenAway_ = false;
    termios rawModes_{};

    // The frame taken by present() and not yet sent, with its scrolls; the
    // last frame sent, for the repaint after a suspend.
    TextScreen pending_;
    std::vector<ScrollOp> pendingScrolls_;
    bool havePending_ = false;
    TextScreen last_;
    bool haveLast_ = false;

    TerminalOptions options_;
    int keysFd_ = STDIN_FILENO;  // standard input, or /dev/tty opened for the keys
    bool ownKeysFd_ = false;
    std::unique_ptr<TerminalInput> input_;
    std::deque<KeyEvent> pendingEvents_;
    bool checkSize_ = false;  // look at the size before the next read (the screen was given back)

    struct sigaction oldActions_[std::size(kHandledSignals)] = {};
    bool signalsInstalled_ = false;
};

bool TtyTerminal::start(std::string& error) {
    if (!::isatty(STDOUT_FILENO)) {
        error = "quire needs a terminal: standard output is not connected to one";
        return false;
    }
    if (!::isatty(STDIN_FILENO)) {
        // Standard input is a pipe or a file: the keys come from the
        // controlling terminal, as in pagers.
        const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 || !::isatty(fd)) {
            if (fd >= 0) ::close(fd);
            error = "quire needs a terminal for its keys: standard input is not one and there is no controlling terminal";
            return false;
        }
        keysFd_ = fd;
        ownKeysFd_ = true;
    }
    if (!loadTerminalCaps(std::getenv("TERM"), STDOUT_FILENO, caps_, error)) return false;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
    const TerminalSize size = chooseTerminalSize({ws.ws_row, ws.ws_col}, std::getenv("LINES"), std::getenv("COLUMNS"),
                                                 terminfoSize());
    caps_.columns = size.columns;
    caps_.rows = size.rows;
    if (caps_.columns < kMinColumns || caps_.rows < kMinRows) {
        error = sizeMessage(caps_.columns, caps_.rows);
        return false;
    }
    gSignalRestore.keysFd = keysFd_;
    if (::tcgetattr(keysFd_, &gSignalRestore.shellModes) != 0) {
        error = std::string("quire cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    const char* noColor = std::getenv("NO_COLOR");
    noColor_ = noColor != nullptr && noColor[0] != '\0';
    caps_.noColor = noColor_;

    input_ = std::make_unique<TerminalInput>(keysFd_, currentTerminfoKeys().keys);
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
    input_.reset();
    if (ownKeysFd_) ::close(keysFd_);
}

void TtyTerminal::installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = restoreTerminalOnSignal;
    // One restore at a time: the other ending signals wait for it (and
    // then find the process gone).
    sigemptyset(&action.sa_mask);
    for (const int sig : kHandledSignals) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) sigaction(kHandledSignals[i], &action, &oldActions_[i]);
    signalsInstalled_ = true;
}

void TtyTerminal::restoreSignalHandlers() {
    if (!signalsInstalled_) return;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) sigaction(kHandledSignals[i], &oldActions_[i], nullptr);
    signalsInstalled_ = false;
}

// The bytes a signal handler sends: the whole screen as the scroll region,
// the pen reset, the cursor shown, keypad mode off and the normal screen.
void TtyTerminal::updateSignalText() {
    gSignalRestore.active = 0;
    std::string restore;
    if (!caps_.csr.empty()) restore += caps_.format(caps_.csr, 0, caps_.rows - 1);
    restore += mouseOff() + caps_.sgr0 + caps_.cnorm + caps_.rmkx + (caps_.rmcup.empty() ? caps_.clear : caps_.rmcup);
    gSignalRestore.length = std::min(restore.size(), sizeof gSignalRestore.text);
    std::memcpy(gSignalRestore.text, restore.data(), gSignalRestore.length);
    gSignalRestore.shapeLength = std::min(caps_.resetShape.size(), sizeof gSignalRestore.shapeText);
    std::memcpy(gSignalRestore.shapeText, caps_.resetShape.data(), gSignalRestore.shapeLength);
    setPauseSignalText(caps_);
    gSignalRestore.active = fullScreen_ ? kRestoreScreen : 0;
}

void TtyTerminal::setRawModes() {
    ::tcsetattr(keysFd_, TCSANOW, &rawModes_);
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

void TtyTerminal::present(const TextScreen& screen, std::span<const ScrollOp> scrolls) {
    // Given back, the terminal shows none of it: the next frame is painted whole.
    if (!fullScreen_) return;
    pendingScrolls_.insert(pendingScrolls_.end(), scrolls.begin(), scrolls.end());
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

bool TtyTerminal::readEvents(int timeoutMs) {
    if (checkSize_) {
        // The terminal may have been resized while it was given back.
        checkSize_ = false;
        if (const auto resized = resizeEvent()) {
            pendingEvents_.push_back(*resized);
            return true;
        }
    }
    const TerminalInput::Result r = input_->next(timeoutMs);
    KeyEvent e;
    switch (r.outcome) {
    case TerminalInput::Outcome::TimedOut: return false;
    case TerminalInput::Outcome::Ended:
        e.kind = KeyEvent::Kind::Hangup;
        pendingEvents_.push_back(e);
        return true;
    case TerminalInput::Outcome::Resize:
        if (const auto resized = resizeEvent()) pendingEvents_.push_back(*resized);
        return true;
    case TerminalInput::Outcome::Key: break;
    }
    switch (r.key.kind) {
    case TerminalKey::Kind::Suspend: suspend(); return true;
    case TerminalKey::Kind::Break: e.kind = KeyEvent::Kind::Break; break;
    case TerminalKey::Kind::WheelUp:
    case TerminalKey::Kind::WheelDown:
        e.kind = KeyEvent::Kind::Wheel;
        e.wheel = r.key.kind == TerminalKey::Kind::WheelUp ? -1 : 1;
        break;
    case TerminalKey::Kind::Key:
        e.code = r.key.key.code;
        e.extended = r.key.key.extended;
        break;
    }
    pendingEvents_.push_back(e);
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

// Takes the terminal's size; false when it is the size last taken (or
// cannot be read).
bool TtyTerminal::takeNewSize() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    if (ws.ws_col == caps_.columns && ws.ws_row == caps_.rows) return false;
    caps_.columns = ws.ws_col;
    caps_.rows = ws.ws_row;
    // The region the terminal had is gone with its old size.
    state_.regionTop = 1;
    state_.regionBottom = caps_.rows;
    state_.valid = false;
    updateSignalText();
    return true;
}

// A changed size: while the terminal is too small a notice waits for it to
// grow (keys wait with it; Ctrl+C and the end of the terminal do not).
std::optional<KeyEvent> TtyTerminal::resizeEvent() {
    if (!takeNewSize()) return std::nullopt;
    while (caps_.columns < kMinColumns || caps_.rows < kMinRows) {
        showTooSmallNotice(caps_.columns, caps_.rows);
        const TerminalInput::Result r = input_->next(-1);
        KeyEvent e;
        if (r.outcome == TerminalInput::Outcome::Resize) {
            takeNewSize();
        } else if (r.outcome == TerminalInput::Outcome::Ended) {
            e.kind = KeyEvent::Kind::Hangup;
            return e;
        } else if (r.outcome == TerminalInput::Outcome::Key && r.key.kind == TerminalKey::Kind::Break) {
            e.kind = KeyEvent::Kind::Break;
            return e;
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
        readEvents(-1);
    }
}

bool TtyTerminal::keyWaiting() {
    flush();
    for (;;) {
        // Wheel notches mean nothing to a job that polls; a resize stays
        // queued for the next key read, but on its own it is no key.
        std::erase_if(pendingEvents_, [](const KeyEvent& e) { return e.kind == KeyEvent::Kind::Wheel; });
        for (const KeyEvent& e : pendingEvents_) {
            if (e.kind != KeyEvent::Kind::Resize) return true;
        }
        if (!readEvents(0)) return false;
    }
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
    gSignalRestore.shapeSet = 0;
    // A signal while these bytes wait for the terminal still finds the
    // screen taken, and gives it back itself.
    send(mouseOff() + planLeave(caps_, state_));
    if (modesTaken_) ::tcsetattr(keysFd_, TCSANOW, &gSignalRestore.shellModes);
    gSignalRestore.active = 0;
    modesTaken_ = false;
    fullScreen_ = false;
    givenAway_ = true;
}

void TtyTerminal::enterFullScreen() {
    if (fullScreen_) return;
    setRawModes();
    fullScreen_ = true;
    send((givenAway_ ? planEnterAgain(caps_, state_) : planEnter(caps_, state_)) + mouseOn());
    givenAway_ = false;
    checkSize_ = true;
    updateSignalText();
}

std::string TtyTerminal::endOfPauseText(const TerminalCaps& now) {
    return planModeReset(now) + planRegionReset(now) + now.format(now.cup, now.rows - 1, 0) + now.cnorm;
}

void TtyTerminal::setPauseSignalText(const TerminalCaps& now) {
    const std::string pause = endOfPauseText(now) + "\r\n";
    gSignalRestore.pauseLength = std::min(pause.size(), sizeof gSignalRestore.pauseText);
    std::memcpy(gSignalRestore.pauseText, pause.data(), gSignalRestore.pauseLength);
}

// The pause after a program run: the prompt in ANSI colours on the given
// row, under the program's output, the cursor hidden; one key read in
// non-canonical mode without echo; the modes put back; a signal meanwhile
// puts them back too.
KeyEvent TtyTerminal::waitKeyOnNormalScreen(int row, std::string_view text, TextAttribute attr) {
    if (fullScreen_) return waitKey();
    // The size now (the terminal may have been resized while the program
    // ran; taking the screen again reports that as a resize): the prompt
    // stays on the screen.
    winsize ws{};
    const bool sized = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
    TerminalCaps now = caps_;
    if (sized) {
        now.columns = ws.ws_col;
        now.rows = ws.ws_row;
        setPauseSignalText(now);
    }
    row = std::clamp(row, 1, now.rows);
    // First the modes that leave the cursor where the program left it, so
    // that what follows is written as it is meant.
    std::string out = now.civis + planModeReset(now);
    // The program's output may not have ended its last line. A full line of
    // blanks then "\r" leaves the cursor at the start of the line it stood on
    // when that was at its first column (the wrap is deferred at the last
    // one), and at the start of the next line otherwise: the prompt never
    // stands on the output's last line.
    if (sized) {
        out.append(ws.ws_col, ' ');
        out.push_back('\r');
    }
    // The scroll region and origin mode go back without losing the cursor's
    // line (DECSC/DECRC around them), so the prompt's row is the screen's.
    out += planRegionResetInPlace(now);
    out += now.format(now.cup, row - 1, 0) + now.el;
    const int fg = foregroundOf(attr), bg = backgroundOf(attr);
    out += "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + ansiColour(fg & 7)) + ";" +
           std::to_string(40 + ansiColour(bg)) + "m";
    out += glyphsToUtf8(text);  // no byte of a book reaches the terminal as itself
    out.append("\x1b[0m");
    termios saved{};
    const bool tty = ::tcgetattr(keysFd_, &saved) == 0;
    gSignalRestore.active = kRestoreModes;
    if (tty) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(keysFd_, TCSANOW, &raw);
    }
    send(out);
    // One key through the key reader (a key's whole sequence is one key);
    // Ctrl+C is a break, as at every other wait; a terminal that has gone
    // away ends the wait as a hangup.
    KeyEvent e;
    for (;;) {
        const TerminalInput::Result r = input_->next(-1);
        if (r.outcome == TerminalInput::Outcome::Key) {
            if (r.key.kind == TerminalKey::Kind::Break) e.kind = KeyEvent::Kind::Break;
            if (r.key.kind == TerminalKey::Kind::Key) {
                e.code = r.key.key.code;
                e.extended = r.key.key.extended;
            }
            break;
        }
        if (r.outcome == TerminalInput::Outcome::Ended) {
            e.kind = KeyEvent::Kind::Hangup;
            break;
        }
    }
    // The prompt's line ends; the modes the program left are gone on the
    // normal screen too, for a way out from here.
    send("\r\n" + endOfPauseText(now));
    if (tty) ::tcsetattr(keysFd_, TCSANOW, &saved);
    gSignalRestore.active = 0;
    return e;
}

void TtyTerminal::writeStdoutLine(std::string_view text) {
    flush();
    // Every byte as its glyph: no byte of a book reaches the terminal as itself.
    send(glyphsToUtf8(text) + "\r\n");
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
            present(last_, {});
            flush();
        }
    }
}

}  // namespace

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

TerminalBackend::~TerminalBackend() = default;

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error, TerminalOptions options) {
    auto terminal = std::make_unique<TtyTerminal>(options);
    if (!terminal->start(error)) return nullptr;
    return terminal;
}

}  // namespace quire
