// The section menu: the title layout in one, two or three columns, the menu
// colours and side shading chosen by the book's menuStyle, the boxed and the
// picture background, the key loop over the titles, the quit question, and
// the redraw of the viewer once the menu closes. In a book of several
// volumes, PgDn and PgUp turn to the next and the previous volume's menu.
//
// Positions are absolute 1-based screen columns and rows laid out for 25
// rows; the hint and the bordered frame follow screenRows.
#include "navigation/SectionMenu.h"
#include "viewer/Bookmark.h"
#include "viewer/Screen.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Volumes.h"

#include <algorithm>
#include <array>

namespace quire {
namespace {

constexpr int kPanelMiddleWidth = 41;

struct ColourChoice {
    int fg, bg, highlightFg, highlightBg;
};

// Choices 2..10; choice 1 takes its colours from the book.
constexpr std::array<ColourChoice, 9> kColourChoices{{
    {7, 0, 0, 3},
    {7, 0, 0, 4},
    {15, 4, 0, 3},
    {15, 2, 2, 0},
    {2, 0, 0, 7},
    {2, 0, 0, 2},
    {15, 6, 0, 14},
    {15, 9, 15, 0},
    {15, 9, 0, 15},
}};

TextAttribute screenAttr(const MenuColours& c) { return composeAttribute(c.windowForeground, c.windowBackground); }

void drawTitle(Viewer& v, const MenuLayout& layout, int k, TextAttribute attr) {
    int x = 0, y = 0;
    titlePosition(layout, k, x, y);
    writeAttrText(v.con, x, y, attr, v.book.sectionTitle(k));
}

// The bordered screen with the title panel and the book's title lines.
void drawBoxedBackground(Viewer& v, const MenuColours& c) {
    Console& con = v.con;
    const int fg = c.windowForeground, bg = c.windowBackground;
    drawBox(con, 1, 1, kScreenColumns, v.st.screenRows, fg, bg, 1);
    const int titleLines = v.book.titleLineCount();
    if (titleLines == 0) return;
    const SideShading shade = sideShading(v.book.menuStyle());
    const TextAttribute attr = screenAttr(c);
    for (int row = 1; row <= titleLines + 2; ++row) {
        std::uint8_t middle = ' ';
        if (row == 1) middle = 0xDF;
        if (row == titleLines + 2) middle = 0xDC;
        writeAttrText(con, 1, row, attr, shade.left + repeatChar(kPanelMiddleWidth, middle) + shade.right);
    }
    for (int i = 1; i <= titleLines; ++i) writeCentred(con, 1, kScreenColumns, i + 1, kYellow, bg, v.book.titleLine(i));
}

// The menu lines stored after the book's last line, one per screen row, drawn
// unshifted by the text window's renderer, which draws past the end for them.
void drawPictureBackground(Viewer& v) {
    const std::uint8_t savedOffset = v.st.horizontalOffset;
    v.st.horizontalOffset = 0;
    const int first = v.st.lineCount + 1;
    const int last = v.st.lineCount + v.book.menuScreenLines();
    for (int line = first; line <= last; ++line) {
        const int row = line - v.st.lineCount;
        if (row > v.st.screenRows) break;
        drawTextRow(v, line, row, true);
    }
    v.st.horizontalOffset = savedOffset;
}

void drawMenu(Viewer& v, NavigationState& nav, const MenuColours& c, MenuLayout& layout) {
    layout = layOutMenu(v, nav);
    const bool boxed = v.book.menuScreenFlag() == 0;
    if (boxed) {
        drawBoxedBackground(v, c);
    } else {
        drawPictureBackground(v);
    }
    const TextAttribute attr = screenAttr(c);
    const int n = v.book.sectionTitleCount();
    for (int k = 1; k <= n; ++k) drawTitle(v, layout, k, attr);
    drawTitle(v, layout, nav.menuChoice, c.highlightAttr);
    setTextAttr(v.con, attr);
    // On a 24-row screen the longest three-column lists reach the hint's row;
    // the titles keep it then, so none is hidden under the hint.
    const bool hintRowFree = layout.topRow + layout.rowsInColumn1 < v.st.screenRows;
    if (boxed && hintRowFree) {
        centreTextAt(v, 1, kScreenColumns, v.st.screenRows, attr, hasManyVolumes(v) ? kVolumesMenuHint : kMenuHint);
    }
}

[[noreturn]] void quitFromMenu(Viewer& v) {
    restoreScreen(v);
    endProgram(0);
}

// "Quit ? (Y/N)" in a double frame; returns when the reader says no.
void quitPrompt(Viewer& v, const MenuColours& c) {
    Console& con = v.con;
    int y = v.st.screenRows / 2;
    if (v.book.titleLineCount() < 3) --y;
    const int fg = c.windowForeground, bg = c.windowBackground;
    fillBox(con, 21, y - 1, 61, y + 5, fg, bg, ' ');
    drawBox(con, 21, y - 1, 61, y + 5, fg, bg, 2);
    writeAttrText(con, 35, y + 2, screenAttr(c), kMenuQuitText);
    for (;;) {
        const PcKey key = upperCaseKey(readKey(con));
        if (key.extended) continue;
        if (key.code == 'Y' || key.code == 'Q') quitFromMenu(v);
        if (key.code == 'N' || key.code == kEsc) break;
    }
    fillBox(con, 21, y - 1, 61, y + 5, fg, bg, ' ');
}

}  // namespace

void padSectionTitles(Viewer& v, NavigationState& nav) {
    BookImage& book = v.book;
    const int n = book.sectionTitleCount();
    int longest = 0;
    for (int k = 1; k <= n; ++k) {
        std::string title = book.sectionTitle(k);
        trimRight(title);
        longest = std::max(longest, static_cast<int>(title.size()));
        book.setSectionTitle(k, title);
    }
    for (int k = 1; k <= n; ++k) {
        std::string title = book.sectionTitle(k);
        title.resize(static_cast<std::size_t>(longest), ' ');
        book.setSectionTitle(k, title);
    }
    nav.maxTitleLength = static_cast<std::uint8_t>(longest);
    nav.paddedLoads = v.volumes.loads;
}

MenuLayout computeMenuLayout(int n, int maxTitleLength) {
    const int half = maxTitleLength / 2;
    MenuLayout l;
    if (n <= 16) {
        l.columnCount = 1;
        l.column1X = 41 - half;
        l.rowsInColumn1 = n;
        l.topRow = 14 - n / 2;
        if (n < 7) l.topRow -= 1;
        if (n == 16) l.topRow += 1;
    } else if (n <= 32) {
        l.columnCount = 2;
        l.column1X = 21 - half;
        l.column2X = 61 - half;
        l.rowsInColumn1 = n / 2 + (n % 2 != 0 ? 1 : 0);
        l.topRow = 14 - l.rowsInColumn1 / 2;
        if (n > 30) l.topRow += 1;
    } else {
        l.columnCount = 3;
        l.column1X = 17 - half;
        l.column2X = 41 - half;
        l.column3X = 65 - half;
        l.rowsInColumn1 = n / 3 + (n % 3 != 0 ? 1 : 0);
        const int rest = n - l.rowsInColumn1;
        l.lastInColumn2 = l.rowsInColumn1 + rest / 2 + (rest % 2 != 0 ? 1 : 0);
        l.topRow = 14 - l.rowsInColumn1 / 2;
    }
    return l;
}

MenuLayout layOutMenu(Viewer& v, NavigationState& nav) {
    BookImage& book = v.book;
    const int n = book.sectionTitleCount();
    MenuLayout layout = computeMenuLayout(n, nav.maxTitleLength);
    if (layout.columnCount == 3 && nav.maxTitleLength > kThreeColumnTitleWidth) {
        for (int k = 1; k <= n; ++k) {
            const std::string title = book.sectionTitle(k);
            if (static_cast<int>(title.size()) > kThreeColumnTitleWidth) {
                book.setSectionTitle(k, title.substr(0, kThreeColumnTitleWidth));
            }
        }
        nav.maxTitleLength = kThreeColumnTitleWidth;
        layout = computeMenuLayout(n, nav.maxTitleLength);
    }
    return layout;
}

void titlePosition(const MenuLayout& l, int k, int& x, int& y) {
    if (l.columnCount == 1 || k <= l.rowsInColumn1) {
        x = l.column1X;
        y = l.topRow + k;
    } else if (l.columnCount == 2 || k <= l.lastInColumn2) {
        x = l.column2X;
        y = l.topRow + (k - l.rowsInColumn1);
    } else {
        x = l.column3X;
        y = l.topRow + (k - l.lastInColumn2);
    }
}

int moveMenuChoice(const MenuLayout& l, int n, int k, std::uint8_t scanCode) {
    const int r1 = l.rowsInColumn1;
    const int last2 = l.lastInColumn2;
    switch (scanCode) {
    case kUp.code: return k > 1 ? k - 1 : n;
    case kDown.code: return k < n ? k + 1 : 1;
    case kHome.code: return 1;
    case kEnd.code: return n;
    case kLeft.code:
        if (l.columnCount == 2) return std::min(k > r1 ? k - r1 : k + r1, n);
        if (l.columnCount == 3) {
            if (k > last2) return k - last2 + r1;
            if (k > r1) return k - r1;
            return std::min(k + last2, n);
        }
        return k;
    case kRight.code:
        if (l.columnCount == 2) return std::min(k > r1 ? k - r1 : k + r1, n);
        if (l.columnCount == 3) {
            if (k > last2) return k - last2;
            if (k > r1) return std::min(k - r1 + last2, n);
            return k + r1;
        }
        return k;
    default: return k;
    }
}

MenuColours chooseMenuColours(Viewer& v) {
    MenuColours c;
    if (!isColourDisplay(v.con)) {
        c.windowForeground = 15;
        c.windowBackground = 0;
        c.highlightAttr = composeAttribute(0, 7);
        return c;
    }
    c.highlightAttr = composeAttribute(0, 3);
    if (v.book.menuStyle() > 50) v.book.setMenuStyle(1);
    int choice = v.book.menuStyle() % 10;
    if (choice == 0) choice = 10;
    if (choice == 1) {
        const std::uint8_t window = v.book.menuWindowAttr();
        c.windowForeground = window & 0x0F;
        c.windowBackground = window >> 4;
        c.highlightAttr = v.book.menuHighlightAttr();
        return c;
    }
    const ColourChoice& cc = kColourChoices[static_cast<std::size_t>(choice - 2)];
    c.windowForeground = cc.fg;
    c.windowBackground = cc.bg;
    c.highlightAttr = composeAttribute(cc.highlightFg, cc.highlightBg);
    return c;
}

SideShading sideShading(std::uint8_t menuStyle) {
    SideShading s;
    if (menuStyle <= 10) {
        s.left = repeatChar(11, 0xB0) + repeatChar(5, 0xB1) + repeatChar(3, 0xB2) + repeatChar(1, 0xDB);
        s.right = repeatChar(1, 0xDB) + repeatChar(3, 0xB2) + repeatChar(5, 0xB1) + repeatChar(10, 0xB0);
        return s;
    }
    std::uint8_t ch = 0xDB;
    if (menuStyle <= 20) {
        ch = 0xB0;
    } else if (menuStyle <= 30) {
        ch = 0xB1;
    } else if (menuStyle <= 40) {
        ch = 0xB2;
    }
    s.left = repeatChar(20, ch);
    s.right = repeatChar(19, ch);
    return s;
}

std::optional<int> selectSection(Viewer& v, NavigationState& nav, const MenuColours& c) {
    Console& con = v.con;
    MenuLayout layout;
    drawMenu(v, nav, c, layout);
    const TextAttribute attr = screenAttr(c);
    for (;;) {
        const PcKey key = upperCaseKey(readKey(con));
        const int n = v.book.sectionTitleCount();
        drawTitle(v, layout, nav.menuChoice, attr);
        if (key.extended && (key.code == kPgDn.code || key.code == kPgUp.code) && hasManyVolumes(v)) {
            // PgDn and PgUp turn to the next and the previous volume's menu.
            const int volume = v.volumes.shown + (key.code == kPgDn.code ? 1 : -1);
            if (volume >= 1 && volume <= volumeTotal(v)) {
                if (showVolume(v, volume)) nav.menuChoice = 1;
                padSectionTitles(v, nav);
                fillBox(con, 1, 1, kScreenColumns, v.st.screenRows, c.windowForeground, c.windowBackground, ' ');
                drawMenu(v, nav, c, layout);
                continue;
            }
        } else if (key.extended) {
            nav.menuChoice = static_cast<std::uint8_t>(moveMenuChoice(layout, n, nav.menuChoice, key.code));
        } else if (key.code == kEnter || key.code == 'C') {
            hideCursor(con);
            if (key.code == 'C') return std::nullopt;
            return nav.menuChoice;
        } else if (key.code == 'Q') {
            quitFromMenu(v);
        } else if (key.code == kEsc) {
            quitPrompt(v, c);
            drawMenu(v, nav, c, layout);
            continue;
        }
        drawTitle(v, layout, nav.menuChoice, c.highlightAttr);
    }
}

void openSectionMenu(Viewer& v, NavigationState& nav) {
    Console& con = v.con;
    disableBlink(con, v.adapterKind);
    // A volume shown since the titles were padded has its titles as stored.
    if (nav.paddedLoads != v.volumes.loads) {
        padSectionTitles(v, nav);
        nav.menuChoice = 1;
    }
    const MenuColours c = chooseMenuColours(v);
    fillBox(con, 1, 1, kScreenColumns, v.st.screenRows, c.windowForeground, c.windowBackground, ' ');
    const int volume = v.volumes.shown;
    const std::uint16_t topLine = v.st.topLine;
    const std::optional<int> choice = selectSection(v, nav, c);
    // Cancelled in another volume's menu: back to the window as it was.
    if (!choice && v.volumes.shown != volume && showVolume(v, volume)) v.st.topLine = topLine;
    // A book with fewer SectionTable entries than titles is refused before
    // start-up; the check only keeps a missing entry from being read.
    if (choice && *choice <= v.book.sectionCount()) v.st.topLine = v.book.sectionStart(*choice);
    drawStatusBars(v);
    extendMark(v);
    drawPage(v);
}

}  // namespace quire
