// The terminal backend on ncursesw: the one source file that includes the
// curses header.
//
// Presenting: the text screen (80 columns by screen.rows, 1-based) is drawn
// into curses' standard screen at rows 0..rows-1, columns 0..79 (a wider
// terminal shows it at its left). The recorded scrolls become scroll-region
// scrolls of the standard screen, done on our copy of the last presented
// cells as well, so only the rows that still differ are written afterwards
// and a one-line scroll costs about one row of output.
//
// Keys: the terminal input reader (TerminalInput) reads the terminal's bytes
// and decodes them with this terminal's terminfo key strings; curses reads
// nothing. While the screen is taken the keypad is in transmit mode and,
// unless turned off, mouse reporting in the SGR form is on for the wheel.
//
// Giving the terminal back: leaveFullScreen and the destructor turn the
// keypad and mouse modes off and end curses (shell modes, normal screen,
// cursor on). A SIGINT, SIGTERM, SIGHUP or SIGQUIT puts the terminal modes
// (and, while the screen is taken, the normal screen) back with
// async-signal-safe calls and then ends the process with the signal's
// default action; so does one that comes in the pause on the normal screen.
#include "platform/TerminalBackend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <vector>

#include "platform/TerminalInput.h"
#include "platform/TerminalMaps.h"
#include "platform/TerminfoKeys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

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
// cannot be handed a value, so this one record is the backend's only
// process-wide state; it is filled while the terminal is taken and cleared
// when it is given back.
struct SignalRestore {
    // 0: nothing to do; kRestoreScreen: the screen is taken (write `text`,
    // put the modes back); kRestoreModes: a wait on the normal screen has
    // changed the modes (put them back).
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t shapeSet = 0;  // the cursor shape was changed: put the default back
    termios shellModes{};
    char text[256] = {};
    std::size_t length = 0;
    char shapeText[32] = {};
    std::size_t shapeLength = 0;
};
SignalRestore gSignalRestore;
constexpr sig_atomic_t kRestoreScreen = 1, kRestoreModes = 2;

extern "C" void restoreTerminalOnSignal(int sig) {
    if (gSignalRestore.active) {
        const int saved = errno;
        auto writeAll = [](const char* text, std::size_t length) {
            std::size_t done = 0;
            while (done < length) {
                const ssize_t n = ::write(STDOUT_FILENO, text + done, length - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
        };
        if (gSignalRestore.active == kRestoreScreen) {
            if (gSignalRestore.shapeSet) writeAll(gSignalRestore.shapeText, gSignalRestore.shapeLength);
            writeAll(gSignalRestore.text, gSignalRestore.length);
        }
        ::tcsetattr(STDIN_FILENO, TCSANOW, &gSignalRestore.shellModes);
        errno = saved;
    }
    // SA_RESETHAND has put back the default action; the signal raised here
    // is delivered, and ends the process, as soon as this handler returns.
    ::raise(sig);
}

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Mouse reporting: button events in the SGR form (the wheel is all quire reads).
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

void appendCapability(std::string& out, const char* name) {
    const char* s = tigetstr(name);
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) out += s;
}

class CursesTerminal final : public TerminalBackend {
public:
    explicit CursesTerminal(TerminalOptions options) : options_(options) {}
    ~CursesTerminal() override;

    bool start(std::string& error);

    DisplayInfo display() override;
    void present(TextScreen& screen) override;
    KeyEvent waitKey() override;
    bool keyWaiting() override;
    void delay(int milliseconds) override;
    std::int64_t nowMs() override;
    void leaveFullScreen() override;
    void enterFullScreen() override;
    void writeStdout(std::string_view text) override;
    void waitKeyOnNormalScreen(std::string_view text, TextAttribute attr) override;
    void beep() override { ::beep(); }
    void suspend() override;

private:
    void setUpColours();
    void installSignalHandlers();
    void restoreSignalHandlers();
    void rebuildStyles(bool blinkEnabled);
    void applyScroll(const ScrollOp& op, int rows);
    void drawRow(const TextScreen& screen, int y);
    void placeCursor(const TextScreen& screen, int rows);
    void setCursorVisibility(int visibility);
    void setUnderlineCursor(bool underline);
    void repaintShown();

    bool readEvents(int timeoutMs);
    std::optional<KeyEvent> resizeEvent();
    bool takeNewSize();
    std::string inputModesOn() const;
    std::string inputModesOff() const;
    void showTooSmallNotice();

    SCREEN* screen_ = nullptr;
    bool fullScreen_ = false;
    ColourDepth depth_ = ColourDepth::Monochrome;
    bool noColor_ = false;

    // The cells as the terminal shows them (our copy of what curses has), and
    // which rows of it are known to be right.
    TextScreen shown_;
    std::vector<bool> rowValid_;
    bool repaintAll_ = true;
    bool styleBlink_ = true;
    bool stylesBuilt_ = false;
    std::array<attr_t, 256> styleAttrs_{};
    std::array<short, 256> stylePairs_{};
    int cursorVisibility_ = -1;
    // The terminal's cursor shape strings (DECSCUSR), where it has them:
    // the underline shape while quire shows its cursor, the default after.
    std::string underlineShape_;
    std::string defaultShape_;
    bool underlineSet_ = false;

    TerminalOptions options_;
    TerminfoKeys keyStrings_;
    std::unique_ptr<TerminalInput> input_;
    std::deque<KeyEvent> pendingEvents_;
    int knownRows_ = 0, knownColumns_ = 0;  // the size the last resize reported
    bool checkSize_ = false;                // look at the size before the next read

    struct sigaction oldActions_[std::size(kHandledSignals)] = {};
    bool signalsInstalled_ = false;
};

bool CursesTerminal::start(std::string& error) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        error = "quire needs a terminal: standard input and standard output must both be connected to one";
        return false;
    }
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
        (ws.ws_col < kMinColumns || ws.ws_row < kMinRows)) {
        error = sizeMessage(ws.ws_col, ws.ws_row);
        return false;
    }

    // Glyphs need a UTF-8 character type; without one (LANG unset) take C.UTF-8.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    if (::tcgetattr(STDIN_FILENO, &gSignalRestore.shellModes) != 0) {
        error = std::string("quire cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    set_escdelay(25);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        const char* term = std::getenv("TERM");
        error = std::string("quire cannot use this terminal (TERM=") + (term ? term : "") + ")";
        return false;
    }
    set_term(screen_);
    set_escdelay(25);
    fullScreen_ = true;
    if (COLS < kMinColumns || LINES < kMinRows) {
        error = sizeMessage(COLS, LINES);
        return false;  // the destructor ends curses
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    leaveok(stdscr, TRUE);
    setCursorVisibility(0);

    setUpColours();
    knownRows_ = LINES;
    knownColumns_ = COLS;
    keyStrings_ = currentTerminfoKeys();
    input_ = std::make_unique<TerminalInput>(STDIN_FILENO, keyStrings_.keys);

    std::string restore = inputModesOff();
    appendCapability(restore, "sgr0");
    appendCapability(restore, "cnorm");
    appendCapability(restore, "rmcup");
    gSignalRestore.length = std::min(restore.size(), sizeof gSignalRestore.text);
    std::memcpy(gSignalRestore.text, restore.data(), gSignalRestore.length);

    const char* setShape = tigetstr("Ss");
    const char* resetShape = tigetstr("Se");
    if (setShape != nullptr && setShape != reinterpret_cast<const char*>(-1) && resetShape != nullptr &&
        resetShape != reinterpret_cast<const char*>(-1) && std::strlen(resetShape) < sizeof gSignalRestore.shapeText) {
        underlineShape_ = tiparm(setShape, 4);  // steady underline
        defaultShape_ = resetShape;
        gSignalRestore.shapeLength = defaultShape_.size();
        std::memcpy(gSignalRestore.shapeText, defaultShape_.data(), gSignalRestore.shapeLength);
    }
    installSignalHandlers();
    gSignalRestore.active = kRestoreScreen;

    erase();
    wnoutrefresh(stdscr);
    doupdate();
    writeStdout(inputModesOn());
    return true;
}

CursesTerminal::~CursesTerminal() {
    gSignalRestore.active = 0;
    if (screen_ != nullptr) {
        if (!isendwin()) {
            writeStdout(inputModesOff());
            setUnderlineCursor(false);
            curs_set(1);
            endwin();
        }
        delscreen(screen_);
        screen_ = nullptr;
    }
    restoreSignalHandlers();
}

void CursesTerminal::setUpColours() {
    const char* noColor = std::getenv("NO_COLOR");
    noColor_ = noColor != nullptr && noColor[0] != '\0';
    depth_ = colourDepthFor(has_colors(), tigetnum("colors"), tigetnum("pairs"));
    if (noColor_ || depth_ == ColourDepth::Monochrome) return;
    start_color();
    depth_ = colourDepthFor(true, COLORS, COLOR_PAIRS);
    if (depth_ == ColourDepth::Monochrome) return;
    const PairColours defaults = pairColours(0, depth_);
    assume_default_colors(defaults.foreground, defaults.background);
    for (int pair = 1; pair < pairCount(depth_); ++pair) {
        const PairColours c = pairColours(pair, depth_);
        init_pair(static_cast<short>(pair), static_cast<short>(c.foreground), static_cast<short>(c.background));
    }
}

std::string CursesTerminal::inputModesOn() const {
    std::string out = keyStrings_.keypadOn;
    if (options_.mouse) out += kMouseOn;
    return out;
}

std::string CursesTerminal::inputModesOff() const {
    std::string out;
    if (options_.mouse) out += kMouseOff;
    out += keyStrings_.keypadOff;
    return out;
}

void CursesTerminal::installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = restoreTerminalOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) sigaction(kHandledSignals[i], &action, &oldActions_[i]);
    signalsInstalled_ = true;
}

void CursesTerminal::restoreSignalHandlers() {
    if (!signalsInstalled_) return;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) sigaction(kHandledSignals[i], &oldActions_[i], nullptr);
    signalsInstalled_ = false;
}

DisplayInfo CursesTerminal::display() {
    DisplayInfo info;
    info.rows = std::min(LINES, kMaxRows);
    info.columns = COLS;
    info.depth = depth_;
    info.noColor = noColor_;
    return info;
}

void CursesTerminal::rebuildStyles(bool blinkEnabled) {
    for (int attr = 0; attr < 256; ++attr) {
        const CellStyle style = cellStyle(static_cast<TextAttribute>(attr), depth_, noColor_, blinkEnabled);
        attr_t a = A_NORMAL;
        if (style.flags & kStyleBold) a |= A_BOLD;
        if (style.flags & kStyleBlink) a |= A_BLINK;
        if (style.flags & kStyleReverse) a |= A_REVERSE;
        if (style.flags & kStyleUnderline) a |= A_UNDERLINE;
        styleAttrs_[static_cast<std::size_t>(attr)] = a;
        stylePairs_[static_cast<std::size_t>(attr)] = static_cast<short>(style.pair);
    }
    styleBlink_ = blinkEnabled;
    stylesBuilt_ = true;
}

void CursesTerminal::applyScroll(const ScrollOp& op, int rows) {
    const int top = std::max(op.top, 1);
    const int bottom = std::min(op.bottom, rows);
    if (top > bottom || op.amount == 0) return;
    const int height = bottom - top + 1;
    const int shift = std::min(std::abs(op.amount), height);

    setscrreg(top - 1, bottom - 1);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, op.amount > 0 ? shift : -shift);
    scrollok(stdscr, FALSE);
    setscrreg(0, LINES - 1);

    // The same move on our copy; the rows that came in are blank in curses
    // and must be written.
    auto row = [&](int y) { return shown_.cells.begin() + TextScreen::index(1, y); };
    auto valid = [&](int y) { return rowValid_.begin() + (y - 1); };
    if (op.amount > 0) {
        std::move(row(top + shift), row(bottom + 1), row(top));
        std::move(valid(top + shift), valid(bottom + 1), valid(top));
        std::fill(valid(bottom - shift + 1), valid(bottom + 1), false);
    } else {
        std::move_backward(row(top), row(bottom - shift + 1), row(bottom + 1));
        std::move_backward(valid(top), valid(bottom - shift + 1), valid(bottom + 1));
        std::fill(valid(top), valid(top + shift), false);
    }
}

void CursesTerminal::drawRow(const TextScreen& screen, int y) {
    std::array<cchar_t, kScreenColumns> line{};
    for (int x = 1; x <= kScreenColumns; ++x) {
        const ScreenCell& cell = screen.at(x, y);
        const wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
        setcchar(&line[static_cast<std::size_t>(x - 1)], glyph, styleAttrs_[cell.attr], stylePairs_[cell.attr], nullptr);
    }
    mvadd_wchnstr(y - 1, 0, line.data(), kScreenColumns);
}

void CursesTerminal::setCursorVisibility(int visibility) {
    if (visibility == cursorVisibility_) return;
    curs_set(visibility);
    cursorVisibility_ = visibility;
}

// The PC cursor is an underline; where the terminal can change its cursor's
// shape, the shape is set while the cursor shows and put back on leaving.
void CursesTerminal::setUnderlineCursor(bool underline) {
    if (underline == underlineSet_ || underlineShape_.empty()) return;
    // Straight to the terminal: the shape does not depend on what curses
    // still holds back, and putp would leave it in stdio's buffer.
    writeStdout(underline ? underlineShape_ : defaultShape_);
    underlineSet_ = underline;
    gSignalRestore.shapeSet = underline ? 1 : 0;
}

void CursesTerminal::placeCursor(const TextScreen& screen, int rows) {
    const bool visible = screen.cursorVisible && (screen.cursorStart & 0x20) == 0 &&
                         screen.contains(screen.cursorX, screen.cursorY) && screen.cursorY <= rows;
    if (visible) {
        leaveok(stdscr, FALSE);
        wmove(stdscr, screen.cursorY - 1, screen.cursorX - 1);
    } else {
        leaveok(stdscr, TRUE);
    }
    setCursorVisibility(visible ? 1 : 0);
    if (visible) setUnderlineCursor(true);
}

void CursesTerminal::present(TextScreen& screen) {
    if (!fullScreen_) {
        screen.pendingScrolls.clear();
        return;
    }
    const int rows = std::min(screen.rows, LINES);
    if (shown_.rows != screen.rows || !stylesBuilt_ || styleBlink_ != screen.blinkEnabled) repaintAll_ = true;
    if (repaintAll_) {
        rebuildStyles(screen.blinkEnabled);
        shown_.resize(screen.rows);
        rowValid_.assign(static_cast<std::size_t>(screen.rows), false);
        repaintAll_ = false;
    } else {
        for (const ScrollOp& op : screen.pendingScrolls) applyScroll(op, rows);
    }
    screen.pendingScrolls.clear();

    for (int y = 1; y <= rows; ++y) {
        const auto first = screen.cells.begin() + TextScreen::index(1, y);
        const auto shownFirst = shown_.cells.begin() + TextScreen::index(1, y);
        if (rowValid_[static_cast<std::size_t>(y - 1)] && std::equal(first, first + kScreenColumns, shownFirst)) continue;
        drawRow(screen, y);
        std::copy(first, first + kScreenColumns, shownFirst);
        rowValid_[static_cast<std::size_t>(y - 1)] = true;
    }
    shown_.cursorX = screen.cursorX;
    shown_.cursorY = screen.cursorY;
    shown_.cursorStart = screen.cursorStart;
    shown_.cursorEnd = screen.cursorEnd;
    shown_.cursorVisible = screen.cursorVisible;
    shown_.blinkEnabled = screen.blinkEnabled;
    placeCursor(screen, rows);
    wnoutrefresh(stdscr);
    doupdate();
}

// Paints the last presented screen again from scratch (after a suspend).
void CursesTerminal::repaintShown() {
    TextScreen copy = shown_;
    copy.pendingScrolls.clear();
    repaintAll_ = true;
    clearok(curscr, TRUE);
    present(copy);
}

// Reads what the terminal gives within `timeoutMs` into pendingEvents_ (a
// suspend key suspends at once); false when nothing came in time.
bool CursesTerminal::readEvents(int timeoutMs) {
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

void CursesTerminal::showTooSmallNotice() {
    erase();
    const std::string text = "Please enlarge the terminal to at least 80x24 (now " + std::to_string(COLS) + "x" +
                             std::to_string(LINES) + ")";
    mvaddnstr(0, 0, text.c_str(), std::max(COLS, 1));
    leaveok(stdscr, TRUE);
    setCursorVisibility(0);
    wnoutrefresh(stdscr);
    doupdate();
    repaintAll_ = true;
}

// Takes the terminal's size as curses' size; false when it is the size last
// taken (or cannot be read). Curses may have seen a change made while a
// program ran before quire does; the change is still reported.
bool CursesTerminal::takeNewSize() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    if (ws.ws_row == knownRows_ && ws.ws_col == knownColumns_) return false;
    knownRows_ = ws.ws_row;
    knownColumns_ = ws.ws_col;
    if (ws.ws_row != LINES || ws.ws_col != COLS) resizeterm(ws.ws_row, ws.ws_col);
    return true;
}

// A changed size: while the terminal is too small a notice waits for it to
// grow (keys wait with it; Ctrl+C and the end of the terminal do not).
std::optional<KeyEvent> CursesTerminal::resizeEvent() {
    if (!takeNewSize()) return std::nullopt;
    while (COLS < kMinColumns || LINES < kMinRows) {
        showTooSmallNotice();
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
    erase();
    clearok(curscr, TRUE);
    repaintAll_ = true;
    KeyEvent e;
    e.kind = KeyEvent::Kind::Resize;
    e.code = static_cast<std::uint8_t>(std::min(LINES, kMaxRows));
    return e;
}

KeyEvent CursesTerminal::waitKey() {
    for (;;) {
        if (!pendingEvents_.empty()) {
            const KeyEvent e = pendingEvents_.front();
            pendingEvents_.pop_front();
            return e;
        }
        readEvents(-1);
    }
}

bool CursesTerminal::keyWaiting() {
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

void CursesTerminal::delay(int milliseconds) {
    doupdate();
    if (milliseconds > 0) napms(milliseconds);
}

std::int64_t CursesTerminal::nowMs() { return monotonicMs(); }

void CursesTerminal::leaveFullScreen() {
    if (!fullScreen_) return;
    gSignalRestore.active = 0;
    writeStdout(inputModesOff());
    setUnderlineCursor(false);
    def_prog_mode();
    endwin();
    fullScreen_ = false;
    cursorVisibility_ = -1;  // endwin showed the cursor
}

void CursesTerminal::enterFullScreen() {
    if (fullScreen_) return;
    reset_prog_mode();
    clearok(curscr, TRUE);
    writeStdout(inputModesOn());
    fullScreen_ = true;
    repaintAll_ = true;
    checkSize_ = true;
    gSignalRestore.active = kRestoreScreen;
}

// The pause after a program run: the prompt in ANSI colours under the
// program's output, one key read in non-canonical mode without echo through
// the key reader (so a key's whole sequence is one key), the shell's modes
// put back. A signal meanwhile puts them back too; a terminal that has gone
// away ends the wait, and the next key read reports it.
void CursesTerminal::waitKeyOnNormalScreen(std::string_view text, TextAttribute attr) {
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
        gSignalRestore.active = kRestoreModes;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    for (;;) {
        const TerminalInput::Result r = input_->next(-1);
        if (r.outcome == TerminalInput::Outcome::Key) break;
        if (r.outcome == TerminalInput::Outcome::Ended) {
            KeyEvent e;
            e.kind = KeyEvent::Kind::Hangup;
            pendingEvents_.push_back(e);
            break;
        }
    }
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        gSignalRestore.active = 0;
    }
    writeStdout("\r\n");
}

void CursesTerminal::writeStdout(std::string_view text) {
    fflush(stdout);  // curses output goes through stdout's buffer: keep the order
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

void CursesTerminal::suspend() {
    const bool wasFullScreen = fullScreen_;
    leaveFullScreen();
    // Stop with the default action whatever handler curses has put in place;
    // execution goes on here when the shell continues the process.
    struct sigaction defaultAction {}, previous {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGTSTP, &defaultAction, &previous);
    ::raise(SIGTSTP);
    sigaction(SIGTSTP, &previous, nullptr);
    if (wasFullScreen) {
        enterFullScreen();
        repaintShown();
    }
}

}  // namespace

TerminalBackend::~TerminalBackend() = default;

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error, TerminalOptions options) {
    auto terminal = std::make_unique<CursesTerminal>(options);
    if (!terminal->start(error)) return nullptr;
    return terminal;
}

}  // namespace quire
