// The one small interface between quire and the thing that shows its text
// screen and delivers its keys. Two implementations: the terminal, driven
// through terminfo (TerminalBackend), and a headless one for tests (HeadlessBackend).
//
// Keys arrive already turned into PC keys: an ordinary character code, or a
// PC scan code with `extended` set (Up 48h, PgDn 51h, Alt+C 2Eh, ...).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/TextScreen.h"

namespace quire {

enum class ColourDepth { Monochrome, Colour8, Colour16, Colour256 };

struct DisplayInfo {
    int rows = 25;
    int columns = 80;
    ColourDepth depth = ColourDepth::Colour256;
    bool noColor = false;  // NO_COLOR set: a colour adapter in black-and-white mode 2
};

struct KeyEvent {
    // Key: a PC key. Resize: the terminal has `code` rows now. Break: Ctrl+C.
    // Wheel: one notch of the mouse wheel, `wheel` -1 towards the start of the
    // text, +1 towards its end. Hangup: the terminal is gone (end of file or
    // a read error); every later wait gives it again.
    enum class Kind { Key, Resize, Break, Wheel, Hangup };
    Kind kind = Kind::Key;
    std::uint8_t code = 0;
    bool extended = false;
    int wheel = 0;
};

// Thrown to end the program with an exit code (the quit question, the
// Ctrl-Break key, a headless script that ran out of keys). The owner of the
// backend catches it and gives the terminal back before the process ends.
struct ProgramExit {
    int code = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // What kind of display this is and how many rows it has now.
    virtual DisplayInfo display() = 0;
    // Push the cells to the user, with the scrolls recorded on the screen
    // since the last present (in order) beside them; the screen is only read,
    // and the caller forgets the scrolls once they are presented. Called
    // before every wait for a key and every timed pause.
    virtual void present(const TextScreen& screen, std::span<const ScrollOp> scrolls) = 0;
    // Waits for the next key (or a resize or a break).
    virtual KeyEvent waitKey() = 0;
    // True when a key (or a break, or the end of the terminal) is waiting; a
    // terminal resize alone does not count, so that a job polling for Esc
    // never blocks on one, and wheel notches that came meanwhile are dropped.
    // Never blocks.
    virtual bool keyWaiting() = 0;
    // A pause in milliseconds.
    virtual void delay(int milliseconds) = 0;
    // Milliseconds of a monotonic clock.
    virtual std::int64_t nowMs() = 0;
    // Give the screen back: leave full-screen mode and restore the terminal's
    // modes, so that what follows appears on the normal screen.
    virtual void leaveFullScreen() = 0;
    // Take the terminal again after leaveFullScreen; the next present repaints all.
    virtual void enterFullScreen() = 0;
    // One line of code page 437 text for the normal screen (standard
    // output), written after leaveFullScreen: every byte is shown as its
    // glyph, control codes included, and a line end follows.
    virtual void writeStdoutLine(std::string_view text) = 0;
    // While the screen is given back: shows `text` on row `row` (1-based) of
    // the normal screen, under what is there, in the PC attribute `attr`
    // where the terminal can, with the cursor hidden, and waits for one key
    // without taking the terminal again. Returns that key (or a break, or the
    // end of the terminal).
    virtual KeyEvent waitKeyOnNormalScreen(int row, std::string_view text, TextAttribute attr) {
        (void)row;
        (void)attr;
        writeStdoutLine(text);
        return waitKey();
    }
    // A beep.
    virtual void beep() = 0;
    // Suspend to the shell (Ctrl+Z); returns when resumed.
    virtual void suspend() = 0;
};

}  // namespace quire
