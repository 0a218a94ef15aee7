// Small books the fuzz targets start from: one with every line kind (the
// book target's seed and one of the viewer target's books), and one with
// many sections, titles and program tags on every page.
#pragma once

#include <string>

#include "book/BookBuilder.h"

namespace quire::fuzzing {

inline BookImage kindsBook() {
    using namespace std::string_literals;
    BookBuilder b;
    b.leftMargin(3).dictionaryEntry(0, "the").dictionaryEntry(127, "ing").shortTitle("seed");
    b.titleLine("Seed").infoLine("A small book with every line kind.");
    b.section("One").line("the \x06" "bold\x05 \x10it\x11 \x03un\x04 tab\there \x7F\xFE\xFF"s);
    b.literalLine("\xC9\xCD\xBB literal \x7F"s).line("-C-screen only").line("[X -P:prog arg] tag line");
    b.section("Two").cellLine({{0x1F, '=', 40}, {0x1E, '\t', 40}}).cellLine({{0x07, 0x0D, 3}}, false);
    b.rawLine("\x1B\x07x"s).rawLine("\x00\x00\x00"s).line("\x0C form feed \x1F hidden"s);
    b.menuLine("menu \x7F"s).menuLine("\x1B\x70 \x50"s);
    return b.build();
}

// 40 sections of 30 lines, 12 titled (so the menu has three columns' worth),
// output allowed, a tag in most windows: plain, without pause, without
// swapping, without a ":" or a "]", and one naming a program that is there.
inline BookImage taggedBook() {
    BookBuilder b;
    b.packed(false).outputPermission(2).shortTitle("Tagged").titleLine("Tags everywhere").hiddenChar(0x1F);
    b.infoLine("Tags, sections and titles.");
    static const char* const kTags[] = {"[X:PROG ONE TWO]", "[X -P:prog]", "[X -S -p:Prog.Sh a  b]", "[X no colon]",
                                        "[X:no end", "[X -Q:PROG \"a b\" c]"};
    for (int s = 1; s <= 40; ++s) {
        if (s <= 12) {
            b.section("Section " + std::to_string(s) + " with a title that is long");
        } else {
            b.section();
        }
        for (int j = 1; j <= 30; ++j) {
            if (j % 7 == 3) {
                b.line(kTags[(s + j) % 6]);
            } else if (j % 11 == 5) {
                b.line("\x06" "Bold\x05 and \x10italic\x11 and \x03under\x04 line " + std::to_string(j));
            } else {
                b.line("Line " + std::to_string(j) + " of section " + std::to_string(s) + "\tafter a tab");
            }
        }
    }
    return b.build();
}

}  // namespace quire::fuzzing
