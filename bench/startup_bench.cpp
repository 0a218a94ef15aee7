// Start-up, instructions and memory, quire beside less on the same text, in
// one run, each in a pseudo-terminal (xterm-256color):
//  - start-up to the first full screen: the median over interleaved runs,
//    taken from the start of the program to the last byte of its first
//    screen (the output then stays quiet for 150 ms);
//  - peak resident set (wait4), the median over the same runs;
//  - instructions for start + quit, counted by valgrind's callgrind;
//  - instructions for one page down at 80x25 and 80x100: a run with five
//    pages down less a run without, divided by five, on a long book.
// less and valgrind are skipped with a note when they are not installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/SideBySide.h"

namespace {
using namespace quire::bench;

struct Program {
    std::string name, path;
    std::vector<std::string> args;
};

// A long book (700 numbered lines of text) made with quire-make, and its text for less.
BenchBook longBook() {
    const std::string quire = quirePath();
    const std::string make = quire.substr(0, quire.rfind('/') + 1) + "quire-make";
    const std::string source = "/tmp/quire-bench-long.md";
    {
        std::ofstream out(source, std::ios::trunc);
        out << "---\nshort-title: Long\ntitle: A long book\n---\n```\n";
        static const char* const kWords[] = {"reader", "terminal", "book", "screen", "line", "page", "window",
                                             "colour", "section", "title", "figure", "margin", "number"};
        for (int n = 1; n <= 700; ++n) {
            std::string line = "Line " + std::to_string(n) + ":";
            for (int w = 0; line.size() < 66; ++w) line += std::string(" ") + kWords[(n * 7 + w * 3) % 13];
            out << line << "\n";
        }
        out << "```\n";
    }
    const std::string bound = "/tmp/quire-bench-long", image = "/tmp/quire-bench-long.img";
    const std::string command = make + " -q --viewer " + quire + " -o " + bound + " --image " + image + " " + source;
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(image, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != quire::kImageSize) return {};
    return {bound, writeBookText(quire::BookImage(std::move(bytes)), "/tmp/quire-bench-long-lines.txt")};
}

bool haveValgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// Instructions of one run under callgrind: start, `pages` pages down, quit.
double instructions(const Program& p, int rows, int pages) {
    const std::string out = "/tmp/quire-bench-callgrind." + p.name + "." + std::to_string(rows) + "." + std::to_string(pages);
    std::vector<std::string> args = {"-q", "--tool=callgrind", "--callgrind-out-file=" + out, p.path};
    args.insert(args.end(), p.args.begin(), p.args.end());
    {
        PtyRun run("valgrind", args, "xterm-256color", rows);
        if (!run.started() || run.readQuiet(1000, 30000) == 0) {
            std::fprintf(stderr, "%s under valgrind wrote nothing\n", p.path.c_str());
            return 0;
        }
        for (int i = 0; i < pages; ++i) run.act("\x1b[6~");
        run.readQuiet(500, 500);
        run.act("q");
        if (run.waitExit(30000) == -1) {
            std::fprintf(stderr, "%s under valgrind did not end\n", p.path.c_str());
            return 0;
        }
    }
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
            return std::stod(line.substr(line.find(':') + 1));
        }
    }
    return 0;
}

void StartupSideBySide(benchmark::State& state) {
    const std::string less = lessPath();
    const BenchBook sample = sampleBenchBook();
    std::vector<Program> programs = {{"quire", sample.viewer, {}}};
    if (!less.empty()) programs.push_back({"less", less, {sample.text}});
    std::map<std::string, std::vector<double>> ms, rss;
    for (auto _ : state) {
        // Interleaved: quire, less, quire, less, ...
        for (int round = 0; round < 21; ++round) {
            for (const Program& p : programs) {
                const auto start = std::chrono::steady_clock::now();
                PtyRun run(p.path, p.args);
                if (!run.started() || run.readQuiet(150) == 0) {
                    state.SkipWithError(("cannot run " + p.path).c_str());
                    return;
                }
                ms[p.name].push_back(std::chrono::duration<double, std::milli>(run.lastByte() - start).count());
                rss[p.name].push_back(static_cast<double>(run.finish("q")));
            }
        }
    }
    std::printf("\n| measure | less | quire |\n|---|---|---|\n");
    auto both = [&](const char* what, const std::map<std::string, double>& v, const char* format) {
        auto cell = [&](const std::string& name) {
            const auto it = v.find(name);
            if (it == v.end()) return std::string("-");
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, format, it->second);
            return std::string(buffer);
        };
        std::printf("| %s | %s | %s |\n", what, cell("less").c_str(), cell("quire").c_str());
    };
    std::map<std::string, double> startMs, peak;
    for (const Program& p : programs) {
        startMs[p.name] = median(ms[p.name]);
        peak[p.name] = median(rss[p.name]);
        state.counters[p.name + "_first_screen_ms"] = startMs[p.name];
        state.counters[p.name + "_peak_rss_kb"] = peak[p.name];
    }
    both("start-up to the first screen, median of 21 interleaved runs (ms)", startMs, "%.2f");
    both("peak RSS (KB)", peak, "%.0f");

    if (!haveValgrind()) {
        state.SetLabel("valgrind is not installed: no instruction counts");
        return;
    }
    std::map<std::string, double> startQuit;
    for (const Program& p : programs) startQuit[p.name] = instructions(p, 25, 0);
    both("instructions, start + quit (M)", [&] {
        std::map<std::string, double> m;
        for (const auto& [k, v] : startQuit) m[k] = v / 1e6;
        return m;
    }(), "%.2f");
    for (const auto& [k, v] : startQuit) state.counters[k + "_start_quit_instructions"] = v;
    const BenchBook book = longBook();
    if (book.viewer.empty()) return;
    std::vector<Program> paging = {{"quire", book.viewer, {}}};
    if (!less.empty()) paging.push_back({"less", less, {book.text}});
    for (int rows : {25, 100}) {
        std::map<std::string, double> perPage;
        for (const Program& p : paging) {
            const double base = instructions(p, rows, 0);
            const double five = instructions(p, rows, 5);
            perPage[p.name] = (five - base) / 5 / 1e6;
            state.counters[p.name + "_page_down_instructions_80x" + std::to_string(rows)] = (five - base) / 5;
        }
        both(("instructions, one page down at 80x" + std::to_string(rows) + " (M)").c_str(), perPage, "%.2f");
    }
    if (less.empty()) state.SetLabel("less is not installed: its figures are left out");
}
BENCHMARK(StartupSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
