/* Decoding speed of the book image: every line of a full book (16,800 lines
 * filling all 64,512 bytes of packed text, made with the book builder) and
 * every line of the sample book, through lineText as find and output use it. */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "book/BookBuilder.h"
#include "book/SampleImage.h"
#include "book/LineDecoder.h"
#include "book/Validator.h"

namespace {

using quire::BookImage;

// Bytes of a packed line: letters, spaces, dictionary codes and toggles, in
// a fixed pseudo-random mix.
std::string packedBytes(std::size_t length, unsigned& seed) {
    // The seed is passed by reference and advances once per byte, so each line carries on the
    // sequence of the line before it and the same starting seed gives the same book on every run.
    static const char plain[] = "abcdefghijklmnopqrstuvwxyz     ,.";
    static const std::uint8_t toggles[] = {0x06, 0x05, 0x10, 0x11, 0x03, 0x04};
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = (seed >> 16) % 100;
        if (r < 45) {
            // These codes run from 0x7F to 0xFE, 128 values, as many as the dictionary entries
            // fullBook defines.
            s.push_back(static_cast<char>(0x7F + (seed >> 8) % 128));
        } else if (r < 48) {
            s.push_back(static_cast<char>(toggles[(seed >> 8) % 6]));
        } else if (r < 49) {
            s.push_back('\t');
        } else {
            s.push_back(plain[(seed >> 8) % (sizeof plain - 1)]);
        }
    }
    return s;
}

BookImage fullBook() {
    quire::BookBuilder b;
    static const char* groups[] = {"the", "and", "ing", "ion", "tion", "ent", "her", "for", "that", "with"};
    for (int k = 0; k < 128; ++k) {
        std::string g = groups[k % 10];
        // The letter moves on after every ten entries, which keeps all 128 distinct: k = 127 gives
        // "for" and 'm', so "form".
        g.push_back(static_cast<char>('a' + k / 10));
        b.dictionaryEntry(k, g.substr(0, 6));
    }
    // 16,800 lines share 64,512 - 16,800 bytes besides their CRs.
    const std::size_t lines = quire::kMaxLines;
    std::size_t left = quire::kPackedTextSize - lines;
    static const std::size_t pattern[] = {0, 2, 5, 1, 3, 8, 0, 2, 4, 1};
    unsigned seed = 1;
    for (std::size_t n = 1; n <= lines; ++n) {
        const std::size_t linesAfter = lines - n;
        std::size_t len = pattern[n % 10];
        // A line of cells is charged 7 bytes besides its CR and replaces a line that would be
        // empty, since pattern[0] is 0. The last 200 lines hold none, so they can absorb the
        // remainder.
        if (n % 50 == 0 && linesAfter >= 200) {
            b.cellLine({{0x1F, '=', 40}, {0x1E, '-', 40}});
            left -= 7;
            continue;
        }
        if (linesAfter < 200) len = left / (linesAfter + 1);  // spread the rest over the last lines
        len = std::min(len, left);
        b.line(packedBytes(len, seed));
        left -= len;
    }
    const BookImage book = b.build();
    const std::string problem = validateBook(book);
    const std::size_t end = book.lineIndex(book.lineCount());
    // The counter left only tracks what was meant to go in, so the built image is checked too: its
    // last text byte must be a CR.
    if (!b.error().empty() || !problem.empty() || book.lineCount() != lines || left != 0 ||
        book.textByte(quire::kPackedTextSize - 1) != quire::kCR || end >= quire::kPackedTextSize) {
        std::fprintf(stderr, "decode_bench: the full book is not full or not sound: %s %s (left %zu)\n",
                     b.error().c_str(), problem.c_str(), left);
        std::abort();
    }
    return book;
}

void decodeAll(benchmark::State& state, const BookImage& book, bool keepToggles) {
    quire::DecoderState decoder;
    const int lines = book.lineCount();
    std::size_t chars = 0;
    for (auto _ : state) {
        for (int n = 1; n <= lines; ++n) {
            const std::string text = quire::lineText(book, decoder, n, keepToggles);
            chars += text.size();
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * lines);
    state.counters["chars/book"] = static_cast<double>(chars) / static_cast<double>(state.iterations());
}

void BM_DecodeFullBook(benchmark::State& state) {
    // The library may call this function several times, for each argument and while it settles the
    // iteration count; the static builds the book once, outside the timed loop.
    static const BookImage book = fullBook();
    decodeAll(state, book, state.range(0) != 0);
}
BENCHMARK(BM_DecodeFullBook)->Arg(0)->Arg(1)->ArgName("keepToggles")->Unit(benchmark::kMillisecond);

void BM_DecodeSampleBook(benchmark::State& state) {
    static const BookImage book = quire::sampleBook();
    decodeAll(state, book, false);
}
BENCHMARK(BM_DecodeSampleBook)->Unit(benchmark::kMicrosecond);

void BM_ValidateFullBook(benchmark::State& state) {
    static const BookImage book = fullBook();
    // fullBook aborts on a book with a problem, so this times a validation that finds none.
    for (auto _ : state) benchmark::DoNotOptimize(quire::validateBook(book));
}
BENCHMARK(BM_ValidateFullBook)->Unit(benchmark::kMicrosecond);

}  // namespace
