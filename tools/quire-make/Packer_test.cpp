// The packer: the parse is optimal (checked against an exhaustive search),
// every parse expands back to its text, and the chosen dictionary obeys the
// entry rules and beats a dictionary of the most frequent groups.
#include "tools/quire-make/Packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <functional>
#include <random>
#include <sstream>

#include "book/BookImage.h"

namespace quire::make {
namespace {

// The inverse of packing, used to prove that a parse loses nothing: a byte in the code range
// becomes the entry it stands for, any other byte is copied. With "ab" as entry 1, the byte 80h
// expands to "ab". The lookup is checked, so a code beyond the dictionary's end throws and fails
// the test.
std::string expand(std::string_view packed, const Dictionary& d) {
    std::string out;
    for (char c : packed) {
        // Where plain char is signed, codes from 80h up would be negative and miss the range test.
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= kFirstDictionaryCode && b <= kLastDictionaryCode) {
            out += d.entries.at(b - kFirstDictionaryCode);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The fewest bytes, by trying every parse.
std::size_t exhaustive(std::string_view s, const Dictionary& d) {
    // A std::function, because the lambda has to call itself. Nothing is remembered between calls,
    // so the time can grow exponentially with the text and callers must keep it short.
    std::function<std::size_t(std::size_t)> best = [&](std::size_t i) -> std::size_t {
        if (i == s.size()) return 0;
        // Spelling the byte out is always possible, so every position has a parse even when no
        // entry matches.
        std::size_t b = 1 + best(i + 1);
        for (const std::string& e : d.entries) {
            // Near the end substr returns fewer bytes than asked for, which then differ from the
            // entry, so no match runs past the text.
            if (s.substr(i, e.size()) == e) b = std::min(b, 1 + best(i + e.size()));
        }
        return b;
    };
    return best(0);
}

TEST(PackSegment, BeatsTheGreedyLongestMatch) {
    // Greedy takes "abcd" and must spell "efgh" out (5 bytes); the best
    // parse is "ab" + "cdefgh" (2 bytes).
    const Dictionary d{{"abcd", "ab", "cdefgh"}};
    EXPECT_EQ(packSegment("abcdefgh", d).size(), 2u);
    EXPECT_EQ(expand(packSegment("abcdefgh", d), d), "abcdefgh");
}

TEST(PackSegment, OptimalOnRandomTexts) {
    // A fixed seed gives the same cases on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Dictionary d;
        const int entries = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < entries; ++k) {
            std::string e;
            const int length = kMinGroup + static_cast<int>(rng() % (kMaxGroup - kMinGroup + 1));
            // Three letters only, so that entries match often and overlap. The same entry may be
            // drawn twice, and the parse must cope with that too.
            for (int i = 0; i < length; ++i) e.push_back(static_cast<char>('a' + rng() % 3));
            d.entries.push_back(e);
        }
        std::string s;
        // From 0 to 17 bytes: the empty segment is covered, and the exhaustive search stays
        // affordable.
        const int length = static_cast<int>(rng() % 18);
        for (int i = 0; i < length; ++i) s.push_back(static_cast<char>('a' + rng() % 3));
        const std::string packed = packSegment(s, d);
        ASSERT_EQ(expand(packed, d), s);
        ASSERT_EQ(packed.size(), exhaustive(s, d)) << s;
    }
}

TEST(PackSegment, ControlBytesAndHighBytesPassThrough) {
    const Dictionary d{{"th", "the"}};
    const std::string s = "\x06the\x05\tthe\fx";
    // "the" is entry 1, so each one becomes the single byte 80h; taking "th" (7Fh) and a literal
    // "e" would cost two.
    EXPECT_EQ(packSegment(s, d), "\x06\x80\x05\t\x80\fx");
}

// A file that can't be opened gives no lines rather than an error, so callers must check that they
// got text.
std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void expectSoundDictionary(const Dictionary& d, std::uint8_t hidden) {
    EXPECT_LE(d.entries.size(), kDictionaryEntries);
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
        const std::string& e = d.entries[i];
        EXPECT_GE(e.size(), static_cast<std::size_t>(kMinGroup)) << e;
        EXPECT_LE(e.size(), static_cast<std::size_t>(kMaxGroup)) << e;
        for (char c : e) EXPECT_TRUE(groupByte(static_cast<std::uint8_t>(c), hidden)) << e;
        // A repeated entry would waste a code, since both would stand for the same group.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(d.entries[j], e);
    }
}

TEST(ChooseDictionary, BeatsTheMostFrequentGroups) {
    const std::vector<std::string> text = linesOf(QUIRE_LICENSES_DIR "/GPL-3");
    ASSERT_GT(text.size(), 600u);
    const Dictionary chosen = chooseDictionary(text, {});
    ASSERT_EQ(chosen.entries.size(), kDictionaryEntries);
    expectSoundDictionary(chosen, 0x1F);
    // The baseline: the 128 groups with most occurrences times bytes saved.
    std::map<std::string, long> score;
    for (const std::string& l : text) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            for (int n = kMinGroup; n <= kMaxGroup && i + static_cast<std::size_t>(n) <= l.size(); ++n) {
                // A code replaces n bytes with one, saving n - 1: a group of 4 seen 10 times
                // scores 30. Overlapping occurrences all count, so "aaaa" credits "aa" three times
                // though only two can be coded.
                score[l.substr(i, static_cast<std::size_t>(n))] += n - 1;
            }
        }
    }
    std::vector<std::pair<long, std::string>> ranked;
    // Negated so that an ascending sort puts the best score first; ties fall in the order of the
    // groups' bytes, which keeps the baseline repeatable.
    for (const auto& [g, s] : score) ranked.push_back({-s, g});
    std::sort(ranked.begin(), ranked.end());
    Dictionary baseline;
    for (std::size_t i = 0; i < kDictionaryEntries; ++i) baseline.entries.push_back(ranked[i].second);
    std::size_t raw = 0;
    for (const std::string& l : text) raw += l.size();
    const std::size_t packed = packedSize(text, chosen);
    EXPECT_LT(packed, packedSize(text, baseline));
    // Under 55% of the raw size, cross-multiplied to stay in integers.
    EXPECT_LT(packed * 100, raw * 55);
    for (const std::string& l : text) ASSERT_EQ(expand(packSegment(l, chosen), chosen), l);
}

TEST(ChooseDictionary, KeepsTheHiddenCharacterAndControlsOut) {
    std::vector<std::string> text;
    // The runs of "~" and of C4h are the most tempting groups here, yet neither may enter the
    // dictionary: one is the hidden character, the other lies above 7Fh.
    for (int i = 0; i < 200; ++i) text.push_back("~~~~ab\x06~~~~ab\x05\tcdcdcd\xC4\xC4\xC4\xC4");
    ChooseOptions options;
    options.hiddenChar = '~';
    const Dictionary d = chooseDictionary(text, options);
    expectSoundDictionary(d, '~');
    EXPECT_FALSE(d.entries.empty());
    // Only "ab" (twice) and "cdcdcd" can be coded: 25 bytes become 18.
    EXPECT_EQ(packedSize(text, d), 200u * 18);
}

TEST(ChooseDictionary, SmallTextsAndNoText) {
    EXPECT_TRUE(chooseDictionary({}, {}).entries.empty());
    // No segment has two bytes side by side, so there is no group to choose.
    EXPECT_TRUE(chooseDictionary({"", "a", "\x06"}, {}).entries.empty());
    const Dictionary d = chooseDictionary({"hello hello"}, {});
    expectSoundDictionary(d, 0x1F);
    // Three bytes allow "hello", a literal blank and "hello"; "hello " followed by "hello" would
    // take two.
    EXPECT_LE(packedSize({"hello hello"}, d), 3u);
}

// The quick choice (no parse, for the fuzz targets) keeps the entry rules,
// round-trips, and packs well, if less well than the full choice.
TEST(ChooseDictionary, TheQuickChoiceIsSound) {
    const std::vector<std::string> text = linesOf(QUIRE_LICENSES_DIR "/GPL-3");
    ChooseOptions quick;
    quick.quick = true;
    const Dictionary d = chooseDictionary(text, quick);
    ASSERT_EQ(d.entries.size(), kDictionaryEntries);
    expectSoundDictionary(d, 0x1F);
    std::size_t raw = 0;
    for (const std::string& l : text) raw += l.size();
    const std::size_t packed = packedSize(text, d);
    EXPECT_LT(packed * 100, raw * 75);
    // Equal sizes pass: the quick choice just must not beat the full one.
    EXPECT_GE(packed, packedSize(text, chooseDictionary(text, {})));
    for (const std::string& l : text) ASSERT_EQ(expand(packSegment(l, d), d), l);
    std::vector<std::string> hidden(50, "~~~~ab\x06~~~~ab\x05\tcdcdcd");
    // The same options are reused, so this is still the quick choice, now with another hidden
    // character.
    quick.hiddenChar = '~';
    expectSoundDictionary(chooseDictionary(hidden, quick), '~');
    EXPECT_TRUE(chooseDictionary({"", "a"}, quick).entries.empty());
}

}  // namespace
}  // namespace quire::make
