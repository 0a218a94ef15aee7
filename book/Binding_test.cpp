/* Tests of how a book travels: the .quire_book section found in this very
 * test program (it links the sample book), refused when the ELF headers are
 * damaged, kept when the unloaded sections are cut, and overwritten by
 * binding; the old trailer: round trip, files without a trailer, and
 * trailers whose offset does not fit the file. Offsets and sizes in bytes;
 * the header offsets in the tests are those of a 64-bit little-endian ELF
 * file, the build machine's. */
#include "book/Binding.h"

#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <iterator>

#include "book/BookBuilder.h"
#include "book/BookImage.h"
#include "book/SampleImage.h"

namespace quire {
namespace {

// The offset uses eight different byte values, so a swapped or dropped byte shows. Little-endian
// order puts the lowest byte, 0x08, first.
TEST(Binding, MakeTrailerLayout) {
    const auto t = makeTrailer(0x0102030405060708ull);
    // This has to be an ASSERT: the comparison below takes its length from the trailer, and a
    // longer one would read past the eight expected bytes.
    ASSERT_EQ(t.size(), kTrailerSize);
    EXPECT_EQ(std::string(t.begin(), t.begin() + 8), "QUIREBK1");
    const std::uint8_t offset[] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_TRUE(std::equal(t.begin() + 8, t.end(), offset));
}

TEST(Binding, RoundTrip) {
    // The offsets cover an image at the very start of a file and one at 0xFFFFFFFF, where the
    // image ends beyond what 32 bits can count.
    for (std::uint64_t exe : {0ull, 1ull, 1234567ull, 0xFFFFFFFFull}) {
        const TrailerInfo info = parseTrailer(makeTrailer(exe), exe + kImageSize + kTrailerSize);
        EXPECT_TRUE(info.present);
        EXPECT_EQ(info.offset, exe);
        EXPECT_EQ(info.error, "");
    }
}

// With 116 bytes of tail, the magic must be looked for at byte 100 and not at the front. The file
// size is 500 + 102368 + 16 = 102884, which is exactly what an image at 500 needs.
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
    // Only the last character of the magic differs, and the offset does fit the file size, so the
    // magic alone decides that there is no trailer.
    auto almost = makeTrailer(0);
    almost[7] = '2';
    EXPECT_FALSE(parseTrailer(almost, kImageSize + kTrailerSize).present);
    const std::vector<std::uint8_t> tiny = {'Q', 'U'};
    EXPECT_FALSE(parseTrailer(tiny, 2).present);
    EXPECT_FALSE(parseTrailer({}, 0).present);
    // A missing trailer is a normal case and leaves the error empty; an error is kept for a
    // trailer that is there but does not fit.
    EXPECT_EQ(parseTrailer(plain, 5000).error, "");
}

TEST(Binding, TrailerThatDoesNotFitTheFile) {
    struct Case {
        std::uint64_t offset, fileSize;
    };
    // The fifth offset comes to 2^64 - 102368. Adding the image size wraps to 0 and adding the
    // trailer gives 16, the very file size of the case, so a check that merely compared the sum
    // with the file size would accept it.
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
        // A trailer that does not fit still counts as present, which lets a caller tell a damaged
        // book from a file that never had a trailer.
        EXPECT_TRUE(info.present) << c.offset;
        EXPECT_NE(info.error, "") << c.offset << " " << c.fileSize;
    }
    // An image at 7 would need a file of 7 + 102368 + 16 = 102391 bytes, not 200000. The whole
    // message is compared here, so a change to its wording must be made in both places.
    const TrailerInfo info = parseTrailer(makeTrailer(7), 200000);
    EXPECT_EQ(info.error,
              "the book trailer says the image starts at offset 7, but a 102368-byte image there does not end at "
              "the trailer (file size 200000)");
}

// Reads the running test program through Linux's /proc/self/exe, in binary mode so that no byte is
// translated. The result is empty when the file cannot be opened.
std::vector<std::uint8_t> thisProgram() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds the number from its highest byte down: the bytes 34 12 (hex) with width 2 give 0x12, then
// 0x1234. Nothing checks the range, so `at + width` must lie inside the vector.
std::uint64_t getLe(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}
// The inverse of getLe: writing 0xFF00 with width 2 stores 00, then FF. Bits above the width are
// dropped, and the range is again up to the caller.
void setLe(std::vector<std::uint8_t>& b, std::size_t at, int width, std::uint64_t v) {
    for (int i = 0; i < width; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct SectionHeader {
    std::size_t at;  // where the header lies in the file
    std::uint64_t flags, offset, size;
    std::uint32_t type;
};
// Walks the section table of a 64-bit ELF file: its offset is at byte 40 of the file header, the
// entry count at byte 60, and each entry takes 64 bytes. It trusts these values, so pass only
// undamaged files; the tests damage copies after the positions have been read.
std::vector<SectionHeader> sectionHeaders(const std::vector<std::uint8_t>& f) {
    std::vector<SectionHeader> out;
    const auto shoff = static_cast<std::size_t>(getLe(f, 40, 8));
    for (std::size_t i = 0; i < getLe(f, 60, 2); ++i) {
        const std::size_t h = shoff + 64 * i;
        // The values follow the field order of SectionHeader (flags, offset, size, type), not the
        // order in the file, where the type comes first.
        out.push_back({h, getLe(f, h + 8, 8), getLe(f, h + 24, 8), getLe(f, h + 32, 8),
                       static_cast<std::uint32_t>(getLe(f, h + 4, 4))});
    }
    return out;
}
// The header of the section at file offset `offset`.
std::size_t headerAt(const std::vector<std::uint8_t>& f, std::uint64_t offset) {
    for (const SectionHeader& h : sectionHeaders(f)) {
        // The size is compared too, because a section that is empty or has no data in the file can
        // share its offset with another.
        if (h.offset == offset && h.size == kImageSize) return h.at;
    }
    // 0 can mean "not found" because the ELF file header lies there, never a section header.
    // Callers assert on it before they write relative to the result.
    return 0;
}

TEST(BookSection, HoldsTheSampleBookInThisProgram) {
    const std::vector<std::uint8_t> self = thisProgram();
    // The ELF header of a 64-bit file is 64 bytes long; the check comes before anything indexes
    // into it.
    ASSERT_GE(self.size(), 64u);
    ASSERT_EQ(self[4], 2) << "the tests read the headers of a 64-bit file";
    const BookSection s = findBookSection(self);
    ASSERT_EQ(s.error, "");
    const BookImage sample = sampleBook();
    EXPECT_TRUE(std::equal(sample.bytes().begin(), sample.bytes().end(),
                           self.begin() + static_cast<std::ptrdiff_t>(s.offset)));
    std::string error;
    EXPECT_EQ(imageInExecutable(self, error), sample.bytes());
    EXPECT_EQ(error, "");
}

TEST(BookSection, DamagedHeadersAreRefused) {
    const std::vector<std::uint8_t> self = thisProgram();
    const std::uint64_t book = findBookSection(self).offset;
    // The positions are taken from the intact program. The lambdas below capture them by reference
    // and apply them to a fresh copy, so each case has just one fault.
    const std::size_t header = headerAt(self, book);
    ASSERT_NE(header, 0u);
    const std::size_t shoff = static_cast<std::size_t>(getLe(self, 40, 8));
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // Each message names the check that must catch the damage. Setting the section table to 64
    // bytes before the end leaves room for one header only; a name table index equal to the
    // section count is one past the last; type 8 (NOBITS) marks a section without bytes in the
    // file.
    const Case cases[] = {
        {"not ELF", [](auto& f) { f[1] = 'X'; }, "not an ELF executable"},
        {"cut short", [](auto& f) { f.resize(40); }, "not an ELF executable"},
        {"unknown class", [](auto& f) { f[4] = 3; }, "unknown class or byte order"},
        {"headers past the end", [&](auto& f) { setLe(f, 40, 8, f.size() - 64); }, "outside the file"},
        {"headers wrap around", [&](auto& f) { setLe(f, 40, 8, ~0ull - 10); }, "outside the file"},
        {"too many headers", [&](auto& f) { setLe(f, 60, 2, 0xFF00); }, "outside the file"},
        {"no headers", [&](auto& f) { setLe(f, 60, 2, 0); }, "no usable section headers"},
        {"name table index", [&](auto& f) { setLe(f, 62, 2, getLe(f, 60, 2)); }, "no usable section headers"},
        {"odd header size", [&](auto& f) { setLe(f, 58, 2, 32); }, "sizes this tool does not know"},
        {"name table kind", [&](auto& f) { setLe(f, shoff + 64 * getLe(f, 62, 2) + 4, 4, 1); }, "not a string table"},
        {"section past the end", [&](auto& f) { setLe(f, header + 24, 8, f.size() - 100); }, "lies outside the file"},
        {"section wraps around", [&](auto& f) { setLe(f, header + 32, 8, ~0ull); }, "lies outside the file"},
        {"section too small", [&](auto& f) { setLe(f, header + 32, 8, kImageSize - 1); }, "not a 102368-byte book image"},
        {"section without data", [&](auto& f) { setLe(f, header + 4, 4, 8); }, "not a 102368-byte book image"},
        {"name outside the table", [&](auto& f) { setLe(f, header, 4, 0xFFFFFFF0); }, "no .quire_book section"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> f = self;
        c.damage(f);
        const BookSection s = findBookSection(f);
        EXPECT_NE(s.error.find(c.message), std::string::npos) << c.name << ": " << s.error;
        std::string error;
        // With no trailer at the end of the file, the reader falls back to the section, so the
        // same damage must leave it without an image.
        EXPECT_TRUE(imageInExecutable(f, error).empty()) << c.name;
        EXPECT_NE(error, "") << c.name;
    }
}

// The running viewer reads its book from memory: a section that is not
// loaded, or whose file bytes are not the ones its segment maps to its
// address, would give the bound book to the file and not to the program.
TEST(BookSection, ASectionTheProgramDoesNotLoadIsRefused) {
    const std::vector<std::uint8_t> self = thisProgram();
    const std::uint64_t book = findBookSection(self).offset;
    const std::size_t header = headerAt(self, book);
    ASSERT_NE(header, 0u);
    std::uint64_t text = 0;  // a section of code, at least an image long
    for (const SectionHeader& h : sectionHeaders(self)) {
        // Flag 4 marks executable code. The section must be an image long so that moving the
        // book's offset there stays inside the file, leaving only the segment check to refuse it.
        if ((h.flags & 4) && h.size >= kImageSize) text = h.offset;
    }
    ASSERT_NE(text, 0u);
    const std::size_t phoff = static_cast<std::size_t>(getLe(self, 32, 8));
    const std::size_t phnum = getLe(self, 56, 2);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // Flag 2 says that a section is loaded. Moving the offset by one byte leaves the address as it
    // was, so the two no longer correspond within the segment, even where the bytes might still
    // fall inside it.
    const Case cases[] = {
        {"marked noload", [&](auto& f) { setLe(f, header + 8, 8, getLe(f, header + 8, 8) & ~2ull); },
         "is not loaded into memory"},
        {"offset moved onto the code", [&](auto& f) { setLe(f, header + 24, 8, text); },
         "does not lie inside the segment that loads it"},
        {"offset a byte off", [&](auto& f) { setLe(f, header + 24, 8, book + 1); },
         "does not lie inside the segment that loads it"},
        {"address in no segment", [&](auto& f) { setLe(f, header + 16, 8, 0x7000000000000000ull); },
         "lies in no segment that is loaded"},
        {"segments cut short",
         [&](auto& f) {
             for (std::size_t i = 0; i < phnum; ++i) {
                 const std::size_t h = phoff + 56 * i;
                 // Type 1 is PT_LOAD, and byte 32 of a program header holds the segment's size in
                 // the file. Cutting it to at most 16 bytes leaves the addresses alone, so the
                 // segment is still found but no longer covers the book.
                 if (getLe(f, h, 4) == 1) setLe(f, h + 32, 8, std::min<std::uint64_t>(getLe(f, h + 32, 8), 16));
             }
         },
         "does not lie inside the segment that loads it"},
        {"no program headers", [&](auto& f) { setLe(f, 56, 2, 0); }, "lies in no segment that is loaded"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> f = self;
        c.damage(f);
        const BookSection s = findBookSection(f);
        EXPECT_NE(s.error.find(c.message), std::string::npos) << c.name << ": " << s.error;
        std::string error;
        EXPECT_TRUE(bindImage(f, sampleBook().bytes(), error).empty()) << c.name;
        // bindImage puts its own prefix before the reason from findBookSection, so a viewer that
        // would not load its new book is refused before anything is written.
        EXPECT_NE(error.find("not a quire viewer: its .quire_book section"), std::string::npos) << c.name << ": " << error;
    }
}

TEST(StripUnloadedSections, KeepsEveryLoadedByteAndTheBook) {
    const std::vector<std::uint8_t> self = thisProgram();
    std::string error;
    const std::vector<std::uint8_t> stripped = stripUnloadedSections(self, error);
    ASSERT_EQ(error, "");
    // This needs a test program that still has unloaded sections, such as its symbol table; one
    // that was already stripped would fail here.
    ASSERT_LT(stripped.size(), self.size());
    const auto before = sectionHeaders(self);
    const auto after = sectionHeaders(stripped);
    // The loaded sections keep their headers; one name table follows them.
    ASSERT_GE(after.size(), 2u);
    // Entry 0 is the empty entry that starts every ELF section table and the last is the new name
    // table, so both are left out.
    for (std::size_t i = 1; i + 1 < after.size(); ++i) {
        EXPECT_TRUE(after[i].flags & 2) << i;
        EXPECT_EQ(after[i].offset, before[i].offset) << i;
        EXPECT_EQ(after[i].size, before[i].size) << i;
        // Type 8 (NOBITS) sections, such as .bss, have a size but no bytes in the file, so there
        // is nothing to compare.
        if (after[i].type != 8) {
            const auto from = self.begin() + static_cast<std::ptrdiff_t>(before[i].offset);
            EXPECT_TRUE(std::equal(from, from + static_cast<std::ptrdiff_t>(before[i].size),
                                   stripped.begin() + static_cast<std::ptrdiff_t>(after[i].offset)))
                << i;
        }
    }
    // The name table takes the index of the first unloaded section. With 30 loaded sections it is
    // entry 31, and entry 31 of the original must not be loaded, or the cut would have lost a
    // section.
    EXPECT_FALSE(before[after.size() - 1].flags & 2);
    EXPECT_EQ(after.back().type, 3u);
    EXPECT_EQ(findBookSection(stripped).offset, findBookSection(self).offset);
    // Stripping again changes nothing; a file that is not ELF is refused.
    EXPECT_EQ(stripUnloadedSections(stripped, error), stripped);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(stripUnloadedSections(std::vector<std::uint8_t>(100, 'x'), error).empty());
    EXPECT_EQ(error, "not an ELF executable");
}

TEST(BindImage, WritesTheImageOverTheSection) {
    const std::vector<std::uint8_t> self = thisProgram();
    // The book must differ from the sample already in the section; otherwise reading it back would
    // succeed even if nothing had been written.
    BookBuilder b;
    b.shortTitle("Bound").line("a bound book");
    const std::vector<std::uint8_t> image = b.build().bytes();
    std::string error;
    const std::vector<std::uint8_t> bound = bindImage(self, image, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(imageInExecutable(bound, error), image);
    // The image replaces bytes in place, so binding adds nothing to the size of the stripped
    // viewer.
    EXPECT_EQ(bound.size(), stripUnloadedSections(self, error).size());
    // A viewer that carries a book behind the old trailer loses it.
    std::vector<std::uint8_t> old = self;
    const BookImage sample = sampleBook();
    old.insert(old.end(), sample.bytes().begin(), sample.bytes().end());
    // The image was appended directly to the program, so it starts at the program's old size.
    const auto trailer = makeTrailer(self.size());
    old.insert(old.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(imageInExecutable(old, error), sample.bytes());
    // The result is byte for byte that of binding the bare program, which shows that the appended
    // image and trailer are gone.
    EXPECT_EQ(bindImage(old, image, error), bound);
    EXPECT_EQ(error, "");
    // An image of the wrong size, a damaged trailer or a file without the
    // section is refused.
    EXPECT_TRUE(bindImage(self, std::vector<std::uint8_t>(kImageSize - 1), error).empty());
    EXPECT_NE(error.find("not 102367"), std::string::npos) << error;
    // The last byte is the highest of the offset, so flipping its lowest bit moves the offset by
    // 2^56. The magic stays whole, and the file counts as damaged rather than as one without a
    // trailer.
    old.back() ^= 1;
    // Cleared so that the text checked next can only come from the next call.
    error.clear();
    EXPECT_TRUE(bindImage(old, image, error).empty());
    EXPECT_NE(error.find("damaged book"), std::string::npos) << error;
    error.clear();
    EXPECT_TRUE(bindImage(std::vector<std::uint8_t>(200, 0), image, error).empty());
    EXPECT_EQ(error, "not a quire viewer: not an ELF executable");
}

}  // namespace
}  // namespace quire
