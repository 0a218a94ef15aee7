// Find and repeat find: the "Text to find: " and scope questions, the scan
// of the scope line by line with its progress figure and Esc poll, the jump
// that puts the hit on screen row 12 (or row L + 1 for lines 1..10), the
// highlight of the matching characters, and the failure messages.
//
// Book lines are 1-based; positions in a decoded line are 1-based; screen
// columns 1..80 and rows 1..screenRows.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "book/LineReader.h"  // hiddenPrefixLength, find's rule for the hidden prefix
#include "search/SearchState.h"
#include "viewer/Viewer.h"

namespace quire {

// Find's part of start-up, after the core's: no text yet, the global scope,
// and the highlight for the display.
void startSearch(const Viewer& v, SearchState& s);

// The find command: a new find (prompt and scope question) or a repeat from
// the line after the last hit in the same scope.
void findText(Viewer& v, SearchState& s, bool isRepeat);

// 1-based position of `key` in `line` with a..z of the line made capital,
// or 0; an empty key is never found.
int findInLine(std::string_view line, std::string_view key);

// The screen columns where the text window, as it now stands, shows the
// decoded characters pos .. pos + length - 1 of book line n (decoded without
// toggles). Characters that are not on the screen (the hidden prefix, the
// hidden character, what the sideways shift or the right edge cuts off, and
// the cells under the two shift marks) have no column.
std::vector<int> shownColumns(const Viewer& v, int n, int pos, int length);

}  // namespace quire
