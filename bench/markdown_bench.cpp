// Reading Markdown of hostile shapes with quire-make's reader, each at a
// size and at ten times that size, so that the times show whether the
// reader stays linear: one long paragraph, a 999-character link label used
// again and again, block quotes and lists nested deep, emphasis nested
// deep, a paragraph of many links and a long table of links (the targets
// listed near their use).
#include <benchmark/benchmark.h>

#include <string>

#include "tools/quire-make/Reader.h"

namespace {

using quire::make::Diagnostics;
using quire::make::ReadOptions;

std::string repeated(const std::string& s, long n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) out += s;
    return out;
}

std::string shape(int kind, long n) {
    switch (kind) {
        case 0: return repeated("word ", n * 20) + "\n";
        case 1: {
            const std::string label(999, 'L');
            return repeated("[" + label + "] ", n) + "\n\n[" + label + "]: https://example.org\n";
        }
        case 2: return std::string(static_cast<std::size_t>(n), '>') + " x\n";
        case 3: return repeated("- ", n) + "x\n";
        case 4: return std::string(static_cast<std::size_t>(n), '*') + "x" + std::string(static_cast<std::size_t>(n), '*') + "\n";
        case 5: {
            std::string s;
            for (long i = 0; i < n; ++i) s += "[link](https://example.org/" + std::to_string(i) + ") and ";
            return s + "\n";
        }
        default: {
            std::string s = "| key | where |\n|---|---|\n";
            for (long i = 0; i < n; ++i) s += "| k | [site](https://example.org/" + std::to_string(i) + ") |\n";
            return s;
        }
    }
}

void ReadMarkdown(benchmark::State& state) {
    const std::string text = shape(static_cast<int>(state.range(0)), state.range(1));
    ReadOptions options;
    options.name = "bench.md";
    for (auto _ : state) {
        Diagnostics d;
        benchmark::DoNotOptimize(quire::make::readSource(text, options, d));
    }
    state.counters["source_bytes"] = static_cast<double>(text.size());
}

BENCHMARK(ReadMarkdown)
    ->ArgNames({"paragraph_label_quotes_lists_emphasis_links_table", "n"})
    ->ArgsProduct({{0}, {1000, 10000}})
    ->ArgsProduct({{1}, {1000, 10000}})
    ->ArgsProduct({{2, 3, 4}, {3000, 30000}})
    ->ArgsProduct({{5, 6}, {1000, 10000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
