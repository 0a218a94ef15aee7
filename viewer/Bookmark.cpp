// The bookmark (S and Ctrl+S, in the volume where it was set) and the marked
// block (B), whose moving end follows the last visible line of the window
// until an output command fixes it.
#include "viewer/Bookmark.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"
#include "viewer/Volumes.h"

namespace quire {

void saveBookmark(Viewer& v) {
    v.st.savedTopLine = v.st.topLine;
    v.st.savedOffset = v.st.horizontalOffset;
    v.volumes.savedVolume = v.volumes.shown;
}

void returnToBookmark(Viewer& v) {
    if (v.st.savedTopLine == 0) return;
    // A bookmark in another volume shows that volume first.
    const bool otherVolume = v.volumes.savedVolume != v.volumes.shown;
    if (otherVolume && !showVolume(v, v.volumes.savedVolume)) return;
    v.st.topLine = v.st.savedTopLine;
    v.st.horizontalOffset = v.st.savedOffset;
    if (otherVolume) drawStatusBars(v);
    drawPage(v);
}

void toggleMark(Viewer& v) {
    ViewerState& s = v.st;
    if (s.markOn) {
        s.markOn = false;
    } else {
        s.markOn = true;
        s.markFollows = true;
        s.markAnchor = lastVisibleLine(v);
        s.markFirst = s.markLast = s.markAnchor;
    }
    drawPage(v);
}

void extendMark(Viewer& v) {
    ViewerState& s = v.st;
    if (!s.markOn || !s.markFollows) return;
    const std::uint16_t last = lastVisibleLine(v);
    if (last >= s.markAnchor) {
        s.markFirst = s.markAnchor;
        s.markLast = last;
    } else {
        s.markFirst = last;
        s.markLast = s.markAnchor;
    }
}

}  // namespace quire
