// quire-make's readers on inputs that once took quadratic time: one plain
// text line of N bytes (PlainLongLine, wrapped into rows), a cells line of N
// runs (CellsLine) and a front matter of N unknown settings
// (UnknownSettings, whose warnings are capped). Each reports its complexity
// over N; ten times the input should take about ten times the time.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/quire-make/Reader.h"

namespace {

using namespace quire::make;

void read(benchmark::State& state, const std::string& text, const char* name) {
    ReadOptions options;
    options.name = name;
    for (auto _ : state) {
        Diagnostics d;
        const BookSource s = readSource(text, options, d);
        benchmark::DoNotOptimize(s.lines.size());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void PlainLongLine(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += "word ";
    read(state, text + "\n", "long.txt");
}
BENCHMARK(PlainLongLine)->RangeMultiplier(10)->Range(200000, 20000000)->Unit(benchmark::kMillisecond)->Complexity();

void CellsLine(benchmark::State& state) {
    std::string text = "```cells\n";
    for (std::int64_t i = 0; i < state.range(0); ++i) text += "'-' ";
    read(state, text + "\n```\n", "cells.md");
}
BENCHMARK(CellsLine)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

void UnknownSettings(benchmark::State& state) {
    std::string text = "---\n";
    for (std::int64_t i = 0; i < state.range(0); ++i) text += "unknown" + std::to_string(i) + ": x\n";
    read(state, text + "---\ntext\n", "keys.md");
}
BENCHMARK(UnknownSettings)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
