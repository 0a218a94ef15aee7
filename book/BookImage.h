// The book image: three areas back to back, read through one reference.
//   BookRecord     36,960 bytes  settings, titles, sections, line index, info lines
//   PackedText     64,512 bytes  the lines, each ending in CR (0x0D)
//   TextDictionary    896 bytes  128 entries of string[6] for codes 7Fh..FEh
// All multi-byte numbers are little-endian words. Line numbers, section,
// title and info indexes are 1-based. Every accessor stays inside its area
// whatever the bytes say: an index outside a list's room reads as 0 / empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <functional>
#include <vector>

namespace quire {

constexpr std::size_t kRecordSize = 36960;
constexpr std::size_t kPackedTextSize = 64512;
constexpr std::size_t kDictionaryEntries = 128;
constexpr std::size_t kDictionaryEntrySize = 7;
constexpr std::size_t kDictionarySize = kDictionaryEntries * kDictionaryEntrySize;  // 896
constexpr std::size_t kImageSize = kRecordSize + kPackedTextSize + kDictionarySize;  // 102,368

constexpr int kMaxLines = 16800;
constexpr int kMaxSections = 140;
constexpr int kMaxSectionTitles = 56;
constexpr int kMaxTitleLines = 3;
constexpr int kMaxInfoLines = 10;
constexpr int kShortTitleCapacity = 30;
constexpr int kTitleCapacity = 40;
constexpr int kInfoCapacity = 58;
constexpr int kDictionaryEntryCapacity = 6;
constexpr std::uint8_t kRecordFill = 0x49;  // 'I', the fill of the blank record

// Byte offsets inside the BookRecord.
namespace rec {
constexpr std::size_t leftMargin = 0x0001;
constexpr std::size_t defaultScheme = 0x0002;
constexpr std::size_t bookBarAttr = 0x0003;
constexpr std::size_t bookNormalAttr = 0x0004;
constexpr std::size_t bookBoldAttr = 0x0005;
constexpr std::size_t bookItalicAttr = 0x0006;
constexpr std::size_t bookUnderlineAttr = 0x0007;
constexpr std::size_t menuWindowAttr = 0x0008;
constexpr std::size_t menuHighlightAttr = 0x0009;
constexpr std::size_t shortTitle = 0x000A;
constexpr std::size_t titleLineCount = 0x0029;
constexpr std::size_t titleLines = 0x002A;  // + 41 * (i - 1)
constexpr std::size_t menuStyle = 0x00A5;
constexpr std::size_t sectionTitleCount = 0x00A6;
constexpr std::size_t sectionTitles = 0x00A7;  // + 41 * (i - 1)
constexpr std::size_t lineCount = 0x09AD;
constexpr std::size_t lineIndexBase = 0x09AD;  // entry n at base + 2n
constexpr std::size_t sectionCount = 0x8CEF;
constexpr std::size_t sectionTableBase = 0x8CEE;  // entry i at base + 2i
constexpr std::size_t packedFlag = 0x8E08;
constexpr std::size_t infoLineCount = 0x8E09;
constexpr std::size_t infoLines = 0x8E0A;  // + 59 * (i - 1)
constexpr std::size_t outputPermission = 0x9058;
constexpr std::size_t hiddenChar = 0x9059;
constexpr std::size_t menuScreenFlag = 0x905A;
constexpr std::size_t menuScreenLines = 0x905B;
}  // namespace rec

// Control bytes of an ordinary line.
constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kBoldOn = 0x06, kBoldOff = 0x05;
constexpr std::uint8_t kItalicOn = 0x10, kItalicOff = 0x11;
constexpr std::uint8_t kUnderlineOn = 0x03, kUnderlineOff = 0x04;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCellLineWithAttributes = 0x1B;
constexpr std::uint8_t kCellLineWithoutAttributes = 0x00;
constexpr std::uint8_t kLiteralMarker = 0x01;
constexpr std::uint8_t kFirstDictionaryCode = 0x7F, kLastDictionaryCode = 0xFE;

// Codes 7Fh..FEh stand for dictionary entries in a packed, non-literal line.
inline bool isDictionaryCode(std::uint8_t b) { return b >= kFirstDictionaryCode && b <= kLastDictionaryCode; }

inline bool isToggleByte(std::uint8_t b) {
    return b == 0x03 || b == 0x04 || b == 0x05 || b == 0x06 || b == 0x10 || b == 0x11;
}

// The whole image as one byte array. The viewer changes only defaultScheme,
// menuStyle and the section titles (trimmed at start-up) in memory.
//
// The bytes live in one of three places: the image's own vector; read-only
// bytes it borrows (the program's .quire_book section), read in place until
// the first change copies them into the vector; or storage the caller owns
// (the memory arena), between placeIn and takeBack.
class BookImage {
public:
    BookImage();  // a blank image: record filled with 0x49, text with spaces, dictionary zero
    explicit BookImage(std::vector<std::uint8_t> bytes);  // must be kImageSize bytes
    // A view of kImageSize read-only bytes that stay where they are for the
    // life of the image.
    static BookImage borrow(const std::uint8_t* bytes);
    // A copy always holds its bytes in a vector of its own.
    BookImage(const BookImage& other);
    BookImage& operator=(const BookImage& other);
    BookImage(BookImage&& other) noexcept;
    BookImage& operator=(BookImage&& other) noexcept;

    // The vector of the bytes (a borrowed image copies them into it first);
    // empty while they are kept in external storage.
    const std::vector<std::uint8_t>& bytes() const;
    std::vector<std::uint8_t>& bytes();
    // The number of bytes, wherever they are.
    std::size_t size() const;

    // Moves the bytes into `storage` (kImageSize bytes that the caller owns
    // and keeps until takeBack), so that they can live in a memory arena.
    // A borrowed image is copied a part at a time, and `copied` is told
    // after each part how many of the borrowed bytes have been copied so
    // far, so that their pages can be given back meanwhile.
    using CopiedBytes = std::function<void(const std::uint8_t* borrowed, std::size_t copiedSoFar)>;
    void placeIn(std::uint8_t* storage, const CopiedBytes& copied = {});
    // Moves them back into the vector; a borrowed image reads its borrowed
    // bytes again (what changed in the storage is dropped: nothing is ever
    // written back).
    void takeBack();
    // Copies another image's bytes over these, where they are kept now (the
    // vector or the external storage), so that the storage stays the same.
    void copyBytesFrom(const BookImage& other);
    bool inExternalStorage() const { return external_ != nullptr; }
    // The borrowed bytes, or null.
    const std::uint8_t* borrowedBytes() const { return borrowed_; }

    // Raw access, bounded: outside the area a record byte reads 0 and a text
    // byte reads CR, so a decoder that walks off a line stops there.
    std::uint8_t recordByte(std::size_t offset) const { return offset < kRecordSize ? data()[offset] : 0; }
    std::uint16_t recordWord(std::size_t offset) const {
        return static_cast<std::uint16_t>(recordByte(offset) | (recordByte(offset + 1) << 8));
    }
    void setRecordByte(std::size_t offset, std::uint8_t v) { if (offset < kRecordSize) data()[offset] = v; }
    void setRecordWord(std::size_t offset, std::uint16_t v) {
        setRecordByte(offset, static_cast<std::uint8_t>(v & 0xFF));
        setRecordByte(offset + 1, static_cast<std::uint8_t>(v >> 8));
    }
    // 0-based offset into the PackedText.
    std::uint8_t textByte(std::size_t offset) const {
        return offset < kPackedTextSize ? data()[kRecordSize + offset] : kCR;
    }
    const std::uint8_t* packedText() const { return data() + kRecordSize; }
    // A string field at a record offset: length byte then characters, cut to capacity.
    std::string recordString(std::size_t offset, int capacity) const;
    void setRecordString(std::size_t offset, int capacity, std::string_view s);

    // Settings.
    std::uint8_t leftMargin() const { return recordByte(rec::leftMargin); }
    std::uint8_t defaultScheme() const { return recordByte(rec::defaultScheme); }
    void setDefaultScheme(std::uint8_t v) { setRecordByte(rec::defaultScheme, v); }
    std::uint8_t bookBarAttr() const { return recordByte(rec::bookBarAttr); }
    std::uint8_t bookNormalAttr() const { return recordByte(rec::bookNormalAttr); }
    std::uint8_t bookBoldAttr() const { return recordByte(rec::bookBoldAttr); }
    std::uint8_t bookItalicAttr() const { return recordByte(rec::bookItalicAttr); }
    std::uint8_t bookUnderlineAttr() const { return recordByte(rec::bookUnderlineAttr); }
    std::uint8_t menuWindowAttr() const { return recordByte(rec::menuWindowAttr); }
    std::uint8_t menuHighlightAttr() const { return recordByte(rec::menuHighlightAttr); }
    std::string shortTitle() const { return recordString(rec::shortTitle, kShortTitleCapacity); }
    std::uint8_t titleLineCount() const { return recordByte(rec::titleLineCount); }
    std::string titleLine(int i) const;  // 1..3
    std::uint8_t menuStyle() const { return recordByte(rec::menuStyle); }
    void setMenuStyle(std::uint8_t v) { setRecordByte(rec::menuStyle, v); }
    std::uint8_t sectionTitleCount() const { return recordByte(rec::sectionTitleCount); }
    std::string sectionTitle(int i) const;  // 1..56
    void setSectionTitle(int i, std::string_view title);
    std::uint16_t lineCount() const { return recordWord(rec::lineCount); }
    // LineIndex entry n (1..16800): 0-based offset of the line in the PackedText.
    std::uint16_t lineIndex(int n) const;
    std::uint8_t sectionCount() const { return recordByte(rec::sectionCount); }
    std::uint16_t sectionStart(int i) const;  // SectionTable entry 1..140
    std::uint8_t packedFlag() const { return recordByte(rec::packedFlag); }
    std::uint8_t infoLineCount() const { return recordByte(rec::infoLineCount); }
    std::string infoLine(int i) const;  // 1..10
    std::uint8_t outputPermission() const { return recordByte(rec::outputPermission); }
    std::uint8_t hiddenChar() const { return recordByte(rec::hiddenChar); }
    std::uint8_t menuScreenFlag() const { return recordByte(rec::menuScreenFlag); }
    std::uint8_t menuScreenLines() const { return recordByte(rec::menuScreenLines); }

    // TextDictionary entry k (0..127): its letter group (at most 6 bytes).
    std::string_view dictionaryEntry(int k) const;

private:
    struct Borrowed {};
    BookImage(Borrowed, const std::uint8_t* bytes);
    const std::uint8_t* data() const {
        if (external_ != nullptr) return external_;
        return borrowed_ != nullptr ? borrowed_ : bytes_.data();
    }
    std::uint8_t* data() {
        if (external_ != nullptr) return external_;
        own();
        return bytes_.data();
    }
    // A borrowed image without storage copies its bytes into the vector.
    void own() const;

    mutable std::vector<std::uint8_t> bytes_;
    mutable const std::uint8_t* borrowed_ = nullptr;
    std::uint8_t* external_ = nullptr;
};

}  // namespace quire
