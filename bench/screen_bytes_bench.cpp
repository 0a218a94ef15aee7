// Terminal output per action: runs the built quire (the sample book) in an
// 80x25 pseudo-terminal with TERM=xterm-256color and counts the bytes it
// writes for the first screen, Enter from the section menu to the text, one
// line down, one page down and Alt+C. The figures are byte counts, not
// times: they are reported as counters of a single iteration.
//
// quire is looked for beside the build's bench folder (../quire from this
// executable); QUIRE_EXE in the environment names another one.
//
// The pseudo-terminal is read here directly with the C library (the byte
// count needs no terminal model), so this benchmark links nothing beyond
// what the benchmark folder gives every benchmark.
#include <benchmark/benchmark.h>

#include "bench/PtyRun.h"

namespace {
using quire::bench::PtyRun;
using quire::bench::quirePath;

void ScreenBytes80x25(benchmark::State& state) {
    const std::string program = quirePath();
    for (auto _ : state) {
        PtyRun run(program);
        if (!run.started()) {
            state.SkipWithError("cannot start quire in a pseudo-terminal");
            return;
        }
        const std::size_t first = run.readQuiet();
        if (first == 0) {
            state.SkipWithError(("quire wrote nothing: " + program).c_str());
            return;
        }
        state.counters["first_screen"] = static_cast<double>(first);
        state.counters["menu_enter"] = static_cast<double>(run.act("\r"));
        state.counters["line_down"] = static_cast<double>(run.act("\x1bOB"));
        state.counters["page_down"] = static_cast<double>(run.act("\x1b[6~"));
        state.counters["alt_c"] = static_cast<double>(run.act("\x1b" "c"));
        state.counters["line_down_2"] = static_cast<double>(run.act("\x1bOB"));
        run.act("q");
    }
}
BENCHMARK(ScreenBytes80x25)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
