// Building books with quire-make's own library. PackShare: the time to make
// a book and its packed size as a share of the raw text (counter share_pct;
// raw is the unpacked text area, a CR per line), with the share of the first
// dictionary choice before the swaps beside it, for GPL-3 and Apache-2.0 as
// plain text, the sample book and the largest Markdown README under
// /usr/share/doc. BuildLargestBook: the licence texts Debian installs after
// one another as plain text, cut to the most lines whose packed text fits;
// XzLargestBook: xz -9 on the same text, side by side.
// Corpus: every README and .md under /usr/share/doc (uncompressed), with the
// counts of books made, refused for size and failed otherwise.
// Characters: a Markdown text of some 60 KB in ASCII, in the code page's own
// accented letters, and in Cyrillic, Greek and Chinese with emoji, check
// marks and shortcodes, read into book lines (the reader alone, without
// packing: what the transliteration costs; the first two never make the
// transliterator).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/quire-make/Assemble.h"
#include "tools/quire-make/DocCorpus.h"
#include "tools/quire-make/Reader.h"
#include "tools/quire-make/Split.h"

namespace {

using namespace quire::make;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

BuiltBook build(const std::string& source, const std::string& name, int swapTrials, Diagnostics* out = nullptr) {
    Diagnostics d;
    ReadOptions read;
    read.name = name;
    const BookSource parsed = readSource(source, read, d);
    BuiltBook book;
    if (!d.hasErrors()) {
        AssembleOptions options;
        options.swapTrials = swapTrials;
        book = assembleBook(parsed, d, options);
    }
    if (out) *out = d;
    return book;
}

double share(const BuiltBook& b) {
    return b.stats.rawBytes ? 100.0 * static_cast<double>(b.stats.packedBytes) / static_cast<double>(b.stats.rawBytes)
                            : 0.0;
}

// The regular files directly in `dir`.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(path);
    }
    closedir(d);
    return out;
}

std::vector<std::string> corpusFiles() { return corpusTexts("/usr/share/doc"); }

// The largest README*.md of the corpus that makes a book.
const std::string& largeReadme() {
    static std::string path;
    if (path.empty()) {
        std::size_t best = 0;
        for (const std::string& f : corpusFiles()) {
            const std::string base = f.substr(f.rfind('/') + 1);
            if (base.rfind("README", 0) != 0 || base.size() < 3 || base.substr(base.size() - 3) != ".md") continue;
            const std::string text = readText(f);
            if (text.size() > best && build(text, f, 0).ok) {
                best = text.size();
                path = f;
            }
        }
    }
    return path;
}

void PackShare(benchmark::State& state) {
    const std::string licences = QUIRE_LICENSES_DIR;
    std::string name;
    switch (state.range(0)) {
        case 0: name = licences + "/GPL-3"; break;
        case 1: name = licences + "/Apache-2.0"; break;
        case 2: name = QUIRE_SOURCE_DIR "/examples/sample-book.md"; break;
        default: name = largeReadme(); break;
    }
    const std::string source = readText(name);
    BuiltBook book;
    for (auto _ : state) {
        book = build(source, name, 400);
        benchmark::DoNotOptimize(book.stats.packedBytes);
    }
    if (!book.ok) {
        state.SkipWithError("the book does not build");
        return;
    }
    state.SetLabel(name.substr(name.rfind('/', name.rfind('/') - 1) + 1));
    state.counters["source_bytes"] = static_cast<double>(source.size());
    state.counters["raw"] = static_cast<double>(book.stats.rawBytes);
    state.counters["packed"] = static_cast<double>(book.stats.packedBytes);
    state.counters["share_pct"] = share(book);
    state.counters["first_choice_pct"] = share(build(source, name, 0));
}
BENCHMARK(PackShare)->ArgName("gpl3_apache_sample_readme")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The licence texts after one another, cut to the most lines that fit.
const std::string& largestSource(std::size_t& linesUsed) {
    static std::string source;
    static std::size_t used = 0;
    if (source.empty()) {
        std::vector<std::string> names = filesIn(QUIRE_LICENSES_DIR);
        std::sort(names.begin(), names.end());
        std::vector<std::string> lines;
        for (const std::string& f : names) {
            std::istringstream in(readText(f));
            for (std::string l; std::getline(in, l);) lines.push_back(l);
        }
        auto sourceOf = [&](std::size_t n) {
            std::string text;
            for (std::size_t i = 0; i < n; ++i) text += lines[i] + "\n";
            return text;
        };
        std::size_t low = 0, high = lines.size();
        while (low < high) {
            const std::size_t mid = (low + high + 1) / 2;
            if (build(sourceOf(mid), "licences.txt", 400).ok) {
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
        book = build(source, "licences.txt", 400);
        benchmark::DoNotOptimize(book.stats.packedBytes);
    }
    if (!book.ok) {
        state.SkipWithError("the largest book does not build");
        return;
    }
    state.counters["source_bytes"] = static_cast<double>(source.size());
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["raw"] = static_cast<double>(book.stats.rawBytes);
    state.counters["packed"] = static_cast<double>(book.stats.packedBytes);
    state.counters["share_pct"] = share(book);
}
BENCHMARK(BuildLargestBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// Beside it, what a reader would otherwise wait for: xz -9 compressing the
// same text (the packer should take at most three times as long).
// Times xz -9 compressing `text` (written to a file of its own first).
void timeXz(benchmark::State& state, const std::string& text) {
    char path[] = "/tmp/quire-pack-bench-XXXXXX";
    const int fd = mkstemp(path);
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) close(fd);
    if (!written) {
        if (fd >= 0) unlink(path);
        state.SkipWithError("cannot write the text for xz");
        return;
    }
    const std::string command = std::string("xz -9 -c ") + path + " > /dev/null";
    bool ok = true;
    for (auto _ : state) ok = ok && std::system(command.c_str()) == 0;
    unlink(path);
    if (!ok) state.SkipWithError("xz -9 failed (is xz-utils installed?)");
    state.counters["source_bytes"] = static_cast<double>(text.size());
}

void XzLargestBook(benchmark::State& state) {
    std::size_t lines = 0;
    timeXz(state, largestSource(lines));
}
BENCHMARK(XzLargestBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// About 60 KB of paragraphs of one kind of text.
std::string charactersText(int kind) {
    static const char* const kParagraphs[] = {
        "The quick brown fox jumps over the lazy dog, and the tide tables say when the water is high.",
        "Caf\u00e9 cr\u00e8me, na\u00efve \u00fcber \u00e5ngstr\u00f6m: d\u00e9j\u00e0 vu \u00e0 la fa\u00e7on "
        "d'\u00e9t\u00e9, se\u00f1or, \u00bd \u00b1 \u00b0.",
        "\u041c\u043e\u0441\u043a\u0432\u0430 \u0438 \u0391\u03b8\u03ae\u03bd\u03b1, \u4e2d\u6587 "
        "\u201cquoted\u201d \u2714 \u274c \U0001F680 :heavy_check_mark: :x: \u2014 \u0417\u0434\u0440\u0430"
        "\u0432\u0441\u0442\u0432\u0443\u0439, \u03ba\u03cc\u03c3\u03bc\u03b5.",
    };
    std::string text = "# Characters\n\n";
    while (text.size() < 60000) text += std::string(kParagraphs[kind]) + "\n\n";
    return text;
}

void Characters(benchmark::State& state) {
    const std::string source = charactersText(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        Diagnostics d;
        ReadOptions read;
        read.name = "characters.md";
        lines = readSource(source, read, d).lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["source_bytes"] = static_cast<double>(source.size());
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(Characters)->ArgName("ascii_cp437_other")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// `man bash` as text, made into a book of volumes, and xz -9 on the same
// text, side by side.
const std::string& bashManual() {
    static const std::string text = bashManualText();
    return text;
}

void MakeBashManual(benchmark::State& state) {
    const std::string& text = bashManual();
    if (text.size() < 100000) {
        state.SkipWithError("man bash gives no text here");
        return;
    }
    std::size_t volumes = 0, packed = 0;
    for (auto _ : state) {
        Diagnostics d;
        ReadOptions read;
        read.name = "bash.txt";
        read.sectionLimit = read.sectionTitleLimit = 1 << 30;
        const MadeVolumes made = makeVolumes(readSource(text, read, d), SplitPoints::Lines, d);
        volumes = made.volumes.size();
        packed = 0;
        for (const BuiltBook& b : made.volumes) packed += b.stats.packedBytes;
    }
    state.counters["source_bytes"] = static_cast<double>(text.size());
    state.counters["volumes"] = static_cast<double>(volumes);
    state.counters["packed"] = static_cast<double>(packed);
}
BENCHMARK(MakeBashManual)->Unit(benchmark::kMillisecond)->Iterations(1);

void XzBashManual(benchmark::State& state) {
    const std::string& text = bashManual();
    if (text.size() < 100000) {
        state.SkipWithError("man bash gives no text here");
        return;
    }
    timeXz(state, text);
}
BENCHMARK(XzBashManual)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every README and .md of /usr/share/doc made into a book, once.
void Corpus(benchmark::State& state) {
    const std::vector<std::string> names = corpusFiles();
    std::vector<std::string> texts;
    for (const std::string& f : names) texts.push_back(readText(f));
    int made = 0, tooLarge = 0, failed = 0;
    for (auto _ : state) {
        made = tooLarge = failed = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            Diagnostics d;
            const BuiltBook b = build(texts[i], names[i], 400, &d);
            if (b.ok) {
                ++made;
            } else if (d.format().find("too large for a book") != std::string::npos) {
                ++tooLarge;
            } else {
                ++failed;
            }
        }
    }
    state.counters["files"] = static_cast<double>(names.size());
    state.counters["made"] = made;
    state.counters["too_large"] = tooLarge;
    state.counters["failed"] = failed;
}
BENCHMARK(Corpus)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
