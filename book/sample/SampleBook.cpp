// The image in the program's .quire_book section as a BookImage. The
// section's bytes are the sample book when the compiler sees them but may be
// another book when the program runs, so they are read through a pointer
// whose value an empty asm statement hides from the optimiser.
#include <vector>

#include "book/SampleImage.h"

namespace quire {

BookImage embeddedBook() {
    const unsigned char* bytes = kSampleImage;
    asm volatile("" : "+r"(bytes));
    return BookImage(std::vector<std::uint8_t>(bytes, bytes + kImageSize));
}

BookImage sampleBook() { return embeddedBook(); }

}  // namespace quire
