// Start-up to the first full screen and peak resident set: quire on its
// built-in sample book beside less showing the same text, in one run, each
// in an 80x25 pseudo-terminal. The time is taken from the start of the
// program to the last byte of its first screen (the output then stays quiet
// for 150 ms); the peak resident set comes from wait4 when it has ended.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "bench/PtyRun.h"
#include "book/BookBuilder.h"
#include "book/SampleImage.h"
#include "book/LineDecoder.h"

namespace {
using quire::bench::PtyRun;

// The sample book's lines as plain text, for less.
std::string sampleText() {
    const std::string path = "/tmp/quire-sample-book.txt";
    const quire::BookImage book = quire::sampleBook();
    quire::DecoderState state;
    std::ofstream out(path, std::ios::trunc);
    for (int n = 1; n <= book.lineCount(); ++n) out << quire::lineText(book, state, n, false) << '\n';
    return path;
}

void measure(benchmark::State& state, const std::string& program, const std::vector<std::string>& args,
             std::string_view quitKeys) {
    double totalMs = 0;
    long peakKb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PtyRun run(program, args);
        if (!run.started() || run.readQuiet(150) == 0) {
            state.SkipWithError(("cannot run " + program).c_str());
            return;
        }
        totalMs += std::chrono::duration<double, std::milli>(run.lastByte() - start).count();
        peakKb = std::max(peakKb, run.finish(quitKeys));
    }
    state.counters["first_screen_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["peak_rss_kb"] = static_cast<double>(peakKb);
}

void StartupQuire(benchmark::State& state) { measure(state, quire::bench::quirePath(), {}, "q"); }
void StartupLess(benchmark::State& state) { measure(state, "less", {sampleText()}, "q"); }

BENCHMARK(StartupQuire)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(StartupLess)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
