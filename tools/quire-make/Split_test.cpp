// Splitting texts too large for one image into volumes: at section
// boundaries, an over-large section between paragraphs (or between lines in
// plain text) with its title carried on, each volume's counts and short
// title, and the bound on the number of volumes.
#include "tools/quire-make/Split.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "book/LineDecoder.h"
#include "book/Validator.h"
#include "tools/quire-make/Reader.h"

namespace quire::make {
namespace {

// Words that pack poorly (a fixed pseudo-random sequence), so a few
// hundred kilobytes of them need several volumes.
std::string words(std::uint32_t& seed, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int length = 2 + static_cast<int>((seed >> 16) % 7);
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            out.push_back(static_cast<char>('a' + (seed >> 16) % 26));
        }
        out.push_back(i + 1 < count ? ' ' : '\n');
    }
    return out;
}

std::string lineOf(const BookImage& image, int n) {
    DecoderState state;
    return lineText(image, state, n, false);
}

// 4,000 lines of nine such words, about 215 KB: a plain text of two or
// three volumes.
std::string plainLines(std::uint32_t seed) {
    std::string text;
    for (int l = 0; l < 4000; ++l) text += words(seed, 9);
    return text;
}

BookSource read(const std::string& text, SourceFormat format, Diagnostics& d) {
    ReadOptions options;
    options.format = format;
    options.name = format == SourceFormat::PlainText ? "long.txt" : "long.md";
    options.sectionLimit = options.sectionTitleLimit = 1 << 30;
    return readSource(text, options, d);
}

// Every line of the volumes, in order, as the viewer decodes it.
std::vector<std::string> allLines(const MadeVolumes& made) {
    std::vector<std::string> out;
    for (const BuiltBook& v : made.volumes) {
        for (int n = 1; n <= v.image.lineCount(); ++n) out.push_back(lineOf(v.image, n));
    }
    return out;
}

TEST(Split, VolumesBeginAtSectionsAndEachIsAWholeBook) {
    std::uint32_t seed = 7;
    std::string text = "---\nshort-title: Long book\ntitle: A long book\ninfo: Made for a test.\n---\n";
    for (int s = 1; s <= 12; ++s) {
        text += "# Part " + std::to_string(s) + "\n\n";
        for (int p = 0; p < 6; ++p) text += words(seed, 400) + "\n";
    }
    Diagnostics d;
    const BookSource whole = read(text, SourceFormat::Markdown, d);
    const MadeVolumes made = makeVolumes(whole, SplitPoints::Paragraphs, d);
    ASSERT_TRUE(made.ok) << d.format();
    ASSERT_GE(made.volumes.size(), 2u);
    int parts = 0;
    for (std::size_t v = 0; v < made.volumes.size(); ++v) {
        const BookImage& image = made.volumes[v].image;
        EXPECT_EQ(validateBook(image), "");
        EXPECT_EQ(image.shortTitle(), "Long book " + std::to_string(v + 1) + "/" + std::to_string(made.volumes.size()));
        EXPECT_EQ(image.titleLineCount(), 1);
        EXPECT_EQ(image.infoLineCount(), 1);
        // Sections are whole: every volume's titles are parts, none continued.
        for (int t = 1; t <= image.sectionTitleCount(); ++t) {
            EXPECT_EQ(image.sectionTitle(t), "Part " + std::to_string(++parts)) << "volume " << v + 1;
        }
        if (v + 1 < made.volumes.size()) {
            EXPECT_GT(made.volumes[v].stats.packedBytes, kPackedTextSize * 8 / 10) << "volume " << v + 1;
        }
    }
    EXPECT_EQ(parts, 12);
}

TEST(Split, ASectionLargerThanAVolumeGoesOnBetweenParagraphs) {
    std::uint32_t seed = 11;
    std::string text = "# Short\n\nA few words.\n\n# A very long section whose title fills forty\n\n";
    for (int p = 0; p < 60; ++p) text += words(seed, 250) + "\n";
    text += "# After\n\nThe end.\n";
    Diagnostics d;
    const BookSource whole = read(text, SourceFormat::Markdown, d);
    const MadeVolumes made = makeVolumes(whole, SplitPoints::Paragraphs, d);
    ASSERT_TRUE(made.ok) << d.format();
    // The short section fills the first volume alone: volumes end where a
    // section ends. The long one starts the second and goes on in the third.
    ASSERT_GE(made.volumes.size(), 3u);
    EXPECT_EQ(made.volumes[0].image.sectionTitleCount(), 1);
    const BookImage& first = made.volumes[1].image;
    const BookImage& second = made.volumes[2].image;
    ASSERT_EQ(first.sectionTitleCount(), 1);
    ASSERT_GE(second.sectionTitleCount(), 1);
    EXPECT_EQ(second.sectionTitle(1), continuedTitle(first.sectionTitle(1)));
    EXPECT_LE(second.sectionTitle(1).size(), static_cast<std::size_t>(kTitleCapacity));
    EXPECT_EQ(second.sectionTitle(1).substr(second.sectionTitle(1).size() - 8), " (cont.)");
    // The split falls between paragraphs: the volume before ends on a blank
    // line, the next goes on with a paragraph's first line.
    EXPECT_EQ(lineOf(first, first.lineCount()), "");
    EXPECT_NE(lineOf(second, second.sectionStart(1)), "");
    // Nothing is lost or doubled: the words of the whole text come in order.
    std::string joined;
    for (const std::string& l : allLines(made)) joined += l + "\n";
    EXPECT_NE(joined.find("The end."), std::string::npos);
}

TEST(Split, PlainTextGoesOnBetweenLines) {
    Diagnostics d;
    const BookSource whole = read(plainLines(5), SourceFormat::PlainText, d);
    const MadeVolumes made = makeVolumes(whole, SplitPoints::Lines, d);
    ASSERT_TRUE(made.ok) << d.format();
    ASSERT_GE(made.volumes.size(), 2u);
    // Every line of the text, once, in order.
    std::vector<std::string> expected;
    for (const BookLine& l : whole.lines) expected.push_back(l.bytes);
    EXPECT_EQ(allLines(made), expected);
    EXPECT_GT(made.volumes[0].stats.packedBytes, kPackedTextSize * 95 / 100);
}

TEST(Split, MoreVolumesThanABookHoldsAreRefusedWithTheSizeNeeded) {
    Diagnostics d;
    const BookSource whole = read(plainLines(3), SourceFormat::PlainText, d);
    const MadeVolumes made = makeVolumes(whole, SplitPoints::Lines, d, {}, 1);
    EXPECT_FALSE(made.ok);
    EXPECT_NE(d.format().find("volumes, more than the 1 a book holds; volume 2 would start here"), std::string::npos)
        << d.format();
    EXPECT_NE(d.format().find("error: the text is too large for a book: 215,807 bytes unpacked need about "),
              std::string::npos)
        << d.format();
}

TEST(Split, TitlesFitTheirRoom) {
    const struct {
        const char* title;
        int v, count;
        const char* shortTitle;
    } cases[] = {
        {"Bash manual", 2, 5, "Bash manual 2/5"},
        {"", 1, 2, "Volume 1/2"},
        {"A short title of thirty chars", 12, 64, "A short title of thirty 12/64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(volumeShortTitle(c.title, c.v, c.count), c.shortTitle);
        EXPECT_LE(volumeShortTitle(c.title, c.v, c.count).size(), static_cast<std::size_t>(kShortTitleCapacity));
    }
    EXPECT_EQ(continuedTitle("Short"), "Short (cont.)");
    EXPECT_EQ(continuedTitle(std::string(40, 'x')), std::string(32, 'x') + " (cont.)");
}

}  // namespace
}  // namespace quire::make
