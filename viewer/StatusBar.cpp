// The two bars around the text window: the top bar (row 1) with the short
// title, the current section's title and the menu/info/help keys, and the
// bottom bar (row screenRows) with the position indicator and the command
// keys; also the bottom-bar message that waits for a key.
#include <algorithm>
#include <string>

#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"

namespace quire {

std::string numberField(long n, int width) {
    std::string digits = std::to_string(n);
    // The width test keeps the unsigned subtraction from wrapping; a number longer than the field
    // is kept whole.
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    return digits;
}

void trimRight(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// An odd spare column goes to the right: 9 characters in columns 7 to 65 leave 50 and start at 32.
// Text as wide as the range or wider starts at x1 and is not cut here.
void centreTextAt(Viewer& v, int x1, int x2, int row, TextAttribute attr, std::string_view text) {
    const int width = x2 - x1 + 1;
    const int length = static_cast<int>(text.size());
    const int x = length >= width ? x1 : x1 + (width - length) / 2;
    writeAttrText(v.con, x, row, attr, text);
}

void drawStatusBars(Viewer& v) {
    const BookImage& book = v.book;
    const std::string shortTitle = book.shortTitle();
    std::string right;
    if (book.sectionTitleCount() > 0) {
        right = v.helpFound ? " F1, " : "";
        right += "<M>enu, ";
        right += "<I>nfo ";
    } else {
        right = " <H>elp, <I>nfo ";
    }
    std::string top = shortTitle;
    // The padding never goes below zero; when a long short title overfills the row, the cut below
    // drops the end of the key list.
    top.append(static_cast<std::size_t>(std::max<int>(0, kScreenColumns - static_cast<int>(right.size() + shortTitle.size()))), ' ');
    top += right;
    writeAttrText(v.con, 1, 1, v.colours.barAttr, top.substr(0, kScreenColumns));

    std::string output;
    if (book.outputPermission() == 1) output = "<P>rint, ";
    if (book.outputPermission() == 2) output = "<P>rint, <T>o file,";
    // The fixed width keeps <Q>uit in place for each permission; other values than 1 and 2 leave
    // it blank.
    output.resize(19, ' ');
    std::string bottom = " L: ";
    // Room for the position field that showPosition writes over from column 4.
    bottom.append(10, ' ');
    bottom += "\x18/\x19, ";
    bottom += "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
    bottom += output;
    bottom += " <Q>uit ";
    centreTextAt(v, 1, kScreenColumns, v.st.screenRows, v.colours.barAttr, bottom);
    showPosition(v);
}

void showPosition(Viewer& v) {
    const BookImage& book = v.book;
    const int last = lastVisibleLine(v);
    // At least 1, so that an empty book does not divide by zero.
    const int lines = std::max<int>(v.st.lineCount, 1);
    // last / lineCount * 100 rounded half up, in whole numbers, so that an
    // exact half (23 of 40 lines is 57.5%) rounds up.
    const long percent = (200L * last + lines) / (2L * lines);
    // The field is 5 + 4 + 1 columns wide, so a shorter number overwrites a longer one completely.
    writeAttrText(v.con, 4, v.st.screenRows, v.colours.barAttr, numberField(last, 5) + numberField(percent, 4) + "%");
    const int titles = book.sectionTitleCount();
    if (titles == 0) return;
    // The last title stands unless an earlier one has its successor starting below the top line.
    // Before the first section this gives title 1.
    int i = titles;
    for (int k = 1; k <= titles - 1; ++k) {
        if (book.sectionStart(k + 1) > v.st.topLine) {
            i = k;
            break;
        }
    }
    showSectionTitle(v, i);
}

void showSectionTitle(Viewer& v, int i) {
    const std::string shortTitle = v.book.shortTitle();
    const int shortLength = static_cast<int>(shortTitle.size());
    std::string title = v.book.sectionTitle(i);
    trimRight(title);
    const int length = static_cast<int>(title.size());
    int left = shortLength + 3;
    // The last column before the key list, which takes 20 columns with F1 and 15 without.
    const int right = v.helpFound ? 60 : 65;
    if (length + left >= right - 1 && shortLength >= 10) --left;
    // With "Book" and "Title 1" and no F1, c is 33: blanks fill columns 5 to 32 and 40 to 64,
    // wiping an older title. The new text takes 32 to 40 and overlaps both, so it must be drawn
    // last.
    const int c = (right - left) / 2 + left - length / 2;
    const TextAttribute bar = v.colours.barAttr;
    const int before = c - shortLength - 1;
    if (before >= 1) writeAttrText(v.con, shortLength + 1, 1, bar, std::string(static_cast<std::size_t>(before), ' '));
    const int after = right - (c + length);
    if (after >= 1) writeAttrText(v.con, c + length, 1, bar, std::string(static_cast<std::size_t>(after), ' '));
    centreTextAt(v, left, right, 1, bar, "\x15-" + title);
}

void showMessage(Viewer& v, std::string_view text) {
    std::string line = "  ";
    line += text.substr(0, kScreenColumns);
    line += ".  Press any key.  ";
    // Cuts but does not pad: a long text loses the key hint, and a short one leaves the rest of
    // the bar visible.
    line.resize(std::min<std::size_t>(line.size(), kScreenColumns));
    writeAttrText(v.con, 1, v.st.screenRows, v.messageAttr, line);
    // The key is used up here and not passed on as a command.
    readKey(v.con);
    drawStatusBars(v);
}

}  // namespace quire
