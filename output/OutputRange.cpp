// The output range question on the status row and the lines each answer
// stands for.
#include "output/OutputRange.h"
#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"

#include <string>

namespace quire {

OutputRange chooseOutputRange(Viewer& v) {
    ViewerState& st = v.st;
    st.markFollows = false;
    writeAttrText(v.con, 1, st.screenRows, v.messageAttr, std::string(kScreenColumns, ' '));
    std::uint8_t answer = askSingleKey(v, " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ",
                                       "\x1b" "CMSW", st.markOn ? 'M' : 'S');
    OutputRange range;
    if (answer == 'S' && v.book.sectionCount() == 0) answer = 'W';
    switch (answer) {
    case 'W':
        range.firstLine = 1;
        range.lastLine = st.lineCount;
        break;
    case 'S':
        range.firstLine = currentSectionFirst(v);
        range.lastLine = currentSectionLast(v);
        break;
    case 'C':
        range.firstLine = st.topLine;
        range.lastLine = lastVisibleLine(v);
        break;
    case 'M':
        if (st.markOn) {
            range.firstLine = st.markFirst;
            range.lastLine = st.markLast;
            range.isMarkedBlock = true;
        } else {
            drawStatusBars(v);
            showMessage(v, "No text has been marked.  Press \"B\" to mark a block");
            v.promptKey = kEsc;
        }
        break;
    default: break;
    }
    useNormalAttr(v);
    drawStatusBars(v);
    return range;
}

}  // namespace quire
