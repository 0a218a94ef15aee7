// A book of 64 volumes beside a book of one, in one run, each in a
// pseudo-terminal (xterm-256color, 80x25):
//  - start-up to the first full screen and peak resident set, the medians
//    over 21 interleaved runs: the later volumes are in the program's file
//    only, so both should be equal within noise;
//  - in the 64-volume book, moving into a new volume (Alt+PgDn: the volume
//    read from the file, checked and copied in) beside a page down inside a
//    volume, from the key to the last byte of the new screen, the medians
//    over 21 alternating moves;
//  - a global find over a book of 32 volumes for the last line of the last
//    volume, beside less searching the same text (from the search key to
//    the last byte of the screen that shows the hit), the medians of 5 runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "bench/PtyRun.h"
#include "bench/SideBySide.h"
#include "book/BookBuilder.h"
#include "book/Volumes.h"

namespace {
using namespace quire::bench;

// `count` volumes of 700 lines of words each, bound to the built viewer; the
// path. With `text`, the lines are also written there, for less.
std::string boundBook(int count, const std::string& path, const std::string& text = {}) {
    std::ofstream lines;
    if (!text.empty()) lines.open(text, std::ios::trunc);
    std::ifstream in(quirePath(), std::ios::binary);
    const std::vector<std::uint8_t> viewer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const char* const kWords[] = {"reader", "terminal", "book", "screen", "line", "page", "window",
                                         "colour", "section", "title", "figure", "margin", "number"};
    std::vector<std::vector<std::uint8_t>> images;
    for (int k = 1; k <= count; ++k) {
        quire::BookBuilder b;
        b.packed(false).shortTitle("Volumes " + std::to_string(k) + "/" + std::to_string(count));
        for (int n = 1; n <= 700; ++n) {
            std::string line = "Volume " + std::to_string(k) + " line " + std::to_string(n) + ":";
            for (int w = 0; line.size() < 66; ++w) line += std::string(" ") + kWords[(n * 7 + w * 3 + k) % 13];
            b.line(line);
            if (lines.is_open()) lines << line << "\n";
        }
        images.push_back(b.build().bytes());
    }
    std::string error;
    const std::vector<std::uint8_t> bound = quire::bindVolumes(viewer, images, error);
    if (!error.empty()) return {};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bound.data()), static_cast<std::streamsize>(bound.size()));
    out.close();
    std::system(("chmod +x " + path).c_str());
    return path;
}

void VolumesSideBySide(benchmark::State& state) {
    const std::map<std::string, std::string> books = {
        {"one volume", boundBook(1, "/tmp/quire-bench-volumes-1")},
        {"64 volumes", boundBook(64, "/tmp/quire-bench-volumes-64")}};
    for (const auto& [name, path] : books) {
        if (path.empty()) {
            state.SkipWithError(("cannot bind the book of " + name).c_str());
            return;
        }
    }
    std::map<std::string, std::vector<double>> ms, rss;
    std::vector<double> intoVolume, pageDown;
    for (auto _ : state) {
        for (int round = 0; round < 21; ++round) {
            for (const auto& [name, path] : books) {
                const auto start = std::chrono::steady_clock::now();
                PtyRun run(path, {});
                if (!run.started() || run.readQuiet(150) == 0) {
                    state.SkipWithError(("cannot run " + path).c_str());
                    return;
                }
                ms[name].push_back(std::chrono::duration<double, std::milli>(run.lastByte() - start).count());
                rss[name].push_back(static_cast<double>(run.finish("q")));
            }
        }
        PtyRun run(books.at("64 volumes"), {});
        if (!run.started() || run.readQuiet(150) == 0) {
            state.SkipWithError("cannot run the book of 64 volumes");
            return;
        }
        auto timed = [&](const char* keys) {
            const auto start = std::chrono::steady_clock::now();
            run.act(keys);
            return std::chrono::duration<double, std::milli>(run.lastByte() - start).count();
        };
        for (int i = 0; i < 21; ++i) {
            pageDown.push_back(timed("\x1b[6~"));
            intoVolume.push_back(timed("\x1b[6;3~"));
        }
        run.finish("q");
    }
    std::printf("\n| measure | one volume | 64 volumes |\n|---|---|---|\n");
    std::printf("| start-up to the first screen, median of 21 interleaved runs (ms) | %.2f | %.2f |\n",
                median(ms["one volume"]), median(ms["64 volumes"]));
    std::printf("| peak RSS (KB) | %.0f | %.0f |\n", median(rss["one volume"]), median(rss["64 volumes"]));
    std::printf("\n| in the book of 64 volumes, median of 21 (ms) | page down | into the next volume |\n|---|---|---|\n");
    std::printf("| key to the last byte of the screen | %.2f | %.2f |\n", median(pageDown), median(intoVolume));
    state.counters["one_volume_first_screen_ms"] = median(ms["one volume"]);
    state.counters["volumes64_first_screen_ms"] = median(ms["64 volumes"]);
    state.counters["one_volume_peak_rss_kb"] = median(rss["one volume"]);
    state.counters["volumes64_peak_rss_kb"] = median(rss["64 volumes"]);
    state.counters["page_down_ms"] = median(pageDown);
    state.counters["into_volume_ms"] = median(intoVolume);
}
BENCHMARK(VolumesSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

void GlobalFindSideBySide(benchmark::State& state) {
    const std::string text = "/tmp/quire-bench-volumes-32.txt";
    const std::string book = boundBook(32, "/tmp/quire-bench-volumes-32", text);
    if (book.empty()) {
        state.SkipWithError("cannot bind the book of 32 volumes");
        return;
    }
    const std::string target = "Volume 32 line 700:";
    const std::string less = lessPath();
    std::vector<double> quireMs, lessMs;
    auto since = [](std::chrono::steady_clock::time_point start, const PtyRun& run) {
        return std::chrono::duration<double, std::milli>(run.lastByte() - start).count();
    };
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            {
                PtyRun run(book, {});
                if (!run.started() || run.readQuiet(150) == 0) {
                    state.SkipWithError("cannot run the book of 32 volumes");
                    return;
                }
                run.act("F");
                run.act(target + "\r");
                const auto start = std::chrono::steady_clock::now();
                run.act("G");
                quireMs.push_back(since(start, run));
                run.finish("q");
            }
            if (less.empty()) continue;
            PtyRun run(less, {text});
            if (!run.started() || run.readQuiet(150) == 0) continue;
            const auto start = std::chrono::steady_clock::now();
            run.act("/" + target + "\r");
            lessMs.push_back(since(start, run));
            run.finish("q");
        }
    }
    std::printf("\n| global find for the last line of 32 volumes (22,400 lines), median of 5 (ms) | less | quire |\n|---|---|---|\n");
    std::printf("| search key to the last byte of the hit's screen | %s | %.2f |\n",
                less.empty() ? "-" : std::to_string(median(lessMs)).c_str(), median(quireMs));
    state.counters["quire_find_ms"] = median(quireMs);
    if (!less.empty()) state.counters["less_find_ms"] = median(lessMs);
}
BENCHMARK(GlobalFindSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
