// The built-in sample book: its image, made at build time from
// examples/sample-book.md by quire-make, and the same as a BookImage.
// Both live in the quire_sample library.
#pragma once

#include "book/BookImage.h"

namespace quire {
extern const unsigned char kSampleImage[kImageSize];
BookImage sampleBook();
}  // namespace quire
