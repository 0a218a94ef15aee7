// Packing figures of quire-make. PackShare: the packed size as a share of
// the raw text (counter share_pct; raw is the unpacked text area, a CR per
// line) for the GPL-3 and Apache-2.0 texts line for line and for the sample
// book, with the share of the first dictionary choice before the swaps
// beside it. BuildLargestBook: the time to build the largest book that
// fits, the licence texts Debian installs after one another, cut to the
// most lines whose packed text fits the 64,512-byte area.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/quire-make/Assemble.h"

namespace {

using namespace quire::make;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

BuiltBook build(const std::string& source, int swapTrials) {
    Diagnostics d;
    const BookSource parsed = parseSource(source, {}, d);
    BuiltBook book;
    if (!d.hasErrors()) {
        AssembleOptions options;
        options.swapTrials = swapTrials;
        book = assembleBook(parsed, d, options);
    }
    return book;
}

std::string rawBlock(const std::string& text) { return "```raw\n" + text + "```\n"; }

double share(const BuiltBook& b) {
    return b.stats.rawBytes ? 100.0 * static_cast<double>(b.stats.packedBytes) / static_cast<double>(b.stats.rawBytes)
                            : 0.0;
}

std::string sourceFor(int which) {
    const std::string licences = QUIRE_LICENSES_DIR;
    switch (which) {
        case 0: return rawBlock(readText(licences + "/GPL-3"));
        case 1: return rawBlock(readText(licences + "/Apache-2.0"));
        default: return readText(QUIRE_SOURCE_DIR "/examples/sample-book.txt");
    }
}

void PackShare(benchmark::State& state) {
    const std::string source = sourceFor(static_cast<int>(state.range(0)));
    BuiltBook book;
    for (auto _ : state) {
        book = build(source, 400);
        benchmark::DoNotOptimize(book.stats.packedBytes);
    }
    if (!book.ok) {
        state.SkipWithError("the book does not build");
        return;
    }
    state.counters["raw"] = static_cast<double>(book.stats.rawBytes);
    state.counters["packed"] = static_cast<double>(book.stats.packedBytes);
    state.counters["share_pct"] = share(book);
    state.counters["first_choice_pct"] = share(build(source, 0));
}
BENCHMARK(PackShare)->ArgName("gpl3_apache_sample")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The licence texts after one another, cut to the most lines that fit.
const std::string& largestSource(std::size_t& linesUsed) {
    static std::string source;
    static std::size_t used = 0;
    if (source.empty()) {
        const std::string dirName = QUIRE_LICENSES_DIR;
        std::vector<std::string> files;
        if (DIR* dir = opendir(dirName.c_str())) {
            while (dirent* e = readdir(dir)) {
                const std::string path = dirName + "/" + e->d_name;
                struct stat st;
                if (e->d_name[0] != '.' && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
            }
            closedir(dir);
        }
        std::sort(files.begin(), files.end());
        std::vector<std::string> lines;
        for (const std::string& f : files) {
            std::istringstream in(readText(f));
            for (std::string l; std::getline(in, l);) lines.push_back(l);
        }
        auto sourceOf = [&](std::size_t n) {
            std::string text;
            for (std::size_t i = 0; i < n; ++i) text += lines[i] + "\n";
            return rawBlock(text);
        };
        std::size_t low = 0, high = lines.size();
        while (low < high) {
            const std::size_t mid = (low + high + 1) / 2;
            if (build(sourceOf(mid), 400).ok) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        used = low;
        source = sourceOf(low);
    }
    linesUsed = used;
    return source;
}

void BuildLargestBook(benchmark::State& state) {
    std::size_t lines = 0;
    const std::string& source = largestSource(lines);
    BuiltBook book;
    for (auto _ : state) {
        book = build(source, 400);
        benchmark::DoNotOptimize(book.stats.packedBytes);
    }
    if (!book.ok) {
        state.SkipWithError("the largest book does not build");
        return;
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["raw"] = static_cast<double>(book.stats.rawBytes);
    state.counters["packed"] = static_cast<double>(book.stats.packedBytes);
    state.counters["share_pct"] = share(book);
}
BENCHMARK(BuildLargestBook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
