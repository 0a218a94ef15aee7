/* Tests of the book trailer: round trip, files without a trailer, and
 * trailers whose offset does not fit the file. Offsets and sizes in bytes. */
#include "book/Binding.h"

#include <gtest/gtest.h>

#include "book/BookImage.h"

namespace quire {
namespace {

TEST(Binding, MakeTrailerLayout) {
    const auto t = makeTrailer(0x0102030405060708ull);
    ASSERT_EQ(t.size(), kTrailerSize);
    EXPECT_EQ(std::string(t.begin(), t.begin() + 8), "QUIREBK1");
    const std::uint8_t offset[] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_TRUE(std::equal(t.begin() + 8, t.end(), offset));
}

TEST(Binding, RoundTrip) {
    for (std::uint64_t exe : {0ull, 1ull, 1234567ull, 0xFFFFFFFFull}) {
        const TrailerInfo info = parseTrailer(makeTrailer(exe), exe + kImageSize + kTrailerSize);
        EXPECT_TRUE(info.present);
        EXPECT_EQ(info.offset, exe);
        EXPECT_EQ(info.error, "");
    }
}

TEST(Binding, LongerTailUsesItsLast16Bytes) {
    std::vector<std::uint8_t> tail(100, 'Q');
    const auto t = makeTrailer(500);
    tail.insert(tail.end(), t.begin(), t.end());
    const TrailerInfo info = parseTrailer(tail, 500 + kImageSize + kTrailerSize);
    EXPECT_TRUE(info.present);
    EXPECT_EQ(info.offset, 500u);
    EXPECT_EQ(info.error, "");
}

TEST(Binding, NoTrailer) {
    std::vector<std::uint8_t> plain(16, 'x');
    EXPECT_FALSE(parseTrailer(plain, 5000).present);
    auto almost = makeTrailer(0);
    almost[7] = '2';
    EXPECT_FALSE(parseTrailer(almost, kImageSize + kTrailerSize).present);
    const std::vector<std::uint8_t> tiny = {'Q', 'U'};
    EXPECT_FALSE(parseTrailer(tiny, 2).present);
    EXPECT_FALSE(parseTrailer({}, 0).present);
    EXPECT_EQ(parseTrailer(plain, 5000).error, "");
}

TEST(Binding, TrailerThatDoesNotFitTheFile) {
    struct Case {
        std::uint64_t offset, fileSize;
    };
    const Case cases[] = {
        {1000, 1000 + kImageSize + kTrailerSize + 1},  // a byte too many
        {1000, 1000 + kImageSize + kTrailerSize - 1},  // a byte short
        {0, kTrailerSize},                             // no room for the image
        {~0ull, 200000},                               // offset + size would wrap
        {~0ull - kImageSize - kTrailerSize + 1 + 16, 16},  // offset + size wraps to 16
        {5, 16},
    };
    for (const Case& c : cases) {
        const TrailerInfo info = parseTrailer(makeTrailer(c.offset), c.fileSize);
        EXPECT_TRUE(info.present) << c.offset;
        EXPECT_NE(info.error, "") << c.offset << " " << c.fileSize;
    }
    const TrailerInfo info = parseTrailer(makeTrailer(7), 200000);
    EXPECT_EQ(info.error,
              "the book trailer says the image starts at offset 7, but a 102368-byte image there does not end at "
              "the trailer (file size 200000)");
}

}  // namespace
}  // namespace quire
