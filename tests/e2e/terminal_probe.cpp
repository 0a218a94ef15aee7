// A small program on the real terminal backend for the end-to-end tests of
// the platform layer: it shows all 256 glyphs and a strip of attributes,
// reports every key, wheel notch, resize and break on its bottom row, and
// acts on a few command keys; it ends with code 129 when the terminal goes. Screen coordinates are 1-based, as in the text screen.
//
// Rows: 1-4 the glyphs 00h..FFh (80 a row), 5-8 the attributes 00h..FFh on
// the letter 'A', 9 the display facts, the last row the last event (columns
// 1-20) and the one before it (columns 41-60).
// Command keys: '!' ends with code 0, '#' scrolls rows 10..rows-1 up one line
// and writes a new row at the bottom, '$' switches blinking, '%' shows the
// cursor at column 5 of row 9, '&' pauses 50 ms, '(' gives the screen back
// and takes it again, ')' writes "out" to standard output in between, '*'
// gives the screen back and runs a program (sh printing "running PID", then
// sleeping) while a swap file "quire-probe-swap" in $TMPDIR exists, as the
// launcher does, and takes the screen again when it ends.
#include <cstdio>
#include <string>

#include "platform/Process.h"
#include "platform/SwapStore.h"
#include "platform/TerminalBackend.h"
#include "platform/TextScreen.h"

namespace {

using namespace quire;

void put(TextScreen& screen, int x, int y, const std::string& text, TextAttribute attr = 0x07) {
    for (char c : text) {
        if (!screen.contains(x, y)) return;
        screen.at(x, y) = ScreenCell{static_cast<std::uint8_t>(c), attr};
        ++x;
    }
}

void clearRow(TextScreen& screen, int y) {
    for (int x = 1; x <= kScreenColumns; ++x) screen.at(x, y) = ScreenCell{};
}

void drawAll(TextScreen& screen, const DisplayInfo& info, int lines) {
    for (int code = 0; code < 256; ++code) {
        screen.at(code % 80 + 1, code / 80 + 1) = ScreenCell{static_cast<std::uint8_t>(code), 0x07};
        screen.at(code % 80 + 1, code / 80 + 5) = ScreenCell{'A', static_cast<TextAttribute>(code)};
    }
    clearRow(screen, 9);
    put(screen, 1, 9,
        "rows=" + std::to_string(info.rows) + " cols=" + std::to_string(info.columns) +
            " depth=" + std::to_string(static_cast<int>(info.depth)) + " nocolor=" + std::to_string(info.noColor ? 1 : 0));
    for (int y = 10; y < screen.rows; ++y) {
        clearRow(screen, y);
        put(screen, 1, y, "line " + std::to_string(lines + y - 10), 0x1E);
    }
}

char hex(int v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

int main() {
    std::string error;
    TerminalOptions options;
    options.mouse = true;  // so that the tests see it turned off again
    auto backend = TerminalBackend::open(error, options);
    if (!backend) {
        std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
        return 1;
    }
    DisplayInfo info = backend->display();
    TextScreen screen;
    screen.resize(info.rows);
    screen.blinkEnabled = false;
    screen.cursorVisible = false;
    int lines = 0;
    std::string previous;
    drawAll(screen, info, lines);
    for (;;) {
        backend->present(screen, screen.pendingScrolls);
        screen.pendingScrolls.clear();
        const KeyEvent e = backend->waitKey();
        std::string report;
        if (e.kind == KeyEvent::Kind::Break) return 255;
        if (e.kind == KeyEvent::Kind::Hangup) return 129;
        if (e.kind == KeyEvent::Kind::Resize) {
            info = backend->display();
            screen.resize(e.code);
            drawAll(screen, info, lines);
            report = "resize " + std::to_string(e.code);
        } else if (e.kind == KeyEvent::Kind::Wheel) {
            report = "wheel " + std::to_string(e.wheel);
        } else {
            report = std::string("key ") + hex(e.code >> 4) + hex(e.code) + (e.extended ? " ext" : " chr");
            if (!e.extended) {
                switch (e.code) {
                case '!': return 0;
                case '#':
                    ++lines;
                    scrollScreenRows(screen, 10, screen.rows - 1, 1, ScreenCell{' ', 0x1E});
                    put(screen, 1, screen.rows - 1, "line " + std::to_string(lines + screen.rows - 11), 0x1E);
                    break;
                case '$': screen.blinkEnabled = !screen.blinkEnabled; break;
                case '%':
                    screen.cursorVisible = true;
                    screen.cursorX = 5;
                    screen.cursorY = 9;
                    break;
                case '&': backend->delay(50); break;
                case '(':
                case ')':
                    backend->leaveFullScreen();
                    if (e.code == ')') backend->writeStdoutLine("out");
                    backend->enterFullScreen();
                    break;
                case '*': {
                    backend->leaveFullScreen();
                    SwapFile swap;
                    createSwapFile(swap, temporaryDirectory() + "/quire-probe-swap");
                    char sh[] = "/bin/sh", c[] = "-c", script[] = "echo running $$; exec sleep 20";
                    char* argv[] = {sh, c, script, nullptr};
                    spawnAndWait(sh, argv);
                    closeAndDeleteSwapFile(swap);
                    backend->enterFullScreen();
                    break;
                }
                default: break;
                }
            }
        }
        clearRow(screen, screen.rows);
        put(screen, 1, screen.rows, report, 0x70);
        put(screen, 41, screen.rows, previous, 0x70);
        previous = report;
    }
}
