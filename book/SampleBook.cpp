/* The built-in sample book: a short guide to quire, made with the book
 * builder. Prose is written here with light markup (*bold*, ~italic~,
 * ^underlined^), wrapped to the text width and packed with the sample's own
 * dictionary; figures with code page 437 box characters go in as literal
 * lines. Widths are screen columns after the left margin. */
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "book/BookBuilder.h"

namespace quire {

namespace {

// Handed to leftMargin by sampleBookBuilder. The wrap width counts on it: 2 + 76 ends the text at
// column 78, so change the two together.
constexpr std::uint8_t kMargin = 2;
// Limits paragraph() only. Rows, literal lines and figures are not wrapped, so their widths have
// to be kept by hand.
constexpr std::size_t kWrapWidth = 76;  // columns 3..78, one spare before the edge

// Letter groups common in English and in this text, longest useful first.
constexpr std::array<std::string_view, 128> kDictionary = {
    "screen", "colour", "scheme", "window", "ection", "progra",  //
    "which",  "press",  "quire",  "print",  "there",  "ment",    //
    "tion",   "with",   "that",   "this",   "from",   "when",    //
    "book",   "line",   "text",   "file",   "menu",   "page",    //
    "mark",   "show",   "ould",   "ight",   "ough",   "ther",    //
    "the",    "and",    "ing",    "ion",    "ent",    "her",     //
    "ter",    "for",    "hat",    "ere",    "ate",    "his",     //
    "con",    "res",    "ver",    "all",    "ons",    "nce",     //
    "men",    "ted",    "ers",    "pro",    "are",    "ess",     //
    "not",    "ive",    "ect",    "com",    "per",    "int",     //
    "est",    "sta",    "one",    "our",    "ine",    "you",     //
    "key",    "ear",    "out",    "ase",    "ble",    "ord",     //
    "th",     "he",     "in",     "er",     "an",     "re",      //
    "on",     "at",     "en",     "nd",     "ti",     "es",      //
    "or",     "te",     "of",     "ed",     "is",     "it",      //
    "al",     "ar",     "st",     "to",     "nt",     "ng",      //
    "se",     "ha",     "as",     "ou",     "io",     "le",      //
    "ve",     "co",     "me",     "de",     "hi",     "ri",      //
    "ro",     "ic",     "ne",     "ea",     "ra",     "ce",      //
    "li",     "ch",     "ll",     "be",     "ma",     "si",      //
    "om",     "ur",     "ly",     "wh",     "ow",     "ey",      //
    "ss",     "rs",
};

// Turns the markup characters into toggle bytes. `open` carries the
// emphasis in force across wrapped lines: every screen line starts in the
// normal attribute, so an emphasis that runs on is switched on again.
std::string applyMarkup(std::string_view text, std::array<bool, 3>& open) {
    // The three tables and `open` share one index: 0 bold, 1 italic, 2 underline. There is no way
    // to escape a mark, so a star, tilde or caret in marked-up text is taken as a switch and never
    // printed; text that must show one has to bypass this function.
    static constexpr char marks[3] = {'*', '~', '^'};
    static constexpr std::uint8_t on[3] = {kBoldOn, kItalicOn, kUnderlineOn};
    static constexpr std::uint8_t off[3] = {kBoldOff, kItalicOff, kUnderlineOff};
    std::string out;
    // With "*one" on one line and "two*" on the next, the second call finds open[0] set and puts
    // the bold-on byte before "two".
    for (int i = 0; i < 3; ++i) {
        if (open[i]) out.push_back(static_cast<char>(on[i]));
    }
    for (char c : text) {
        bool isMark = false;
        for (int i = 0; i < 3; ++i) {
            if (c == marks[i]) {
                // The same mark opens and closes, so the new state decides which byte is written.
                // The state is kept in `open`, not in the output, which is why a pair may be split
                // over two calls.
                open[i] = !open[i];
                out.push_back(static_cast<char>(open[i] ? on[i] : off[i]));
                isMark = true;
            }
        }
        if (!isMark) out.push_back(c);
    }
    // Switches off what is still on at the end of the line but leaves `open` as it is; clearing it
    // here would lose the emphasis on the next wrapped line.
    for (int i = 0; i < 3; ++i) {
        if (open[i]) out.push_back(static_cast<char>(off[i]));
    }
    return out;
}

// Counts the bytes that will take a column, so "*bold*" is 4 wide. Every byte but the three marks
// counts as one, which suits the one-byte characters of code page 437 but not a tab or UTF-8 text.
std::size_t visibleWidth(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) {
        if (c != '*' && c != '~' && c != '^') ++n;
    }
    return n;
}

// A paragraph, wrapped at word boundaries, followed by a blank line.
void paragraph(BookBuilder& b, std::string_view text, std::size_t indent = 0) {
    // Starts clear for each paragraph, so a mark left unpaired cannot spill into the next one.
    std::array<bool, 3> open{};
    // `current` holds the line so far with its marks still in it, and `width` its visible columns
    // without the indent. Both change together, and the wrap test relies on that.
    std::string current;
    std::size_t width = 0;
    const std::string pad(indent, ' ');
    // Markup is turned into toggle bytes only when a line is complete. applyMarkup changes `open`,
    // so flush has to run once per line and in line order.
    auto flush = [&] {
        b.packedLine(applyMarkup(pad + current, open));
        current.clear();
        width = 0;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        // j did not move, so only blanks or nothing remained: the text is used up.
        if (j == i) break;
        // Words are split at blanks alone, so runs of blanks shrink to one and marks stay attached
        // to their word.
        const std::string_view word = text.substr(i, j - i);
        const std::size_t w = visibleWidth(word);
        // The 1 is the blank before the word. With no indent and width 70, a word of 5 gives 76
        // and stays, while one of 6 gives 77 and starts a new line. A word wider than the limit is
        // put on a line of its own and not broken, since an empty line is never flushed for it.
        if (width > 0 && indent + width + 1 + w > kWrapWidth) flush();
        // After a flush width is 0, so a wrapped line does not begin with a blank.
        if (width > 0) {
            current.push_back(' ');
            ++width;
        }
        current.append(word);
        width += w;
        i = j;
    }
    // Writes the last, partly filled line. Empty text skips this and leaves just the blank line
    // that follows.
    if (width > 0) flush();
    b.line("");
}

// Lines that stand as written (tables, examples), with markup.
void rows(BookBuilder& b, std::initializer_list<std::string_view> lines) {
    // Nothing is wrapped or measured here, and the spacing inside a row is kept. The blank line
    // comes once, after the whole group.
    for (std::string_view l : lines) {
        // A fresh state for each row: emphasis does not run on from one table row to the next,
        // unlike in paragraph().
        std::array<bool, 3> open{};
        b.packedLine(applyMarkup(l, open));
    }
    b.line("");
}

// Box drawing, code page 437: double lines with single-line dividers.
constexpr char kDTopLeft = '\xC9', kDTopRight = '\xBB', kDBottomLeft = '\xC8', kDBottomRight = '\xBC';
// These are single code page 437 bytes, not UTF-8, so string lengths equal columns. They lie in
// the range of the dictionary codes (7Fh..FEh) and would expand to letter groups in a packed line,
// hence the literal lines in the figures.
constexpr char kDHorizontal = '\xCD', kDVertical = '\xBA';
// The tees join a single horizontal divider to the double side walls.
constexpr char kTeeLeft = '\xC7', kTeeRight = '\xB6', kSHorizontal = '\xC4';

// One horizontal edge, inner + 2 columns wide after the indent. boxText gives the same width, so
// the walls line up as long as both get the same indent and inner.
std::string boxEdge(std::size_t indent, std::size_t inner, char left, char fill, char right) {
    return std::string(indent, ' ') + left + std::string(inner, fill) + right;
}

// One row of a box. The blank after the left wall is part of the inner width, so an inner of 56
// holds up to 55 characters of text.
std::string boxText(std::size_t indent, std::size_t inner, std::string_view text) {
    std::string s(indent, ' ');
    s += kDVertical;
    s += ' ';
    s += text;
    // For inner 56 and a text of 50 this adds 5 blanks: 1 + 50 + 5 = 56. The sizes are unsigned,
    // so the test keeps a longer text from wrapping the subtraction round to a huge count; such a
    // text pushes the right wall outwards instead.
    s.append(inner > text.size() + 1 ? inner - text.size() - 1 : 0, ' ');
    s += kDVertical;
    return s;
}

// Draws a small picture of the reader's own screen: top bar, text window and bottom bar. The bar
// texts imitate the real ones by hand and do not follow changes to them.
void screenFigure(BookBuilder& b) {
    // 8 + 1 + 56 + 1 is 66 columns, inside the 76 used for prose.
    constexpr std::size_t indent = 8, inner = 56;
    b.literalLine(boxEdge(indent, inner, kDTopLeft, kDHorizontal, kDTopRight));
    // Byte 15h is the section sign of code page 437. The hyphen after it ends the hex escape; a
    // letter a to f or a digit there would be read as part of it.
    b.literalLine(boxText(indent, inner, "quire           \x15-Section title      <M>enu, <I>nfo"));
    b.literalLine(boxEdge(indent, inner, kTeeLeft, kSHorizontal, kTeeRight));
    b.literalLine(boxText(indent, inner, ""));
    b.literalLine(boxText(indent, inner, "The text window: the book, one line to a row,"));
    b.literalLine(boxText(indent, inner, "80 columns wide, as many rows as the terminal"));
    b.literalLine(boxText(indent, inner, "has, less the two bars."));
    b.literalLine(boxText(indent, inner, ""));
    b.literalLine(boxEdge(indent, inner, kTeeLeft, kSHorizontal, kTeeRight));
    b.literalLine(boxText(indent, inner, "L:   123  45%    PgUp/Dn,Hm,End, <F>ind ... <Q>uit"));
    b.literalLine(boxEdge(indent, inner, kDBottomLeft, kDHorizontal, kDBottomRight));
    b.line("");
}

// Draws three boxes side by side that share their inner walls. `row` makes the top and bottom
// edges and `text` the lines between; both use fields of 20 columns, giving 4 + 4 walls + 60 = 68
// columns.
void imageFigure(BookBuilder& b) {
    constexpr std::size_t indent = 4;
    const std::string cell(20, kDHorizontal);
    auto row = [&](char l, char m, char r) {
        std::string s(indent, ' ');
        s += l;
        s += cell;
        s += m;
        s += cell;
        s += m;
        s += cell;
        s += r;
        return s;
    };
    auto text = [&](std::string_view a, std::string_view bb, std::string_view c) {
        std::string s(indent, ' ');
        // Each field brings its own left wall, so one more wall after the loop closes the row.
        for (std::string_view t : {a, bb, c}) {
            s += kDVertical;
            std::string field(" ");
            field += t;
            // Pads or cuts the field to exactly 20 columns, its leading blank included, so the
            // walls stay in line whatever the text. Anything past 19 characters is lost: "for
            // codes 7Fh..FEh" has 18 and fits.
            field.resize(20, ' ');
            s += field;
        }
        s += kDVertical;
        return s;
    };
    // CBh is the double tee that points down from the top edge; CAh in the last row points up from
    // the bottom one.
    b.literalLine(row(kDTopLeft, '\xCB', kDTopRight));
    b.literalLine(text("book record", "packed text", "dictionary"));
    // Sizes written out by hand, so they have to be changed here when the image layout changes.
    // The 128 groups agree with the codes: FEh - 7Fh + 1 = 128.
    b.literalLine(text("36,960 bytes", "64,512 bytes", "896 bytes"));
    b.literalLine(text("titles, sections,", "the lines, each", "128 letter groups"));
    b.literalLine(text("line index, info", "ending in CR", "for codes 7Fh..FEh"));
    b.literalLine(row(kDBottomLeft, '\xCA', kDBottomRight));
    b.line("");
}

// A cell line of three runs, each attribute, character, count: 20 + 40 + 20 fills the 80 columns.
// The outer parts are single lines in cyan, the middle a double line in light cyan. The colours
// are fixed in the runs and so do not follow the chosen scheme.
void rule(BookBuilder& b) {
    b.cellLine({{0x03, 0xC4, 20}, {0x0B, 0xCD, 40}, {0x03, 0xC4, 20}});
}

// Written before the first section() call, so these lines stand ahead of every titled section.
void frontMatter(BookBuilder& b) {
    rule(b);
    b.line("");
    // Centred by hand. The marks take no column on the screen, so leave them out when counting the
    // blanks.
    rows(b, {
        "                                 *quire*",
        "                   ~a reader for books in the terminal~",
    });
    rule(b);
    b.line("");
    paragraph(b,
              "This is the book that quire shows when no other book has been bound to "
              "it. It explains what quire is, how to move through a book, and what every "
              "key does. Read it with the keys it describes: Down or Space for the next "
              "line, PgDn for the next page, and Q when you have seen enough.");
    // The marker has to be the very first three characters; after even one blank it would be
    // ordinary text. Its 78 visible characters and the margin of 2 fill the 80 columns exactly, so
    // the sentence has no room to grow.
    b.line("-C-(This line is shown on the screen only: printing and text files leave it out.)");
    b.line("");
}

// Like the other section functions, this one calls section() with the title first and then adds
// its lines, which thereby belong to that section.
void sectionWhat(BookBuilder& b) {
    b.section("What quire is");
    // Repeats the title in bold as a heading inside the text. section() and this row hold separate
    // strings, so a new title has to be written in both.
    rows(b, {"*What quire is*"});
    paragraph(b,
              "quire is a full-screen reader for electronic books in a text terminal. "
              "One book travels inside the program itself: you copy a single file, run "
              "it, and the book is there, with its titles, its sections, its colours and "
              "its table of contents. Nothing has to be installed beside it, and nothing "
              "is written back into the book while you read.");
    paragraph(b,
              "The screen is divided into three parts. The top bar shows the short title "
              "of the book, the title of the section you are reading, and the keys for the "
              "section menu, the information screen and help. The bottom bar shows the "
              "number of the last line on the screen and how far through the book that "
              "is, as a percentage, followed by the keys of the most used commands. "
              "Between the two bars lies the text window, 80 columns wide.");
    // Has to stay between these paragraphs: the one before describes the bars it draws, and a
    // later one calls it "the figure above".
    screenFigure(b);
    paragraph(b,
              "quire needs a terminal of at least 80 columns and 24 rows. A taller "
              "terminal simply shows more lines at once; a wider one shows the 80 columns "
              "at its left. If you make the window smaller while quire is running, it "
              "waits with a short notice until there is room again, and when you make it "
              "larger it redraws the page for the new height.");
    // Shows each of the three marks on the word that names it. The text also speaks of "the rule
    // below", which is the rule() call that follows it.
    paragraph(b,
              "A book is made of lines. Most lines are ordinary text, with words in "
              "*bold*, in ~italic~ or ^underlined^ where the author wanted emphasis; the "
              "colours of these depend on the colour scheme you choose. Some lines are "
              "rules or frames drawn from the line and box characters of the PC character "
              "set, such as the figure above and the rule below. Every character of the "
              "old PC set is shown, including the arrows and the section sign, in any "
              "terminal that uses UTF-8.");
    rule(b);
    b.line("");
    // "This book does the same" holds because six functions here call section(), well over the two
    // titles needed for the menu.
    paragraph(b,
              "Books are divided into sections. A book with two or more section titles "
              "opens with its section menu, a list of the titles from which you choose "
              "where to begin; this book does the same. The top bar always tells you "
              "which section holds the first line on the screen.");
}

void sectionMoving(BookBuilder& b) {
    b.section("Moving through a book");
    rows(b, {"*Moving through a book*"});
    paragraph(b,
              "All movement keys act at once and redraw only what changed. A page is "
              "the height of the text window less one line, so the last line of one page "
              "is still in view at the top of the next, and you never lose your place "
              "between two pages.");
    // Each pair of marks adds two characters that do not show, so the rows look uneven here but
    // line up on the screen: "Up" plus 18 blanks and "Down, Space" plus 9 blanks both come to 20
    // columns.
    rows(b, {
        "    *Up*                  one line back",
        "    *Down*, *Space*         one line on",
        "    *PgUp*                one page back, to the first line at most",
        "    *PgDn*                one page on",
        "    *Home*, *Ctrl+PgUp*     to the first line of the book",
        "    *End*, *Ctrl+PgDn*      to the last page of the book",
        "    *+*                   to the start of the next section",
        "    *-*                   to the start of this section, or of the one",
        "                        before when you are already at its start",
    });
    paragraph(b,
              "Lines may be wider than the window. Such a line is cut at the right "
              "edge, and a double angle in the last column tells you that more text "
              "follows. The window can be shifted sideways to read it:");
    rows(b, {
        "    *Left*, *Right*         move the view one column left or right",
        "    *Tab*, *Ctrl+Right*     move the view eight columns to the right",
        "    *Shift+Tab*, *Ctrl+Left*  move it eight columns back to the left",
    });
    // AEh and AFh, the double angles, are also dictionary codes, so this line has to be literal.
    // It goes to the builder without applyMarkup, so marks in it would show as plain characters.
    b.literalLine("    With the view shifted, column 1 shows \xAE; a line cut at the edge ends in \xAF.");
    b.line("");
    paragraph(b,
              "The shift goes up to 193 columns. It stays as it is while you move up and "
              "down, and the section keys and the section menu leave it alone too, so "
              "press Shift+Tab a few times to come back to the left edge.");
    paragraph(b,
              "The keys *+* and *-* step through the sections of the book. Plus goes to "
              "the first line of the next section. Minus goes back to the first line of "
              "the section you are in; pressed again at that line, it goes to the start "
              "of the section before. In a book without sections, minus takes you to the "
              "first line.");
    paragraph(b,
              "In this book a blank line stands before each section, as in every book "
              "bound for quire. When the book is printed, that line is where a new page "
              "begins.");
}

void sectionFinding(BookBuilder& b) {
    b.section("Bookmarks, blocks and finding");
    rows(b, {"*Bookmarks, blocks and finding*"});
    paragraph(b,
              "quire keeps two small memories of where you are: one bookmark, and one "
              "marked block of lines. Neither is saved when quire ends; they last for "
              "the time you read.");
    // The same two-column allowance per pair of marks applies: "S" plus 9 blanks and "Ctrl+S" plus
    // 4 both put the description after 10 columns.
    rows(b, {
        "    *S*         set the bookmark at the first line on the screen",
        "    *Ctrl+S*    return to the bookmark",
        "    *B*         start a marked block, or remove it",
        "    *F*         find a text",
        "    *R*, *Ctrl+L* find the same text again, from the line after the last hit",
    });
    paragraph(b,
              "*S* remembers the line at the top of the window and the sideways shift. "
              "Wherever you go afterwards, *Ctrl+S* brings that same view back. Pressing "
              "S again moves the bookmark; before the first S, Ctrl+S does nothing.");
    paragraph(b,
              "*B* starts a block at the last line in the window. The block is shown in "
              "a colour of its own and its far end follows the window as you move: move "
              "down and the block grows, move up past its start and it grows the other "
              "way. When you print or write text to a file and are asked for the range, "
              "the block stops following and stays where it is. Pressing B again "
              "removes it, and the next B starts a new block.");
    paragraph(b,
              "*F* asks for the text to find on the bottom line. Type it and press "
              "Enter; Esc gives up. quire then asks whether to search the whole book, "
              "~global~, or only the section you are in, ~local~; Enter takes the choice "
              "shown. Capital and small letters count as the same, so searching for "
              "quire also finds QUIRE. The line that holds the text is shown as the "
              "eleventh line of the window, or nearer the top at the start of the book, "
              "with the text itself highlighted.");
    paragraph(b,
              "*R* or *Ctrl+L* searches for the same text again, in the same part of the "
              "book, starting after the line where it was last found. Straight after a "
              "find, the Enter key does the same, once for each press, until you press "
              "any other key. When the text does not occur, a short message says so for "
              "a second and a half. A long search can be stopped with Esc.");
    paragraph(b,
              "Attribute bytes are left out before the comparison, so a phrase is found "
              "even when part of it is in bold. Try it: press F, type the two words of "
              "the next line that stand in different colours, and press Enter twice.");
    // The exercise from the paragraph above. Toggle bytes stand between "two" and "colours", and
    // decoding without toggles leaves "two colours" in one piece. As a row the phrase cannot be
    // broken over two lines, which wrapping could do, and a search line by line would then miss
    // it.
    rows(b, {"    A phrase in *two* ^colours^ is still one phrase to the search."});
}

void sectionOutput(BookBuilder& b) {
    b.section("Printing and writing to a file");
    rows(b, {"*Printing and writing to a file*"});
    // The claim that both outputs are allowed has to agree with the outputPermission value set in
    // sampleBookBuilder.
    paragraph(b,
              "Each book says whether it may be printed and whether its text may be "
              "written to a file. This book allows both, so the bottom bar offers "
              "<P>rint and <T>o file. In a book that allows neither, the two keys do "
              "nothing at all.");
    // "The previous section" is the one on bookmarks and blocks, so sectionFinding has to stay
    // directly ahead of this function.
    paragraph(b,
              "Both commands begin with the same question: which part of the book? "
              "*W* takes the whole manuscript, *S* the section you are in, *C* the lines "
              "now on the screen, and *M* the marked block (see the previous section). "
              "Esc cancels the command.");
    paragraph(b,
              "*P* prints. quire asks which kind of printer you have, a laser printer "
              "that speaks the Hewlett-Packard language or a dot-matrix printer that "
              "speaks the Epson one, how many lines fit on a page, whether to pause after "
              "each page, and whether the line and box characters should be replaced by "
              "plain ASCII. Every page gets a numbered header, and bold, italic and "
              "underlined text is printed as such. Esc stops a print between two lines.");
    paragraph(b,
              "The printer is the device named by the environment variable "
              "QUIRE_PRINTER, or /dev/lp0 when it is not set. A value that starts with a "
              "vertical bar is a command that receives each print job on its standard "
              "input, for example:");
    // A row keeps the command in one piece on its own line. Commands with a star, tilde or caret
    // cannot be shown this way, as those would turn into emphasis.
    rows(b, {"        QUIRE_PRINTER='|lp -o raw' quire"});
    paragraph(b,
              "*T* writes the chosen lines to a text file. quire asks for the file name; "
              "when the file is there already, it asks whether to append to it or to "
              "overwrite it. Each line of the book becomes one line of the file, with "
              "CR LF line ends, and emphasis is shown with the characters < and >. Esc "
              "stops the job, and a file that the job created or overwrote is then "
              "removed, so that no half-written file is left behind.");
}

void sectionMenus(BookBuilder& b) {
    b.section("Menus, help and programs");
    rows(b, {"*Menus, help and programs*"});
    rows(b, {
        "    *M*, *F10*    the section menu (books with two or more section titles)",
        "    *I*         the information screen of the book",
        "    *H*, *F1*     the help file",
        "    *X*         run a program named in the text",
        "    *Q*         leave quire at once",
        "    *Esc*       the section menu, or the question whether to leave",
    });
    // The first emphasis covers two words. Should the wrap ever fall between them, the line end
    // switches bold off and the next line switches it on again.
    paragraph(b,
              "The *section menu* lists the section titles of the book under its title "
              "lines. Move the highlight with the arrow keys, Home and End, and press "
              "Enter to read the chosen section from its first line. *C* closes the "
              "menu and brings back the page you were reading. *Q* leaves quire; Esc "
              "first asks whether you really want to. The menu remembers the title you "
              "chose last.");
    paragraph(b,
              "The *information screen*, under *I*, shows a few lines that the author of "
              "the book wrote about it. Any key closes it again.");
    paragraph(b,
              "*H* or *F1* shows the help file. quire looks for a plain text file named "
              "HELP.DOC, first in the current directory and then in each directory of "
              "PATH, and shows its first screenful. When there is no such file, the key "
              "says so on the bottom line.");
    paragraph(b,
              "A book can name programs in its text. A line that starts with a tag in "
              "square brackets, an opening bracket and a capital X, names a program; "
              "the tag itself is not shown, only the text after it. The next line is "
              "such a line:");
    // A working tag line, not just an example, so unlike the tables it must not be indented: "[X"
    // counts only at the start of a line. Both prefix rules give 8 for "[X:date]", and the visible
    // part begins with the four blanks.
    b.packedLine("[X:date]    Press X to show today's date: quire runs the date program.");
    b.line("");
    // The sample tag near the end is harmless only inside a line. If rewording made a wrapped line
    // begin with "[X", that line would become a tag itself; as it stands, the last line begins
    // with "-S, as in".
    paragraph(b,
              "*X* runs the program of the tag line on the screen. With several tag "
              "lines in view, quire highlights the first one; choose with the arrow keys "
              "and press Enter or X, or Esc to run nothing. The program gets the whole "
              "terminal and the environment quire was started with. When it has "
              "finished, quire waits for a key and then shows the page again. A tag can "
              "ask for no pause afterwards with -P, and for a run without moving quire "
              "out of memory with -S, as in [X -P:name parameters].");
    paragraph(b,
              "*Q* leaves quire at once, without a question. In a book with fewer than "
              "two section titles, *Esc* asks \"Quit? (Y/N)\" first; in a book with a "
              "section menu it opens the menu, where Q and Esc work as described above. "
              "Ctrl+C ends quire at any time. In every case the terminal is given back "
              "as it was before quire started.");
}

void sectionColours(BookBuilder& b) {
    b.section("Colour schemes and binding");
    rows(b, {"*Colour schemes and binding*"});
    paragraph(b,
              "quire has *19 colour schemes*, numbered 0 to 18. Each gives the colours "
              "of ordinary text, of bold, italic and underlined text, and of the two "
              "bars. Scheme 1 belongs to the book: its colours are chosen by the author. "
              "The book also names the scheme to start with.");
    paragraph(b,
              "*Alt+C* steps to the next scheme and redraws the screen at once; after "
              "scheme 18 comes scheme 0 again. The choice lasts until quire ends. To "
              "start in a scheme of your own choice, give its number on the command "
              "line:");
    rows(b, {"        quire 7"});
    // The header has three pairs of marks and the rows have none. Without the marks, "Text" starts
    // after 12 columns and "Bars" after 40, as do the entries under them. Rows 0 to 18 match the
    // 19 schemes named above.
    rows(b, {
        "    *Scheme*  *Text*                        *Bars*",
        "      0     light grey on black         black on light grey",
        "      1     the book's own colours      the book's own colours",
        "      2     light grey on black         black on red",
        "      3     light grey on black         black on dark grey",
        "      4     light grey on black         yellow on blue",
        "      5     white on black              white on red",
        "      6     green on black              black on dark grey",
        "      7     yellow on black             white on blue",
        "      8     cyan on black               black on light blue",
        "      9     cyan on black               black on cyan",
        "     10     white on blue               black on light blue",
        "     11     white on blue               black on light grey",
        "     12     white on blue               black on cyan",
        "     13     yellow on blue              black on light grey",
        "     14     light green on blue         black on light blue",
        "     15     white on light blue         black on light grey",
        "     16     yellow on magenta           black on red",
        "     17     white on dark grey          black on light grey",
        "     18     black on white              black on light grey",
    });
    // Describes the schemeOneAttrs values of sampleBookBuilder and has to change with them: 30h is
    // black on cyan for the bars, 1Fh white on blue for text, 1Eh yellow for bold, 1Bh light cyan
    // for italic and 1Ah light green for underline.
    paragraph(b,
              "In this book, scheme 1 shows white text on blue, with bold in yellow, "
              "italic in light cyan, underlined text in light green and the bars in "
              "black on cyan. The schemes with light backgrounds rely on the terminal "
              "showing bright background colours, which every colour terminal of today "
              "does.");
    paragraph(b,
              "Any other parameter than a number from 0 to 18 makes quire print "
              "\"Valid colours 0..18\" and end. On a terminal without colours, quire "
              "shows the book the way a monochrome display did, with bold, reverse and "
              "underlined text, and Alt+C does nothing; a number on the command line "
              "still selects its scheme. With the environment variable NO_COLOR set, "
              "quire keeps to black and white.");
    paragraph(b,
              "Finally, how a book comes to be inside quire. A bound book is the quire "
              "program with the book image appended to it, followed by a 16-byte "
              "trailer: the eight letters QUIREBK1 and the place in the file where the "
              "image starts. When quire starts, it reads its own program file, finds "
              "the trailer and checks the image before anything is drawn. The image has "
              "three parts of fixed size:");
    // Completes the sentence before it, which ends in a colon and promises three parts.
    imageFigure(b);
    paragraph(b,
              "To save room, the text is packed: each of the 128 most useful letter "
              "groups of a book is stored as one byte, and the dictionary of the book "
              "says which group each byte stands for. Bold, italic and underline are "
              "single bytes that switch the emphasis on and off. A program without a "
              "trailer shows this sample book. A trailer that does not match the size "
              "of the file, or an image that breaks the rules the reader depends on, is "
              "refused with one line on standard error that names the problem, and quire "
              "ends with exit code 1 without touching the terminal.");
    // The "-C-" in this text must not come to stand at the start of a wrapped line, or that line
    // would turn into a screen-only one. At the present width it follows "begins with". The rule
    // "below" is the one drawn after the next paragraph.
    paragraph(b,
              "A line of a book is one of a few kinds. An ordinary line holds "
              "characters, packed letter groups and the emphasis bytes; a tab in it "
              "stands for eight blanks. A literal line is read without the dictionary, "
              "so that it can hold any character of the PC set, as the frames of this "
              "book do. A rule such as the one below is a line of character runs, each "
              "a character, a colour and a count, so a full line of 80 columns takes "
              "only a few bytes. A line that begins with -C- is shown on the screen but "
              "left out of printing and text files, and a line that begins with a "
              "program tag names a program for the X key. A line that holds only the "
              "book's hidden character shows as a blank line; one stands before each "
              "section.");
    // Limits given as prose. 16,800 is the last LineIndex entry, and 64,512 is repeated from the
    // image figure, so the two places should agree.
    paragraph(b,
              "A book holds up to 16,800 lines in its 64,512 bytes of text, up to 140 "
              "sections, of which up to 56 have titles in the section menu, three title "
              "lines for the menu and ten lines for the information screen.");
    rule(b);
    b.line("");
    rows(b, {"                              ~End of the book.~"});
}

}  // namespace

// Returns the filled builder rather than an image, so a caller can still add to the book or alter
// it before calling build().
BookBuilder sampleBookBuilder() {
    BookBuilder b;
    // The three title lines use up the number the text gives as the limit, and the eight info
    // lines, one of them empty, stay below its ten.
    b.leftMargin(kMargin)
        .defaultScheme(0)
        .schemeOneAttrs(0x30, 0x1F, 0x1E, 0x1B, 0x1A)
        .menuAttrs(0x1F, 0x70)
        .menuStyle(1)
        .packed(true)
        .outputPermission(2)
        .shortTitle("quire")
        .titleLine("quire")
        .titleLine("A reader for books in the terminal")
        .titleLine("The built-in sample book")
        .infoLine("quire shows one book, bound to the program itself.")
        .infoLine("This is the built-in sample book. It describes quire")
        .infoLine("and serves as an example of what a book can hold:")
        .infoLine("sections with titles, emphasis, box-drawn figures,")
        .infoLine("rules, a screen-only line and a program tag.")
        .infoLine("")
        .infoLine("Keys: arrows, PgUp, PgDn, Home, End, + and - to move,")
        .infoLine("F to find, M for the menu, H for help, Q to leave.");
    // The place in kDictionary fixes the code: entry k is read back for byte 7Fh + k, so "screen"
    // is 7Fh and "rs", entry 127, is FEh.
    for (std::size_t k = 0; k < kDictionary.size(); ++k) b.dictionaryEntry(static_cast<int>(k), kDictionary[k]);

    // The order here is the order of lines and of menu titles. It also carries the text: passages
    // refer to "the previous section", a figure above and a rule below, so check them before
    // moving a section.
    frontMatter(b);
    sectionWhat(b);
    sectionMoving(b);
    sectionFinding(b);
    sectionOutput(b);
    sectionMenus(b);
    sectionColours(b);
    return b;
}

// Builds the whole book anew on each call.
BookImage sampleBook() { return sampleBookBuilder().build(); }

}  // namespace quire
