// The text window between the two bars: one book line drawn into one screen
// row, whole pages, one-line scrolls, the movement commands and the section
// that holds the window's top line. Book lines are 1-based; book line n
// stands in screen row n - topLine + 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "viewer/Viewer.h"

namespace quire {

// Draws book line `line` in screen row `row`. A line past lineCount is a
// blank row unless `drawPastEnd` is set (the section menu draws the menu
// lines stored after the last line so).
void drawTextRow(Viewer& v, int line, int row, bool drawPastEnd = false);
// For each character of line n's text without toggles (as lineText gives
// it), the screen column where drawTextRow shows it now, or 0 where it is not
// shown (hidden prefix, hidden character, shifted out, cut at the right edge,
// under a shift mark). Nothing is drawn.
std::vector<int> textRowColumns(const Viewer& v, int n);
void drawPage(Viewer& v);
std::uint16_t lastVisibleLine(const Viewer& v);
void scrollTextRows(Viewer& v, bool towardsEnd);
// The movements give false where they leave the window where it was
// because the book (the volume shown) ends or begins there.
bool lineDown(Viewer& v);
bool lineUp(Viewer& v);
bool pageDown(Viewer& v);
bool pageUp(Viewer& v);
void goToStart(Viewer& v);
void goToEnd(Viewer& v);
// G: asks " Go to line: " on the status row and moves the window so that
// the line stands in its first row, the marked block following (a line
// number, or a percentage of the book such as 50%).
void goToLineCommand(Viewer& v);
// The line an answer to " Go to line: " names: a number (0 is line 1, one
// past the end the last line) or a percentage of lineCount ("50%", at least
// line 1); nullopt for anything else. Blanks around it are dropped.
std::optional<int> parseLineTarget(std::string_view answer, int lineCount);
void shiftLeft(Viewer& v);
void shiftRight(Viewer& v);
void shiftLeftTab(Viewer& v);
void shiftRightTab(Viewer& v);
// False in the last section (or in a book without sections).
bool nextSection(Viewer& v);
void previousSection(Viewer& v);
// The first and last book line of the section that holds the top line.
std::uint16_t currentSectionFirst(Viewer& v);
std::uint16_t currentSectionLast(Viewer& v);

}  // namespace quire
