// The console run-time: the current text attribute, the text window, console
// text output at the cursor with wrapping and scrolling, clearing, insert and
// delete line, the timed pause, the key test, the screen size, the start of
// the console and the end of the program.
//
// The text window is kept in absolute 1-based screen coordinates; gotoXY,
// whereX and whereY, and therefore every caller of the run-time, work in
// coordinates relative to its top-left corner (1, 1). The cursor itself is the
// screen's absolute cursor. Row moves over the full width are made with
// scrollScreenRows so that the presenter can pass them on as terminal scrolls;
// a narrower window moves its cells by hand.
#include <algorithm>
#include <cstdlib>

#include "console/Console.h"

namespace quire {

namespace {

ScreenCell blankCell(const Console& con) { return ScreenCell{' ', con.runtime.textAttr}; }

void resetWindow(Console& con) {
    con.runtime.windowX1 = 1;
    con.runtime.windowY1 = 1;
    con.runtime.windowX2 = kScreenColumns;
    con.runtime.windowY2 = con.screen.rows;
}

// Moves rows top..bottom of the text window by amount rows (> 0 up, < 0
// down) over the window's columns; the rows that come in are blank in the
// current attribute.
void scrollWindowRows(Console& con, int top, int bottom, int amount) {
    TextScreen& screen = con.screen;
    const RuntimeState& w = con.runtime;
    const ScreenCell fill = blankCell(con);
    if (w.windowX1 == 1 && w.windowX2 == kScreenColumns) {
        scrollScreenRows(screen, top, bottom, amount, fill);
        return;
    }
    top = std::max(top, 1);
    bottom = std::min(bottom, screen.rows);
    const int x1 = std::max(w.windowX1, 1);
    const int x2 = std::min(w.windowX2, kScreenColumns);
    if (top > bottom || x1 > x2 || amount == 0) return;
    const int shift = std::min(std::abs(amount), bottom - top + 1);
    auto copyRow = [&](int from, int to) {
        for (int x = x1; x <= x2; ++x) screen.at(x, to) = screen.at(x, from);
    };
    auto blankRow = [&](int y) {
        for (int x = x1; x <= x2; ++x) screen.at(x, y) = fill;
    };
    if (amount > 0) {
        for (int y = top; y + shift <= bottom; ++y) copyRow(y + shift, y);
        for (int y = bottom - shift + 1; y <= bottom; ++y) blankRow(y);
    } else {
        for (int y = bottom; y - shift >= top; --y) copyRow(y - shift, y);
        for (int y = top; y < top + shift; ++y) blankRow(y);
    }
}

// The cursor goes one row down; at (or below) the window's bottom row the
// window scrolls up instead.
void lineFeed(Console& con) {
    RuntimeState& w = con.runtime;
    if (con.screen.cursorY >= w.windowY2) {
        scrollWindowRows(con, w.windowY1, w.windowY2, 1);
        con.screen.cursorY = w.windowY2;
    } else {
        ++con.screen.cursorY;
    }
}

void putChar(Console& con, std::uint8_t ch) {
    TextScreen& screen = con.screen;
    if (screen.contains(screen.cursorX, screen.cursorY)) {
        screen.at(screen.cursorX, screen.cursorY) = ScreenCell{ch, con.runtime.textAttr};
    }
    ++screen.cursorX;
    if (screen.cursorX > con.runtime.windowX2) {
        screen.cursorX = con.runtime.windowX1;
        lineFeed(con);
    }
}

}  // namespace

Console::Console(Backend& b) : backend(b), info(b.display()) {
    screen.resize(info.rows);
    if (info.depth == ColourDepth::Monochrome) {
        screen.videoMode = 7;
    } else if (info.noColor) {
        screen.videoMode = 2;
    } else {
        screen.videoMode = 3;
    }
    resetWindow(*this);
}

void endProgram(int code) { throw ProgramExit{code}; }

void startConsole(Console& con) {
    initVideo(con);
    initWindows(con);
    initKeyboard(con);
}

TextAttribute textAttr(const Console& con) { return con.runtime.textAttr; }

void setTextAttr(Console& con, TextAttribute attr) { con.runtime.textAttr = attr; }

// A window that is empty or reaches outside the screen is ignored, as the
// console does.
void setTextWindow(Console& con, int x1, int y1, int x2, int y2) {
    if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > con.screen.rows || x1 > x2 || y1 > y2) return;
    con.runtime.windowX1 = x1;
    con.runtime.windowY1 = y1;
    con.runtime.windowX2 = x2;
    con.runtime.windowY2 = y2;
    con.screen.cursorX = x1;
    con.screen.cursorY = y1;
}

int screenBottomRow(const Console& con) { return con.screen.rows; }

void gotoXY(Console& con, int x, int y) {
    const RuntimeState& w = con.runtime;
    const int ax = w.windowX1 + x - 1;
    const int ay = w.windowY1 + y - 1;
    if (x < 1 || y < 1 || ax > w.windowX2 || ay > w.windowY2) return;
    con.screen.cursorX = ax;
    con.screen.cursorY = ay;
}

int whereX(const Console& con) { return con.screen.cursorX - con.runtime.windowX1 + 1; }

int whereY(const Console& con) { return con.screen.cursorY - con.runtime.windowY1 + 1; }

void writeText(Console& con, std::string_view text) {
    for (char c : text) {
        const auto ch = static_cast<std::uint8_t>(c);
        switch (ch) {
            case 7: con.backend.beep(); break;
            case 8:
                if (con.screen.cursorX > con.runtime.windowX1) --con.screen.cursorX;
                break;
            case 10: lineFeed(con); break;
            case 13: con.screen.cursorX = con.runtime.windowX1; break;
            default: putChar(con, ch); break;
        }
    }
}

void clearScreen(Console& con) {
    const RuntimeState& w = con.runtime;
    const ScreenCell fill = blankCell(con);
    for (int y = std::max(w.windowY1, 1); y <= std::min(w.windowY2, con.screen.rows); ++y) {
        for (int x = w.windowX1; x <= w.windowX2; ++x) con.screen.at(x, y) = fill;
    }
    con.screen.cursorX = w.windowX1;
    con.screen.cursorY = w.windowY1;
}

void clearToEndOfLine(Console& con) {
    TextScreen& screen = con.screen;
    if (screen.cursorY < 1 || screen.cursorY > screen.rows) return;
    const ScreenCell fill = blankCell(con);
    for (int x = std::max(screen.cursorX, 1); x <= con.runtime.windowX2; ++x) screen.at(x, screen.cursorY) = fill;
}

void insertLine(Console& con) {
    const int y = con.screen.cursorY;
    if (y < con.runtime.windowY1 || y > con.runtime.windowY2) return;
    scrollWindowRows(con, y, con.runtime.windowY2, -1);
}

void deleteLine(Console& con) {
    const int y = con.screen.cursorY;
    if (y < con.runtime.windowY1 || y > con.runtime.windowY2) return;
    scrollWindowRows(con, y, con.runtime.windowY2, 1);
}

void presentScreen(Console& con) {
    con.backend.present(con.screen, con.screen.pendingScrolls);
    con.screen.pendingScrolls.clear();
}

void delayMs(Console& con, int milliseconds) {
    presentScreen(con);
    con.backend.delay(milliseconds);
}

bool keyPressed(Console& con) {
    const std::int64_t now = con.backend.nowMs();
    if (con.keyboard.lastPollPresentMs == INT64_MIN || now - con.keyboard.lastPollPresentMs >= kPollPresentMs) {
        presentScreen(con);
        con.keyboard.lastPollPresentMs = now;
    }
    return con.backend.keyWaiting();
}

// A new height keeps the rows that still fit, so that whatever waits for a
// key goes on showing its screen until its owner redraws.
int refreshScreenSize(Console& con) {
    con.info = con.backend.display();
    TextScreen& screen = con.screen;
    if (con.info.rows != screen.rows) {
        const std::vector<ScreenCell> old = screen.cells;
        const int oldRows = screen.rows;
        screen.resize(con.info.rows);
        const int keep = std::min(oldRows, screen.rows);
        if (keep > 0) std::copy_n(old.begin(), kScreenColumns * keep, screen.cells.begin());
        screen.cursorY = std::clamp(screen.cursorY, 1, std::max(screen.rows, 1));
        ++con.runtime.sizeChanges;
    }
    resetWindow(con);
    return screen.rows;
}

}  // namespace quire
