// The dump: settings, titles, sections, dictionary and every line with its
// kind and its toggles or cell runs, from an image made for the purpose.
#include "tools/quire-make/Dump.h"

#include <gtest/gtest.h>

#include "tools/quire-make/TestBooks.h"

namespace quire::make {
namespace {

// Each test builds a book in memory from a short source text and looks for fragments in what
// dumpBook returns, so a test pins the parts it names and leaves the rest of the layout free. One
// test covers a full book, one the line notation alone, and one an image altered to be unsound.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Dump, ShowsEveryPartOfTheBook) {
    const auto b = test::buildText(
        "---\nshort-title: Short\ntitle: The title\ninfo: About it\nmargin: 2\nscheme: 5\n"
        "text-colour: white on blue\noutput: print\n---\n"
        "# Chapter one\nthe text of the book, the text of the book\n\n"
        "# Two\n\n\xE2\x95\x94\xE2\x95\x90 box\n\n```cells\n1Fh:\xE2\x95\x90*3 70h:-*2\nx*2\n```\n\n"
        "```raw\n[X:prog] run it\n-C-screen only\n\f\n```\n\n```menu\nmenu line\n```\n");
    // A failed build ends the test here with its diagnostics, since an image from it would give
    // nothing worth comparing.
    ASSERT_TRUE(b.book.ok) << b.diagnostics.format();
    const std::string d = dumpBook(b.book.image);
    const char* parts[] = {
        "Book image of 102,368 bytes: sound",
        "  left margin       2\n",
        "  default scheme    5\n",
        "text 1Fh",
        "  output            1 (print)\n",
        "  hidden character  1Fh (\xE2\x96\xBC)\n",
        "  picture menu      1 lines (17..17)\n",
        "Short title         \"Short\"\n",
        "   1  \"The title\"\n",
        "   1  \"About it\"\n",
        "Sections (2, 2 with titles)\n   1  line     2  \"Chapter one\"",
        "<b>Chapter one</b>\n",
        "Dictionary (codes 7Fh..FEh)\n  7Fh \"",
        "     1  text       2  <hidden>\n",
        "packed",
        "literal    ",
        "  \xE2\x95\x94\xE2\x95\x90 box\n",
        "cells      ",
        "1Fh:'\xE2\x95\x90'*3 70h:'-'*2\n",
        "cells-n    ",
        "  'x'*2\n",
        "[X:prog] run it\n",
        "-C-screen only\n",
        "<ff>\n",
        "Picture menu lines (1)\n    17  ",
        "menu line\n",
    };
    // The loop goes on after a miss, so one run reports every missing fragment.
    for (const char* p : parts) EXPECT_TRUE(has(d, p)) << "missing: " << p << "\n" << d;
}

TEST(Dump, ReadableLineNotation) {
    // The literal is split after \x06 because a hex escape takes in all hex digits that follow:
    // "\x06b" would be the single byte 6Bh.
    EXPECT_EQ(readableLine("\x06" "b\x05\x10i\x11\x03u\x04\x0C\x1F\xC4", 0x1F),
              "<b>b</b><i>i</i><u>u</u><ff><hidden>\xE2\x94\x80");
}

TEST(Dump, SaysWhenAnImageIsNotSound) {
    auto b = test::buildText("x\n");
    ASSERT_TRUE(b.book.ok);
    BookImage broken = b.book.image;
    // One word of a copy is changed, so the message must name that field.
    broken.setRecordWord(rec::lineCount, 0);
    EXPECT_TRUE(has(dumpBook(broken), "NOT SOUND: lineCount is 0"));
}

}  // namespace
}  // namespace quire::make
