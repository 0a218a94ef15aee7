// The bookmark (S and Ctrl+S) and the marked block (B), whose moving end
// follows the last visible line of the window until an output command fixes it.
#include "viewer/Bookmark.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"

namespace quire {

void saveBookmark(Viewer& v) {
    v.st.savedTopLine = v.st.topLine;
    v.st.savedOffset = v.st.horizontalOffset;
}

void returnToBookmark(Viewer& v) {
    if (v.st.savedTopLine == 0) return;
    v.st.topLine = v.st.savedTopLine;
    v.st.horizontalOffset = v.st.savedOffset;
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
