// The built-in sample book's image, generated at build time.
#pragma once

#include "book/BookImage.h"

namespace quire {
extern const unsigned char kSampleImage[kImageSize];
}  // namespace quire
