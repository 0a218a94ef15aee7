// End-to-end test harness: runs a program in a pseudo-terminal of a given
// size (TERM=xterm-256color unless told otherwise), keeps a libvterm model of
// what the terminal shows, sends it keys as byte sequences and reads back the
// cells, the cursor, the alternate-screen state and the exit code.
//
// Cell coordinates are 1-based: column x in 1..columns, row y in 1..rows.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vterm.h>

namespace quire::e2e {

// Key sequences as xterm-256color sends them in keypad-transmit mode.
namespace keys {
inline constexpr std::string_view kUp = "\x1bOA";
inline constexpr std::string_view kDown = "\x1bOB";
inline constexpr std::string_view kRight = "\x1bOC";
inline constexpr std::string_view kLeft = "\x1bOD";
inline constexpr std::string_view kHome = "\x1bOH";
inline constexpr std::string_view kEnd = "\x1bOF";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view kIns = "\x1b[2~";
inline constexpr std::string_view kDel = "\x1b[3~";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kShiftTab = "\x1b[Z";
inline constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view kCtrlRight = "\x1b[1;5C";
inline constexpr std::string_view kCtrlPgUp = "\x1b[5;5~";
inline constexpr std::string_view kCtrlPgDn = "\x1b[6;5~";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kAltC = "\x1b" "c";
}  // namespace keys

struct TerminalCell {
    std::string text;     // UTF-8; a blank cell is " "
    int foreground = -1;  // palette index; -1 the default colour, -2 a direct RGB colour
    int background = -1;
    bool bold = false, underline = false, blink = false, reverse = false;
};

class PtyTerminal {
public:
    explicit PtyTerminal(int rows = 25, int columns = 80);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Environment of the program: a value sets a variable, nullopt removes it.
    // TERM is xterm-256color and LINES, COLUMNS and NO_COLOR are removed
    // unless set here.
    void setEnv(const std::string& name, std::optional<std::string> value);
    // Standard error to a pipe of its own (read with stderrText) instead of the terminal.
    void captureStderr(bool on) { captureStderr_ = on; }
    // The program starts with this signal blocked.
    void blockSignal(int sig) { blocked_.push_back(sig); }
    // The program starts with this file-size limit in bytes (ulimit -f).
    void limitFileSize(long bytes) { fileSizeLimit_ = bytes; }
    // The size the pseudo-terminal reports at the start (the model keeps
    // the size it was made with): 0x0 is a terminal that reports none.
    void reportSize(int rows, int columns) { reported_ = {rows, columns}; }

    // Starts the program; false (with `error`) when the pseudo-terminal could
    // not be made. A program that cannot be executed exits with code 127.
    bool start(const std::string& program, const std::vector<std::string>& args, std::string* error = nullptr);

    void send(std::string_view bytes);
    // Reads the program's output into the model until nothing has come for
    // `idleMs` (or the program closed the terminal, or `limitMs` passed);
    // returns the number of bytes read.
    std::size_t pump(int idleMs = 200, int limitMs = 10000);
    std::size_t sendAndPump(std::string_view bytes, int idleMs = 200) {
        send(bytes);
        return pump(idleMs);
    }
    // Reads output until `done` holds (checked after every read and every
    // 50 ms without output) or `timeoutMs` passed; returns done().
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    // Changes the terminal's size (the program gets SIGWINCH).
    void resize(int rows, int columns);
    // Turns the mouse wheel at column x, row y: `notches` towards the start
    // of the text when negative, towards its end when positive. The terminal
    // model reports it while the program has mouse reporting on; else, with
    // alternate scroll mode (DECSET 1007) on and the alternate screen shown,
    // it sends one Up or Down key a notch, as xterm's alternateScroll does;
    // else nothing.
    void wheel(int notches, int x = 10, int y = 10);
    // Stops (true) or starts again the terminal's output, as a terminal that
    // stops reading (a stalled link, a paused pane) does: the program's
    // writes wait meanwhile.
    void holdOutput(bool held);
    // Closes the terminal's master side under the program, as a terminal
    // window that is closed (the program's reads then fail).
    void hangUp();

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    TerminalCell cell(int x, int y) const;
    std::string rowText(int y) const;  // all columns of row y, UTF-8
    std::string screenText() const;    // every row, each followed by '\n'
    int cursorX() const { return cursorX_; }
    int cursorY() const { return cursorY_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool altScreen() const { return altScreen_; }
    // The program has mouse reporting on.
    bool mouseReporting() const { return mouseMode_ != 0; }
    // The program has alternate scroll mode (DECSET 1007) on.
    bool alternateScroll() const;

    // Waits for the program to end and gives its exit code (128 + the signal
    // number when a signal ended it), or nullopt on time-out. Output written
    // meanwhile goes into the model.
    std::optional<int> waitExit(int timeoutMs = 5000);
    bool running();
    // The same without reading the terminal: a terminal that has stopped
    // reading (a stalled link, a paused pane) while the program ends.
    std::optional<int> waitExitUnread(int timeoutMs);
    // The terminal is as a shell leaves it: line editing and echo are on.
    bool lineModesOn() const;
    // The terminal's modes in the form `stty -g` prints them ("" when they cannot be read).
    std::string modes() const;
    // The normal screen is shown, the cursor visible and line modes on.
    bool terminalGivenBack() const { return !altScreen_ && cursorVisible_ && lineModesOn(); }

    std::string stderrText();

    // The terminal model's own state, probed after the program: `bytes`
    // go into the model as if the program had written them, and the bytes
    // the model would send for a key or around a paste (none without
    // bracketed paste).
    void feedModel(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    std::string keyBytes(VTermKey key);
    std::string pasteBytes();

    std::size_t totalBytes() const { return totalBytes_; }
    const std::string& rawOutput() const { return raw_; }  // every byte the program wrote to the terminal
    pid_t pid() const { return pid_; }

private:
    static int onSetTermProp(VTermProp prop, VTermValue* value, void* user);
    static int onMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user);
    static void onOutput(const char* s, std::size_t len, void* user);
    bool readOutput(int timeoutMs);  // false when nothing came in time or the terminal closed
    void drainStderr();
    void reap(int options);

    int rows_, columns_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    int stderrPipe_ = -1;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    bool closed_ = false;
    bool captureStderr_ = false;
    std::map<std::string, std::optional<std::string>> env_;
    std::string stderr_;
    std::string raw_;
    std::size_t totalBytes_ = 0;
    int cursorX_ = 1, cursorY_ = 1;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int mouseMode_ = 0;
    std::vector<int> blocked_;
    std::optional<std::pair<int, int>> reported_;
    int outputHold_ = -1;
    long fileSizeLimit_ = -1;  // the terminal's program side, for holdOutput
    std::string* captured_ = nullptr;  // where the model's answers go instead of the program
};

}  // namespace quire::e2e
