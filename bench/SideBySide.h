// The texts the side-by-side benchmarks show in quire and in less: the
// built-in sample book, and a book of one box-drawn figure whose rows repeat.
// less gets the same lines as UTF-8 text, each glyph as quire shows it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/PtyRun.h"
#include "book/BookImage.h"
#include "book/LineDecoder.h"
#include "book/SampleImage.h"
#include "pc/CodePage437.h"

namespace quire::bench {

// less from PATH (LESS_EXE names another), or empty when it is not installed.
inline std::string lessPath() {
    if (const char* env = std::getenv("LESS_EXE"); env && *env) return env;
    for (const char* p : {"/usr/bin/less", "/bin/less", "/usr/local/bin/less"}) {
        if (::access(p, X_OK) == 0) return p;
    }
    return {};
}

// The book's lines as a UTF-8 text file at `path`.
inline std::string writeBookText(const BookImage& book, const std::string& path) {
    DecoderState state;
    std::ofstream out(path, std::ios::trunc);
    for (int n = 1; n <= book.lineCount(); ++n) {
        out << glyphsToUtf8(lineText(book, state, n, false)) << '\n';
    }
    return path;
}

struct BenchBook {
    std::string viewer;  // the bound book to run
    std::string text;    // its lines for less
};

inline BenchBook sampleBenchBook() {
    return {quirePath(), writeBookText(sampleBook(), "/tmp/quire-bench-sample.txt")};
}

// A book of one figure: a box of 60 columns whose 200 inner rows repeat. Made
// with quire-make beside quire; empty paths when that fails.
inline BenchBook boxBenchBook() {
    const std::string quire = quirePath();
    const std::string make = quire.substr(0, quire.rfind('/') + 1) + "quire-make";
    const std::string source = "/tmp/quire-bench-box.md";
    {
        std::ofstream out(source, std::ios::trunc);
        out << "---\nshort-title: Boxes\ntitle: Repeated rows\n---\nA figure whose rows repeat.\n\n```\n";
        std::string edge;
        for (int i = 0; i < 60; ++i) edge += "\u2550";
        out << "  \u2554" << edge << "\u2557\n";
        for (int i = 0; i < 200; ++i) out << "  \u2551" << std::string(60, ' ') << "\u2551\n";
        out << "  \u255A" << edge << "\u255D\n```\n\nThe end of the figure.\n";
    }
    const std::string bound = "/tmp/quire-bench-box";
    const std::string image = "/tmp/quire-bench-box.img";
    const std::string command = make + " -q --viewer " + quire + " -o " + bound + " --image " + image + " " + source;
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(image, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != kImageSize) return {};
    return {bound, writeBookText(BookImage(std::move(bytes)), "/tmp/quire-bench-box-lines.txt")};
}

}  // namespace quire::bench
