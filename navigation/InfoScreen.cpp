// The information screen: a framed pop-up window that saves the cells it
// covers, the book's information lines centred inside it, one key, and the
// saved cells put back. Nothing is redrawn from the book.
//
// Absolute 1-based screen coordinates: window columns 8..72, rows 6..20;
// information line i centred between columns 10 and 70 on row i + 7; in a
// book of several volumes, the volume shown and their number on row 19.
#include "navigation/InfoScreen.h"
#include "viewer/Colours.h"
#include "viewer/Volumes.h"

namespace quire {
namespace {
constexpr int kVolumeCountRow = 19;
}  // namespace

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
    if (hasManyVolumes(v)) {
        // Below the last row the information lines can take.
        const std::string volumes = "Volume " + std::to_string(v.volumes.shown) + " of " + std::to_string(volumeTotal(v));
        writeCentred(con, 10, 70, kVolumeCountRow, panel.foreground, panel.background, volumes);
    }
    readKey(con);
    closeWindow(con);
    useNormalAttr(v);
}

}  // namespace quire
