/* libFuzzer target for the book image: the input is taken as an image, cut
 * to the image size; a shorter input replaces only the first bytes of the
 * sample book's image (so a small input changes the record and keeps the
 * sample's text, and a whole image replaces it all). The image is checked
 * with validateBook, and an accepted image has every line decoded with and
 * without toggles, the menu lines included. Any read outside the image is
 * caught by the address sanitizer. */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "book/BookImage.h"
#include "book/LineDecoder.h"
#include "book/SampleImage.h"
#include "book/Validator.h"
#include "platform/HeadlessBackend.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quire::BookImage sample = quire::sampleBook();
    std::vector<std::uint8_t> bytes = sample.bytes();
    std::copy(data, data + std::min(size, quire::kImageSize), bytes.begin());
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

    // The viewer's row renderer meets the same images: every line, the menu
    // lines past the end too, unshifted and shifted, plain and marked.
    quire::BookImage image = book;
    quire::HeadlessBackend backend(25);
    quire::Console con(backend);
    quire::startConsole(con);
    quire::Viewer viewer(con, image);
    viewer.st.lineCount = image.lineCount();
    viewer.st.screenRows = 25;
    viewer.margin.assign(image.leftMargin(), ' ');
    const bool pastEnd = book.menuScreenFlag() != 0;
    for (int shift : {0, 1, 7, 100, 193}) {
        viewer.st.horizontalOffset = static_cast<std::uint8_t>(shift);
        viewer.st.markOn = shift == 7;
        viewer.st.markFirst = 1;
        viewer.st.markLast = static_cast<std::uint16_t>(lines);
        for (int n = 1; n <= lines + 1; ++n) quire::drawTextRow(viewer, n, 2 + n % 23, pastEnd);
    }

    return 0;
}
