// The text screen: 80 columns by `rows` rows of character-and-attribute cells,
// the cursor, the blink switch and the video mode. This is the single source of
// truth for what the user sees; everything above the platform layer draws here
// and the presenter (a Backend) pushes the cells to the real terminal.
//
// Coordinates are 1-based: column x in 1..80, row y in 1..rows.
// Scroll operations made by the console run-time (insert/delete line in a
// restricted window) are recorded so that a backend can pass them on as
// terminal scrolls instead of repainting.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "pc/Attributes.h"

namespace quire {

constexpr int kScreenColumns = 80;

struct ScreenCell {
    std::uint8_t ch = ' ';
    TextAttribute attr = 0x07;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// One recorded scroll of rows top..bottom (inclusive, 1-based) over columns
// 1..80: amount > 0 moves rows up (delete line at top), amount < 0 moves rows
// down (insert line at top). The new blank rows hold `fill`.
struct ScrollOp {
    int top = 1;
    int bottom = 1;
    int amount = 0;
    ScreenCell fill;
};

struct TextScreen {
    int rows = 25;
    std::vector<ScreenCell> cells = std::vector<ScreenCell>(kScreenColumns * 25);

    // Cursor: absolute position, shape as start/end scan lines; a start line of
    // 0x20 (or start = end = 0 through setCursorShape) means hidden.
    int cursorX = 1;
    int cursorY = 1;
    std::uint8_t cursorStart = 6;
    std::uint8_t cursorEnd = 7;
    bool cursorVisible = true;

    // true: attribute bit 7 blinks; false: bit 7 selects a bright background.
    bool blinkEnabled = true;
    std::uint8_t videoMode = 3;

    // Scrolls since the last present, in order; the console hands them to
    // the backend beside the screen and then clears them (presentScreen).
    std::vector<ScrollOp> pendingScrolls;

    void resize(int newRows) {
        rows = newRows;
        cells.assign(static_cast<std::size_t>(kScreenColumns * newRows), ScreenCell{});
        pendingScrolls.clear();
    }
    int cellCount() const { return kScreenColumns * rows; }
    bool contains(int x, int y) const { return x >= 1 && x <= kScreenColumns && y >= 1 && y <= rows; }
    // Cell index of (x, y); callers check bounds (at() asserts them where
    // assertions are on, as in the fuzz build).
    static int index(int x, int y) { return (y - 1) * kScreenColumns + (x - 1); }
    ScreenCell& at(int x, int y) {
        assert(contains(x, y));
        return cells[static_cast<std::size_t>(index(x, y))];
    }
    const ScreenCell& at(int x, int y) const {
        assert(contains(x, y));
        return cells[static_cast<std::size_t>(index(x, y))];
    }
};

// Moves rows top..bottom by `amount` (as in ScrollOp) inside the cell array
// and records the operation.
void scrollScreenRows(TextScreen& screen, int top, int bottom, int amount, ScreenCell fill);

}  // namespace quire
