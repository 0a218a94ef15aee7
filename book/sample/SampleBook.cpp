// The built-in sample book as a BookImage, from the image that quire-make
// made at build time from examples/sample-book.md.
#include <vector>

#include "book/SampleImage.h"

namespace quire {

BookImage sampleBook() { return BookImage(std::vector<std::uint8_t>(kSampleImage, kSampleImage + kImageSize)); }

}  // namespace quire
