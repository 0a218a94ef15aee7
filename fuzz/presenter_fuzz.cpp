/* libFuzzer target for the presenter, differentially: two frames of the
 * text screen made from the input (cells, attributes, blink switch, cursor),
 * the second reached from the first by recorded scrolls and cell changes as
 * the console makes them, and a terminal kind. The bytes the presenter plans
 * for taking the terminal, the first frame and the second are fed to a
 * libvterm terminal of that size; the screen libvterm then shows must equal
 * the second frame cell for cell, glyph, colours and attributes as the
 * terminal kind shows that attribute (tests/support/TerminalModel.h), and the
 * terminal's cursor must stand where the frame's visible cursor stands.
 *
 * The input is read with FuzzedDataProvider: the terminal kind, the rows,
 * then for each frame a run of edits (a place, a length, a character and an
 * attribute), the scrolls before the second frame's edits, and the cursor and
 * blink switch of each frame. */
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Presenter.h"
#include "platform/TerminalOutput.h"
#include "tests/support/TerminalModel.h"

namespace {

using quire::ScreenCell;
using quire::TextScreen;

constexpr int kKinds = 6;
const char* const kTerms[kKinds] = {"xterm-256color", "tmux-256color", "screen-256color", "linux", "vt100", "xterm"};

struct Kind {
    bool loaded = false;
    quire::TerminalCaps caps;
};

struct Kinds {
    Kind all[kKinds];
    Kinds() {
        for (int k = 0; k < kKinds; ++k) {
            std::string error;
            all[k].loaded = quire::loadTerminalCaps(kTerms[k], -1, all[k].caps, error);
            all[k].caps.columns = 80;
        }
    }
};

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "presenter_fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Runs of cells: many short ones, now and then a long one across rows.
void edit(FuzzedDataProvider& in, TextScreen& s) {
    const int edits = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < edits && in.remaining_bytes() > 0; ++i) {
        const int x = in.ConsumeIntegralInRange(1, quire::kScreenColumns);
        const int y = in.ConsumeIntegralInRange(1, s.rows);
        const int length = in.ConsumeBool() ? in.ConsumeIntegralInRange(1, 8) : in.ConsumeIntegralInRange(1, 400);
        const std::uint8_t ch = in.ConsumeIntegral<std::uint8_t>();
        const std::uint8_t attr = in.ConsumeIntegral<std::uint8_t>();
        const bool varied = in.ConsumeBool();  // characters counting up from ch
        int at = TextScreen::index(x, y);
        for (int n = 0; n < length && at < s.cellCount(); ++n, ++at) {
            s.cells[static_cast<std::size_t>(at)] =
                ScreenCell{static_cast<std::uint8_t>(varied ? ch + n : ch), attr};
        }
    }
}

void cursorAndBlink(FuzzedDataProvider& in, TextScreen& s) {
    s.cursorX = in.ConsumeIntegralInRange(1, quire::kScreenColumns);
    s.cursorY = in.ConsumeIntegralInRange(1, s.rows);
    s.cursorVisible = in.ConsumeBool();
    s.cursorStart = in.ConsumeBool() ? 6 : 0;
    s.cursorEnd = 7;
    s.blinkEnabled = in.ConsumeBool();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Kinds kinds;
    FuzzedDataProvider in(data, size);
    const int k = in.ConsumeIntegralInRange(0, kKinds - 1);
    if (!kinds.all[k].loaded) return -1;
    quire::TerminalCaps caps = kinds.all[k].caps;
    const int rows = in.ConsumeBool() ? 25 : in.ConsumeIntegralInRange(24, 60);
    caps.rows = rows;

    TextScreen first;
    first.resize(rows);
    edit(in, first);
    cursorAndBlink(in, first);

    TextScreen second = first;
    second.pendingScrolls.clear();
    const int scrolls = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < scrolls; ++i) {
        const int top = in.ConsumeIntegralInRange(1, rows);
        const int bottom = in.ConsumeIntegralInRange(top, rows);
        const int height = bottom - top + 1;
        int amount = in.ConsumeIntegralInRange(-height, height);
        if (amount == 0) amount = 1;
        const ScreenCell fill{' ', in.ConsumeIntegral<std::uint8_t>()};
        quire::scrollScreenRows(second, top, bottom, amount, fill);
    }
    edit(in, second);
    cursorAndBlink(in, second);

    quire::test::TerminalModel model(rows, caps.columns);
    quire::PresenterState state;
    model.feed(quire::planEnter(caps, state));
    model.feed(quire::planUpdate(caps, state, first, {}));
    const std::string firstMismatch = model.mismatch(first, caps);
    if (!firstMismatch.empty()) fail(kTerms[k], "first frame: " + firstMismatch);
    model.feed(quire::planUpdate(caps, state, second, second.pendingScrolls));
    const std::string mismatch = model.mismatch(second, caps);
    if (!mismatch.empty()) fail(kTerms[k], "second frame: " + mismatch);
    if (second.cursorVisible) {
        const VTermPos at = model.cursor();
        if (at.row + 1 != second.cursorY || at.col + 1 != second.cursorX) {
            fail(kTerms[k], "cursor at " + std::to_string(at.col + 1) + "," + std::to_string(at.row + 1) + " not " +
                                std::to_string(second.cursorX) + "," + std::to_string(second.cursorY));
        }
    }
    return 0;
}
