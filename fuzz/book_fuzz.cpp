/* libFuzzer target for the book image: the input is taken as an image (cut
 * or padded with zero bytes to the image size), checked with validateBook,
 * and an accepted image has every line decoded with and without toggles,
 * the menu lines included. Any read outside the image is caught by the
 * address sanitizer. */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "book/BookImage.h"
#include "book/LineDecoder.h"
#include "book/Validator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + std::min(size, quire::kImageSize));
    bytes.resize(quire::kImageSize, 0);
    const quire::BookImage book(std::move(bytes));
    if (!quire::validateBook(book).empty()) return 0;

    quire::DecoderState state;
    int lines = book.lineCount();
    if (book.menuScreenFlag() != 0) lines += book.menuScreenLines();
    for (int n = 1; n <= lines; ++n) {
        for (bool keepToggles : {false, true}) {
            const std::string text = quire::lineTextAt(book, state, n, keepToggles);
            if (text.size() > quire::kDisplayLineCapacity) __builtin_trap();
        }
        if (n <= book.lineCount()) quire::lineText(book, state, n, true);
    }

    // The viewer's row renderer goes here: draw every line of the accepted
    // image (with and without a horizontal shift) into a headless text
    // screen, so that the renderer meets the same images as the decoder.

    return 0;
}
