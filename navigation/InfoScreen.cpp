// The information screen: a framed pop-up window that saves the cells it
// covers, the book's information lines centred inside it, one key, and the
// saved cells put back. Nothing is redrawn from the book.
//
// Absolute 1-based screen coordinates: window columns 8..72, rows 6..20;
// information line i centred between columns 10 and 70 on row i + 7.
#include "navigation/InfoScreen.h"
#include "viewer/Colours.h"

namespace quire {

PanelColours panelColours(const Viewer& v) {
    if (isColourDisplay(v.con)) return PanelColours{15, 1};
    return PanelColours{7, 0};
}

void showInfoScreen(Viewer& v) {
    Console& con = v.con;
    const PanelColours panel = panelColours(v);
    openWindow(con, 8, 6, 72, 20, panel.foreground, panel.background, 1);
    setTextAttr(con, composeAttribute(panel.foreground, panel.background));
    const int lines = v.book.infoLineCount();
    for (int i = 1; i <= lines; ++i) {
        writeCentred(con, 10, 70, i + 7, panel.foreground, panel.background, v.book.infoLine(i));
    }
    readKey(con);
    closeWindow(con);
    useNormalAttr(v);
}

}  // namespace quire
