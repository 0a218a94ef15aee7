/* libFuzzer target for the book image: the input is taken as an image, cut
 * to the image size; a shorter input replaces only the first bytes of the
 * sample book's image (so a small input changes the record and keeps the
 * sample's text, and a whole image replaces it all). The image is checked
 * with validateBook, and an accepted image has lines decoded with and
 * without toggles and drawn by the viewer's row renderer. Any read outside
 * the image is caught by the address sanitizer.
 *
 * Each run decodes and draws a bounded number of lines, so that a run takes
 * about the same time whatever the book's length: every line of a book of
 * up to kAllLines lines (menu lines included), and of a longer one the first
 * and last lines and kSpread lines spread evenly between them. A line deep
 * in a long book is reached all the same, since the line index the input
 * writes can point any of the chosen lines at any bytes. */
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

namespace {

constexpr int kAllLines = 48, kEnds = 16, kSpread = 16;

// The lines (1-based, the menu lines after the book's) a run looks at.
std::vector<int> chosenLines(int lines) {
    std::vector<int> out;
    if (lines <= kAllLines) {
        for (int n = 1; n <= lines; ++n) out.push_back(n);
        return out;
    }
    for (int n = 1; n <= kEnds; ++n) out.push_back(n);
    for (int k = 1; k <= kSpread; ++k) out.push_back(kEnds + k * (lines - 2 * kEnds) / (kSpread + 1));
    for (int n = lines - kEnds + 1; n <= lines; ++n) out.push_back(n);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quire::BookImage sample = quire::sampleBook();
    std::vector<std::uint8_t> bytes = sample.bytes();
    std::copy(data, data + std::min(size, quire::kImageSize), bytes.begin());
    const quire::BookImage book(std::move(bytes));
    if (!quire::validateBook(book).empty()) return 0;

    int lines = book.lineCount();
    if (book.menuScreenFlag() != 0) lines += book.menuScreenLines();
    const std::vector<int> chosen = chosenLines(lines);
    quire::DecoderState state;
    for (int n : chosen) {
        for (bool keepToggles : {false, true}) {
            const std::string text = quire::lineTextAt(book, state, n, keepToggles);
            if (text.size() > quire::kDisplayLineCapacity) __builtin_trap();
        }
        if (n <= book.lineCount()) quire::lineText(book, state, n, true);
    }

    // The viewer's row renderer meets the same images: the chosen lines and
    // the row past the end, each with one of the shifts, some marked.
    quire::BookImage image = book;
    quire::HeadlessBackend backend(25);
    quire::Console con(backend);
    quire::startConsole(con);
    quire::Viewer viewer(con, image);
    viewer.st.lineCount = image.lineCount();
    viewer.st.screenRows = 25;
    viewer.margin.assign(image.leftMargin(), ' ');
    const bool pastEnd = book.menuScreenFlag() != 0;
    viewer.st.markFirst = 1;
    viewer.st.markLast = static_cast<std::uint16_t>(lines);
    static constexpr int kShifts[] = {0, 1, 7, 100, 193};
    std::vector<int> rows = chosen;
    rows.push_back(lines + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        viewer.st.horizontalOffset = static_cast<std::uint8_t>(kShifts[i % 5]);
        viewer.st.markOn = i % 3 == 1;
        quire::drawTextRow(viewer, rows[i], 2 + rows[i] % 23, pastEnd);
    }

    return 0;
}
