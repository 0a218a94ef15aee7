// The information screen: the book's information lines centred in a framed
// window over the text, closed by any key, giving back the covered cells.
//
// The window spans columns 8..72 and rows 6..20 (absolute, 1-based) on every
// screen height; the lines are centred between columns 10 and 70 from row 8.
#pragma once

#include "viewer/Viewer.h"

namespace quire {

struct PanelColours {
    int foreground = 15, background = 1;
};

// White on blue on a colour display, light grey on black on monochrome;
// shared by the information screen and the help viewer.
PanelColours panelColours(const Viewer& v);
void showInfoScreen(Viewer& v);

}  // namespace quire
