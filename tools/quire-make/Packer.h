// Packing a book's text: choosing the 128 letter groups of the dictionary
// for the book's own text, and the optimal parse of a line into letters
// and dictionary codes. A segment is the part of an ordinary line that may
// hold codes (after any program tag or screen-only marker); its bytes are
// code page 437 characters and control bytes. A code is one byte, 7Fh + k
// for entry k, and stands for 2 to 6 characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire::make {

constexpr int kMinGroup = 2, kMaxGroup = 6;

struct Dictionary {
    std::vector<std::string> entries;  // at most 128 letter groups of 2..6 bytes
};

// Whether a byte may stand in a dictionary entry: printable ASCII other than
// the hidden character. Control bytes (toggles, tabs, form feeds) must stay
// visible to the text window, and bytes 7Fh and above only occur in literal
// lines.
bool groupByte(std::uint8_t b, std::uint8_t hiddenChar);

struct ChooseOptions {
    std::uint8_t hiddenChar = 0x1F;
    int swapTrials = 400;  // full re-parses spent on improving the first choice
    // No parse at all: the 128 groups that occur most (weighed by the bytes
    // each occurrence would save) in the first 4 KB of the text, in one
    // counting pass. Much faster, and packs less well.
    bool quick = false;
};

// The dictionary that makes the segments small: a first choice adds, one
// at a time, the group that shortens the optimal parse of the text most
// (estimated from forward and backward parse costs), and swaps then trade
// the least used entries for better groups while the packed size shrinks
// (or, when `quick`, the groups that occur most).
Dictionary chooseDictionary(const std::vector<std::string>& segments, const ChooseOptions& options);

// The segment with codes in place: the fewest bytes the dictionary allows
// (dynamic programming over the segment; a greedy longest match is not
// always shortest). Of two parses as short, the one that uses the entry
// listed first where they part.
std::string packSegment(std::string_view segment, const Dictionary& dictionary);

// packSegment for many segments with one dictionary: the entries are
// sorted by their first byte once, and each is matched as one number.
class SegmentPacker {
public:
    explicit SegmentPacker(const Dictionary& dictionary);
    std::string pack(std::string_view segment) const;

private:
    struct Entry {
        std::uint64_t key = 0, mask = 0;  // the group's bytes, the first in the lowest byte
        std::uint8_t length = 0, code = 0;
    };
    std::array<std::vector<Entry>, 256> byFirst_;
};

// The packed size of the segments in bytes.
std::size_t packedSize(const std::vector<std::string>& segments, const Dictionary& dictionary);

}  // namespace quire::make
