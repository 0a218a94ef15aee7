// The UTF-8 decoder's three answers and the encoder's round trip.
#include "pc/Utf8.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quire
