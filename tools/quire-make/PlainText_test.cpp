// The plain-text reader on long lines: a line of any length is wrapped into
// rows of at most the window's width, broken after the last blank that
// fits (or at the width in a long word), each row after the first indented
// as the line was (up to half the window), and no word lost or split
// where a blank was in reach.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/quire-make/Reader.h"

namespace quire::make {
namespace {

std::vector<std::string> rowsOf(const std::string& text) {
    Diagnostics d;
    ReadOptions options;
    options.name = "long.txt";
    const BookSource s = readSource(text, options, d);
    EXPECT_FALSE(d.hasErrors()) << d.format();
    std::vector<std::string> rows;
    for (const BookLine& l : s.lines) rows.push_back(l.bytes);
    return rows;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(PlainTextWrap, ALongLineBecomesRowsOfTheWindow) {
    std::string words;
    for (int i = 0; words.size() < 200000; ++i) words += (i % 13 ? "w" : "wwwwwwwwwwww") + std::to_string(i % 997) + " ";
    for (const std::string& indent : {std::string(), std::string(6, ' '), std::string(50, ' ')}) {
        const std::string line = indent + words;
        const std::vector<std::string> rows = rowsOf(line + "\n");
        ASSERT_GT(rows.size(), 2000u);
        std::string joined;
        const std::size_t lead = std::min<std::size_t>(indent.size(), 40);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string& r = rows[i];
            ASSERT_LE(r.size(), 80u) << i;
            ASSERT_EQ(r.find_first_not_of(' '), i == 0 ? indent.size() : lead) << i << ": " << r;
            // The next row's first word did not fit on this one.
            if (i + 1 < rows.size()) {
                const std::string next = wordsOf(rows[i + 1]).front();
                ASSERT_GT(r.size() + 1 + next.size(), 80u) << i << ": " << r << " / " << next;
            }
            joined += r + " ";
        }
        EXPECT_EQ(wordsOf(joined), wordsOf(line)) << indent.size();
    }
}

TEST(PlainTextWrap, AWordWiderThanTheWindowIsCutAtTheWidth) {
    const std::string word(1000, 'x');
    const std::vector<std::string> rows = rowsOf("  " + word + " end\n");
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "  " + std::string(78, 'x'));
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], "  " + std::string(78, 'x')) << i;
    EXPECT_EQ(rows.back(), "  " + std::string(1000 - 78 * 12, 'x') + " end");
}

}  // namespace
}  // namespace quire::make
