// The image in the program's .quire_book section as a BookImage. The
// section's bytes are the sample book when the compiler sees them but may be
// another book when the program runs, so they are read through a pointer
// whose value an empty asm statement hides from the optimiser. The viewer
// borrows them (read in place, no copy); the tests get a copy of their own.
#include <vector>

#include "book/SampleImage.h"

namespace quire {

namespace {

const unsigned char* sectionBytes() {
    const unsigned char* bytes = kSampleImage;
    asm volatile("" : "+r"(bytes));
    return bytes;
}

}  // namespace

BookImage embeddedBook() { return BookImage::borrow(sectionBytes()); }

BookImage sampleBook() {
    const unsigned char* bytes = sectionBytes();
    return BookImage(std::vector<std::uint8_t>(bytes, bytes + kImageSize));
}

}  // namespace quire
