// The quire-make command: options, reading the source, writing the bound
// book, the image or its C++ form, and the dump. Files are written beside
// their target under a temporary name and renamed into place, so a failed
// run leaves no partial output.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "book/BookImage.h"

namespace quire::make {

// Runs quire-make with the arguments after the program name; the exit code.
int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string helpText();

// Writes `bytes` to `path` through a temporary file in the same directory;
// mode 0755 (less the umask) when executable, else 0644. Empty on success,
// otherwise what went wrong.
std::string writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, bool executable);

// The viewer bytes with the image and its trailer appended. A viewer that
// already carries a book is first cut back to the bare viewer; `error` is
// set when its trailer is damaged.
std::vector<std::uint8_t> bindBook(const std::vector<std::uint8_t>& viewer, const BookImage& image, std::string& error);

// The image of a bound book or of a bare image file; `error` when neither.
BookImage imageOfFile(const std::vector<std::uint8_t>& file, std::string& error);

// The image as C++ source defining quire::kSampleImage (book/SampleImage.h).
std::string imageAsCpp(const BookImage& image, const std::string& sourceName);

}  // namespace quire::make
