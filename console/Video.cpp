// Display detection and direct screen access: the video mode, the display
// classification taken from what the backend reports about the terminal, the
// attribute byte, and writes of characters and attributes straight into the
// cells of the text screen.
//
// Coordinates are absolute 1-based screen positions (column 1..80, row
// 1..rows); the run-time text window plays no part here. A run of cells goes
// on row-major past column 80 into the next row; cells that would fall
// outside the cell array are dropped.
#include <algorithm>
#include <string_view>

#include "console/Console.h"

namespace quire {

namespace {

constexpr std::uint8_t kModeMono = 7;
constexpr std::uint8_t kModeBlackWhite = 2;

// Calls put(cell) for the count cells of a row-major run from (x, y), skipping
// any that lie outside the screen.
template <typename Put>
void forEachRunCell(TextScreen& screen, int x, int y, int count, Put put) {
    const long start = static_cast<long>(y - 1) * kScreenColumns + (x - 1);
    const long total = screen.cellCount();
    for (int i = 0; i < count; ++i) {
        const long idx = start + i;
        if (idx < 0) continue;
        if (idx >= total) break;
        put(screen.cells[static_cast<std::size_t>(idx)], i);
    }
}

}  // namespace

std::uint8_t getVideoMode(const Console& con) { return con.screen.videoMode; }

// A BIOS mode set blanks the screen, homes the cursor and gives the console
// its full-screen window again; the terminal keeps its size.
void setVideoMode(Console& con, std::uint8_t mode) {
    con.screen.videoMode = mode;
    std::fill(con.screen.cells.begin(), con.screen.cells.end(), ScreenCell{});
    con.runtime.windowX1 = 1;
    con.runtime.windowY1 = 1;
    con.runtime.windowX2 = kScreenColumns;
    con.runtime.windowY2 = con.screen.rows;
    con.screen.cursorX = 1;
    con.screen.cursorY = 1;
}

// A terminal without colours is a monochrome adapter even with NO_COLOR set;
// NO_COLOR on a colour terminal is a VGA colour adapter held in mode 2.
std::uint8_t detectDisplayType(const Console& con) {
    if (con.info.depth == ColourDepth::Monochrome) return kMonoAdapter;
    if (con.info.noColor) return kVgaColour;
    switch (con.info.depth) {
        case ColourDepth::Colour8: return kCgaDisplay;
        case ColourDepth::Colour16:
        case ColourDepth::Colour256: return kVgaColour;
        case ColourDepth::Monochrome: break;
    }
    return kCgaDisplay;
}

bool isColourDisplay(const Console& con) {
    const std::uint8_t type = detectDisplayType(con);
    if (type == kMonoAdapter || type == kMcgaMono || type == kEgaMono || type == kVgaMono) return false;
    return getVideoMode(con) != kModeBlackWhite;
}

// The adapters from MCGA up answer the EGA/VGA probes.
bool hasEgaOrVga(const Console& con) { return detectDisplayType(con) >= kMcgaMono; }

void initVideo(Console& con) {
    const bool mono = getVideoMode(con) == kModeMono;
    con.video.videoSegment = mono ? 0xB000 : 0xB800;
    con.video.waitForRetrace = !mono && !hasEgaOrVga(con);
}

void writeAttrText(Console& con, int x, int y, TextAttribute attr, std::string_view text) {
    forEachRunCell(con.screen, x, y, static_cast<int>(text.size()), [&](ScreenCell& cell, int i) {
        cell.ch = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
        cell.attr = attr;
    });
}

void writeCharsOnly(Console& con, int x, int y, std::string_view text) {
    forEachRunCell(con.screen, x, y, static_cast<int>(text.size()), [&](ScreenCell& cell, int i) {
        cell.ch = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    });
}

void setAttributes(Console& con, int x, int y, TextAttribute attr, int count) {
    forEachRunCell(con.screen, x, y, count, [&](ScreenCell& cell, int) { cell.attr = attr; });
}

// Kind 1 (monochrome) has no switch; kinds 2 and 3 both end up in the
// screen's blink flag, which the presenter reads.
void disableBlink(Console& con, int kind) {
    if (kind == kAdapterCga || kind == kAdapterEgaVga) con.screen.blinkEnabled = false;
}

void enableBlink(Console& con, int kind) {
    if (kind == kAdapterCga || kind == kAdapterEgaVga) con.screen.blinkEnabled = true;
}

}  // namespace quire
