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
// Keys: curses reads and decodes the terminal's sequences; the codes it gives
// are mapped to PC keys through the capability table of TerminalMaps, built
// from this terminal's terminfo when the terminal is opened.
//
// Giving the terminal back: leaveFullScreen and the destructor end curses
// (shell modes, normal screen, cursor on). A SIGINT, SIGTERM or SIGHUP puts
// the terminal modes and the normal screen back with async-signal-safe calls
// and then ends the process with the signal's default action.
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
#include <unordered_map>
#include <vector>

#include "platform/TerminalMaps.h"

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
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t shapeSet = 0;  // the cursor shape was changed: put the default back
    termios shellModes{};
    char text[256] = {};
    std::size_t length = 0;
    char shapeText[32] = {};
    std::size_t shapeLength = 0;
};
SignalRestore gSignalRestore;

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
        if (gSignalRestore.shapeSet) writeAll(gSignalRestore.shapeText, gSignalRestore.shapeLength);
        writeAll(gSignalRestore.text, gSignalRestore.length);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &gSignalRestore.shellModes);
        errno = saved;
    }
    // SA_RESETHAND has put back the default action; the signal raised here
    // is delivered, and ends the process, as soon as this handler returns.
    ::raise(sig);
}

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

void appendCapability(std::string& out, const char* name) {
    const char* s = tigetstr(name);
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) out += s;
}

struct RawKey {
    int status = OK;  // OK: a character; KEY_CODE_YES: a curses key code
    wint_t code = 0;
};

class CursesTerminal final : public TerminalBackend {
public:
    CursesTerminal() = default;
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
    void setUpKeys();
    void installSignalHandlers();
    void restoreSignalHandlers();
    void rebuildStyles(bool blinkEnabled);
    void applyScroll(const ScrollOp& op, int rows);
    void drawRow(const TextScreen& screen, int y);
    void placeCursor(const TextScreen& screen, int rows);
    void setCursorVisibility(int visibility);
    void setUnderlineCursor(bool underline);
    void repaintShown();

    std::optional<RawKey> readRaw(bool wait);
    std::optional<KeyEvent> decode(RawKey raw);
    KeyEvent resizeEvent();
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

    std::unordered_map<int, PcKey> keyCodes_;
    std::deque<RawKey> pushedBack_;
    std::deque<KeyEvent> pendingEvents_;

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
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, TRUE);
    setCursorVisibility(0);

    setUpColours();
    setUpKeys();

    std::string restore;
    appendCapability(restore, "sgr0");
    appendCapability(restore, "cnorm");
    appendCapability(restore, "rmkx");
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
    gSignalRestore.active = 1;

    erase();
    wnoutrefresh(stdscr);
    doupdate();
    return true;
}

CursesTerminal::~CursesTerminal() {
    gSignalRestore.active = 0;
    if (screen_ != nullptr) {
        if (!isendwin()) {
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

void CursesTerminal::setUpKeys() {
    // Codes of our own for keys this terminal's terminfo does not name.
    int ownCode = KEY_MAX + 1;
    for (const KeyBinding& binding : keyBindings()) {
        int code = 0;
        const char* s = tigetstr(binding.capability);
        if (s != nullptr && s != reinterpret_cast<const char*>(-1) && s[0] != '\0') code = std::max(0, key_defined(s));
        for (const char* sequence : binding.sequences) {
            if (sequence == nullptr) break;
            if (key_defined(sequence) != 0) continue;  // taken (or a prefix of a longer key) here
            if (code == 0) code = ownCode++;
            define_key(sequence, code);
        }
        if (code != 0) keyCodes_.emplace(code, binding.key);
    }
    keyCodes_.emplace(KEY_ENTER, PcKey{13, false});
    keyCodes_.emplace(KEY_BACKSPACE, PcKey{8, false});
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

std::optional<RawKey> CursesTerminal::readRaw(bool wait) {
    if (!pushedBack_.empty()) {
        const RawKey k = pushedBack_.front();
        pushedBack_.pop_front();
        return k;
    }
    if (!wait) nodelay(stdscr, TRUE);
    std::optional<RawKey> result;
    for (;;) {
        wint_t code = 0;
        const int status = wget_wch(stdscr, &code);
        if (status != ERR) {
            result = RawKey{status, code};
            break;
        }
        if (!wait) break;
        // Interrupted by a signal (a resize, a resume): read again.
    }
    if (!wait) nodelay(stdscr, FALSE);
    return result;
}

std::optional<KeyEvent> CursesTerminal::decode(RawKey raw) {
    auto keyEvent = [](PcKey key) {
        KeyEvent e;
        e.code = key.code;
        e.extended = key.extended;
        return e;
    };
    if (raw.status == KEY_CODE_YES) {
        if (raw.code == KEY_RESIZE) return resizeEvent();
        const auto it = keyCodes_.find(static_cast<int>(raw.code));
        if (it == keyCodes_.end()) return std::nullopt;
        return keyEvent(it->second);
    }
    const DecodedKey decoded = decodeCharacter(static_cast<char32_t>(raw.code));
    switch (decoded.action) {
    case KeyAction::Break: {
        KeyEvent e;
        e.kind = KeyEvent::Kind::Break;
        return e;
    }
    case KeyAction::Suspend: suspend(); return std::nullopt;
    case KeyAction::Escape: {
        // Esc and a character already waiting is Alt with that character;
        // curses has waited its escape delay before handing over the Esc.
        if (const auto next = readRaw(false)) {
            if (next->status == OK) {
                if (const auto alt = altKey(static_cast<char32_t>(next->code))) return keyEvent(*alt);
            }
            pushedBack_.push_front(*next);
        }
        return keyEvent(decoded.key);
    }
    case KeyAction::Key: return keyEvent(decoded.key);
    case KeyAction::Ignore: break;
    }
    return std::nullopt;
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

KeyEvent CursesTerminal::resizeEvent() {
    while (COLS < kMinColumns || LINES < kMinRows) {
        showTooSmallNotice();
        const auto raw = readRaw(true);
        if (!raw) continue;
        if (raw->status == OK && decodeCharacter(static_cast<char32_t>(raw->code)).action == KeyAction::Break) {
            KeyEvent e;
            e.kind = KeyEvent::Kind::Break;
            return e;
        }
        // Every other key waits for the terminal to grow.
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
        const auto raw = readRaw(true);
        if (!raw) continue;
        if (const auto event = decode(*raw)) return *event;
    }
}

bool CursesTerminal::keyWaiting() {
    for (;;) {
        // A resize stays queued for the next key read; on its own it is no key.
        for (const KeyEvent& e : pendingEvents_) {
            if (e.kind != KeyEvent::Kind::Resize) return true;
        }
        const auto raw = readRaw(false);
        if (!raw) return false;
        if (const auto event = decode(*raw)) pendingEvents_.push_back(*event);
    }
}

void CursesTerminal::delay(int milliseconds) {
    doupdate();
    if (milliseconds > 0) napms(milliseconds);
}

std::int64_t CursesTerminal::nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void CursesTerminal::leaveFullScreen() {
    if (!fullScreen_) return;
    gSignalRestore.active = 0;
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
    keypad(stdscr, TRUE);
    fullScreen_ = true;
    repaintAll_ = true;
    gSignalRestore.active = 1;
}

// The pause after a program run: the prompt in ANSI colours under the
// program's output, one key read in non-canonical mode without echo (the
// rest of an escape sequence is swallowed), the shell's modes put back.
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

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
    auto terminal = std::make_unique<CursesTerminal>();
    if (!terminal->start(error)) return nullptr;
    return terminal;
}

}  // namespace quire
