// The book image that travels inside the program: the array kSampleImage,
// made at build time from examples/sample-book.md by quire-make, lives in
// the ELF section .quire_book on its own. quire-make binds a book by writing
// its image over that section in a copy of the viewer, so the program reads
// whichever book it carries from its own memory. All of it lives in the
// quire_sample library.
#pragma once

#include "book/BookImage.h"

// Puts the image in its own allocated section, kept by the compiler, by the
// linker's section garbage collection and by strip. (The address sanitizer
// would pad the section past one image.)
#if defined(__has_attribute)
#if __has_attribute(retain)
#define QUIRE_BOOK_RETAIN , retain
#endif
#endif
#ifndef QUIRE_BOOK_RETAIN
#define QUIRE_BOOK_RETAIN
#endif
#if defined(__clang__)
#define QUIRE_BOOK_SECTION __attribute__((section(".quire_book"), used, no_sanitize("address") QUIRE_BOOK_RETAIN))
#else
#define QUIRE_BOOK_SECTION __attribute__((section(".quire_book"), used QUIRE_BOOK_RETAIN))
#endif

namespace quire {
extern const unsigned char kSampleImage[kImageSize];
// The image in this program's .quire_book section, read through a pointer
// the compiler cannot see through, so that no byte of the sample book is
// folded into the code: the built-in sample book as built, or the book that
// quire-make wrote over it in a bound copy. The image borrows the section's
// bytes: they are read in place, and copied only when changed.
BookImage embeddedBook();
// The built-in sample book, for the tests and benchmarks (programs that
// quire-make never binds, so their section holds the sample book), in a
// vector of its own.
BookImage sampleBook();
}  // namespace quire
