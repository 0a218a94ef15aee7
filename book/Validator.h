// Checks a book image before anything is drawn: every invariant that the
// decoder, the text window and the menus rely on. The first problem found is
// returned as one line of text; an empty result means the image is sound.
#pragma once

#include <string>

#include "book/BookImage.h"

namespace quire {

std::string validateBook(const BookImage& book);

}  // namespace quire
