/* libFuzzer target for the packer on small texts: the input after its first
 * byte is split at LF into segments; the first byte picks the hidden
 * character (bits 0-1: 1Fh, '~', 'e' or ' ') and the number of swap trials
 * (bits 2-5, times 4); bytes 7Fh..FEh are left out, as the book stores a
 * line that holds them without codes. Both the full dictionary choice and the quick one
 * must keep the entry rules (at most 128 distinct groups of 2 to 6 group
 * bytes), and every segment packed with either must expand back to itself
 * in no more bytes than it has. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "book/BookImage.h"
#include "tools/quire-make/Packer.h"

namespace {

using quire::make::Dictionary;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "packer_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

void check(const std::vector<std::string>& segments, const Dictionary& d, std::uint8_t hidden) {
    if (d.entries.size() > quire::kDictionaryEntries) fail("too many entries");
    std::set<std::string> seen;
    for (const std::string& e : d.entries) {
        if (e.size() < static_cast<std::size_t>(quire::make::kMinGroup) ||
            e.size() > static_cast<std::size_t>(quire::make::kMaxGroup)) {
            fail("an entry of the wrong length", e);
        }
        for (char c : e) {
            if (!quire::make::groupByte(static_cast<std::uint8_t>(c), hidden)) fail("an entry with a byte it may not hold", e);
        }
        if (!seen.insert(e).second) fail("an entry twice", e);
    }
    for (const std::string& s : segments) {
        const std::string packed = quire::make::packSegment(s, d);
        if (packed.size() > s.size()) fail("packing made a segment longer", s);
        std::string back;
        for (char c : packed) {
            const auto b = static_cast<std::uint8_t>(c);
            if (b >= quire::kFirstDictionaryCode && b < quire::kFirstDictionaryCode + d.entries.size()) {
                back += d.entries[b - quire::kFirstDictionaryCode];
            } else {
                back.push_back(c);
            }
        }
        if (back != s) fail("a packed segment does not expand to itself", s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    static constexpr std::uint8_t kHidden[4] = {0x1F, '~', 'e', ' '};
    quire::make::ChooseOptions options;
    options.hiddenChar = kHidden[data[0] & 3];
    options.swapTrials = 4 * ((data[0] >> 2) & 15);
    std::vector<std::string> segments(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            segments.emplace_back();
        } else if (!quire::isDictionaryCode(data[i])) {  // (a line with such bytes is stored literally)
            segments.back().push_back(static_cast<char>(data[i]));
        }
    }
    check(segments, quire::make::chooseDictionary(segments, options), options.hiddenChar);
    options.quick = true;
    check(segments, quire::make::chooseDictionary(segments, options), options.hiddenChar);
    return 0;
}
