// A book that fills every limit of the image: 16,800 lines in 140 sections
// (each behind its hidden line, as books are delivered), 56 of them titled,
// three title lines, ten information lines, and packed text up to the last
// bytes of its 64,512. Lines are runs of dictionary codes (each a letter group
// of up to six characters), with a bold heading at each section's start and,
// here and there, a tab, a screen-only line, a cell line, a literal line and
// program tags, so that every kind of row is drawn and found.
#pragma once

#include <string>

#include "book/BookBuilder.h"

namespace quire::testing {

inline BookBuilder fullBookBuilder() {
    static const char* const kWords[32] = {"the", "and", "of", "lamp", "river", "stone", "quiet", "north",
                                           "read", "page", "light", "bird", "winter", "glass", "door", "hill",
                                           "salt", "wind", "ink", "maple", "iron", "fern", "cloud", "ember",
                                           "harbor", "moss", "lantern", "quill", "amber", "meadow", "tide", "owl"};
    BookBuilder b;
    b.shortTitle("The Full Book").titleLine("The Full Book").titleLine("every limit of the image").titleLine("soak");
    for (int i = 1; i <= kMaxInfoLines; ++i) b.infoLine("Information line " + std::to_string(i) + " of the full book.");
    b.outputPermission(2).leftMargin(2);
    // Entry k: word k % 32 in one of four forms, cut to six characters.
    for (int k = 0; k < static_cast<int>(kDictionaryEntries); ++k) {
        std::string w = kWords[k % 32];
        switch (k / 32) {
        case 0: w += " "; break;
        case 1: w = " " + w; break;
        case 2: w[0] = static_cast<char>(w[0] - 'a' + 'A'); w += " "; break;
        default: w += ", "; break;
        }
        b.dictionaryEntry(k, w.substr(0, kDictionaryEntryCapacity));
    }
    auto code = [](int k) { return static_cast<char>(0x7F + k % 128); };

    const int contentLines = kMaxLines - kMaxSections;  // after the hidden lines
    // Bytes left for the lines' contents: the text area less every CR and
    // the hidden lines (the hidden character and its CR).
    long budget = static_cast<long>(kPackedTextSize) - contentLines - 2L * kMaxSections;
    int linesLeft = contentLines;
    auto put = [&](const std::string& bytes) {
        b.line(bytes);
        budget -= static_cast<long>(bytes.size());
        --linesLeft;
    };
    const int perSection = contentLines / kMaxSections;  // 119
    for (int s = 1; s <= kMaxSections; ++s) {
        if (s <= kMaxSectionTitles) {
            b.section("Chapter " + std::to_string(s) + ": " + kWords[s % 32] + " and " + kWords[(s * 7) % 32]);
        } else {
            b.section();
        }
        const int lines = s == kMaxSections ? linesLeft : perSection;
        for (int j = 0; j < lines; ++j) {
            const int n = s * 131 + j * 17;
            if (j == 0) {
                put(std::string("\x06") + code(64 + s) + code(s * 3) + "\x05");
            } else if (j == 5 && s % 10 == 1) {
                put("[X -P:SOAK.SH " + std::to_string(s) + "]");
            } else if (j == 6 && s % 10 == 1) {
                put("[X -S:NOPROG]");
            } else if (j == 9 && s % 7 == 0) {
                b.cellLine({{0x1E, '=', 30}, {0x2F, 0xC4, 40}});
                budget -= 7;
                --linesLeft;
            } else if (j == 11 && s % 5 == 0) {
                put("-C-" + std::string(1, code(n)));
            } else if (j == 13 && s % 3 == 0) {
                b.literalLine("\xC9\xCD\xCD\xBB");
                budget -= 5;
                --linesLeft;
            } else if (j % 23 == 7) {
                put(std::string("\t") + code(n) + code(n + 5));
            } else {
                // As many codes as keeps the remaining lines at the average.
                long share = budget / linesLeft;
                if (budget % linesLeft > linesLeft / 2) ++share;
                if (share < 1) share = 1;
                std::string bytes;
                for (long c = 0; c < share; ++c) bytes.push_back(code(n + static_cast<int>(c) * 29));
                put(bytes);
            }
        }
    }
    return b;
}

inline BookImage fullBook() { return fullBookBuilder().build(); }

}  // namespace quire::testing
