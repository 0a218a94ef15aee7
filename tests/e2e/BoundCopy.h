// For end-to-end tests: copies of the built viewer that carry a book, bound
// as quire-make binds it (the image written over the .quire_book section of
// the stripped copy) or as earlier builds did (appended, with the trailer).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "book/Binding.h"
#include "book/BookBuilder.h"

namespace quire::e2e {

inline std::vector<std::uint8_t> builtViewer() {
    std::ifstream in(QUIRE_EXE, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes an executable under the test's temporary directory; its path.
// ctest runs the tests of one file in parallel processes that may bind the
// same name: the copy is written beside it and renamed into place, so a
// test never runs a file another one is still writing.
inline std::string writeExecutable(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + "/" + name;
    const std::string partial = path + ".part-" + std::to_string(::getpid());
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ::chmod(partial.c_str(), 0755);
    std::rename(partial.c_str(), path.c_str());
    return path;
}

// A copy of the viewer with `image` in its .quire_book section.
inline std::string bindCopy(const std::string& name, const std::vector<std::uint8_t>& image) {
    std::string error;
    const std::vector<std::uint8_t> bound = bindImage(builtViewer(), image, error);
    EXPECT_EQ(error, "");
    return writeExecutable(name, bound);
}

// A copy of the viewer with `image` and the old trailer appended.
// `offsetShift` moves the trailer's offset off the true one (a trailer that
// does not fit).
inline std::string appendCopy(const std::string& name, const std::vector<std::uint8_t>& image,
                              std::int64_t offsetShift = 0) {
    std::vector<std::uint8_t> bytes = builtViewer();
    const auto offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes.size()) + offsetShift);
    bytes.insert(bytes.end(), image.begin(), image.end());
    const std::vector<std::uint8_t> trailer = makeTrailer(offset);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return writeExecutable(name, bytes);
}

// A copy of the viewer with a book of one program tag line and a line after
// it; returns its path.
inline std::string bindTagBook(const std::string& name, const std::string& tagLine) {
    BookBuilder b;
    b.shortTitle("Tag book").packed(false);
    b.line(tagLine);
    b.line("after the tag");
    return bindCopy(name, b.build().bytes());
}

}  // namespace quire::e2e
