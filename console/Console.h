// The console toolkit: the text screen with its display detection and direct
// cell writes, the console run-time (current attribute, text window with
// insert/delete line, cursor, text output, delay, key test), windows and
// boxes with the saved-region stack, and the keyboard with the line editor.
//
// All state lives in one Console value; every operation takes it. Columns and
// rows are 1-based. Direct writes (writeAttrText and friends) use absolute
// screen coordinates and ignore the text window; the run-time output and the
// editor work relative to the text window, as a PC console does.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Keys.h"
#include "platform/Backend.h"
#include "platform/TextScreen.h"

namespace quire {

// Display classification codes (detectDisplayType).
enum DisplayType : std::uint8_t {
    kNoDisplay = 0, kMonoAdapter = 1, kCgaDisplay = 2, kMcgaMono = 3, kMcgaColour = 4,
    kEgaMono = 5, kEgaColour = 6, kVgaMono = 7, kVgaColour = 8,
};

// Adapter kinds passed to disableBlink / enableBlink.
constexpr std::uint8_t kAdapterMono = 1, kAdapterCga = 2, kAdapterEgaVga = 3;

struct VideoState {
    std::uint16_t videoSegment = 0xB800;  // B000h for mode 7
    bool waitForRetrace = false;          // kept for the model; the terminal needs no retrace wait
};

// The console run-time's own state: current text attribute, text window,
// cursor (relative to the window is derived from the screen's absolute cursor).
struct RuntimeState {
    TextAttribute textAttr = 0x07;
    int windowX1 = 1, windowY1 = 1, windowX2 = kScreenColumns, windowY2 = 25;
    // How often refreshScreenSize found a new row count: a screen made
    // smaller and then as large again has lost the rows in between, which
    // its height alone no longer shows.
    unsigned sizeChanges = 0;
};

struct SavedRegion {
    std::vector<ScreenCell> buffer;
    int x1 = 1, y1 = 1, x2 = 1, y2 = 1;
    int cursorX = 1, cursorY = 1;
    std::uint8_t cursorStart = 0, cursorEnd = 0;
};

constexpr int kMaxSavedRegions = 10;

struct WindowState {
    std::vector<SavedRegion> savedRegions;  // at most kMaxSavedRegions
    std::uint8_t shadowForeground = 3, shadowBackground = 0;
    std::uint8_t normalCursorStart = 6, normalCursorEnd = 7;
    // openWindow calls whose saveRegion was refused (stack full); the matching
    // closeWindow calls only count these down, so they never pop a region
    // that belongs to an earlier window.
    int refusedOpens = 0;
};

// What readKey gives: a PC key, or (where the caller takes them) a change of
// the terminal's size, not yet taken into the screen (refreshScreenSize), or
// notches of the mouse wheel.
struct KeyInput {
    enum class Kind { Key, Resize, Wheel };
    Kind kind = Kind::Key;
    PcKey key;        // Kind::Key
    int notches = 0;  // Kind::Wheel: towards the end of the text when positive
    friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// What a caller of readKey takes besides keys. What it does not take is
// dealt with inside readKey: a resize is taken into the screen, a wheel
// notch is dropped, and readKey goes on waiting.
struct KeyAccept {
    bool resize = false;
    bool wheel = false;
};

struct KeyboardState {
    bool insertMode = true;
    bool monoScreen = false;
    // When keyPressed last pushed the screen to the user (backend clock, ms).
    std::int64_t lastPollPresentMs = INT64_MIN;
    // What the wait in progress takes besides keys (nothing between waits).
    // Only readKey sets it, for the length of its wait; nothing decides by
    // it, but a test rig looking in from the backend tells by it the command
    // loop's wait from the wait of a question or a window.
    KeyAccept waiting;
};

struct Console {
    explicit Console(Backend& b);
    Backend& backend;
    DisplayInfo info;  // what the backend reported at start (or the last resize)
    TextScreen screen;
    VideoState video;
    RuntimeState runtime;
    WindowState windows;
    KeyboardState keyboard;
};

// Ends the program with an exit code (throws ProgramExit).
[[noreturn]] void endProgram(int code);
// The exit code when the terminal went away, as a shell reports a hangup.
constexpr int kHangupExitCode = 128 + 1;

// Starts the console over its backend in the order the program needs: the
// video, then the windows (their cursor shape follows the video segment),
// then the keyboard (its screen kind follows the video mode). Everything that
// runs the viewer on a console starts it here.
void startConsole(Console& con);

// ---- Video detection and screen access -------------------------------------
std::uint8_t getVideoMode(const Console& con);
void setVideoMode(Console& con, std::uint8_t mode);
std::uint8_t detectDisplayType(const Console& con);
bool isColourDisplay(const Console& con);
bool hasEgaOrVga(const Console& con);
void initVideo(Console& con);
// Direct cell writes; a run past column 80 goes on at column 1 of the next
// row; nothing is written past the last cell of the screen.
void writeAttrText(Console& con, int x, int y, TextAttribute attr, std::string_view text);
void writeCharsOnly(Console& con, int x, int y, std::string_view text);
void setAttributes(Console& con, int x, int y, TextAttribute attr, int count);
void disableBlink(Console& con, int kind);
void enableBlink(Console& con, int kind);

// ---- Console run-time -------------------------------------------------------
TextAttribute textAttr(const Console& con);
void setTextAttr(Console& con, TextAttribute attr);
// Restricts the text window (absolute corners); the cursor goes to its top left.
void setTextWindow(Console& con, int x1, int y1, int x2, int y2);
// Bottom row of the full-screen window (the screen's row count).
int screenBottomRow(const Console& con);
// Cursor relative to the text window; positions outside the window are ignored.
void gotoXY(Console& con, int x, int y);
int whereX(const Console& con);
int whereY(const Console& con);
// Console text output at the cursor in the current attribute: advances the
// cursor, wraps at the window's right edge, scrolls the window at its bottom;
// CR, LF, BS and BEL act as on a console.
void writeText(Console& con, std::string_view text);
void clearScreen(Console& con);   // the text window, in the current attribute
void clearToEndOfLine(Console& con);
void insertLine(Console& con);    // at the cursor row, inside the window
void deleteLine(Console& con);
// Pushes the screen to the user with the scrolls recorded since the last
// present, then forgets those scrolls.
void presentScreen(Console& con);
void delayMs(Console& con, int milliseconds);
// True when a key is waiting. A job polls here for Esc while it works, so
// what it wrote on the screen (progress, its status row) is pushed to the
// user here too, at most every kPollPresentMs.
bool keyPressed(Console& con);
constexpr int kPollPresentMs = 50;
// Takes the terminal's current row count into the screen (after a resize or
// a program run); returns the rows.
int refreshScreenSize(Console& con);

// ---- Windows, boxes and positioned text ------------------------------------
void fillBox(Console& con, int x1, int y1, int x2, int y2, int fg, int bg, std::uint8_t ch);
void fillAttributes(Console& con, int x1, int y1, int x2, int y2, int fg, int bg);
void blankArea(Console& con, int x1, int y1, int x2, int y2, int fg, int bg);
void drawBox(Console& con, int x1, int y1, int x2, int y2, int fg, int bg, int style);
void frameArea(Console& con, int x1, int y1, int x2, int y2, int fg, int bg, int style);
void writeTextAt(Console& con, int x, int y, int fg, int bg, std::string_view text);
void writeCentred(Console& con, int x1, int x2, int y, int fg, int bg, std::string_view text);
std::string repeatChar(int count, std::uint8_t ch);
void fillString(std::string& s, std::uint8_t ch, int count);
void readScreenCell(const Console& con, int x, int y, std::uint8_t& attr, std::uint8_t& ch);
std::uint8_t readScreenChar(const Console& con, int x, int y);
void copyFromScreen(const Console& con, int x1, int y1, int x2, int y2, std::vector<ScreenCell>& buffer);
void copyToScreen(Console& con, int x1, int y1, int x2, int y2, const std::vector<ScreenCell>& buffer);
void cursorTo(Console& con, int x, int y);
int cursorColumn(const Console& con);
int cursorRow(const Console& con);
void getCursorInfo(const Console& con, int& x, int& y, std::uint8_t& startLine, std::uint8_t& endLine);
void setCursorPosition(Console& con, int x, int y);
void setCursorShape(Console& con, std::uint8_t startLine, std::uint8_t endLine);
void showCursor(Console& con);
void hideCursor(Console& con);
// Returns false (and saves nothing) when the stack already holds ten regions.
bool saveRegion(Console& con, int x1, int y1, int x2, int y2, int style);
void openWindow(Console& con, int x1, int y1, int x2, int y2, int fg, int bg, int style);
void closeWindow(Console& con);
void initWindows(Console& con);

// ---- Keyboard and line editor -----------------------------------------------
// Presents the screen, waits for a key and returns it, with a resize or wheel
// notches where `accept` takes them. Ctrl-Break ends the program with exit
// code 255 after giving the terminal back.
KeyInput readKey(Console& con, KeyAccept accept);
// The same for a caller that takes keys alone.
PcKey readKey(Console& con);
// For a job that polls while it works: true when a key was waiting and it was
// Esc; any other key waiting is read and goes.
bool escPressed(Console& con);
// While the screen is given back (after a program): `text` on row `row` of
// the normal screen, and a wait for any key; Ctrl-Break and the end of the
// terminal end the program as readKey does.
void waitKeyOnNormalScreen(Console& con, int row, std::string_view text, TextAttribute attr);
std::string upperCase(std::string_view text);
// a..z as A..Z, every other code as it is.
constexpr std::uint8_t upperCaseChar(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
}
// A key upper-cased as the command loop and the windows compare keys: the
// code of an extended key too, so that scan codes 61h..7Ah read as 41h..5Ah
// (Ctrl+Left 73h as Del 53h, Alt+F1 68h as Up 48h).
constexpr PcKey upperCaseKey(PcKey key) { return PcKey{upperCaseChar(key.code), key.extended}; }
void writeAt(Console& con, int x, int y, std::string_view text);
void setEditCursor(Console& con);
std::string editLine(Console& con, int x, int y, int width, std::string_view initial, PcKey& key);
void promptLine(Console& con, int x, int y, int width, std::string_view prompt, std::string& text, PcKey& key);
void initKeyboard(Console& con);

}  // namespace quire
