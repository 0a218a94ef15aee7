// Row moves inside the cell array of the text screen, recorded for the presenter.
#include "platform/TextScreen.h"

#include <algorithm>

namespace quire {

// Clamps the range to the screen, shifts the surviving rows, fills the vacated ones and queues the
// clamped move, so that replaying the queue gives the same cells.
void scrollScreenRows(TextScreen& screen, int top, int bottom, int amount, ScreenCell fill) {
    top = std::max(top, 1);
    bottom = std::min(bottom, screen.rows);
    if (top > bottom || amount == 0) return;
    const int height = bottom - top + 1;
    const int shift = std::min(amount < 0 ? -amount : amount, height);
    auto row = [&](int y) { return screen.cells.begin() + TextScreen::index(1, y); };
    if (amount > 0) {
        std::move(row(top + shift), row(bottom + 1), row(top));
        std::fill(row(bottom - shift + 1), row(bottom + 1), fill);
    } else {
        // Source and destination overlap when rows go down, so the copy starts at the last row;
        // front to back it would overwrite rows still to be read.
        std::move_backward(row(top), row(bottom - shift + 1), row(bottom + 1));
        std::fill(row(top), row(top + shift), fill);
    }
    screen.pendingScrolls.push_back(ScrollOp{top, bottom, amount > 0 ? shift : -shift, fill});
}

}  // namespace quire
