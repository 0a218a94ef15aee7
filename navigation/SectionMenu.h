// The section menu: a full-screen list of the book's section titles in one,
// two or three columns, over a bordered screen with a title panel or over the
// book's own picture lines, from which the reader picks the section to read
// or leaves the program.
//
// Positions are absolute 1-based screen columns and rows, laid out for a
// 25-row screen; on taller screens only the hint moves to the last row.
// Titles are numbered 1..N (N = sectionTitleCount).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "navigation/NavigationState.h"
#include "viewer/Viewer.h"

namespace quire {

struct MenuLayout {
    int columnCount = 1;
    int column1X = 1, column2X = 1, column3X = 1;
    int topRow = 0;         // the row above the first title of each column
    int rowsInColumn1 = 0;
    int lastInColumn2 = 0;  // title that ends column 2 (three columns only)
};

struct MenuColours {
    int windowForeground = 7, windowBackground = 0;
    TextAttribute highlightAttr = 0x30;
};

struct SideShading {
    std::string left;   // 20 characters, from the screen edge towards the panel
    std::string right;  // 19 characters, from the panel towards the screen edge
};

inline constexpr std::string_view kMenuHint =
    " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
// The hint of a book of several volumes, which names the keys that turn to
// another volume's menu.
inline constexpr std::string_view kVolumesMenuHint =
    " Arrows select, Enter accepts, PgUp/PgDn other volume, <C>ancel, Esc/\"Q\" quit ";
inline constexpr std::string_view kMenuQuitText = "Quit ? (Y/N)";
inline constexpr int kThreeColumnTitleWidth = 22;

// Trims trailing spaces from every section title and pads them all to the
// longest length, which becomes maxTitleLength. Called at start-up and
// again when the menu opens on a volume shown since.
void padSectionTitles(Viewer& v, NavigationState& nav);
// Opens the menu: colours, the cleared screen, the menu proper, then the jump
// to the chosen section (unless cancelled) and the redraw of bars and text.
void openSectionMenu(Viewer& v, NavigationState& nav);
// The menu proper over a screen already cleared in the menu colours. Gives
// the title chosen (nav.menuChoice, which keeps the highlighted title either
// way), or nothing when the reader cancelled; does not return when the
// reader quits.
std::optional<int> selectSection(Viewer& v, NavigationState& nav, const MenuColours& colours);

// The layout for n titles of maxTitleLength characters, without any cut.
MenuLayout computeMenuLayout(int n, int maxTitleLength);
// The layout of the viewer's titles; a three-column layout first cuts every
// title to 22 characters in the record (for good) and lays out again.
MenuLayout layOutMenu(Viewer& v, NavigationState& nav);
// Screen position of title k.
void titlePosition(const MenuLayout& layout, int k, int& x, int& y);
// The title that an extended key moves the highlight to from title k of n.
int moveMenuChoice(const MenuLayout& layout, int n, int k, std::uint8_t scanCode);
// The colours for the display and the book's menuStyle; on a colour display a
// menuStyle above 50 is first reset to 1 in the record.
MenuColours chooseMenuColours(Viewer& v);
SideShading sideShading(std::uint8_t menuStyle);

}  // namespace quire
