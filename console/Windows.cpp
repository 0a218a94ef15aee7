// Screen furniture over the direct cell writes: filled rectangles, borders in
// the line-drawing characters, framed pop-up windows that save and restore
// what they cover (with an optional lower-left shadow), positioned and
// centred text, reading cells back, and the cursor's position and shape.
//
// Rectangles, text positions and the cursor of getCursorInfo and
// setCursorPosition are absolute 1-based screen coordinates; cursorTo,
// cursorColumn and cursorRow are relative to the run-time text window. The
// drawing operations trust their callers' coordinates, but every cell access
// stays inside the screen: cells outside it are neither read nor written.
#include <algorithm>
#include <array>
#include <string>

#include "console/Console.h"

namespace quire {

namespace {

constexpr std::size_t kMaxTextColumns = 80;
constexpr int kMaxStringLength = 255;

struct BorderChars {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr std::array<BorderChars, 5> kBorderStyles{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
}};

BorderChars borderFor(int style) {
    if (style >= 0 && style < static_cast<int>(kBorderStyles.size())) {
        return kBorderStyles[static_cast<std::size_t>(style)];
    }
    const auto c = static_cast<std::uint8_t>(style & 0xFF);
    return BorderChars{c, c, c, c, c, c};
}

bool isShadowStyle(int style) { return style >= 5 && style <= 9; }

std::string oneChar(std::uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

std::string_view cutTo80(std::string_view text) { return text.substr(0, std::min(text.size(), kMaxTextColumns)); }

}  // namespace

void fillBox(Console& con, int x1, int y1, int x2, int y2, int fg, int bg, std::uint8_t ch) {
    fillAttributes(con, x1, y1, x2, y2, fg, bg);
    const std::string row = repeatChar(x2 - x1 + 1, ch);
    for (int y = y1; y <= y2; ++y) writeCharsOnly(con, x1, y, row);
}

void fillAttributes(Console& con, int x1, int y1, int x2, int y2, int fg, int bg) {
    const TextAttribute attr = composeAttribute(fg, bg);
    for (int y = y1; y <= y2; ++y) setAttributes(con, x1, y, attr, x2 - x1 + 1);
}

void blankArea(Console& con, int x1, int y1, int x2, int y2, int fg, int bg) {
    x2 = std::min(x2, kScreenColumns);
    const TextAttribute attr = composeAttribute(fg, bg);
    const std::string row = repeatChar(x2 - x1 + 1, ' ');
    for (int y = y1; y <= y2; ++y) writeAttrText(con, x1, y, attr, row);
}

void drawBox(Console& con, int x1, int y1, int x2, int y2, int fg, int bg, int style) {
    const BorderChars b = borderFor(style);
    const TextAttribute attr = composeAttribute(fg, bg);
    const std::string edge = repeatChar(x2 - x1 - 1, b.horizontal);
    writeAttrText(con, x1, y1, attr, oneChar(b.topLeft));
    writeAttrText(con, x1 + 1, y1, attr, edge);
    writeAttrText(con, x2, y1, attr, oneChar(b.topRight));
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        writeAttrText(con, x1, y, attr, oneChar(b.vertical));
        writeAttrText(con, x2, y, attr, oneChar(b.vertical));
    }
    writeAttrText(con, x1, y2, attr, oneChar(b.bottomLeft));
    writeAttrText(con, x1 + 1, y2, attr, edge);
    writeAttrText(con, x2, y2, attr, oneChar(b.bottomRight));
}

void frameArea(Console& con, int x1, int y1, int x2, int y2, int fg, int bg, int style) {
    blankArea(con, x1, y1, x2, y2, fg, bg);
    drawBox(con, x1 + 1, y1, x2 - 1, y2, fg, bg, style);
}

void writeTextAt(Console& con, int x, int y, int fg, int bg, std::string_view text) {
    writeAttrText(con, x, y, composeAttribute(fg, bg), cutTo80(text));
}

void writeCentred(Console& con, int x1, int x2, int y, int fg, int bg, std::string_view text) {
    text = cutTo80(text);
    const int width = x2 - x1 + 1;
    const int length = static_cast<int>(text.size());
    const int x = length >= width ? x1 : x1 + (width - length) / 2;
    writeTextAt(con, x, y, fg, bg, text);
}

std::string repeatChar(int count, std::uint8_t ch) {
    if (count <= 0) return {};
    if (count > kScreenColumns) count = 1;
    return std::string(static_cast<std::size_t>(count), static_cast<char>(ch));
}

void fillString(std::string& s, std::uint8_t ch, int count) {
    s.assign(static_cast<std::size_t>(std::clamp(count, 0, kMaxStringLength)), static_cast<char>(ch));
}

void readScreenCell(const Console& con, int x, int y, std::uint8_t& attr, std::uint8_t& ch) {
    std::vector<ScreenCell> one;
    copyFromScreen(con, x, y, x, y, one);
    attr = one.front().attr;
    ch = one.front().ch;
}

std::uint8_t readScreenChar(const Console& con, int x, int y) {
    std::uint8_t attr = 0, ch = 0;
    readScreenCell(con, x, y, attr, ch);
    return ch;
}

// Cells of the rectangle that lie outside the screen come back blank.
void copyFromScreen(const Console& con, int x1, int y1, int x2, int y2, std::vector<ScreenCell>& buffer) {
    buffer.clear();
    if (x2 < x1 || y2 < y1) return;
    const int width = x2 - x1 + 1;
    buffer.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(y2 - y1 + 1));
    std::size_t i = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x, ++i) {
            if (con.screen.contains(x, y)) buffer[i] = con.screen.at(x, y);
        }
    }
}

// Only cells inside the screen and present in the buffer are written.
void copyToScreen(Console& con, int x1, int y1, int x2, int y2, const std::vector<ScreenCell>& buffer) {
    if (x2 < x1 || y2 < y1) return;
    std::size_t i = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x, ++i) {
            if (i >= buffer.size()) return;
            if (con.screen.contains(x, y)) con.screen.at(x, y) = buffer[i];
        }
    }
}

void cursorTo(Console& con, int x, int y) { gotoXY(con, x, y); }

int cursorColumn(const Console& con) { return whereX(con); }

int cursorRow(const Console& con) { return whereY(con); }

// A hidden cursor reports the shape 0, 0, so that setting it again hides it.
void getCursorInfo(const Console& con, int& x, int& y, std::uint8_t& startLine, std::uint8_t& endLine) {
    x = con.screen.cursorX;
    y = con.screen.cursorY;
    if (!con.screen.cursorVisible) {
        startLine = 0;
        endLine = 0;
        return;
    }
    startLine = con.screen.cursorStart & 0x0F;
    endLine = con.screen.cursorEnd & 0x0F;
}

// Positions off the screen are ignored, so the cursor always stands on a cell.
void setCursorPosition(Console& con, int x, int y) {
    if (!con.screen.contains(x, y)) return;
    con.screen.cursorX = x;
    con.screen.cursorY = y;
}

// Lines 0, 0 hide the cursor, as does a start line with the 20h bit.
void setCursorShape(Console& con, std::uint8_t startLine, std::uint8_t endLine) {
    TextScreen& screen = con.screen;
    if (startLine == 0 && endLine == 0) {
        screen.cursorStart = 0;
        screen.cursorEnd = 0;
        screen.cursorVisible = false;
        return;
    }
    screen.cursorStart = startLine;
    screen.cursorEnd = endLine;
    screen.cursorVisible = (startLine & 0x20) == 0;
}

void showCursor(Console& con) { setCursorShape(con, con.windows.normalCursorStart, con.windows.normalCursorEnd); }

void hideCursor(Console& con) { setCursorShape(con, 0, 0); }

bool saveRegion(Console& con, int x1, int y1, int x2, int y2, int style) {
    if (con.windows.savedRegions.size() >= static_cast<std::size_t>(kMaxSavedRegions)) return false;
    if (isShadowStyle(style) && x1 > 1) {
        x1 -= 1;
        y2 += 1;
    }
    SavedRegion region;
    region.x1 = x1;
    region.y1 = y1;
    region.x2 = x2;
    region.y2 = y2;
    copyFromScreen(con, x1, y1, x2, y2, region.buffer);
    getCursorInfo(con, region.cursorX, region.cursorY, region.cursorStart, region.cursorEnd);
    con.windows.savedRegions.push_back(std::move(region));
    return true;
}

// With the stack full nothing is drawn: a window that could not save what it
// covers must not cover it.
void openWindow(Console& con, int x1, int y1, int x2, int y2, int fg, int bg, int style) {
    if (!saveRegion(con, x1, y1, x2, y2, style)) {
        ++con.windows.refusedOpens;
        return;
    }
    const bool shadow = isShadowStyle(style) && x1 > 1;
    frameArea(con, x1, y1, x2, y2, fg, bg, shadow ? style - 5 : style);
    if (!shadow) return;
    const int sfg = con.windows.shadowForeground, sbg = con.windows.shadowBackground;
    for (int y = y1 + 1; y <= y2 + 1; ++y) {
        writeTextAt(con, x1 - 1, y, sfg, sbg, oneChar(readScreenChar(con, x1 - 1, y)));
    }
    for (int x = x1; x <= x2 - 1; ++x) {
        writeTextAt(con, x, y2 + 1, sfg, sbg, oneChar(readScreenChar(con, x, y2 + 1)));
    }
}

void closeWindow(Console& con) {
    WindowState& w = con.windows;
    if (w.refusedOpens > 0) {
        --w.refusedOpens;
        return;
    }
    if (w.savedRegions.empty()) return;
    const SavedRegion& top = w.savedRegions.back();
    copyToScreen(con, top.x1, top.y1, top.x2, top.y2, top.buffer);
    setCursorPosition(con, top.cursorX, top.cursorY);
    setCursorShape(con, top.cursorStart, top.cursorEnd);
    w.savedRegions.pop_back();
}

void initWindows(Console& con) {
    WindowState& w = con.windows;
    w.shadowForeground = 3;
    w.shadowBackground = 0;
    const bool mono = con.video.videoSegment == 0xB000;
    w.normalCursorStart = mono ? 12 : 6;
    w.normalCursorEnd = mono ? 13 : 7;
}

}  // namespace quire
