/* libFuzzer target for quire-make's binding of a viewer: the input rewrites
 * the first bytes (every header) of a small ELF viewer (fuzz/SeedElf.h);
 * input beyond kElfHeadArea bytes is appended to the file, so that the old
 * trailer at its end is read too. On that file the section lookup, the
 * image read, the cut of the unloaded sections and the binding must stay
 * inside the file (the address sanitizer watches) and keep their word:
 *
 *   - a section found lies inside the file;
 *   - an image read is one image long;
 *   - a bound book carries exactly the image bound, and binding it again
 *     with another image gives that image. */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "book/Binding.h"
#include "book/BookImage.h"
#include "fuzz/SeedElf.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "binding_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> base = quire::fuzzing::seedElf(true, false);
    std::vector<std::uint8_t> file = base;
    const std::size_t head = std::min(size, quire::fuzzing::kElfHeadArea);
    std::copy(data, data + head, file.begin());
    file.insert(file.end(), data + head, data + size);

    const quire::BookSection section = quire::findBookSection(file);
    if (section.error.empty() && (section.offset > file.size() || file.size() - section.offset < quire::kImageSize)) {
        fail("the section lies outside the file");
    }
    std::string error;
    const std::vector<std::uint8_t> inFile = quire::imageInExecutable(file, error);
    if (error.empty() && inFile.size() != quire::kImageSize) fail("an image of the wrong size");
    error.clear();
    quire::stripUnloadedSections(file, error);

    std::vector<std::uint8_t> image(quire::kImageSize, 0x5A), other(quire::kImageSize, 0xA5);
    error.clear();
    const std::vector<std::uint8_t> bound = quire::bindImage(file, image, error);
    if (!error.empty()) return 0;
    if (quire::imageInExecutable(bound, error) != image || !error.empty()) fail("the bound book lost its image", error);
    const std::vector<std::uint8_t> again = quire::bindImage(bound, other, error);
    if (!error.empty()) fail("a bound book cannot be bound again", error);
    if (quire::imageInExecutable(again, error) != other) fail("the rebound book lost its image", error);
    return 0;
}
