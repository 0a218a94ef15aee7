// What Markdown becomes: a table of small inputs and the book lines they
// give, written in the dump's notation (<b> </b> <i> </i> <u> </u> for the
// toggles, <hidden> for the hidden character, glyphs in UTF-8), for every
// element and for the texts that tripped the old reader; then sections and
// titles, the front matter, quire's own blocks and the character set.
#include <gtest/gtest.h>

#include <functional>

#include "tools/quire-make/Dump.h"
#include "tools/quire-make/TestBooks.h"

namespace quire::make {
namespace {

// The book lines of a Markdown text (a cell line as its characters), in
// readable form, and the diagnostics.
std::vector<std::string> bookLines(const std::string& text, Diagnostics& d, const std::string& name = "t.md") {
    // The name does two jobs. It picks the format, where "t.md" means Markdown and "README" plain
    // text, and it can supply the short title when the text names none. It is not the name that
    // diagnostics print; that is the fileName a caller sets on its own Diagnostics.
    ReadOptions options;
    options.name = name;
    const BookSource s = readSource(text, options, d);
    std::vector<std::string> out;
    for (const BookLine& l : s.lines) {
        if (l.kind == LineKind::Cells) {
            std::string cells;
            // A run is a character and a count, so it is expanded to count characters here. The
            // run's attribute is dropped, which is why tests about colours look at the runs
            // themselves and not at this form.
            for (const CellRunSpec& r : l.runs) cells.append(r.count, static_cast<char>(r.ch));
            // The "cells:" prefix keeps a cell line from comparing equal to a text line that has
            // the same characters. The hidden character given here is the fixed 1Fh, not the one
            // from the book's settings.
            out.push_back("cells:" + readableLine(cells, 0x1F));
        } else {
            // The hidden character comes from the settings just read, so a line made of it shows
            // as <hidden> even when the front matter picks another character.
            out.push_back(readableLine(l.bytes, s.settings.hiddenChar));
        }
    }
    return out;
}

// For cases that must read without an error. Warnings pass unseen, so a test that cares about them
// has to call the other overload with its own Diagnostics. The check is an EXPECT, so the lines
// are still returned and compared after it fails.
std::vector<std::string> bookLines(const std::string& text) {
    Diagnostics d;
    std::vector<std::string> lines = bookLines(text, d);
    EXPECT_FALSE(d.hasErrors()) << d.format();
    return lines;
}

// The fill constructor of std::string repeats a single byte, but a box-drawing glyph takes three
// bytes in UTF-8, so whole strings are joined here. An n of zero gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Put in front of a source, this sets the wrap column to 20. "aaa bbb ccc ddd eee" is 19
// characters and stays on one line; with " fff" it would be 23, so fff moves down. It also adds
// three source lines, which would shift the position in any diagnostic a case expects.
const std::string W = "---\nwidth: 20\n---\n";  // a narrow page

TEST(Markdown, EachElement) {
    // The narrow cases count what the reader sees, not the markup. A bullet, a blank and "aaa bbb
    // ccc ddd" make 17 columns and " eee" would make 21, so eee hangs on the next line. A program
    // tag takes no room: "aaa bbb ccc ddd run" is 19 columns although [X:prog] stands before it,
    // and only "it" is pushed down.
    const struct {
        const char* name;
        // A std::string, not a C string, because many sources are put together from W, filled
        // strings and other pieces.
        std::string source;
        std::vector<std::string> lines;
    } cases[] = {
        {"paragraphs wrap and are separated", W + "aaa bbb ccc ddd eee fff\nggg\n\nhhh\n",
         {"aaa bbb ccc ddd eee", "fff ggg", "", "hhh"}},
        {"a hard break breaks", "one  \ntwo\\\nthree\n", {"one", "two", "three"}},
        {"strong, emphasis and code", "**b** *i* `u` ***bi***",
         {"<b>b</b> <i>i</i> <u>u</u> <b><i>bi</b></i>"}},
        {"emphasis reopens on each line", W + "**aaa bbb ccc ddd eee fff**\n",
         {"<b>aaa bbb ccc ddd eee</b>", "<b>fff</b>"}},
        {"an inner span closing reopens the outer", "**a *b* c**", {"<b>a <i>b</i><b> c</b>"}},
        {"strikethrough keeps its marks", "~~gone~~ here", {"~gone~ here"}},
        {"a link shows its text and a number", "See [the site](https://example.org) now.",
         {"See the site[1] now.", "", "[1] https://example.org"}},
        {"the same target keeps its number", "[a](x.html) [b](y.html) [c](x.html)",
         {"a[1] b[2] c[1]", "", "[1] x.html", "[2] y.html"}},
        {"an autolink shows only itself", "<https://a.org> and www.b.org and c@d.org",
         {"https://a.org and www.b.org and c@d.org"}},
        {"a link within the book shows no number", "[up](#top)", {"up"}},
        {"an image shows its alt text", "![a logo](logo.png) text", {"[a logo] text"}},
        {"a badge: an image in a link, its target not listed", "[![build](b.svg)](https://ci.org)", {"[build]"}},
        {"inline HTML is reduced to its text", "a<br>b <b>c</b> <kbd>Esc</kbd> <span>d</span> &amp; <!-- x -->e",
         {"a", "b <b>c</b> <u>Esc</u> d & e"}},
        {"an HTML block is reduced to its text", "<div align=\"center\">\n<img src=\"l.png\" alt=\"Logo\">\n<p>Hi &amp; bye</p>\n</div>\n",
         {"[Logo]", "Hi & bye"}},
        {"an HTML table keeps its cells apart", "<table>\n<tr><th>Key</th><th>Use</th></tr>\n<tr><td>Q</td><td>quit</td></tr>\n</table>\n",
         {"Key Use", "Q quit"}},
        {"a bullet list", "- one\n- two\n  - inner\n- three\n", {"\xE2\x80\xA2 one", "\xE2\x80\xA2 two", "  - inner", "\xE2\x80\xA2 three"}},
        {"list items hang", W + "* aaa bbb ccc ddd eee fff\n", {"\xE2\x80\xA2 aaa bbb ccc ddd", "  eee fff"}},
        {"numbers are kept and aligned", "9. nine\n10. ten\n", {" 9. nine", "10. ten"}},
        {"a list may start anywhere", "3) three\n4) four\n", {"3) three", "4) four"}},
        {"a loose list keeps blank lines", "- a\n\n- b\n", {"\xE2\x80\xA2 a", "", "\xE2\x80\xA2 b"}},
        {"task lists", "- [ ] to do\n- [x] done\n", {"[ ] to do", "[\xE2\x88\x9A] done"}},
        {"a block quote gets a bar", "> quoted\n> text\n>\n> more\n",
         {"\xE2\x94\x82 quoted text", "\xE2\x94\x82", "\xE2\x94\x82 more"}},
        {"a list in a quote", "> - a\n>   b\n", {"\xE2\x94\x82 \xE2\x80\xA2 a b"}},
        {"fenced code as written", "```c\nint  main()\n\tx;   \n```\n", {"  int  main()", "          x;"}},
        {"indented code as written", "text\n\n    a   b\n", {"text", "", "  a   b"}},
        {"code is not wrapped", W + "```\n" + std::string(30, 'x') + " y\n```\n", {"  " + std::string(30, 'x') + " y"}},
        {"code in a list item", "- item\n\n  ```\n  code\n  ```\n", {"\xE2\x80\xA2 item", "", "    code"}},
        {"a thematic break is a rule under the text, past the margin", W + "a\n\n***\n\nb\n",
         {"a", "", "cells:  " + repeat("\xE2\x94\x80", 20), "", "b"}},
        {"a table with alignment", "| a | b | c |\n|:--|:-:|--:|\n| 1 | 22 | 333 |\n",
         {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90",
          "\xE2\x94\x82 <b>a</b> \xE2\x94\x82 <b>b</b>  \xE2\x94\x82   <b>c</b> \xE2\x94\x82",
          "\xE2\x95\x9E\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\xAA\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\xAA\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\xA1",
          "\xE2\x94\x82 1 \xE2\x94\x82 22 \xE2\x94\x82 333 \xE2\x94\x82",
          "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98"}},
        {"footnotes", "Text[^n].\n\n[^n]: The note.\n", {"Text[^1].", "", "[^1]: The note."}},
        {"a program tag is written explicitly", "[Press X for the date](run:date) now",
         {"[X:date]Press X for the date now"}},
        {"a program tag with options and parameters", "[go](<run:-P -S prog a b>)", {"[X -P -S:prog a b]go"}},
        {"a program tag goes on the line where its text begins", W + "aaa bbb ccc ddd [run it](run:prog) x",
         {"[X:prog]aaa bbb ccc ddd run", "it x"}},
        {"two tags take two lines", "[a](run:p) [b](run:q)", {"[X:p]a", "[X:q]b"}},
    };
    // The overload without Diagnostics is enough here, since each of these inputs must read
    // without an error. EXPECT lets the loop go on after a mismatch, and the name tells which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(bookLines(c.source), c.lines) << c.name;
}

// Links, tags, badges, alerts and nesting as the book shows them.
TEST(Markdown, LinksTagsBadgesAndNesting) {
    const std::string bar = "\xE2\x94\x82";
    const std::string bullet = "\xE2\x80\xA2";
    // One bar and then 31 times a blank and a bar give 32 bars, the deepest level drawn. The
    // source has 3000 quote marks, so the levels past 32 must fold into the last one and the text
    // must still appear behind it.
    std::string deepQuote = bar;
    for (int i = 1; i < 32; ++i) deepQuote += " " + bar;
    std::string deepList = bullet;
    // List markers alternate by depth: the bullet at the outermost level, a hyphen one level in,
    // the bullet again below that. With i from 1 to 31, odd steps add the hyphen and even ones the
    // bullet, so the 32nd and last marker is a hyphen.
    for (int i = 1; i < 32; ++i) deepList += i % 2 ? " -" : " " + bullet;
    // The badge cases rest on a width of 20. "[aaaaaaa]" has 9 characters, so two and a blank take
    // 19 and a third does not fit. Twelve badges would need six lines; the third line ends in
    // "..." instead. A single long badge is cut at a word: "[one two three...]" is 18 characters,
    // and " four" would make it 23.
    const struct {
        const char* name;
        std::string source;
        std::vector<std::string> lines;
    } cases[] = {
        {"a heading's link belongs to its own section, even before any other line",
         "# a [V](https://v.example)\n\ntext\n\n# b\n",
         {"<hidden>", "<b>a V[1]</b>", "", "[1] https://v.example", "", "text", "", "<hidden>", "<b>b</b>"}},
        {"each section numbers its own links; one number names one target",
         "# A\n\n[x](u1)\n\n# B [h](u2)\n\n[y](u3) [z](u2)\n",
         {"<hidden>", "<b>A</b>", "", "x[1]", "", "[1] u1", "", "<hidden>", "<b>B h[1]</b>", "", "[1] u2", "",
          "y[2] z[1]", "", "[2] u3"}},
        {"targets come after their paragraph; a target used again keeps its number", "[a](x) one\n\n[b](y) [c](x)\n",
         {"a[1] one", "", "[1] x", "", "b[2] c[1]", "", "[2] y"}},
        {"in a list, after the item's paragraph", "- [a](x)\n- b\n",
         {bullet + " a[1]", "", "  [1] x", bullet + " b"}},
        {"in a quote, behind the bar", "> [a](x)\n", {bar + " a[1]", bar, bar + " [1] x"}},
        {"a program tag written with spaces, as CommonMark leaves it", "[Press X for the tide table](run:tides today)",
         {"[X:tides today]Press X for the tide table"}},
        {"text around such a tag", "see [go](run:prog -v x) now", {"[X:prog -v x]see go now"}},
        {"badges: alt texts only, no targets", "[![npm](n.svg)](https://n.org) [![node](d.svg)](https://d.org)\n![ci](c.svg)\n",
         {"[npm] [node] [ci]"}},
        {"badges wrap between alt texts, never inside one",
         W + "[![build passing](b.svg)](u) [![coverage high](c.svg)](v) [![x](x.svg)](w)\n",
         {"[build passing]", "[coverage high] [x]"}},
        {"badges are cut after three lines", W + repeat("![aaaaaaa](a.svg) ", 12) + "\n",
         {"[aaaaaaa] [aaaaaaa]", "[aaaaaaa] [aaaaaaa]", "[aaaaaaa] ..."}},
        {"badges in HTML are laid out alike",
         W + "<p align=\"center\">\n" + repeat("<a href=\"u\"><img src=\"b.svg\" alt=\"aaaaaaa\"></a>\n", 12) + "</p>\n",
         {"[aaaaaaa] [aaaaaaa]", "[aaaaaaa] [aaaaaaa]", "[aaaaaaa] ..."}},
        {"an image for dark and light screens shows once",
         "![Logo](l.png#gh-light-mode-only)\n![Logo](d.png#gh-dark-mode-only)\n", {"[Logo]"}},
        {"an HTML image for dark and light screens shows once",
         "<p><img src=\"d.png#gh-dark-mode-only\" alt=\"Logo\"><img src=\"l.png#gh-light-mode-only\" alt=\"Logo\"></p>\n",
         {"[Logo]"}},
        {"a short alt text is never split", W + "aaaa bbbb cccc ![big logo](l.png)\n", {"aaaa bbbb cccc", "[big logo]"}},
        {"a badge too long for a line is shortened", W + "[![one two three four five six](b.svg)](u)\n",
         {"[one two three...]"}},
        {"an image with text around it is no badge", "![a](a.svg) and [b](u)", {"[a] and b[1]", "", "[1] u"}},
        {"a GitHub alert gets a title", "> [!NOTE]\n> Read this.\n", {bar + " <b>Note</b>", bar, bar + " Read this."}},
        {"an alert's marker not alone on its line is text", "> [!WARNING] now\n", {bar + " [!WARNING] now"}},
        {"a header of empty cells is left out", "| | |\n|---|---|\n| a | b |\n",
         {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90",
          "\xE2\x94\x82 a \xE2\x94\x82 b \xE2\x94\x82",
          "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98"}},
        {"quotes nested past the deepest level shown", std::string(3000, '>') + " x\n", {deepQuote + " x"}},
        {"lists nested past the deepest level shown", repeat("- ", 20000) + "x\n", {deepList + " x"}},
        {"spans nested past the deepest level shown", std::string(5000, '*') + "x" + std::string(5000, '*') + "\n",
         {"<b>x</b>"}},
    };
    // Each case gets its own Diagnostics so that a failure can print the messages of that input
    // alone. Warnings are allowed, as the deeply nested quotes give one for levels beyond 32.
    for (const auto& c : cases) {
        Diagnostics d;
        EXPECT_EQ(bookLines(c.source, d), c.lines) << c.name;
        EXPECT_FALSE(d.hasErrors()) << c.name << "\n" << d.format();
    }
}

// Targets stay within a window of their first use: a long paragraph is
// parted for them, a long table drawn in groups of rows under its header.
TEST(Markdown, TargetsWithinAWindowOfTheirUse) {
    // Measures the longest way back from a target line to the first use of its number, in book
    // lines. A number with no use above its target adds nothing to the result, so the tests also
    // count the targets they expect.
    auto reach = [](const std::vector<std::string>& lines) {
        // For each "[N] target" line, the lines back to the first "[N]" used.
        int worst = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t close = lines[i].find("] ");
            // A target line opens with a bracket and has "] " in it. Table rows start with a
            // box-drawing character and so are passed over, although they contain link numbers.
            if (lines[i].rfind("[", 0) != 0 || close == std::string::npos) continue;
            // The mark keeps its closing bracket, so "[1]" does not match inside "[10]".
            const std::string mark = lines[i].substr(0, close + 1);
            // The search runs from the top and stops at the first hit, because the window counts
            // from the first use. A later use nearer to the target must not make the distance look
            // shorter.
            for (std::size_t k = 0; k < i; ++k) {
                if (lines[k].find(mark) != std::string::npos) {
                    worst = std::max(worst, static_cast<int>(i - k));
                    break;
                }
            }
        }
        return worst;
    };
    // At a width of 20 a line holds four times "word", 19 characters. The first line takes
    // "first[1] word word", and the other 148 words fill 37 more. Were the targets held back to
    // the end of the paragraph, [1] would stand far more than 22 lines below its use.
    const std::vector<std::string> prose = bookLines(W + "[first](u1) " + repeat("word ", 150) + "[second](u2) " +
                                                     repeat("more ", 40) + "\n");
    EXPECT_LE(reach(prose), 22);
    // Parting the paragraph must not list a target again with each part, so both are counted and
    // each must occur exactly once.
    EXPECT_EQ(std::count(prose.begin(), prose.end(), "[1] u1"), 1);
    EXPECT_EQ(std::count(prose.begin(), prose.end(), "[2] u2"), 1);
    EXPECT_EQ(prose.back(), "[2] u2");
    // The paragraph goes on after the first target.
    const auto one = std::find(prose.begin(), prose.end(), "[1] u1");
    // An ASSERT, since the next checks dereference iterators counted from this one. They expect an
    // empty line after the target and then the rest of the paragraph, which starts with "word".
    ASSERT_NE(one, prose.end());
    EXPECT_EQ(*(one + 1), "");
    EXPECT_EQ((one + 2)->substr(0, 4), "word");

    std::string table = "| key | where |\n|---|---|\n";
    // Forty rows with a new link in each. In one undivided table the target of the first row would
    // come after all forty rows, beyond the window of 22, so the table has to be drawn in groups.
    for (int i = 0; i < 40; ++i) table += "| k" + std::to_string(i) + " | [site](u" + std::to_string(i) + ") |\n";
    const std::vector<std::string> rows = bookLines(table);
    EXPECT_LE(reach(rows), 22);
    // Numbers start at 1 while the targets here start at u0, so the last row's u39 has number 40.
    // Numbering therefore runs on across the groups and does not start again with each.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "[40] u39"), 1);
    // Every group of rows is a table with the header.
    const auto headers = std::count_if(rows.begin(), rows.end(), [](const std::string& l) {
        // Header cells are set in bold, so this text occurs only where a header is drawn. The
        // cells of the body are k0 to k39 and the word site.
        return l.find("<b>key</b>") != std::string::npos;
    });
    EXPECT_GT(headers, 1);
}

// Which headings make sections: the level that repeats, deeper while one
// section would hold more than 40% of the text and the menu holds them.
TEST(Markdown, SectionsThatMakeAUsefulMenu) {
    // Lists the section titles in order, with "-" for a section that has none. The name s.md
    // matters: without a title in the text, the section before the first heading is called "s".
    auto titles = [](const std::string& text) {
        Diagnostics d;
        ReadOptions options;
        options.name = "s.md";
        std::vector<std::string> out;
        for (const SectionStart& s : readSource(text, options, d).sections) out.push_back(s.title.value_or("-"));
        return out;
    };
    std::string quick = "# Features\n\nf\n\n# Quick Start\n\n";
    // Eight subsections of two paragraphs each all fall under Quick Start, while Features and
    // License have one paragraph each. Quick Start thus holds well over 40% of the text and is
    // split one level deeper. The other two have no subheadings and stay whole.
    for (char c = 'A'; c <= 'H'; ++c) quick += std::string("## ") + c + "\n\ntext\n\nmore\n\n";
    quick += "# License\n\nl\n";
    EXPECT_EQ(titles(quick), (std::vector<std::string>{"Features", "Quick Start", "A", "B", "C", "D", "E", "F", "G",
                                                       "H", "License"}));
    // Balanced sections stay at the level that repeats; two halves are
    // lopsided by the rule and take the next level.
    EXPECT_EQ(titles("# A\n\n## a1\n\nx\n\n# B\n\n## b1\n\ny\n\n# C\n\n## c1\n\nz\n"),
              (std::vector<std::string>{"A", "B", "C"}));
    // With three equal sections each holds about 33% and none passes the limit of 40%. With two
    // each holds about 50%, so the same kind of text is divided by its second level.
    EXPECT_EQ(titles("# A\n\n## a1\n\nx\n\n# B\n\n## b1\n\ny\n"), (std::vector<std::string>{"A", "a1", "B", "b1"}));
    // The text's size counts to its last line, though cmark-gfm moves a
    // footnote's definition to the end of the tree.
    std::string noted = "# A\n\nx[^n]\n\n[^n]: note\n\n## a1\n\ny\n\n";
    // In source lines A takes ten, with its footnote and a1 counted, and B, C and D take ten each.
    // A quarter of the text is under the limit, so a1 must not become a section.
    for (const char* h : {"B", "C", "D"}) noted += std::string("# ") + h + "\n\n1\n\n2\n\n3\n\n4\n\n";
    EXPECT_EQ(titles(noted), (std::vector<std::string>{"A", "B", "C", "D"}));
    // A deeper level that does not split the large section is not taken.
    std::string lopsided = "# A\n\n" + repeat("text\n\n", 20) + "# B\n\n## b1\n\nx\n\n## b2\n\ny\n";
    // The large section here is A, which has no subheading, and the level-two headings stand under
    // B. Taking that level would leave A as large as before.
    EXPECT_EQ(titles(lopsided), (std::vector<std::string>{"A", "B"}));
    // A section short in the source but long in the book (one line of links
    // gives a list of their targets) is split all the same.
    std::string links;
    // All thirty links stand on one source line but have different targets, so the book gets
    // thirty target lines from it.
    for (int i = 0; i < 30; ++i) links += "[l" + std::to_string(i) + "](https://e.example/" + std::to_string(i) + ") ";
    // Four short paragraphs that fill A, C and D. They give each of these ten source lines against
    // twelve for B, so by source lines B is only 12 of 42, about 29%. Only the length in the book
    // takes it past 40%.
    const std::string three = "one\n\ntwo\n\nthree\n\nfour\n\n";
    EXPECT_EQ(titles("# A\n\n" + three + "# B\n\n" + links + "\n\n## b1\n\nx\n\n## b2\n\ny\n\n# C\n\n" + three +
                     "# D\n\n" + three),
              (std::vector<std::string>{"A", "B", "b1", "b2", "C", "D"}));
    // The text before the first heading is the first section, titled by the
    // book: the front matter's title, else the file name.
    EXPECT_EQ(titles("tagline\n\n# A\n\n# B\n"), (std::vector<std::string>{"s", "A", "B"}));
    EXPECT_EQ(titles("---\ntitle: The Book\n---\ntagline\n\n# A\n\n# B\n"),
              (std::vector<std::string>{"The Book", "A", "B"}));
    // Only a title heading before the first section makes no section.
    EXPECT_EQ(titles("# Title\n\n## A\n\n## B\n"), (std::vector<std::string>{"A", "B"}));
}

TEST(Markdown, TitlesFromWhatNamesTheBook) {
    // The rows show which name wins. A title in the front matter goes before a heading, and a
    // heading, in Markdown or HTML, goes before the file name. A heading that holds only an image
    // gives no title. The file name loses its directory and its last extension only, so
    // "notes.v2.markdown" gives "notes.v2"; "-" gives "stdin".
    const struct {
        const char* source;
        const char* name;
        const char* shortTitle;
        // Empty when the short title had to come from the file name or from standard input: such a
        // name serves as the short title but is not used as a title line.
        std::vector<std::string> titleLines;
    } cases[] = {
        {"---\ntitle: Front\n---\n# Heading\n\nx\n", "a.md", "Front", {"Front"}},
        {"# Heading\n\nx\n", "a.md", "Heading", {"Heading"}},
        {"<h1 align=\"center\">The <b>Tool</b></h1>\n\ntext\n", "a.md", "The Tool", {"The Tool"}},
        {"<div align=\"center\">\n<img src=\"l.png\" alt=\"Logo\">\n<h1>Tool</h1>\n</div>\n\ntext\n", "a.md", "Tool", {"Tool"}},
        {"# ![logo](l.png)\n\nx\n", "dir/README.md", "README", {}},
        {"text\n", "dir/notes.v2.markdown", "notes.v2", {}},
        {"text\n", "-", "stdin", {}},
        {"# Piped\n\ntext\n", "-", "Piped", {"Piped"}},
    };
    for (const auto& c : cases) {
        Diagnostics d;
        ReadOptions options;
        options.name = c.name;
        const BookSource s = readSource(c.source, options, d);
        EXPECT_EQ(s.settings.shortTitle, c.shortTitle) << c.source;
        EXPECT_EQ(s.settings.titleLines, c.titleLines) << c.source;
    }
}

// Author mistakes that would pass without a word: each a warning at its line.
TEST(Markdown, AuthorMistakesAreWarnings) {
    const struct {
        const char* name;
        std::string source;
        // Only part of the whole output: the position, the severity and at least the start of the
        // text. Other messages may stand beside it without failing the case.
        const char* message;
    } cases[] = {
        {"a width past column 80", "---\nwidth: 90\n---\nx\n",
         "f.md:2:8: warning: a width of 90 with a margin of 2 runs lines past column 80; the width is 78"},
        {"a front matter never closed", "---\ntitle: x\n\ntext\n",
         "f.md:1:1: warning: the front matter opened here is never closed"},
        {"a menu picture taller than the screen", "# A\n\n# B\n\n```menu\n" + repeat("m\n", 30) + "```\n",
         "f.md:31:1: warning: the menu picture has 30 lines, more than the 25 rows of the screen"},
        {"a menu picture without a menu", "x\n\n```menu\nm\n```\n",
         "f.md:4:1: warning: the book has no section menu (that takes two section titles), so its menu picture is "
         "never shown"},
        {"a tag link that Markdown did not read", "text\n\n[Press **X**](run:tides today)\n",
         "f.md:3:13: warning: this looks like a link to a program that was not read as one"},
        {"a glyph that is a control code in a raw line", "```raw\na\xE2\x86\x90" "b\n```\n",
         "f.md:2:1: warning: 1 character in raw lines (the first here, 1Bh, \xE2\x86\x90) is a control code"},
        {"quotes nested too deep", std::string(40, '>') + " x\n",
         "f.md:1:33: warning: 1 block quote or list nested more than 32 deep shown at that depth"},
    };
    for (const auto& c : cases) {
        Diagnostics d;
        // The messages start with this name, and it is set apart from the name given to bookLines,
        // which picks the format.
        d.fileName = "f.md";
        bookLines(c.source, d, "f.md");
        EXPECT_FALSE(d.hasErrors()) << c.name;
        EXPECT_NE(d.format().find(c.message), std::string::npos) << c.name << "\n" << d.format();
    }
    // A width that fits and a rule that opens the text say nothing.
    for (const std::string& source : {std::string("---\nwidth: 70\n---\nx\n"), std::string("---\nSome text\n")}) {
        Diagnostics d;
        bookLines(source, d, "f.md");
        // The number of items is checked, not hasErrors(), so that a warning fails the case as
        // well.
        EXPECT_EQ(d.items.size(), 0u) << source << d.format();
    }
}

// What the old reader got wrong: none of it is an error any more, and no
// line becomes a program tag or a screen-only line by accident.
TEST(Markdown, TrapsOfEverydayText) {
    // The expected "<b></b>" is a pair of toggles that shows nothing. It is put before text whose
    // first characters would otherwise be read as a tag, a screen-only line or a cell line.
    // Wrapping can bring such text to the front: "aaaa bbbb cccc dddd" fills 19 of 20 columns, so
    // [Xeee] starts a line and needs the pair. Code needs none, as its indent of two blanks
    // already keeps the bracket from the front.
    const struct {
        const char* name;
        std::string source;
        std::vector<std::string> lines;
    } cases[] = {
        {"stars in prose", "sh*t happens\n\n2*3 = 6, a^b and ~/.bashrc\n\nsee /etc/*.conf",
         {"sh*t happens", "", "2*3 = 6, a^b and ~/.bashrc", "", "see /etc/*.conf"}},
        {"an at sign starts a line", "@someone said so", {"@someone said so"}},
        {"a link at the start of a line", "[Xcode](https://example.org) is an IDE.",
         {"Xcode[1] is an IDE.", "", "[1] https://example.org"}},
        {"brackets that are not a link", "[X] done and [Xyz] too", {"<b></b>[X] done and [Xyz] too"}},
        {"a line that would read as screen-only", "-C- is a flag", {"<b></b>-C- is a flag"}},
        {"a wrapped line that would read as a tag", W + "aaaa bbbb cccc dddd [Xeee]", {"aaaa bbbb cccc dddd", "<b></b>[Xeee]"}},
        {"a left arrow that would read as a cell line", "\xE2\x86\x90 back", {"<b></b>\xE2\x86\x90 back"}},
        {"code that would read as a tag", "```\n[X:rm -rf]\n```\n", {"  [X:rm -rf]"}},
        {"setext headings", "Title\n=====\n\ntext\n", {"<b>Title</b>", "", "text"}},
        {"a table does not run into its paragraph", "text\n\n| a |\n|---|\n| b |\n",
         {"text", "", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90", "\xE2\x94\x82 <b>a</b> \xE2\x94\x82",
          "\xE2\x95\x9E\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\xA1", "\xE2\x94\x82 b \xE2\x94\x82",
          "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98"}},
        {"backticks and links are not literal", "`ls -l` and [text](u)", {"<u>ls -l</u> and text[1]", "", "[1] u"}},
        {"curly quotes, dashes, the ellipsis and the euro sign",
         "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 wait\xE2\x80\xA6 \xE2\x82\xAC" "5 \xE2\x80\x98s\xE2\x80\x99",
         {"\"quoted\" -- wait... EUR5 's'"}},
        {"a glyph that is a toggle byte", "\xE2\x99\xA5 love", {"<3 love"}},
    };
    for (const auto& c : cases) EXPECT_EQ(bookLines(c.source), c.lines) << c.name;
}

// Code keeps its lines up to the 255 characters a line holds; a table wider
// than the page wraps its cells, and rules part its rows then.
TEST(Markdown, LongCodeAndWideTables) {
    Diagnostics d;
    d.fileName = "w.md";
    // Code is indented by two blanks, so 253 of the 300 characters fit into a line of 255. The
    // other 47 go on a second line with the same indent.
    const std::vector<std::string> code = bookLines("text\n\n```\n" + std::string(300, 'x') + "\n```\n", d);
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(code[2], "  " + std::string(253, 'x'));
    EXPECT_EQ(code[3], "  " + std::string(47, 'x'));
    EXPECT_NE(d.format().find("w.md:4:1: warning: 1 code line is longer than the 255 characters a line holds"),
              std::string::npos)
        << d.format();
    // Unwrapped, the cells would need 13 and 9 characters, and with padding and three borders the
    // table would be 29 wide. Here the columns get 8 and 5 characters plus two blanks each: 10 + 7
    // + 3 borders is exactly the width of 20.
    EXPECT_EQ(bookLines(W + "| a | b |\n|---|---|\n| one two three | four five |\n| x | y |\n"),
              (std::vector<std::string>{
                  "\xE2\x94\x8C" + repeat("\xE2\x94\x80", 10) + "\xE2\x94\xAC" + repeat("\xE2\x94\x80", 7) + "\xE2\x94\x90",
                  "\xE2\x94\x82 <b>a</b>        \xE2\x94\x82 <b>b</b>     \xE2\x94\x82",
                  "\xE2\x95\x9E" + repeat("\xE2\x95\x90", 10) + "\xE2\x95\xAA" + repeat("\xE2\x95\x90", 7) + "\xE2\x95\xA1",
                  "\xE2\x94\x82 one two  \xE2\x94\x82 four  \xE2\x94\x82",
                  "\xE2\x94\x82 three    \xE2\x94\x82 five  \xE2\x94\x82",
                  "\xE2\x94\x9C" + repeat("\xE2\x94\x80", 10) + "\xE2\x94\xBC" + repeat("\xE2\x94\x80", 7) + "\xE2\x94\xA4",
                  "\xE2\x94\x82 x        \xE2\x94\x82 y     \xE2\x94\x82",
                  "\xE2\x94\x94" + repeat("\xE2\x94\x80", 10) + "\xE2\x94\xB4" + repeat("\xE2\x94\x80", 7) + "\xE2\x94\x98",
              }));
}

TEST(Markdown, SectionsFromTheLevelThatRepeats) {
    Diagnostics d;
    ReadOptions options;
    options.name = "doc/README.md";
    const BookSource s = readSource(
        "# The Project\n\nintro\n\n## Install\n\nstep\n\n### Details\n\n## Use\n\nrun [it](u)\n\n## Last\n", options, d);
    ASSERT_FALSE(d.hasErrors()) << d.format();
    // The lone top heading titles the book; the repeated level makes
    // sections; the text before the first of them is a section of its own,
    // titled by the book.
    EXPECT_EQ(s.settings.titleLines, (std::vector<std::string>{"The Project"}));
    EXPECT_EQ(s.settings.shortTitle, "The Project");
    // An ASSERT because the following checks index the sections. The four are the text before
    // Install, then Install, Use and Last; Details lies a level deeper and is not among them.
    ASSERT_EQ(s.sections.size(), 4u);
    EXPECT_EQ(s.sections[0].title, "The Project");
    // A section's first line is its heading, not the hidden line before it. The book opens with
    // that hidden line at index 0, so the first section starts at index 1.
    EXPECT_EQ(s.sections[0].firstLine, 1u);
    EXPECT_EQ(s.sections[1].title, "Install");
    EXPECT_EQ(s.sections[2].title, "Use");
    // The raw bytes are compared here once, without the dump's notation: 06h switches bold on and
    // 05h switches it off again. The line before it holds nothing but the default hidden
    // character, 1Fh.
    EXPECT_EQ(s.lines[s.sections[1].firstLine].bytes, "\x06Install\x05");
    EXPECT_EQ(s.lines[s.sections[1].firstLine - 1].bytes, "\x1F");
    // A deeper heading is a bold line inside its section; the link targets
    // come after their paragraph.
    std::vector<std::string> all;
    for (const BookLine& l : s.lines) all.push_back(readableLine(l.bytes, 0x1F));
    EXPECT_EQ(all, (std::vector<std::string>{"<hidden>", "<b>The Project</b>", "", "intro", "", "<hidden>",
                                             "<b>Install</b>", "", "step", "", "<b>Details</b>", "", "<hidden>",
                                             "<b>Use</b>", "", "run it[1]", "", "[1] u", "", "<hidden>", "<b>Last</b>"}));
}

TEST(Markdown, TitlesAndHeadingsBeyondTheBooksRoom) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "# Chapter " + std::to_string(i) + "\n\nx\n\n";
    text += "# A heading far longer than the forty characters of a title\n";
    Diagnostics d;
    d.fileName = "long.md";
    ReadOptions options;
    options.name = "long.md";
    const BookSource s = readSource(text, options, d);
    EXPECT_FALSE(d.hasErrors()) << d.format();
    ASSERT_EQ(s.sections.size(), 56u);
    EXPECT_EQ(s.settings.shortTitle, "long");  // no title: the file's name without its extension
    const std::string all = d.format();
    EXPECT_NE(all.find("long.md:225:1: warning: 5 headings from here on are bold lines"), std::string::npos) << all;
    Diagnostics d2;
    const BookSource t = readSource("# One\n\n# A heading far longer than the forty characters of a title\n", options, d2);
    ASSERT_EQ(t.sections.size(), 2u);
    // The title is cut at a word so that it fits with its dots: "A heading far longer than the
    // forty" is 35 characters and 38 with "...". The next word would take it past 40.
    EXPECT_EQ(t.sections[1].title, "A heading far longer than the forty...");
    EXPECT_NE(d2.format().find(":3:1: warning: the section title"), std::string::npos) << d2.format();
    EXPECT_FALSE(d2.hasErrors());
}

TEST(Markdown, FrontMatter) {
    Diagnostics d;
    d.fileName = "b.md";
    ReadOptions options;
    options.name = "b.md";
    const BookSource s = readSource(
        "---\n# comment\nshort-title: Short\ntitle: \"One\"\ntitle: Two\ninfo: First\ninfo:\nmargin: 4\nwidth: 60\n"
        "scheme: 7\nbar-colour: black on cyan\ntext-color: White on Blue\nbold-colour: 1Eh\nitalic-colour: 0x1B\n"
        "menu-style: 23\noutput: print\nhidden-char: \xE2\x96\xB2\npacked: no\nlayout: post\ntags:\n  - a\n---\nbody\n",
        options, d);
    ASSERT_FALSE(d.hasErrors()) << d.format();
    const BookSettings& st = s.settings;
    EXPECT_EQ(st.shortTitle, "Short");
    // A repeated title or info key adds a line instead of replacing the one before. The quotes
    // around One are not part of the value, and an info key without a value gives an empty line.
    EXPECT_EQ(st.titleLines, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(st.infoLines, (std::vector<std::string>{"First", ""}));
    EXPECT_EQ(st.margin, 4);
    EXPECT_EQ(wrapWidth(st), 60);
    EXPECT_EQ(st.scheme, 7);
    // A colour pair becomes one byte with the background in the high half and the text colour in
    // the low half. Black (0) on cyan (3) is 30h, and white (15) on blue (1) is 1Fh. The next two
    // show that a code may be written as 1Eh or as 0x1B.
    EXPECT_EQ(st.barAttr, 0x30);
    EXPECT_EQ(st.normalAttr, 0x1F);
    EXPECT_EQ(st.boldAttr, 0x1E);
    EXPECT_EQ(st.italicAttr, 0x1B);
    EXPECT_EQ(st.menuStyle, 23);
    EXPECT_EQ(st.output, 1);
    // Given as a glyph and stored as its code in code page 437, where the upward triangle is 1Eh.
    EXPECT_EQ(st.hiddenChar, 0x1E);
    EXPECT_FALSE(st.packed);
    // Only the body line is left. Nothing of the front matter reaches the text, and a book without
    // sections gets no hidden line.
    ASSERT_EQ(s.lines.size(), 1u);
    // Unknown keys are warnings, in source order.
    const std::string f = d.format();
    EXPECT_NE(f.find("b.md:19:1: warning: unknown setting \"layout\""), std::string::npos) << f;
    EXPECT_LT(f.find(":19:1:"), f.find(":20:1: warning: unknown setting \"tags\""));
}

// Each setting lands in its own field, whatever the spelling of its name.
TEST(Markdown, FrontMatterEverySettingReachesItsField) {
    // The spellings vary on purpose: capitals, an underscore for the hyphen, color and colour, and
    // the highlight without either word. In colour values the background may be bright too, so
    // white on dark grey is 8Fh, 8 above 15.
    const struct {
        const char* line;
        // Each reader returns an int so that numbers, character codes and the flag can share one
        // column. The replacement is a string, so its reader compares it and returns 1 when it
        // matches.
        std::function<int(const BookSettings&)> field;
        int expected;
    } cases[] = {
        {"margin: 0", [](const BookSettings& s) { return s.margin; }, 0},
        {"width: 78", [](const BookSettings& s) { return s.width; }, 78},  // more would pass column 80
        {"scheme: 18", [](const BookSettings& s) { return s.scheme; }, 18},
        {"menu-style: 50", [](const BookSettings& s) { return s.menuStyle; }, 50},
        {"Bar_Color: 1Fh", [](const BookSettings& s) { return s.barAttr; }, 0x1F},
        {"text-colour: yellow on red", [](const BookSettings& s) { return s.normalAttr; }, 0x4E},
        {"bold-colour: 2Ah", [](const BookSettings& s) { return s.boldAttr; }, 0x2A},
        {"italic-colour: light cyan on black", [](const BookSettings& s) { return s.italicAttr; }, 0x0B},
        {"underline-colour: white on dark grey", [](const BookSettings& s) { return s.underlineAttr; }, 0x8F},
        {"menu-colour: black on light grey", [](const BookSettings& s) { return s.menuWindowAttr; }, 0x70},
        {"menu_highlight: 4Fh", [](const BookSettings& s) { return s.menuHighlightAttr; }, 0x4F},
        {"output: print-and-file", [](const BookSettings& s) { return s.output; }, 2},
        {"output: None", [](const BookSettings& s) { return s.output; }, 0},
        {"hidden-char: 7Eh", [](const BookSettings& s) { return s.hiddenChar; }, 0x7E},
        {"packed: false", [](const BookSettings& s) { return s.packed; }, 0},
        {"packed: YES", [](const BookSettings& s) { return s.packed; }, 1},
        {"replacement: '*'", [](const BookSettings& s) { return s.replacement == "*"; }, 1},
    };
    for (const auto& c : cases) {
        Diagnostics d;
        ReadOptions options;
        options.name = "f.md";
        // Each setting stands alone in its front matter, so no other line can set the field under
        // test. A value that reached the wrong field would leave the default in the right one, or
        // fail to match.
        const BookSource s = readSource(std::string("---\n") + c.line + "\n---\nx\n", options, d);
        EXPECT_FALSE(d.hasErrors()) << c.line << "\n" << d.format();
        EXPECT_EQ(c.field(s.settings), c.expected) << c.line;
    }
}

TEST(Markdown, FrontMatterProblems) {
    const struct {
        const char* name;
        std::string source;
        bool error;
        // Empty for the unpacked book: an empty string is found in any text, so that row checks
        // only that there is no error.
        std::string message;
    } cases[] = {
        {"a bad colour", "---\ntext-colour: pink on blue\n---\nx\n", true, ":2:14: error: a colour is"},
        {"a margin out of range", "---\nmargin: 41\n---\nx\n", true, ":2:9: error: margin must be a number from 0 to 40"},
        {"a setting twice", "---\nmargin: 1\nmargin: 2\n---\nx\n", true, ":3:1: error: the setting \"margin\" is given twice"},
        {"a hidden CR", "---\nhidden-char: 0Dh\n---\nx\n", true, "cannot be 0Dh"},
        {"a hidden dictionary code in a packed book", "---\nhidden-char: 80h\n---\nx\n", true,
         ":1:1: error: in a packed book the hidden character cannot be 80h"},
        {"the same in an unpacked book", "---\nhidden-char: 80h\npacked: no\n---\nx\n", false, ""},
        {"a long short title", "---\nshort-title: " + std::string(20, 'a') + " " + std::string(20, 'b') + "\n---\nx\n",
         false, ":2:14: warning: the short title is 41 characters long, more than 30; shortened to \"aaaaaaaaaaaaaaaaaaaa...\""},
        {"a fourth title line", "---\ntitle: a\ntitle: b\ntitle: c\ntitle: d\n---\nx\n", false, ":5:1: warning: more than 3 title lines"},
        {"a width too small", "---\nwidth: 9\n---\nx\n", true, ":2:8: error: width must be a number from 10 to 255, not \"9\""},
        {"a scheme that is no number", "---\nscheme: two\n---\nx\n", true,
         ":2:9: error: scheme must be a number from 0 to 18, not \"two\""},
        {"a menu style too large", "---\nmenu-style: 51\n---\nx\n", true,
         ":2:13: error: menu-style must be a number from 0 to 50, not \"51\""},
        {"an unknown output", "---\noutput: maybe\n---\nx\n", true,
         ":2:9: error: output is none, print or print-and-file, not \"maybe\""},
        {"packed neither yes nor no", "---\npacked: perhaps\n---\nx\n", true,
         ":2:9: error: packed is yes or no, not \"perhaps\""},
        {"a hidden character of two", "---\nhidden-char: ab\n---\nx\n", true,
         ":2:14: error: hidden-char must be one character of code page 437 or a code such as 1Fh, not \"ab\""},
        {"a hidden toggle", "---\nhidden-char: 10h\n---\nx\n", true,
         ":2:14: error: the hidden character cannot be 10h: a line holding only it would not read as a hidden line"},
        {"packed twice", "---\npacked: no\nPacked: yes\n---\nx\n", true, ":3:1: error: the setting \"packed\" is given twice"},
        {"info lines past the most", "---\n" + [] {
             // Built from the constant, one line more than allowed, so the case still passes the
             // limit by exactly one if the limit changes. The lambda is called on the spot, since
             // a loop cannot stand inside the initializer.
             std::string s;
             for (int i = 0; i < kMaxInfoLines + 1; ++i) s += "info: i\n";
             return s;
         }() + "---\nx\n",
         false, "warning: more than " + std::to_string(kMaxInfoLines) + " information lines: this one is left out"},
    };
    for (const auto& c : cases) {
        Diagnostics d;
        d.fileName = "f.md";
        bookLines(c.source, d, "f.md");
        EXPECT_EQ(d.hasErrors(), c.error) << c.name;
        EXPECT_NE(d.format().find(c.message), std::string::npos) << c.name << "\n" << d.format();
    }
    // A text that merely opens with a rule has no front matter.
    EXPECT_EQ(bookLines("---\nSome text\n\n---\n\nmore\n").size(), 7u);  // rule, text, rule, text
}

TEST(Markdown, QuireBlocks) {
    Diagnostics d;
    ReadOptions options;
    options.name = "q.md";
    const BookSource s = readSource(
        "```raw\n[X:date]  *as* written\n-C-screen only\n\tTab\n```\n\n```cells\n1Fh:\xE2\x95\x90*3 70h:' '*2\n\n"
        "-*4 C4h\n```\n\n```menu\nmenu line\n```\n\n```menu cells\n=*80\n```\n",
        options, d);
    ASSERT_FALSE(d.hasErrors()) << d.format();
    // Three raw lines, one line between the blocks and two cell lines make six. The empty line
    // inside the cells block gives no book line, and the two menu blocks are kept apart from the
    // text in menuLines.
    ASSERT_EQ(s.lines.size(), 6u);
    EXPECT_EQ(s.lines[0].bytes, "[X:date]  *as* written");
    EXPECT_EQ(s.lines[1].bytes, "-C-screen only");
    EXPECT_EQ(s.lines[2].bytes, "\tTab");
    EXPECT_EQ(s.lines[4].kind, LineKind::Cells);
    // The first cell line names an attribute before each run, as in 70h:' '*2. The second has
    // none, and its C4h without a colon is a character code: one run of that single character.
    EXPECT_TRUE(s.lines[4].withAttributes);
    ASSERT_EQ(s.lines[4].runs.size(), 2u);
    EXPECT_EQ(s.lines[4].runs[0].ch, 0xCD);
    EXPECT_EQ(s.lines[4].runs[1].attr, 0x70);
    EXPECT_FALSE(s.lines[5].withAttributes);
    EXPECT_EQ(s.lines[5].runs[1].ch, 0xC4);
    // Both menu blocks add to the same list in source order, so a picture can mix text lines with
    // cell lines.
    ASSERT_EQ(s.menuLines.size(), 2u);
    EXPECT_EQ(s.menuLines[0].bytes, "menu line");
    EXPECT_EQ(s.menuLines[1].kind, LineKind::Cells);
    // A bad run is an error that names its place.
    Diagnostics e;
    e.fileName = "q.md";
    readSource("text\n\n```cells\nx*300 ab*3\n```\n", options, e);
    // Both runs of the line are reported, so reading goes on after the first bad one. "x*300" and
    // the blank take six columns, which puts "ab*3" at column 7.
    EXPECT_NE(e.format().find("q.md:4:1: error: a run repeats its character at most 255 times"), std::string::npos)
        << e.format();
    EXPECT_NE(e.format().find("q.md:4:7: error: \"ab*3\" is not a cell run"), std::string::npos) << e.format();
}

TEST(Markdown, CharacterSummary) {
    Diagnostics d;
    d.fileName = "c.md";
    ReadOptions options;
    options.name = "c.md";
    const BookSource s = readSource("caf\xC3\xA9 \xE2\x80\x9C" "a\xE2\x80\x9D\n\n\xE2\x80\x9C"
                                    "b \xF0\x9F\x9A\x80 \xE2\x88\x80 \xE2\x9C\x93 \xE2\x88\x80\n",
                                    options, d);
    EXPECT_FALSE(d.hasErrors());
    ASSERT_EQ(s.lines.size(), 3u);
    // The accented e is in code page 437 as 82h, so it is stored directly and does not count as
    // transliterated. The curly quotes become plain ones and do count.
    EXPECT_EQ(s.lines[0].bytes, "caf\x82 \"a\"");
    // The emoji is left out together with one of the blanks around it, so "b" and the first "?"
    // are a single blank apart. The check mark becomes the root sign, FBh, and the two characters
    // without a counterpart become "?".
    EXPECT_EQ(s.lines[2].bytes, "\"b ? \xFB ?");
    // One warning for each way a character was treated, not one per character: transliterated,
    // replaced, or left out. The four transliterated ones are three curly quotes and the check
    // mark.
    ASSERT_EQ(d.items.size(), 3u) << d.format();
    EXPECT_NE(d.format().find("c.md:1:1: warning: 4 characters outside code page 437 transliterated (the first "
                              "here): \xE2\x80\x9C as \"\"\" 2 times, \xE2\x80\x9D as \"\"\" 1 time, "
                              "\xE2\x9C\x93 as \"\xE2\x88\x9A\" 1 time"),
              std::string::npos)
        << d.format();
    EXPECT_NE(d.format().find("c.md:3:1: warning: 2 characters have no transliteration to code page 437 and became "
                              "\"?\""),
              std::string::npos)
        << d.format();
    EXPECT_NE(d.format().find("c.md:3:1: warning: 1 emoji, accent without a letter and invisible character left out (the first here): "
                              "U+1F680 1 time"),
              std::string::npos)
        << d.format();
    // Another replacement, of any length.
    options.replacement = "[?]";
    Diagnostics d2;
    EXPECT_EQ(readSource("\xE2\x88\x80 ok\n", options, d2).lines[0].bytes, "[?] ok");
}

TEST(PlainText, LinesAsTheyAre) {
    // In plain text the marks of Markdown stay as they are, but lines that would read as a tag or
    // as screen-only still get the empty toggle pair. A tab after "a" adds seven blanks to reach
    // column 8. The 91 characters of the wide line break at the blank, which is dropped. After a
    // form feed alone on its line, the section starts with the line below.
    const struct {
        const char* name;
        std::string source;
        std::vector<std::string> lines;
    } cases[] = {
        {"lines and blanks stay", "  one *two*\n\n# three\n[X] four\n-C- five\n", {"  one *two*", "", "# three",
                                                                                     "<b></b>[X] four", "<b></b>-C- five"}},
        {"tabs go to stops of 8", "a\tb\n\tc\n", {"a       b", "        c"}},
        {"a too-wide line is wrapped at a blank", std::string(70, 'a') + " " + std::string(20, 'b') + "\n",
         {std::string(70, 'a'), std::string(20, 'b')}},
        {"a form feed starts a section", "first\n\fSecond page\ntext\n\f\nThird\n",
         {"<hidden>", "first", "<hidden>", "Second page", "text", "<hidden>", "Third"}},
        {"CR LF and a byte order mark", "\xEF\xBB\xBFone\r\ntwo\r\n", {"one", "two"}},
    };
    for (const auto& c : cases) {
        Diagnostics d;
        // README without an extension is what selects plain text here; with the default name these
        // sources would be read as Markdown.
        EXPECT_EQ(bookLines(c.source, d, "README"), c.lines) << c.name;
        EXPECT_FALSE(d.hasErrors()) << c.name;
    }
    Diagnostics d;
    ReadOptions options;
    options.name = "notes.txt";
    const BookSource s = readSource("first\n\fSecond page\n" + std::string(85, 'x') + "\n", options, d);
    ASSERT_EQ(s.sections.size(), 2u);
    // The text on the same line after the form feed titles the section, and the form feed itself
    // does not show up in the title.
    EXPECT_EQ(s.sections[1].title, "Second page");
    EXPECT_EQ(s.settings.shortTitle, "notes");
    EXPECT_EQ(s.settings.margin, 0);  // the widest line is too wide for any margin
    // Setting the name after reading is early enough, because it is put into the messages when
    // format() is called.
    d.fileName = "notes.txt";
    EXPECT_NE(d.format().find("notes.txt:3:1: warning: 1 line is wider than the 80-column text window"),
              std::string::npos)
        << d.format();
}

TEST(Reader, FormatByName) {
    // The extension counts in any case of letters, and standard input counts as Markdown. An
    // extension that is not one of Markdown's, as in README.Debian, means plain text, and the dot
    // in dir.d belongs to the directory and not to the file.
    const struct {
        const char* name;
        SourceFormat format;
    } cases[] = {{"a.md", SourceFormat::Markdown},     {"A.Markdown", SourceFormat::Markdown},
                 {"-", SourceFormat::Markdown},        {"notes.txt", SourceFormat::PlainText},
                 {"README", SourceFormat::PlainText},  {"README.Debian", SourceFormat::PlainText},
                 {"dir.d/README", SourceFormat::PlainText}};
    for (const auto& c : cases) {
        ReadOptions o;
        o.name = c.name;
        EXPECT_EQ(formatOf(o), c.format) << c.name;
    }
    // A text that is not UTF-8 is read as code page 437.
    Diagnostics d;
    ReadOptions o;
    o.name = "x.md";
    // The byte 82h cannot start a UTF-8 character, so the text is invalid from column 4, right
    // after "caf". Read as code page 437, its bytes are already the book's own codes and come
    // through unchanged.
    EXPECT_EQ(readSource("caf\x82 \xC4\xC4\n", o, d).lines[0].bytes, "caf\x82 \xC4\xC4");
    EXPECT_NE(d.format().find(":1:4: warning: the text is not valid UTF-8"), std::string::npos) << d.format();
}

}  // namespace
}  // namespace quire::make
