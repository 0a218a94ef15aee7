/* Tests of the image accessors: the blank image, list indexes outside their
 * room, string lengths cut to capacity, and reads past an area's end; and
 * where the bytes live: borrowed (read in place, copied when changed), in
 * storage the caller owns, and back.
 * Record offsets are bytes; list indexes 1-based, dictionary 0-based. */
#include "book/BookImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quire {
namespace {

TEST(BookImage, BlankImage) {
    const BookImage img;
    ASSERT_EQ(img.bytes().size(), kImageSize);
    EXPECT_EQ(kImageSize, 102368u);
    for (std::size_t i = 0; i < kRecordSize; ++i) ASSERT_EQ(img.recordByte(i), kRecordFill);
    for (std::size_t i = 0; i < kPackedTextSize; ++i) ASSERT_EQ(img.textByte(i), ' ');
    for (std::size_t i = kRecordSize + kPackedTextSize; i < kImageSize; ++i) ASSERT_EQ(img.bytes()[i], 0);
}

TEST(BookImage, WrongSizedBytesArePaddedOrCut) {
    EXPECT_EQ(BookImage(std::vector<std::uint8_t>(10, 1)).bytes().size(), kImageSize);
    EXPECT_EQ(BookImage(std::vector<std::uint8_t>(kImageSize + 5, 1)).bytes().size(), kImageSize);
}

// A borrowed image reads the bytes where they are; a change, a copy or
// bytes() gives it bytes of its own, and the borrowed ones never change.
TEST(BookImage, BorrowedBytesAreReadInPlaceAndCopiedWhenChanged) {
    const std::vector<std::uint8_t> section(kImageSize, 0x5A);
    for (int way = 0; way < 3; ++way) {
        BookImage img = BookImage::borrow(section.data());
        EXPECT_EQ(img.borrowedBytes(), section.data());
        EXPECT_EQ(img.size(), kImageSize);
        EXPECT_EQ(img.recordByte(rec::defaultScheme), 0x5A);
        if (way == 0) {
            img.setDefaultScheme(3);
            EXPECT_EQ(img.defaultScheme(), 3);
            EXPECT_EQ(img.bytes().size(), kImageSize);
        } else if (way == 1) {
            const BookImage copy = img;
            EXPECT_EQ(copy.borrowedBytes(), nullptr);
            EXPECT_EQ(copy.bytes(), section);
        } else {
            EXPECT_EQ(img.bytes(), section);
        }
        EXPECT_EQ(img.size(), kImageSize);
        EXPECT_EQ(section[rec::defaultScheme], 0x5A) << way;
    }
}

// Into storage a part at a time, told how far it got; a change there is
// the image's while it lasts; takeBack reads the borrowed bytes again, and
// an image of its own gets its vector back with the change.
TEST(BookImage, StorageAndBack) {
    const std::vector<std::uint8_t> section(kImageSize, 0x5A);
    std::vector<std::uint8_t> storage(kImageSize, 0);
    BookImage borrowed = BookImage::borrow(section.data());
    std::vector<std::size_t> told;
    borrowed.placeIn(storage.data(), [&](const std::uint8_t* from, std::size_t copied) {
        EXPECT_EQ(from, section.data());
        told.push_back(copied);
    });
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), kImageSize);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(storage, section);
    borrowed.setDefaultScheme(7);
    EXPECT_EQ(storage[rec::defaultScheme], 7);
    EXPECT_EQ(section[rec::defaultScheme], 0x5A);
    borrowed.takeBack();
    EXPECT_FALSE(borrowed.inExternalStorage());
    EXPECT_EQ(borrowed.defaultScheme(), 0x5A);

    BookImage own(std::vector<std::uint8_t>(kImageSize, 0x11));
    own.placeIn(storage.data(), [&](const std::uint8_t*, std::size_t) { ADD_FAILURE() << "not borrowed"; });
    EXPECT_TRUE(own.bytes().empty());
    own.setDefaultScheme(4);
    own.takeBack();
    EXPECT_EQ(own.bytes().size(), kImageSize);
    EXPECT_EQ(own.defaultScheme(), 4);
}

// Another image's bytes copied over these stay where these are kept: in the
// storage, or in the vector of an image that borrowed its bytes (which are
// never written); from an image of any kind, a short one padded with 0.
TEST(BookImage, CopyBytesFromKeepsTheStorage) {
    const std::vector<std::uint8_t> section(kImageSize, 0x5A);
    const std::vector<std::uint8_t> next(kImageSize, 0x22);
    std::vector<std::uint8_t> storage(kImageSize, 0);
    BookImage placed = BookImage::borrow(section.data());
    placed.placeIn(storage.data());
    placed.copyBytesFrom(BookImage(next));
    EXPECT_TRUE(placed.inExternalStorage());
    EXPECT_EQ(storage, next);
    EXPECT_EQ(section[0], 0x5A);

    BookImage borrowed = BookImage::borrow(section.data());
    borrowed.copyBytesFrom(BookImage::borrow(next.data()));
    EXPECT_EQ(borrowed.borrowedBytes(), nullptr);
    EXPECT_EQ(borrowed.bytes(), next);
    EXPECT_EQ(std::count(section.begin(), section.end(), 0x5A), static_cast<long>(kImageSize));

    BookImage own(std::vector<std::uint8_t>(kImageSize, 0x11));
    BookImage shortImage(std::vector<std::uint8_t>(kImageSize, 0x33));
    shortImage.bytes().resize(10);
    own.copyBytesFrom(shortImage);
    ASSERT_EQ(own.bytes().size(), kImageSize);
    EXPECT_EQ(own.bytes()[9], 0x33);
    EXPECT_EQ(own.bytes()[10], 0);
}

TEST(BookImage, ReadsOutsideAnAreaAreHarmless) {
    BookImage img(std::vector<std::uint8_t>(kImageSize, 0xAB));
    EXPECT_EQ(img.recordByte(kRecordSize), 0);
    EXPECT_EQ(img.recordWord(kRecordSize - 1), 0x00AB);
    EXPECT_EQ(img.textByte(kPackedTextSize), kCR);
    EXPECT_EQ(img.textByte(~std::size_t{0}), kCR);
    img.setRecordByte(kRecordSize, 1);  // ignored: that byte is the text's first
    EXPECT_EQ(img.textByte(0), 0xAB);
    img.setRecordWord(kRecordSize - 1, 0x1234);
    EXPECT_EQ(img.recordByte(kRecordSize - 1), 0x34);
    EXPECT_EQ(img.textByte(0), 0xAB);
}

TEST(BookImage, ListIndexesOutsideTheirRoomReadEmpty) {
    BookImage img(std::vector<std::uint8_t>(kImageSize, 0x05));
    for (int i : {0, -1, 4}) EXPECT_EQ(img.titleLine(i), "") << i;
    for (int i : {0, 57}) EXPECT_EQ(img.sectionTitle(i), "") << i;
    for (int i : {0, 16801}) EXPECT_EQ(img.lineIndex(i), 0) << i;
    for (int i : {0, 141}) EXPECT_EQ(img.sectionStart(i), 0) << i;
    for (int i : {0, 11}) EXPECT_EQ(img.infoLine(i), "") << i;
    for (int k : {-1, 128}) EXPECT_EQ(img.dictionaryEntry(k), "") << k;
    EXPECT_EQ(img.titleLine(3), "\x05\x05\x05\x05\x05");
    EXPECT_EQ(img.lineIndex(16800), 0x0505);
    EXPECT_EQ(img.sectionStart(140), 0x0505);
    EXPECT_EQ(img.dictionaryEntry(127), "\x05\x05\x05\x05\x05");
    img.setSectionTitle(57, "ignored");
    img.setSectionTitle(0, "ignored");
    EXPECT_EQ(img.sectionTitle(56), "\x05\x05\x05\x05\x05");
}

// Where each list entry stands in the record.
TEST(BookImage, FieldOffsets) {
    BookImage img;
    img.setRecordWord(rec::lineIndexBase + 2 * 1, 0x1111);
    img.setRecordWord(rec::lineIndexBase + 2 * 16800, 0x2222);
    img.setRecordWord(rec::sectionTableBase + 2 * 1, 0x3333);
    img.setRecordWord(rec::sectionTableBase + 2 * 140, 0x4444);
    EXPECT_EQ(img.recordWord(0x09AF), 0x1111);
    EXPECT_EQ(img.lineIndex(16800), 0x2222);
    EXPECT_EQ(img.recordWord(0x8CF0), 0x3333);
    EXPECT_EQ(img.recordWord(0x8E06), 0x4444);
    EXPECT_EQ(img.sectionCount(), kRecordFill);  // 0x8CEF lies between the two lists
    img.setRecordString(0x8E0A + 59 * 9, 58, "last info");
    EXPECT_EQ(img.infoLine(10), "last info");
    img.setRecordString(0x002A + 41 * 2, 40, "third title");
    EXPECT_EQ(img.titleLine(3), "third title");
    img.setSectionTitle(56, "last section");
    EXPECT_EQ(img.recordString(0x00A7 + 41 * 55, 40), "last section");
}

TEST(BookImage, StringsAreCutToCapacity) {
    BookImage img;
    img.setRecordByte(rec::shortTitle, 200);  // length byte past the capacity
    EXPECT_EQ(img.shortTitle().size(), 30u);
    img.setRecordString(rec::shortTitle, kShortTitleCapacity, std::string(40, 'x'));
    EXPECT_EQ(img.recordByte(rec::shortTitle), 30);
    EXPECT_EQ(img.recordByte(rec::shortTitle + 31), kRecordFill);  // titleLineCount untouched
    // A string field at the record's very end stays inside the record.
    img.setRecordByte(kRecordSize - 2, 40);
    EXPECT_EQ(img.recordString(kRecordSize - 2, 40).size(), 1u);
    img.setRecordString(kRecordSize - 1, 40, "abc");
    EXPECT_EQ(img.recordByte(kRecordSize - 1), 0);
    EXPECT_EQ(img.textByte(0), ' ');
    // Dictionary entries longer than 6 read as their first 6 bytes.
    img.bytes()[kRecordSize + kPackedTextSize] = 0xFF;
    EXPECT_EQ(img.dictionaryEntry(0).size(), 6u);
}

}  // namespace
}  // namespace quire
