// Tables that do not fit the width: a table of Markdown tables and the book
// lines they give on a narrow page (in the dump's notation: <b> </b> for
// the toggles, glyphs in UTF-8), and tables of every shape drawn without a
// line past the width or a word lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tools/quire-make/Dump.h"
#include "tools/quire-make/TestBooks.h"
#include "tools/quire-make/Wrap.h"

namespace quire::make {
namespace {

std::vector<std::string> bookLines(const std::string& text) {
    Diagnostics d;
    ReadOptions options;
    options.name = "t.md";
    const BookSource s = readSource(text, options, d);
    // EXPECT, not ASSERT: an ASSERT returns without a value, which a function that returns a
    // vector cannot do. After an error the lines are still returned and compared.
    EXPECT_FALSE(d.hasErrors()) << d.format();
    std::vector<std::string> out;
    for (const BookLine& l : s.lines) out.push_back(readableLine(l.bytes, s.settings.hiddenChar));
    return out;
}

// The glyphs are three bytes each in UTF-8, so std::string(n, ch) cannot repeat them. A count of
// zero gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string W = "---\nwidth: 20\n---\n";  // a narrow page
const std::string H = "\xE2\x94\x80", V = "\xE2\x94\x82", HH = "\xE2\x95\x90";

// A grid of n columns spends 3n+1 screen columns on bars and padding. At width 20 two columns
// leave 13 for text, shared as 5 and 8; at width 24 three leave 14, shared as 7, 6 and 1. Five
// columns at width 20 would leave 4, less than one character each, so those tables become records.
// There an empty cell gives no line, a blank line parts the records, and a wrapped value goes on
// two columns in.
TEST(Table, TooWideForItsWords) {
    const struct {
        const char* name;
        std::string source;
        std::vector<std::string> lines;
    } cases[] = {
        {"words longer than a column are broken at any character",
         W + "| a | b |\n|---|---|\n| abcdefghijkl | mnopqrstuv |\n",
         {"\xE2\x94\x8C" + repeat(H, 7) + "\xE2\x94\xAC" + repeat(H, 10) + "\xE2\x94\x90",
          V + " <b>a</b>     " + V + " <b>b</b>        " + V,
          "\xE2\x95\x9E" + repeat(HH, 7) + "\xE2\x95\xAA" + repeat(HH, 10) + "\xE2\x95\xA1",
          V + " abcde " + V + " mnopqrst " + V,
          V + " fghij " + V + " uv       " + V,
          V + " kl    " + V + "          " + V,
          "\xE2\x94\x94" + repeat(H, 7) + "\xE2\x94\xB4" + repeat(H, 10) + "\xE2\x94\x98"}},
        {"the columns that lack least keep their words whole",
         "---\nwidth: 24\n---\n| a | b | c |\n|---|---|---|\n| abcdefghijklmnop | abcdef | x |\n",
         {"\xE2\x94\x8C" + repeat(H, 9) + "\xE2\x94\xAC" + repeat(H, 8) + "\xE2\x94\xAC" + repeat(H, 3) +
              "\xE2\x94\x90",
          V + " <b>a</b>       " + V + " <b>b</b>      " + V + " <b>c</b> " + V,
          "\xE2\x95\x9E" + repeat(HH, 9) + "\xE2\x95\xAA" + repeat(HH, 8) + "\xE2\x95\xAA" + repeat(HH, 3) +
              "\xE2\x95\xA1",
          V + " abcdefg " + V + " abcdef " + V + " x " + V, V + " hijklmn " + V + "        " + V + "   " + V,
          V + " op      " + V + "        " + V + "   " + V,
          "\xE2\x94\x94" + repeat(H, 9) + "\xE2\x94\xB4" + repeat(H, 8) + "\xE2\x94\xB4" + repeat(H, 3) +
              "\xE2\x94\x98"}},
        {"columns that fit a fair share leave room for a long word",
         "---\nwidth: 40\n---\n| a | b | c |\n|---|---|---|\n| aaaa bbbbb | cccc ddddd | eeeeeeeeeeeeeeeeee |\n",
         {"\xE2\x94\x8C" + repeat(H, 8) + "\xE2\x94\xAC" + repeat(H, 8) + "\xE2\x94\xAC" + repeat(H, 20) +
              "\xE2\x94\x90",
          V + " <b>a</b>      " + V + " <b>b</b>      " + V + " <b>c</b>                  " + V,
          "\xE2\x95\x9E" + repeat(HH, 8) + "\xE2\x95\xAA" + repeat(HH, 8) + "\xE2\x95\xAA" + repeat(HH, 20) +
              "\xE2\x95\xA1",
          V + " aaaa   " + V + " cccc   " + V + " eeeeeeeeeeeeeeeeee " + V,
          V + " bbbbb  " + V + " ddddd  " + V + "                    " + V,
          "\xE2\x94\x94" + repeat(H, 8) + "\xE2\x94\xB4" + repeat(H, 8) + "\xE2\x94\xB4" + repeat(H, 20) +
              "\xE2\x94\x98"}},
        {"a table too wide even so is a record a row",
         W + "| Feature | A | B | C | D |\n|---|---|---|---|---|\n"
             "| speed | :heavy_check_mark: | :x: | :heavy_check_mark: | |\n| size | :x: | :x: | :x: | :x: |\n",
         {"<b>Feature:</b> speed", "<b>A:</b> \xE2\x88\x9A", "<b>B:</b> x", "<b>C:</b> \xE2\x88\x9A", "",
          "<b>Feature:</b> size", "<b>A:</b> x", "<b>B:</b> x", "<b>C:</b> x", "<b>D:</b> x"}},
        {"a record's long value wraps under its label",
         W + "| Name | Use | Note | More | Last |\n|---|---|---|---|---|\n| q | quit the viewer at once | - | - | - |\n",
         {"<b>Name:</b> q", "<b>Use:</b> quit the viewer", "  at once", "<b>Note:</b> -", "<b>More:</b> -",
          "<b>Last:</b> -"}},
        {"a table of headings alone is their record", W + "| a | b | c | d | e |\n|---|---|---|---|---|\n",
         {"<b>a</b>", "<b>b</b>", "<b>c</b>", "<b>d</b>", "<b>e</b>"}},
        {"records in a list item keep its indent",
         W + "- item\n\n  | a | b | c | d | e |\n  |---|---|---|---|---|\n  | 1 | 2 | 3 | 4 | 5 |\n",
         {"\xE2\x80\xA2 item", "", "  <b>a:</b> 1", "  <b>b:</b> 2", "  <b>c:</b> 3", "  <b>d:</b> 4", "  <b>e:</b> 5"}},
    };
    // Whole vectors are compared, so a missing or extra line fails as well as a wrong one, and the
    // later cases still run.
    for (const auto& c : cases) EXPECT_EQ(bookLines(c.source), c.lines) << c.name;
}

// Tables of one to thirty columns of long words and short ones, on the
// default page (76 columns beside the margin of 2): no line passes the
// width and every word of every cell stands in the book in order (a table
// is never cut off).
TEST(Table, NoTableIsCutOff) {
    // Even with one character to a cell a grid takes 4n+1 screen columns: 73 for 18 columns, but
    // 77 for 19, past the 76 allowed. The range therefore runs well into the tables that can only
    // be records.
    for (int columns = 1; columns <= 30; ++columns) {
        // The last word is wider than the page by itself, so it has to be broken in any layout.
        // All three are letters only, which the filters below rely on.
        for (const std::string& word : {std::string("ok"), std::string("interoperability"), std::string(90, 'w')}) {
            std::string text = "|";
            for (int c = 0; c < columns; ++c) text += " h" + std::to_string(c) + " |";
            text += "\n|";
            for (int c = 0; c < columns; ++c) text += "---|";
            text += "\n|";
            // Two entries a column: column c has its words at 2c and 2c+1, the order the grid
            // check counts on.
            std::vector<std::string> words;
            for (int c = 0; c < columns; ++c) {
                const std::string w = word + std::to_string(c);
                words.push_back(w);
                text += " " + w + " more" + std::to_string(c) + " |";
                words.push_back("more" + std::to_string(c));
            }
            text += "\n";
            Diagnostics d;
            ReadOptions options;
            options.name = "t.md";
            const BookSource s = readSource(text, options, d);
            ASSERT_FALSE(d.hasErrors()) << d.format();
            std::string all;
            for (const BookLine& l : s.lines) {
                EXPECT_LE(screenColumns(l.bytes), 76) << columns << " columns: " << readableLine(l.bytes, 0x1F);
                for (char ch : readableLine(l.bytes, 0x1F)) {
                    // Dropping spaces, bars and line ends joins a word broken over several lines
                    // again. The cast is needed because glyph bytes above 7Fh may be negative as
                    // char, which isalnum does not accept.
                    if (std::isalnum(static_cast<unsigned char>(ch))) all.push_back(ch);
                }
            }
            // Records keep every cell's words in order.
            std::size_t at = 0;
            // The layout is told from the output: B3h is the vertical bar in code page 437, and a
            // book without one holds no grid.
            const bool records = std::none_of(s.lines.begin(), s.lines.end(), [](const BookLine& l) {
                return l.bytes.find('\xB3') != std::string::npos;
            });
            for (const std::string& w : words) {
                if (records) {
                    // Each search starts after the last word found, which proves the order and
                    // keeps one piece of text from counting twice. With two columns of "ok" the
                    // text starts "bh0bok0more0", the b's coming from the bold toggles: ok0 is
                    // found at 4, and more0 is sought from 7.
                    const std::size_t found = all.find(w, at);
                    ASSERT_NE(found, std::string::npos) << columns << " columns, word " << w;
                    at = found + w.size();
                }
            }
            if (!records) {
                // In a grid each column's text, read down the column, holds its words.
                for (int c = 0; c < columns; ++c) {
                    // A grid's lines read across mix the pieces of neighbouring cells, so the text
                    // is gathered again for each column.
                    std::string column;
                    for (const BookLine& l : s.lines) {
                        std::vector<std::string> cells;
                        std::string cell;
                        bool inRow = false;
                        // The raw bytes are read here, not the readable form: a bar is then one
                        // byte, and no letter of a <b> mark gets into a cell.
                        for (char ch : l.bytes) {
                            if (ch == '\xB3') {
                                // The first bar only opens the row; each later one closes a cell.
                                // A row of two columns has three bars and gives two cells, and
                                // what stands outside the outer bars is dropped.
                                if (inRow) cells.push_back(cell);
                                cell.clear();
                                inRow = true;
                            } else if (std::isalnum(static_cast<unsigned char>(ch))) {
                                cell.push_back(ch);
                            }
                        }
                        // Frame lines are drawn with corners and junctions, not B3h, so they give
                        // no cells and are passed over.
                        if (static_cast<int>(cells.size()) == columns) column += cells[static_cast<std::size_t>(c)];
                    }
                    // The two words are sought as one, since the space between them was dropped.
                    // The heading comes first in the column, as in "h0ok0more0", hence a search
                    // and not a comparison.
                    EXPECT_NE(column.find(words[static_cast<std::size_t>(2 * c)] + words[static_cast<std::size_t>(2 * c + 1)]),
                              std::string::npos)
                        << columns << " columns, column " << c << ": " << column;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quire::make
