// Questions asked on the status row (typed answers, single-key choices, text
// written at the cursor) and the lookup of the section that holds the
// window's top line.
#include <algorithm>
#include <string>

#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"

namespace quire {

// promptLine edits `text` in place and reports the ending key; Esc gives no answer, another ending
// key returns the text even when it is empty.
std::optional<std::string> askText(Viewer& v, std::string_view prompt, std::string_view current) {
    setTextAttr(v.con, v.messageAttr);
    std::string text(current.substr(0, 255));
    PcKey key;
    promptLine(v.con, 1, v.st.screenRows, 37, std::string(" ").append(prompt), text, key);
    hideCursor(v.con);
    useNormalAttr(v);
    drawStatusBars(v);
    // Tested after the bars are redrawn, so that a cancelled question also gets its status row
    // back.
    if (key == ordinary(kEsc)) return std::nullopt;
    if (text.size() > 255) text.resize(255);
    return text;
}

void writeAtCursor(Viewer& v, std::string_view text) {
    Console& con = v.con;
    const int x = con.screen.cursorX;
    const int y = con.screen.cursorY;
    writeAttrText(con, x, y, textAttr(con), text);
    // The cursor is advanced by hand and held at the last column: 10 characters from column 75
    // would give 85 and end at 80.
    setCursorPosition(con, std::min<int>(x + static_cast<int>(text.size()), kScreenColumns), y);
}

std::optional<std::uint8_t> askSingleKey(Viewer& v, std::string_view question, std::string_view accepted,
                                         std::uint8_t defaultLetter) {
    Console& con = v.con;
    setTextAttr(con, v.messageAttr);
    setCursorPosition(con, 1, v.st.screenRows);
    std::string text(question);
    text.push_back(static_cast<char>(defaultLetter));
    text.push_back(' ');
    writeAtCursor(v, text);
    // The text starts at column 1 and ends with a blank, so size - 1 is the default letter's
    // column.
    setCursorPosition(con, std::min<int>(static_cast<int>(text.size()) - 1, kScreenColumns), v.st.screenRows);
    showCursor(con);
    std::uint8_t answer = 0;
    for (;;) {
        const PcKey key = upperCaseKey(readKey(con));
        if (key.extended) continue;
        // The default passes the same test as a typed letter, so it must be in `accepted`, or
        // Enter is ignored.
        answer = key.code == kEnter ? defaultLetter : key.code;
        if (accepted.find(static_cast<char>(answer)) != std::string_view::npos) break;
    }
    hideCursor(con);
    if (answer == kEsc) return std::nullopt;
    return answer;
}

// Also records the section in currentSection; nextSection and previousSection call it just for
// that.
std::uint16_t currentSectionFirst(Viewer& v) {
    const BookImage& book = v.book;
    const int n = book.sectionCount();
    const int top = v.st.topLine;
    if (n == 0) {
        v.st.currentSection = 0;
        return 1;
    }
    if (top < book.sectionStart(1)) {
        // Before the first section the window counts as section 1 for its
        // range, but no section has been entered yet: "+" goes to section 1
        // and "-" to the start of the book.
        v.st.currentSection = 0;
        return book.sectionStart(1);
    }
    // A section ends right before the next start, so with starts 16, 26 and 36 a top line of 26
    // belongs to the second. The last section has no successor and is handled after the loop.
    for (int i = 1; i <= n - 1; ++i) {
        if (book.sectionStart(i) <= top && top < book.sectionStart(i + 1)) {
            v.st.currentSection = static_cast<std::uint16_t>(i);
            return book.sectionStart(i);
        }
    }
    v.st.currentSection = static_cast<std::uint16_t>(n);
    return book.sectionStart(n);
}

std::uint16_t currentSectionLast(Viewer& v) {
    const BookImage& book = v.book;
    const int n = book.sectionCount();
    const int top = v.st.topLine;
    if (n == 0) return v.st.lineCount;
    if (top < book.sectionStart(1)) {
        return n >= 2 ? static_cast<std::uint16_t>(book.sectionStart(2) - 1) : v.st.lineCount;
    }
    for (int i = 1; i <= n - 1; ++i) {
        if (book.sectionStart(i + 1) > top) return static_cast<std::uint16_t>(book.sectionStart(i + 1) - 1);
    }
    return v.st.lineCount;
}

}  // namespace quire
