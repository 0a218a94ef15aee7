// For end-to-end tests: a copy of the built viewer with a book image and its
// trailer appended, as a book travels.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "book/Binding.h"

namespace quire::e2e {

// Writes the copy under the test's temporary directory and returns its path.
// `offsetShift` moves the trailer's offset off the true one (a trailer that
// does not fit).
inline std::string bindCopy(const std::string& name, const std::vector<std::uint8_t>& image,
                            std::int64_t offsetShift = 0) {
    const std::string path = ::testing::TempDir() + "/" + name;
    std::ifstream in(QUIRE_EXE, std::ios::binary);
    std::vector<char> viewer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(viewer.data(), static_cast<std::streamsize>(viewer.size()));
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    const auto trailer = makeTrailer(static_cast<std::uint64_t>(static_cast<std::int64_t>(viewer.size()) + offsetShift));
    out.write(reinterpret_cast<const char*>(trailer.data()), static_cast<std::streamsize>(trailer.size()));
    out.close();
    ::chmod(path.c_str(), 0755);
    return path;
}

}  // namespace quire::e2e
