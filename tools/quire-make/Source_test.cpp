// The source format: what each kind of source line becomes, the settings,
// and the errors and limits, each named by line and column.
#include "tools/quire-make/Source.h"

#include <gtest/gtest.h>

#include "tools/quire-make/TestBooks.h"

namespace quire::make {
namespace {

using test::buildText;
using test::lineBytes;

// Feeds short sources to parseSource and compares the book lines, sections, settings and
// diagnostics that come back. Tests of good input first require that no error was reported, since
// the results mean little otherwise. The error tables look at the first diagnostic of each run, so
// the order in which problems are reported matters to them. Limits that depend on the finished
// book go through buildText instead, which returns its own diagnostics.
std::vector<std::string> parseLines(const std::string& text) {
    Diagnostics d;
    const BookSource s = parseSource(text, {}, d);
    EXPECT_FALSE(d.hasErrors()) << d.format();
    return lineBytes(s);
}

// The on and off bytes of bold, italic and underline. They are separate strings because a hex
// escape swallows any hex digits after it: "\x06b" would be the single byte 6Bh, not a toggle
// followed by a letter.
const std::string B1 = "\x06", B0 = "\x05", I1 = "\x10", I0 = "\x11", U1 = "\x03", U0 = "\x04";
// This equals the default of BookSettings::hiddenChar. Cases that use it must leave hidden-char
// unset, and it stands as a line of its own before each section's first line.
const std::string kHidden = "\x1F";

// Widths of 10 and 12 keep the wrapping easy to count. In the tag case "aaaa bbbb" would fit in 9
// columns, but "[Xcc]" would then begin the next line, so "bbbb" moves down with it and fills
// exactly 10. Where there is no earlier word to move, as with ten a's before "-C-x", the line is
// left to run to 15 instead. Emphasis is closed at a line's end and reopened on the next, so each
// book line is balanced by itself.
TEST(SourceLines, EachKindOfLine) {
    const struct {
        const char* name;
        std::string source;
        std::vector<std::string> lines;
    } cases[] = {
        {"paragraph joined and wrapped", "---\nwidth: 10\n---\naaa bbb\nccc   ddd\n", {"aaa bbb", "ccc ddd"}},
        {"a long word stands alone", "---\nwidth: 10\n---\naa bbbbbbbbbbbb c\n", {"aa", "bbbbbbbbbbbb", "c"}},
        {"emphasis reopened on the next line", "---\nwidth: 10\n---\n*aaa bbb ccc*\n",
         {B1 + "aaa bbb" + B0, B1 + "ccc" + B0}},
        {"all three spans", "*b* ~i~ ^u^\n", {B1 + "b" + B0 + " " + I1 + "i" + I0 + " " + U1 + "u" + U0}},
        {"escapes", "a \\*b\\* \\~ \\^ \\\\ \\# c:\\dos\n", {"a *b* ~ ^ \\ # c:\\dos"}},
        {"a space that does not break", "---\nwidth: 10\n---\naaaa bbb\\ ccc\n", {"aaaa", "bbb ccc"}},
        {"the first line's indent", "---\nwidth: 10\n---\n  aaa bbb ccc\n", {"  aaa bbb", "  ccc"}},
        {"list items hang", "---\nwidth: 12\n---\n- one two three\n- four\n1. five six seven\n",
         {"- one two", "  three", "- four", "1. five six", "   seven"}},
        {"no wrapped line starts with a tag", "---\nwidth: 10\n---\naaaa bbbb [Xcc] d\n", {"aaaa", "bbbb [Xcc]", "d"}},
        {"no wrapped line starts with -C-", "---\nwidth: 10\n---\naaaaaaaaaa -C-x\n", {"aaaaaaaaaa -C-x"}},
        {"no wrapped line starts with a left arrow (1Bh)", "---\nwidth: 10\n---\naaaa bbbb \xE2\x86\x90" "cc d\n",
         {"aaaa", "bbbb \x1B" "cc d"}},
        {"blank lines stand", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"verbatim keeps breaks, spaces and tabs", "```\n a\tb  \n\n  *c*\n```\n", {" a\tb", "", "  " + B1 + "c" + B0}},
        {"verbatim span over two lines", "```\n*a\nb*\n```\n", {B1 + "a" + B0, B1 + "b" + B0}},
        {"raw keeps everything", "```raw\n*x* \\y  \n# z\n```\n", {"*x* \\y  ", "# z"}},
        {"program tag passes through", "[X:prog a*b] *x*\n", {"[X:prog a*b] " + B1 + "x" + B0}},
        {"screen-only line", "-C-*see* this\n", {"-C-" + B1 + "see" + B0 + " this"}},
        {"a tag in a verbatim block", "```\n[Xd] t\n-C-x\n```\n", {"[Xd] t", "-C-x"}},
        {"a non-breaking space before a tag", "\\ [Xd] t\n", {" [Xd] t"}},
        {"an escaped tag inside a paragraph", "a\n\\[Xd] \\-C-\n", {"a [Xd] -C-"}},
        {"a heading with a non-breaking space before a tag", "# \\ [Xd] t\nx\n", {kHidden, " [Xd] t", "x"}},
        {"a tag on the menu background", "x\n```menu\n\\[Xd]\n```\n", {"x"}},
        {"page break", "a\n@page\n\f\nb\n", {"a", "\f", "\f", "b"}},
        {"comment", "a\n%% not shown\nb\n", {"a b"}},
        {"CRLF and a byte order mark", "\xEF\xBB\xBFone\r\ntwo\r\n\r\nthree\r\n", {"one two", "", "three"}},
        {"code page 437", "caf\xC3\xA9 \xC2\xBD \xE2\x94\x80\n", {"caf\x82 \xAB \xC4"}},
        {"a form feed in the text", "a\fb\n", {"a\fb"}},
        {"heading", "# *Title*\ntext\n", {kHidden, B1 + "Title" + B0, "text"}},
        {"heading with its own menu title", "# Chapter One: the start | One\n", {kHidden, "Chapter One: the start"}},
        {"heading without a line", "# | Menu\ntext\n", {kHidden, "text"}},
        {"untitled section", "# A\n## B\n", {kHidden, "A", kHidden, "B"}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const auto& c : cases) EXPECT_EQ(parseLines(c.source), c.lines) << c.name;
}

TEST(SourceLines, SectionsAndTitles) {
    Diagnostics d;
    // The book lines are, from index 0: intro, hidden, First, a, hidden, Second heading, b,
    // hidden, Third, c. The sections therefore start at 2, 5 and 8, just after their hidden lines.
    const BookSource s =
        parseSource("intro\n# *First*\na\n# Second heading | Two \\| too\nb\n## Third\nc\n", {}, d);
    ASSERT_FALSE(d.hasErrors()) << d.format();
    ASSERT_EQ(s.sections.size(), 3u);
    EXPECT_EQ(s.sections[0].firstLine, 2u);  // intro, hidden, then the heading
    // The menu title loses the bold toggles that the heading line itself keeps.
    EXPECT_EQ(s.sections[0].title, "First");
    // The first unescaped bar separates the heading from its menu title; the escaped one becomes a
    // plain bar within the title.
    EXPECT_EQ(s.sections[1].title, "Two | too");
    // A "##" heading starts a section without a menu entry, so the title is absent rather than an
    // empty string.
    EXPECT_FALSE(s.sections[2].title);
    EXPECT_EQ(s.lines[s.sections[2].firstLine].bytes, "Third");
    EXPECT_EQ(s.lines[s.sections[2].firstLine - 1].bytes, kHidden);
}

TEST(SourceLines, CellLines) {
    Diagnostics d;
    // The first line mixes the ways to name a character: itself, in quotes, or as a hex code.
    // Quotes let the star be a character although a star also introduces the count. The last
    // @cells stands inside a verbatim block, where it must still be read as a directive.
    const BookSource s = parseSource(
        "@cells \xE2\x95\x90*40 '*'*3 C4h 0Dh*2\n@cells 1Fh:-*10 70h:' '*5\n```\n@cells x\n```\n", {}, d);
    ASSERT_FALSE(d.hasErrors()) << d.format();
    ASSERT_EQ(s.lines.size(), 3u);
    const BookLine& a = s.lines[0];
    EXPECT_EQ(a.kind, LineKind::Cells);
    EXPECT_FALSE(a.withAttributes);
    ASSERT_EQ(a.runs.size(), 4u);
    // U+2550, the double horizontal line, is CDh in code page 437.
    EXPECT_EQ(a.runs[0].ch, 0xCD);
    EXPECT_EQ(a.runs[0].count, 40);
    EXPECT_EQ(a.runs[1].ch, '*');
    EXPECT_EQ(a.runs[2].ch, 0xC4);
    // A run without a count stands for one character.
    EXPECT_EQ(a.runs[2].count, 1);
    EXPECT_EQ(a.runs[3].ch, 0x0D);
    const BookLine& b = s.lines[1];
    // An attribute prefix on the runs selects the other cell kind for the whole line, which is why
    // a line may not mix runs with and without one.
    EXPECT_TRUE(b.withAttributes);
    EXPECT_EQ(b.runs[0].attr, 0x1F);
    EXPECT_EQ(b.runs[1].attr, 0x70);
    EXPECT_EQ(b.runs[1].ch, ' ');
    EXPECT_EQ(s.lines[2].kind, LineKind::Cells);
}

TEST(SourceLines, MenuBlock) {
    Diagnostics d;
    const BookSource s = parseSource("text\n```menu\n  *Menu*\n@cells =*80\n```\n", {}, d);
    ASSERT_FALSE(d.hasErrors()) << d.format();
    // Lines of a menu block go to menuLines alone. If they also landed in `lines`, they would
    // shift the index of every section after them.
    EXPECT_EQ(s.lines.size(), 1u);
    ASSERT_EQ(s.menuLines.size(), 2u);
    // The indent is kept and the emphasis is still decoded, as in a plain verbatim block.
    EXPECT_EQ(s.menuLines[0].bytes, "  " + B1 + "Menu" + B0);
    EXPECT_EQ(s.menuLines[1].kind, LineKind::Cells);
}

TEST(SourceSettings, FrontMatter) {
    Diagnostics d;
    // Covers the accepted spellings together: "colour" and "color", names in any case, and hex as
    // 1Eh or 0x1B. Title and info may repeat and keep their order, whereas a second margin is an
    // error in the table further down. The comment line between the settings is skipped.
    const BookSource s = parseSource(
        "---\n%% comment\nshort-title: Short\ntitle: One\ntitle: Two\ninfo: First\ninfo:\nmargin: 4\nwidth: 60\n"
        "scheme: 7\nbar-colour: black on cyan\ntext-color: White on Blue\nbold-colour: 1Eh\nitalic-colour: 0x1B\n"
        "underline-colour: light green on blue\nmenu-colour: yellow on dark grey\nmenu-highlight: 70h\n"
        "menu-style: 23\noutput: print\nhidden-char: \xE2\x96\xB2\npacked: no\nreplacement: ?\n---\nbody\n",
        {}, d);
    ASSERT_FALSE(d.hasErrors()) << d.format();
    const BookSettings& st = s.settings;
    EXPECT_EQ(st.shortTitle, "Short");
    EXPECT_EQ(st.titleLines, (std::vector<std::string>{"One", "Two"}));
    // An info setting without a value is kept as an empty line, so a writer can space the
    // information out.
    EXPECT_EQ(st.infoLines, (std::vector<std::string>{"First", ""}));
    EXPECT_EQ(st.margin, 4);
    EXPECT_EQ(wrapWidth(st), 60);
    EXPECT_EQ(st.scheme, 7);
    // The background goes in the high four bits and the foreground in the low four: black (0) on
    // cyan (3) gives 30h. Likewise yellow (0Eh) on dark grey (8) gives 8Eh below.
    EXPECT_EQ(st.barAttr, 0x30);
    EXPECT_EQ(st.normalAttr, 0x1F);
    EXPECT_EQ(st.boldAttr, 0x1E);
    EXPECT_EQ(st.italicAttr, 0x1B);
    EXPECT_EQ(st.underlineAttr, 0x1A);
    EXPECT_EQ(st.menuWindowAttr, 0x8E);
    EXPECT_EQ(st.menuHighlightAttr, 0x70);
    EXPECT_EQ(st.menuStyle, 23);
    EXPECT_EQ(st.output, 1);
    // U+25B2, the upward triangle, is 1Eh in code page 437, so the setting takes a character as
    // well as a code.
    EXPECT_EQ(st.hiddenChar, 0x1E);
    EXPECT_FALSE(st.packed);
    EXPECT_EQ(st.replacement, '?');
    EXPECT_EQ(s.lines.size(), 1u);
}

TEST(SourceSettings, DefaultWidthFollowsTheMargin) {
    Diagnostics d;
    const BookSource s = parseSource("---\nmargin: 6\n---\nx\n", {}, d);
    // With no width given, the stored 0 makes wrapWidth fall back to 80 - 6 = 74.
    EXPECT_EQ(wrapWidth(s.settings), 74);
}

// One row of an error table: the source, where its first diagnostic must point, and a fragment
// that the message must contain. A fragment leaves the rest of the wording free to change. The
// table of book limits compares the line but not the column.
struct ErrorCase {
    const char* name;
    std::string source;
    int line;
    int column;
    const char* message;
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Titled headings come first because a titled one after an untitled one is an error of its own.
// Each heading supplies its section's one line, so no section is empty, and the nth section stands
// on source line n.
std::string headings(int titled, int untitled) {
    std::string out;
    for (int i = 1; i <= titled; ++i) out += "# T" + std::to_string(i) + "\n";
    for (int i = 1; i <= untitled; ++i) out += "## U" + std::to_string(i) + "\n";
    return out;
}

TEST(SourceErrors, NameLineColumnAndLimit) {
    const ErrorCase cases[] = {
        {"short title over 30", "---\nshort-title: " + std::string(31, 'x') + "\n---\nx\n", 2, 14, "more than 30"},
        {"title over 40", "---\ntitle: " + std::string(41, 'x') + "\n---\nx\n", 2, 8, "more than 40"},
        {"four title lines", "---\ntitle: a\ntitle: b\ntitle: c\ntitle: d\n---\nx\n", 5, 1, "more than 3 title"},
        {"information line over 58", "---\ninfo: " + std::string(59, 'x') + "\n---\nx\n", 2, 7, "more than 58"},
        {"eleven information lines", "---\n" + repeat("info: i\n", 11) + "---\nx\n", 12, 1,
         "more than 10 information"},
        {"unknown setting", "---\ncolour: red\n---\nx\n", 2, 1, "unknown setting \"colour\""},
        {"setting twice", "---\nmargin: 1\nmargin: 2\n---\nx\n", 3, 1, "given twice"},
        {"margin out of range", "---\nmargin: 41\n---\nx\n", 2, 9, "from 0 to 40"},
        {"scheme out of range", "---\nscheme: 19\n---\nx\n", 2, 9, "from 0 to 18"},
        {"menu style out of range", "---\nmenu-style: 51\n---\nx\n", 2, 13, "from 0 to 50"},
        {"bad colour", "---\ntext-colour: pink on blue\n---\nx\n", 2, 14, "a colour is"},
        {"bad output", "---\noutput: always\n---\nx\n", 2, 9, "none, print or print-and-file"},
        {"hidden CR", "---\nhidden-char: 0Dh\n---\nx\n", 2, 14, "cannot be 0Dh"},
        {"hidden code in a packed book", "---\nhidden-char: 80h\n---\nx\n", 1, 1, "cannot be 80h"},
        {"front matter not closed", "---\nmargin: 1\n", 1, 1, "no closing"},
        {"outside code page 437", "ab \xC4\x80 c\n", 1, 4, "U+0100) is not in code page 437"},
        {"a glyph that is a toggle", "x \xE2\x99\xA5\n", 1, 3, "underline on"},
        {"the hidden character in the text", "x \xE2\x96\xBC\n", 1, 3, "hidden character"},
        {"invalid UTF-8", "ab\xFF\n", 1, 3, "not valid UTF-8"},
        {"a control character", "a\x07z\n", 1, 2, "control character U+0007"},
        {"unclosed bold", "one\ntwo *three\nfour\n", 2, 5, "bold span opened here"},
        {"unclosed italic in a block", "```\n~x\n```\n", 2, 1, "italic span"},
        {"unknown directive", "@pagee\n", 1, 1, "unknown directive \"@pagee\""},
        {"unknown block", "```python\n```\n", 1, 4, "unknown block"},
        {"block not closed", "a\n```\nb\n", 2, 1, "not closed"},
        {"cell count over 255", "@cells x*300\n", 1, 8, "at most 255"},
        {"cell runs mixed", "@cells 1Fh:a*2 b*3\n", 1, 1, "every run"},
        {"cell run malformed", "@cells ab*3\n", 1, 8, "not a cell run"},
        {"cell line over 255", "@cells a*200 b*100\n", 1, 1, "300 characters long, more than 255"},
        {"empty cell line", "@cells\n", 1, 1, "at least one run"},
        {"section title over 40", "# " + std::string(41, 't') + "\n", 1, 3, "more than 40"},
        {"menu title over 40", "# Short | " + std::string(41, 't') + "\n", 1, 11, "more than 40"},
        {"titled after untitled", "## A\nx\n# B\n", 3, 1, "cannot follow an untitled"},
        {"heading without a title", "#\n", 1, 1, "needs a title"},
        {"untitled with a menu title", "## A | B\n", 1, 6, "no menu title"},
        {"empty section", "# | A\n# B\n", 1, 1, "no lines before the next section"},
        {"empty last section", "x\n# | A\n", 2, 1, "has no lines"},
        {"tag without its bracket", "[Xprog\n", 1, 1, "no closing \"]\""},
        {"57 section titles", headings(57, 0), 57, 1, "more than the 56 section titles"},
        {"141 sections", headings(56, 85), 141, 1, "more than the 140 sections"},
        {"256 menu lines", "x\n```menu\n" + repeat("m\n", 256) + "```\n", 258, 1, "more than the 255"},
    };
    for (const ErrorCase& c : cases) {
        Diagnostics d;
        d.fileName = "f.txt";
        parseSource(c.source, {}, d);
        // ASSERT, because front() on an empty list is undefined behaviour. A failure here ends the
        // whole test, not just this row.
        ASSERT_TRUE(d.hasErrors()) << c.name;
        const Diagnostic& first = d.items.front();
        EXPECT_FALSE(first.warning) << c.name;
        EXPECT_EQ(first.pos.line, c.line) << c.name << ": " << first.message;
        EXPECT_EQ(first.pos.column, c.column) << c.name << ": " << first.message;
        EXPECT_NE(first.message.find(c.message), std::string::npos) << c.name << ": " << first.message;
    }
}

// A book line that begins with "[X" or "-C-" is a tag or a screen-only line
// to the viewer; only a source line that begins so as written means it. An
// escape or a heading cannot make one: they are errors that say what to do.
TEST(SourceErrors, AMarkerTheWriterDidNotMean) {
    // The check has to look at the decoded bytes: "-C\-x" does not look like a marker as written
    // but decodes to one. The column is that of the first character of the text, the backslash
    // included, and in a heading it comes after the number signs and spaces.
    const ErrorCase cases[] = {
        {"an escaped tag", "\\[Xdate] today\n", 1, 1, "read by the viewer as a program tag"},
        {"an escaped screen-only marker", "\\-C-x\n", 1, 1, "read by the viewer as a screen-only line"},
        {"the marker's last dash escaped", "-C\\-x\n", 1, 1, "a screen-only line"},
        {"a later paragraph", "a\n\n\\[Xd] t\n", 3, 1, "a program tag"},
        {"in a verbatim block", "```\nok\n\\[Xd] t\n```\n", 3, 1, "a program tag"},
        {"a heading that begins with a tag", "# [Xdate] today\nx\n", 1, 3,
         "a heading cannot begin with \"[X\": the viewer would read the heading line as a program tag"},
        {"a heading that begins with -C-", "#  -C-x\nx\n", 1, 4, "as a screen-only line"},
        {"an escaped one in a heading", "## \\[Xd]\nx\n", 1, 4, "a heading cannot begin with"},
    };
    for (const ErrorCase& c : cases) {
        Diagnostics d;
        parseSource(c.source, {}, d);
        ASSERT_TRUE(d.hasErrors()) << c.name;
        const Diagnostic& first = d.items.front();
        EXPECT_EQ(first.pos.line, c.line) << c.name << ": " << first.message;
        EXPECT_EQ(first.pos.column, c.column) << c.name << ": " << first.message;
        EXPECT_NE(first.message.find(c.message), std::string::npos) << c.name << ": " << first.message;
        // The advice given must be one that works: backslash and space make a non-breaking space,
        // so the marker no longer starts the line. EachKindOfLine holds the rows that accept it.
        EXPECT_NE(first.message.find("put \"\\ \" before it"), std::string::npos) << c.name << ": " << first.message;
    }
}

TEST(SourceErrors, FormatNamesFileLineAndColumn) {
    Diagnostics d;
    d.fileName = "my.txt";
    parseSource("ok\nbad \xC4\x80\n", {}, d);
    // The prefix compared is 19 characters long. The bad character follows the four of "bad ",
    // hence column 5, and its line is still 2 although both lines join into one paragraph.
    EXPECT_EQ(d.format().substr(0, 19), "my.txt:2:5: error: ");
}

TEST(SourceErrors, ReplacementWarnsOncePerLine) {
    ParseOptions options;
    options.replacement = '?';
    Diagnostics d;
    const BookSource s = parseSource("\xC4\x80x\xC4\x80\nfine\n\xE2\x80\x9Cq\xE2\x80\x9D\n", options, d);
    EXPECT_FALSE(d.hasErrors());
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_TRUE(d.items[0].warning);
    EXPECT_EQ(d.items[0].pos.line, 1);
    EXPECT_EQ(d.items[1].pos.line, 3);
    EXPECT_EQ(lineBytes(s), (std::vector<std::string>{"?x? fine ?q?"}));
}

TEST(SourceErrors, ReplacementFromTheFrontMatter) {
    Diagnostics d;
    // The replacement is a number sign at the start of a line, which must come out as text and not
    // be taken for a heading.
    const BookSource s = parseSource("---\nreplacement: #\n---\n\xE2\x80\x94\n", {}, d);
    EXPECT_FALSE(d.hasErrors());
    EXPECT_EQ(lineBytes(s), (std::vector<std::string>{"#"}));
}

// Limits that only the whole book can break: the line count, the text area
// and the length of a decoded line.
TEST(BookLimits, NameTheSourceLine) {
    std::string many;
    // Each round yields a paragraph line and a blank one, so 8,401 rounds make 16,802 lines. The
    // first line over the limit is then 16,801, which is the one the error must name.
    for (int i = 0; i < 8401; ++i) many += "x\n\n";  // 16,802 lines
    const ErrorCase cases[] = {
        {"more than 16,800 lines", many, 16801, 1, "line 16,801 of the book"},
        {"a line over 255 characters", "```\n" + std::string(250, 'x') + "\tx\n```\n", 2, 1,
         "259 characters long (tabs as 8), more than the 255"},
        {"a wrapped line names the source line of its first word", "x y\nz\n" + std::string(256, 'w') + "\n", 3,
         1, "256 characters long"},
        // The text window would draw these as cell lines, literal or not.
        {"a paragraph starting with a left arrow", "x\n\n\xE2\x86\x90 y\n", 3, 1, "cannot start with"},
        {"a block line starting with a left arrow", "```\n\xE2\x86\x90\n```\n", 2, 1, "cannot start with"},
        {"a heading starting with a left arrow", "# \xE2\x86\x90 back\nx\n", 1, 1, "cannot start with"},
        {"a menu line starting with a left arrow", "x\n```menu\n\xE2\x86\x90\n```\n", 3, 1, "cannot start with"},
        {"the same in an unpacked book", "---\npacked: no\n---\n\xE2\x86\x90\n", 4, 1, "cannot start with"},
    };
    for (const ErrorCase& c : cases) {
        const auto b = buildText(c.source);
        ASSERT_TRUE(b.diagnostics.hasErrors()) << c.name;
        const Diagnostic& first = b.diagnostics.items.front();
        EXPECT_EQ(first.pos.line, c.line) << c.name << ": " << first.message;
        EXPECT_NE(first.message.find(c.message), std::string::npos) << c.name << ": " << first.message;
    }
    // The text area: random letters barely pack; the error says by how much
    // the book is too big and names the line where it passes the limit.
    std::string huge = "```raw\n";
    // A fixed seed gives the same text on every run, so the line where the limit is passed does
    // not move between runs. The unsigned arithmetic wraps around by definition.
    unsigned seed = 1;
    for (int i = 0; i < 1700; ++i) {
        for (int k = 0; k < 40; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The higher bits are used because the low bits of such a generator repeat after short
            // periods, which would let the text pack well. The result runs from "!" to "z", and
            // the raw block keeps stars and backslashes among them from acting as markup.
            huge += static_cast<char>('!' + (seed >> 16) % 90);
        }
        huge += "\n";
    }
    huge += "```\n";
    const auto b = buildText(huge, {}, 0);
    ASSERT_TRUE(b.diagnostics.hasErrors());
    const Diagnostic& first = b.diagnostics.items.front();
    EXPECT_NE(first.message.find("passes the 64,512-byte text area"), std::string::npos) << first.message;
    EXPECT_NE(first.message.find("too many"), std::string::npos) << first.message;
    // The text comes to 1,700 * 40 = 68,000 bytes, and 64,512 / 40 is about 1,613 lines. The
    // bounds are loose around that, since line ends take room and packing may save a little.
    EXPECT_GT(first.pos.line, 1400);
    EXPECT_LT(first.pos.line, 1700);
}

}  // namespace
}  // namespace quire::make
