// The output range question on the status row and the lines each answer
// stands for; the whole manuscript is every volume of the book.
#include "output/OutputRange.h"
#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Volumes.h"

#include <string>

namespace quire {

// Stops a marked block from following the window, then turns one key on the status row into a
// range of 1-based lines. The flag is cleared before the question, so the block stays frozen even
// when the reader presses Esc. The result is empty after Esc, and also after M without a block,
// once the message has been shown.
std::optional<OutputRange> chooseOutputRange(Viewer& v) {
    ViewerState& st = v.st;
    st.markFollows = false;
    writeAttrText(v.con, 1, st.screenRows, v.messageAttr, std::string(kScreenColumns, ' '));
    std::optional<std::uint8_t> answer = askSingleKey(
        v, " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ", "\x1b" "CMSW", st.markOn ? 'M' : 'S');
    std::optional<OutputRange> range;
    // Without sections there is no current section to look up, so S becomes W, whether typed or
    // taken as the default.
    if (answer == 'S' && v.book.sectionCount() == 0) answer = 'W';
    switch (answer.value_or(kEsc)) {
    case 'W': range = OutputRange{1, st.lineCount, false, hasManyVolumes(v)}; break;
    case 'S': {
        const std::uint16_t first = currentSectionFirst(v);
        range = OutputRange{first, currentSectionLast(v), false};
        break;
    }
    case 'C': range = OutputRange{st.topLine, lastVisibleLine(v), false}; break;
    case 'M':
        if (st.markOn) {
            range = OutputRange{st.markFirst, st.markLast, true};
        } else {
            drawStatusBars(v);
            showMessage(v, "No text has been marked.  Press \"B\" to mark a block");
        }
        break;
    default: break;
    }
    useNormalAttr(v);
    drawStatusBars(v);
    return range;
}

}  // namespace quire
