// The text window between the two bars: one book line drawn into one screen
// row (margin, hidden prefixes, emphasis colours, tabs, the hidden character,
// the sideways shift and its two marks), whole pages, one-line scrolls, and
// the movement commands.
//
// Inside a row, positions are virtual columns v counted from 0 at the start of
// the unshifted line; v is shown in screen column v + 1 - horizontalOffset.
// Byte positions p are 1-based into the packed text, as the line index + 1.
#include <algorithm>
#include <string>
#include <vector>

#include "viewer/Bookmark.h"
#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"

namespace quire {
namespace {

constexpr std::uint8_t kLeftMark = 0xAE;
constexpr std::uint8_t kRightMark = 0xAF;

// Where the cells of one row go: into the screen, and/or as the column of
// each character of the line's text (toggles removed) into `columns`.
struct RowWriter {
    Console* con;  // null: lay the row out without drawing it
    int row;
    std::vector<int>* columns;
    void run(int x, TextAttribute attr, std::uint8_t ch, int count) {
        if (count <= 0 || con == nullptr) return;
        writeAttrText(*con, x, row, attr, std::string(static_cast<std::size_t>(count), static_cast<char>(ch)));
    }
    void one(int x, TextAttribute attr, std::uint8_t ch) { run(x, attr, ch, 1); }
    // Column x (0: not on the screen) of the next character of the text.
    void note(int x) {
        if (columns != nullptr && columns->size() < kDisplayLineCapacity) columns->push_back(x);
    }
    void noteMany(int x, int count) {
        for (int i = 0; i < count; ++i) note(x == 0 || x + i > kScreenColumns ? 0 : x + i);
    }
};

// Lays out (and with a console, draws) book line n in screen row r; a line
// past lineCount is blank unless `drawPastEnd`. The line's bytes are read as
// items by the line reader, with the kind rule and the stored-bytes prefix
// rule of the text window.
void renderRow(const Viewer& v, RowWriter out, int n, bool drawPastEnd) {
    const BookImage& book = v.book;
    const bool marked = v.st.markOn && v.st.markFirst <= n && n <= v.st.markLast;
    TextAttribute cur = marked ? v.markAttr : v.colours.normalAttr;
    std::uint8_t cutChar = ' ';
    TextAttribute cutAttr = cur;

    if (n > v.st.lineCount && !drawPastEnd) {
        out.run(1, cur, ' ', kScreenColumns);
        return;
    }
    LineReader r = openLine(book, n, KindRule::LiteralMarkerFirst, v.colours.normalAttr);
    const bool cell = r.cell;
    LineItem item;
    int start = 0;
    if (!cell) {
        // The hidden prefix: its characters have no column.
        const std::size_t shown = r.position + storedPrefixLength(r);
        while (r.position < shown && readItem(r, item)) out.noteMany(0, item.width());
        start = book.leftMargin();
    }
    auto runAttr = [&](const CellRun& run) { return marked ? v.markAttr : run.attr; };

    const int shift = v.st.horizontalOffset;
    int x = start + 1;
    bool lineEnded = false;  // nothing of the line is left to draw
    if (shift > 0) {
        int col = start;
        while (col <= shift) {
            if (!readItem(r, item)) {
                lineEnded = true;
                break;
            }
            if (cell) {
                const CellRun& run = item.run;
                // The part right of the shift shows as the cut item below.
                for (int i = 0; i < run.count; ++i) out.note(col + i >= shift ? col + i - shift + 1 : 0);
                col += run.count;
                cutChar = run.ch;
                cutAttr = runAttr(run);
            } else {
                out.noteMany(0, item.width());
                // The hidden character takes no column (a tab or a letter group always does).
                col += item.kind == LineItemKind::Hidden ? 0 : item.width();
            }
        }
        if (lineEnded) {
            x = 1;
        } else {
            x = col - shift + 1;
            // A cell run may reach far past the window's right edge.
            out.run(1, cutAttr, cutChar, std::min(x - 1, kScreenColumns));
        }
    }

    bool cutRow = false;
    bool moreAfterCut = false;
    // The margin byte allows up to 255 columns; the blanks stay in this row.
    if (!cell) out.run(1, cur, ' ', std::min(static_cast<int>(v.margin.size()), kScreenColumns));
    // Writes one character at x; false when it does not fit (the row is cut).
    auto put = [&](std::uint8_t ch) {
        if (x > kScreenColumns) return false;
        out.one(x, cur, ch == kFormFeed ? ' ' : ch);
        out.note(x);
        ++x;
        return true;
    };
    while (!lineEnded && readItem(r, item)) {
        switch (item.kind) {
        case LineItemKind::CellRun: {
            const CellRun& run = item.run;
            const int count = x <= kScreenColumns ? std::min<int>(run.count, kScreenColumns + 1 - x) : 0;
            out.run(x, runAttr(run), run.ch, count);
            out.noteMany(x, count);
            out.noteMany(0, run.count - count);
            x += count;
            break;
        }
        case LineItemKind::Toggle:
            if (!marked) {
                const std::uint8_t b = item.byte;
                cur = b == kBoldOn ? v.colours.boldAttr
                    : b == kItalicOn ? v.colours.italicAttr
                    : b == kUnderlineOn ? v.colours.underlineAttr
                    : v.colours.normalAttr;
            }
            break;
        case LineItemKind::Tab:
            if (x <= kScreenColumns) out.run(x, cur, ' ', std::min(8, kScreenColumns + 1 - x));
            out.noteMany(x, 8);
            x += 8;
            break;
        case LineItemKind::LetterGroup:
            for (std::size_t i = 0; i < item.letters.size(); ++i) {
                if (!put(static_cast<std::uint8_t>(item.letters[i]))) {
                    cutRow = true;
                    moreAfterCut = i + 1 < item.letters.size() || !atLineEnd(r);
                    break;
                }
            }
            break;
        case LineItemKind::Hidden:
            if (x > kScreenColumns) {
                cutRow = true;
                moreAfterCut = !atLineEnd(r);
                break;
            }
            out.note(0);
            break;
        case LineItemKind::Character:
            if (!put(item.byte)) {
                cutRow = true;
                moreAfterCut = !atLineEnd(r);
            }
            break;
        }
        if (cutRow) break;
    }

    x = std::min(x, kScreenColumns + 1);
    out.run(x, cur, ' ', kScreenColumns + 1 - x);
    const bool rightMark = cutRow && moreAfterCut;
    if (rightMark) out.one(kScreenColumns, cur, kRightMark);
    if (shift > 0) out.one(1, cur, kLeftMark);
    // What stands under the two marks is not shown.
    if (out.columns != nullptr) {
        for (int& c : *out.columns) {
            if ((shift > 0 && c == 1) || (rightMark && c == kScreenColumns) || c > kScreenColumns) c = 0;
        }
    }
}

}  // namespace

void drawTextRow(Viewer& v, int n, int r, bool drawPastEnd) {
    renderRow(v, RowWriter{&v.con, r, nullptr}, n, drawPastEnd);
}

std::vector<int> textRowColumns(const Viewer& v, int n) {
    std::vector<int> columns;
    renderRow(v, RowWriter{nullptr, 0, &columns}, n, false);
    return columns;
}

void drawPage(Viewer& v) {
    const int rows = v.st.screenRows;
    for (int row = 2; row <= rows - 1; ++row) drawTextRow(v, v.st.topLine + row - 2, row);
}

std::uint16_t lastVisibleLine(const Viewer& v) {
    const int last = v.st.topLine + v.st.screenRows - 3;
    return static_cast<std::uint16_t>(std::min<int>(last, v.st.lineCount));
}

void scrollTextRows(Viewer& v, bool towardsEnd) {
    Console& con = v.con;
    useNormalAttr(v);
    setTextWindow(con, 1, 2, kScreenColumns, v.st.screenRows - 1);
    gotoXY(con, 1, 1);
    if (towardsEnd) {
        deleteLine(con);
    } else {
        insertLine(con);
    }
    if (v.cgaRetouch) disableBlink(con, kAdapterCga);
    setTextWindow(con, 1, 1, kScreenColumns, v.st.screenRows);
}

namespace {
int pageStep(const Viewer& v) { return v.st.screenRows - 3; }

void moveTo(Viewer& v, int topLine) {
    v.st.topLine = static_cast<std::uint16_t>(std::max(topLine, 1));
    extendMark(v);
    drawPage(v);
}
}  // namespace

bool lineDown(Viewer& v) {
    const int step = pageStep(v);
    if (v.st.topLine + step >= v.st.lineCount) return false;
    scrollTextRows(v, true);
    ++v.st.topLine;
    extendMark(v);
    if (v.st.markFollows) {
        drawPage(v);
    } else {
        drawTextRow(v, v.st.topLine + step, v.st.screenRows - 1);
    }
    return true;
}

bool lineUp(Viewer& v) {
    if (v.st.topLine <= 1) return false;
    scrollTextRows(v, false);
    --v.st.topLine;
    extendMark(v);
    if (v.st.markFollows) {
        drawPage(v);
    } else {
        drawTextRow(v, v.st.topLine, 2);
    }
    return true;
}

bool pageDown(Viewer& v) {
    const int step = pageStep(v);
    if (v.st.topLine + step >= v.st.lineCount) return false;
    moveTo(v, v.st.topLine + step);
    return true;
}

bool pageUp(Viewer& v) {
    const int step = pageStep(v);
    if (v.st.topLine <= 1) return false;
    moveTo(v, v.st.topLine < step + 1 ? 1 : v.st.topLine - step);
    return true;
}

void goToStart(Viewer& v) { moveTo(v, 1); }

void goToEnd(Viewer& v) {
    const int step = pageStep(v);
    if (step + 1 >= v.st.lineCount) return;
    moveTo(v, v.st.lineCount - step);
}

std::optional<int> parseLineTarget(std::string_view answer, int lineCount) {
    while (!answer.empty() && answer.front() == ' ') answer.remove_prefix(1);
    while (!answer.empty() && answer.back() == ' ') answer.remove_suffix(1);
    bool percent = false;
    if (!answer.empty() && answer.back() == '%') {
        percent = true;
        answer.remove_suffix(1);
        while (!answer.empty() && answer.back() == ' ') answer.remove_suffix(1);
    }
    if (answer.empty()) return std::nullopt;
    long long n = 0;
    for (const char c : answer) {
        if (c < '0' || c > '9') return std::nullopt;
        n = std::min<long long>(n * 10 + (c - '0'), 1000000000LL);  // anything larger is past the end anyway
    }
    const long long last = std::max(lineCount, 1);
    const long long line = percent ? std::min<long long>(n, 100) * last / 100 : n;
    return static_cast<int>(std::clamp<long long>(line, 1, last));
}

void goToLineCommand(Viewer& v) {
    const std::optional<std::string> answer = askText(v, "Go to line: ", "");
    if (!answer || answer->find_first_not_of(' ') == std::string::npos) return;
    const std::optional<int> line = parseLineTarget(*answer, v.st.lineCount);
    if (!line) {
        showMessage(v, "Give a line number or a percentage such as 50%");
        drawStatusBars(v);
        return;
    }
    moveTo(v, *line);
}

void shiftLeft(Viewer& v) {
    if (v.st.horizontalOffset == 0) return;
    --v.st.horizontalOffset;
    drawPage(v);
}

void shiftRight(Viewer& v) {
    if (v.st.horizontalOffset > 185) return;
    ++v.st.horizontalOffset;
    drawPage(v);
}

void shiftLeftTab(Viewer& v) {
    v.st.horizontalOffset = v.st.horizontalOffset < 8 ? 0 : static_cast<std::uint8_t>(v.st.horizontalOffset - 8);
    drawPage(v);
}

void shiftRightTab(Viewer& v) {
    if (v.st.horizontalOffset > 185) return;
    v.st.horizontalOffset = static_cast<std::uint8_t>(v.st.horizontalOffset + 8);
    drawPage(v);
}

bool nextSection(Viewer& v) {
    const int count = v.book.sectionCount();
    if (count == 0) return false;
    currentSectionFirst(v);
    if (v.st.currentSection >= count) return false;
    moveTo(v, v.book.sectionStart(v.st.currentSection + 1));
    return true;
}

void previousSection(Viewer& v) {
    int target = v.st.topLine;
    if (v.book.sectionCount() <= 1) {
        target = 1;
    } else {
        currentSectionFirst(v);
        const int current = v.st.currentSection;
        if (current == 0) {
            // The window starts before the first section: the step back goes
            // to the start of the book.
            target = 1;
        } else {
            const int start = v.book.sectionStart(current);
            if (start != v.st.topLine) {
                target = start;
            } else if (current > 1) {
                target = v.book.sectionStart(current - 1);
            }
        }
    }
    moveTo(v, target);
}

}  // namespace quire
