// One run of a trivial program (/bin/true) through the swap engine on an
// arena the size of the viewer's (the book image and the Viewer value):
// with expanded memory, with the swap file, and without swapping. Reports
// wall time per run, the bytes swapped and the peak RSS of the process.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "book/BookImage.h"
#include "launcher/RunProgram.h"
#include "launcher/SwapEngine.h"

namespace {

constexpr std::size_t kArenaBytes = quire::kImageSize + 4096;

void runOnce(benchmark::State& state, int mode) {
    quire::ArenaOwner arena;
    quire::createArena(arena.arena, kArenaBytes);
    for (std::size_t i = 0; i < kArenaBytes; ++i) arena.arena.base[i] = static_cast<std::uint8_t>(i);
    quire::SwapEngine engine;
    quire::initSwapEngine(engine, &arena.arena);
    engine.useExpandedMemory = mode == 0;
    const std::string swapName = (std::filesystem::temp_directory_path() / ("quire-bench-" + std::to_string(::getpid()))).string();
    std::int64_t swapped = 0;
    for (auto _ : state) {
        if (mode == 2) {
            benchmark::DoNotOptimize(quire::plainExec("/bin/true", ""));
            continue;
        }
        if (!quire::initSwap(engine, arena.arena.base + kArenaBytes, swapName)) {
            state.SkipWithError("no swap store");
            break;
        }
        benchmark::DoNotOptimize(quire::execWithSwap(engine, "/bin/true", ""));
        swapped = engine.bytesToSwap;
        quire::shutdownSwap(engine);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["bytes_swapped"] = static_cast<double>(swapped);
    state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void BM_RunWithExpandedMemory(benchmark::State& s) { runOnce(s, 0); }
void BM_RunWithSwapFile(benchmark::State& s) { runOnce(s, 1); }
void BM_RunWithoutSwapping(benchmark::State& s) { runOnce(s, 2); }

BENCHMARK(BM_RunWithExpandedMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunWithSwapFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunWithoutSwapping)->Unit(benchmark::kMicrosecond);

}  // namespace
