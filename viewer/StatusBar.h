// The two bars around the text window (row 1 and row screenRows), the
// position indicator, and the bottom-bar message that waits for a key.
#pragma once

#include <string>
#include <string_view>

#include "viewer/Viewer.h"

namespace quire {

void drawStatusBars(Viewer& v);
void showPosition(Viewer& v);
void showSectionTitle(Viewer& v, int i);
void showMessage(Viewer& v, std::string_view text);
void centreTextAt(Viewer& v, int x1, int x2, int row, TextAttribute attr, std::string_view text);
std::string numberField(long n, int width);
void trimRight(std::string& s);

}  // namespace quire
