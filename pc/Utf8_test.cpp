// The UTF-8 decoder's three answers and the encoder's round trip.
#include "pc/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quire {
namespace {

struct DecodeCase {
    const char* bytes;
    char32_t value;
    int length;
    Utf8Status status;
};

TEST(Utf8, DecodesValidInvalidAndIncomplete) {
    const DecodeCase cases[] = {
        {"A", U'A', 1, Utf8Status::Valid},
        {"\xC3\xA9", U'\u00E9', 2, Utf8Status::Valid},
        {"\xE2\x98\xBA", U'\u263A', 3, Utf8Status::Valid},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4, Utf8Status::Valid},
        {"\xC3", 0, 1, Utf8Status::Incomplete},
        {"\xE2\x98", 0, 2, Utf8Status::Incomplete},
        {"\xF0\x9F\x98", 0, 3, Utf8Status::Incomplete},
        {"\x80", 0, 1, Utf8Status::Invalid},
        {"\xC0\xAF", 0, 1, Utf8Status::Invalid},          // overlong
        {"\xE0\x80", 0, 1, Utf8Status::Invalid},          // overlong, known early
        {"\xED\xA0\x80", 0, 1, Utf8Status::Invalid},      // surrogate
        {"\xF4\x90\x80\x80", 0, 1, Utf8Status::Invalid},  // past U+10FFFF
        {"\xC3(", 0, 1, Utf8Status::Invalid},
        {"\xFF", 0, 1, Utf8Status::Invalid},
    };
    for (const DecodeCase& c : cases) {
        const Utf8Char u = decodeUtf8(std::string_view(c.bytes));
        EXPECT_EQ(u.status, c.status) << c.bytes;
        EXPECT_EQ(u.length, c.length) << c.bytes;
        if (c.status == Utf8Status::Valid) {
            EXPECT_EQ(u.value, c.value) << c.bytes;
        }
    }
    EXPECT_EQ(decodeUtf8("").status, Utf8Status::Incomplete);
    EXPECT_EQ(decodeUtf8("xy\xC3\xA9", 2).value, U'\u00E9');
}

TEST(Utf8, EncoderRoundTripsThroughDecoder) {
    for (char32_t c : {U'\0', U'~', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
        std::string s;
        appendUtf8(s, c);
        const Utf8Char u = decodeUtf8(s);
        EXPECT_EQ(u.status, Utf8Status::Valid);
        EXPECT_EQ(u.value, c);
        EXPECT_EQ(static_cast<std::size_t>(u.length), s.size());
    }
}

// Whole strings: every character must be well formed, wherever it stands.
TEST(Utf8, WholeStringValidity) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9 \xE2\x95\x90 \xF0\x9F\x98\x80", true},
        {"ok \xC3", false},          // cut short at the end
        {"\xE2\x94 more", false},    // cut short before ASCII
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xFF", false},
        {"\xE2\x28\xA1", false},     // bad continuation
        {"a\x80", false},            // a lone continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

// A reader that goes on past bad bytes steps one byte over each, an
// unfinished sequence included, and over a whole character otherwise.
TEST(Utf8, StepOverBadBytesOneAtATime) {
    const std::string text = "\xC3\xA9\xE2\x94";
    std::vector<std::size_t> steps;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t step = utf8Step(decodeUtf8(text, i));
        steps.push_back(step);
        i += step;
    }
    EXPECT_EQ(steps, (std::vector<std::size_t>{2, 1, 1}));
}

}  // namespace
}  // namespace quire
