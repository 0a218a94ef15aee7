/* The book image's bounded accessors. Offsets into the record are byte
 * offsets from its start; list indexes are 1-based as in the record layout,
 * dictionary entries 0-based. Nothing here reads or writes outside the area
 * a field belongs to, whatever the bytes hold. */
#include "book/BookImage.h"

#include <cstring>

#include <algorithm>

namespace quire {

namespace {

constexpr std::size_t kTitleStride = kTitleCapacity + 1;  // 41
constexpr std::size_t kInfoStride = kInfoCapacity + 1;    // 59

}  // namespace

// The dictionary keeps the vector's zeros, so each entry has length 0 and reads as empty. The
// counts are not zero, though: both bytes of lineCount hold 0x49, which reads as 18,761, above
// kMaxLines.
BookImage::BookImage() : bytes_(kImageSize, 0) {
    std::memset(bytes_.data(), kRecordFill, kRecordSize);
    std::memset(bytes_.data() + kRecordSize, ' ', kPackedTextSize);
}

BookImage::BookImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    // The accessors index the areas directly; an image of the wrong size is
    // padded or cut so that they stay inside it.
    bytes_.resize(kImageSize, 0);
}

BookImage::BookImage(Borrowed, const std::uint8_t* bytes) : borrowed_(bytes) {}

BookImage BookImage::borrow(const std::uint8_t* bytes) { return BookImage(Borrowed{}, bytes); }

// Reading through data() takes the bytes from wherever the other image keeps them; borrowed_ and
// external_ stay null here.
BookImage::BookImage(const BookImage& other) : bytes_(other.data(), other.data() + other.size()) {}

BookImage& BookImage::operator=(const BookImage& other) {
    if (this != &other) {
        // The copy is complete before any member changes, so a failed allocation leaves this image
        // as it was.
        std::vector<std::uint8_t> copy(other.data(), other.data() + other.size());
        bytes_ = std::move(copy);
        borrowed_ = nullptr;
        // Assignment leaves the caller's storage, and a later takeBack does nothing; copyBytesFrom
        // is the way to replace the bytes and stay there.
        external_ = nullptr;
    }
    return *this;
}

BookImage::BookImage(BookImage&& other) noexcept
    : bytes_(std::move(other.bytes_)), borrowed_(other.borrowed_), external_(other.external_) {
    // Clearing the source's pointers leaves one image writing to the storage, and takeBack on the
    // source does nothing.
    other.borrowed_ = nullptr;
    other.external_ = nullptr;
}

BookImage& BookImage::operator=(BookImage&& other) noexcept {
    if (this != &other) {
        bytes_ = std::move(other.bytes_);
        borrowed_ = other.borrowed_;
        external_ = other.external_;
        other.borrowed_ = nullptr;
        other.external_ = nullptr;
    }
    return *this;
}

// Const because bytes() const needs it, hence the mutable members. Callers check external_ first:
// while the bytes are placed, borrowed_ must survive for takeBack.
void BookImage::own() const {
    if (borrowed_ == nullptr) return;
    bytes_.assign(borrowed_, borrowed_ + kImageSize);
    borrowed_ = nullptr;
}

const std::vector<std::uint8_t>& BookImage::bytes() const {
    if (external_ == nullptr) own();
    return bytes_;
}

std::vector<std::uint8_t>& BookImage::bytes() {
    if (external_ == nullptr) own();
    return bytes_;
}

// The vector's own size is asked because bytes() lets a caller resize it.
std::size_t BookImage::size() const {
    return external_ != nullptr || borrowed_ != nullptr ? kImageSize : bytes_.size();
}

void BookImage::placeIn(std::uint8_t* storage, const CopiedBytes& copied) {
    if (storage == nullptr || external_ != nullptr) return;
    if (borrowed_ != nullptr) {
        // The image takes seven parts: six of 16,384 bytes, then 4,064, so `copied` last hears
        // 102,368.
        constexpr std::size_t kPart = 16384;
        for (std::size_t at = 0; at < kImageSize; at += kPart) {
            const std::size_t n = std::min(kPart, kImageSize - at);
            std::copy(borrowed_ + at, borrowed_ + at + n, storage + at);
            if (copied) copied(borrowed_, at + n);
        }
    } else {
        bytes_.resize(kImageSize, 0);
        std::copy(bytes_.begin(), bytes_.end(), storage);
        // Swapping with an empty vector releases the memory, which clear() would not do.
        std::vector<std::uint8_t>().swap(bytes_);
    }
    // Set last, so during the `copied` calls the image still reads its borrowed bytes.
    external_ = storage;
}

void BookImage::takeBack() {
    if (external_ == nullptr) return;
    // The vector is filled before external_ is cleared, since external_ is the source of the copy.
    if (borrowed_ == nullptr) bytes_.assign(external_, external_ + kImageSize);
    external_ = nullptr;
}

void BookImage::copyBytesFrom(const BookImage& other) {
    if (this == &other) return;
    const std::uint8_t* from = other.data();
    const std::size_t size = std::min(other.size(), kImageSize);
    std::uint8_t* to = external_;
    if (to == nullptr) {
        // Borrowed bytes are replaced, never copied first or written to.
        borrowed_ = nullptr;
        bytes_.resize(kImageSize, 0);
        to = bytes_.data();
    }
    std::copy(from, from + size, to);
    std::fill(to + size, to + kImageSize, 0);
}

std::string BookImage::recordString(std::size_t offset, int capacity) const {
    std::string s;
    if (capacity <= 0 || offset >= kRecordSize) return s;
    // The length byte can claim up to 255. At offset 36,958 with length and capacity 40, the next
    // cut leaves 36,960 - 36,958 - 1 = 1 character.
    std::size_t len = std::min<std::size_t>(recordByte(offset), static_cast<std::size_t>(capacity));
    // The characters must lie inside the record too.
    len = std::min(len, kRecordSize - offset - 1);
    s.assign(reinterpret_cast<const char*>(data() + offset + 1), len);
    return s;
}

void BookImage::setRecordString(std::size_t offset, int capacity, std::string_view s) {
    if (capacity <= 0 || offset >= kRecordSize) return;
    std::size_t len = std::min(s.size(), static_cast<std::size_t>(capacity));
    len = std::min(len, kRecordSize - offset - 1);
    // The non-const data() first gives a borrowed image its own bytes. Bytes after the new length
    // keep their old values.
    data()[offset] = static_cast<std::uint8_t>(len);
    std::copy_n(s.data(), len, data() + offset + 1);
}

std::string BookImage::titleLine(int i) const {
    if (i < 1 || i > kMaxTitleLines) return {};
    return recordString(rec::titleLines + kTitleStride * static_cast<std::size_t>(i - 1), kTitleCapacity);
}

std::string BookImage::sectionTitle(int i) const {
    if (i < 1 || i > kMaxSectionTitles) return {};
    return recordString(rec::sectionTitles + kTitleStride * static_cast<std::size_t>(i - 1), kTitleCapacity);
}

void BookImage::setSectionTitle(int i, std::string_view title) {
    if (i < 1 || i > kMaxSectionTitles) return;
    setRecordString(rec::sectionTitles + kTitleStride * static_cast<std::size_t>(i - 1), kTitleCapacity, title);
}

std::uint16_t BookImage::lineIndex(int n) const {
    if (n < 1 || n > kMaxLines) return 0;
    // Entry 1 is at base + 2 because the word at the base is lineCount.
    return recordWord(rec::lineIndexBase + 2 * static_cast<std::size_t>(n));
}

std::uint16_t BookImage::sectionStart(int i) const {
    if (i < 1 || i > kMaxSections) return 0;
    // The base lies one byte before sectionCount, so entry 1 is at 0x8CF0, just after that count.
    return recordWord(rec::sectionTableBase + 2 * static_cast<std::size_t>(i));
}

std::string BookImage::infoLine(int i) const {
    if (i < 1 || i > kMaxInfoLines) return {};
    return recordString(rec::infoLines + kInfoStride * static_cast<std::size_t>(i - 1), kInfoCapacity);
}

// The view points into the image's current bytes, so it must not outlive a move of them, such as
// placeIn or takeBack. Entry 127 starts at 102,361 and its sixth character is the image's last
// byte.
std::string_view BookImage::dictionaryEntry(int k) const {
    if (k < 0 || k >= static_cast<int>(kDictionaryEntries)) return {};
    const std::size_t at = kRecordSize + kPackedTextSize + kDictionaryEntrySize * static_cast<std::size_t>(k);
    const std::size_t len = std::min<std::size_t>(data()[at], kDictionaryEntryCapacity);
    return {reinterpret_cast<const char*>(data() + at + 1), len};
}

}  // namespace quire
