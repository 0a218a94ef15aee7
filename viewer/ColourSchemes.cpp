// The 19 colour schemes of the text window and the status bars, the message
// colour that goes with them, and Alt+C stepping through them.
#include <array>

#include "viewer/Colours.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"

namespace quire {
namespace {

// normal, bold, italic, underline, bar; scheme 1 comes from the book record.
constexpr std::array<std::array<TextAttribute, 5>, 19> kSchemes = {{
    {0x07, 0x0E, 0x0A, 0x0F, 0x70},
    {0x00, 0x00, 0x00, 0x00, 0x00},
    {0x07, 0x0C, 0x0E, 0x0A, 0x40},
    {0x07, 0x0E, 0x0F, 0x03, 0x80},
    {0x07, 0x0F, 0x0E, 0x03, 0x1E},
    {0x0F, 0x0E, 0x0B, 0x0A, 0x4F},
    {0x02, 0x03, 0x0E, 0x0F, 0x80},
    {0x0E, 0x0F, 0x0A, 0x0B, 0x1F},
    {0x03, 0x0F, 0x0E, 0x04, 0x90},
    {0x03, 0x0F, 0x02, 0x04, 0x30},
    {0x1F, 0x1E, 0x1A, 0x1C, 0x90},
    {0x1F, 0x1E, 0x1A, 0x13, 0x70},
    {0x1F, 0x1E, 0x1A, 0x1B, 0x30},
    {0x1E, 0x1F, 0x1B, 0x17, 0x70},
    {0x1A, 0x1F, 0x1E, 0x1B, 0x90},
    {0x9F, 0x9E, 0x9A, 0x9B, 0x70},
    {0x5E, 0x5F, 0x5A, 0x5B, 0x40},
    {0x8F, 0x8E, 0x8A, 0x8B, 0x70},
    {0xF0, 0xF1, 0xF4, 0xF2, 0x70},
}};

}  // namespace

// Only stores the attributes; the caller redraws. A number outside 0 to 18 becomes 18, which also
// keeps the table index in range.
void selectColourScheme(Viewer& v, int n) {
    if (n < 0 || n > 18) n = 18;
    ScreenColours& c = v.colours;
    // Must return before the table is read, because row 1 there is all zeros.
    if (n == 1) {
        c.normalAttr = v.book.bookNormalAttr();
        c.boldAttr = v.book.bookBoldAttr();
        c.italicAttr = v.book.bookItalicAttr();
        c.underlineAttr = v.book.bookUnderlineAttr();
        c.barAttr = v.book.bookBarAttr();
        return;
    }
    const auto& s = kSchemes[static_cast<std::size_t>(n)];
    c.normalAttr = s[0];
    c.boldAttr = s[1];
    c.italicAttr = s[2];
    c.underlineAttr = s[3];
    c.barAttr = s[4];
    // Without a colour display, italic and underline take the same 0x0E that bold has in row 0.
    if (n == 0 && !isColourDisplay(v.con)) {
        c.italicAttr = 0x0E;
        c.underlineAttr = 0x0E;
    }
}

// Goes by the scheme number stored in the book, not by v.colours, so store the number first. The
// bars of schemes 4 and 7 (0x1E, 0x1F) already have background 1, and there the message gets 0.
void chooseMessageAttr(Viewer& v) {
    const std::uint8_t scheme = v.book.defaultScheme();
    v.messageAttr = (scheme == 4 || scheme == 7) ? composeAttribute(15, 0) : composeAttribute(15, 1);
}

void nextScheme(Viewer& v) {
    if (!isColourDisplay(v.con)) return;
    const std::uint8_t scheme = v.book.defaultScheme();
    // The book's default scheme is itself the counter: 17 goes to 18, and 18 wraps to 0. It is set
    // first because both the selection and the message colour read it back, and drawing comes
    // last, once the new attributes are in place.
    v.book.setDefaultScheme(scheme >= 18 ? 0 : static_cast<std::uint8_t>(scheme + 1));
    selectColourScheme(v, v.book.defaultScheme());
    chooseMessageAttr(v);
    drawStatusBars(v);
    drawPage(v);
}

void useNormalAttr(Viewer& v) { setTextAttr(v.con, v.colours.normalAttr); }

}  // namespace quire
