// Terminal output per action, quire beside less on the same text, on
// xterm-256color and tmux-256color at 80x25 and 80x50. Each program runs in a
// pseudo-terminal; the figure is the number of bytes it writes for an action
// until it is quiet. The figures are byte counts, not times: they are
// reported as counters of a single iteration and as one table at the end.
//
// Actions (quire's key, less's key where it differs): the first screen;
// Enter from the section menu to the text (quire only); one line down (Down);
// one line up (Up); the mean of 20 more lines down; one page down (PgDn); End (End, G); a redraw (the window
// told it changed, at the same size); typing a find text and its scope
// question (F, the text, Enter; /, the text); quit (Q; q). On a book whose
// rows repeat (a box-drawn figure): its first screen, one line down and one
// page down.
//
// quire is looked for beside the build's bench folder (QUIRE_EXE names
// another one); less on PATH (LESS_EXE); without less its column says so.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/SideBySide.h"

namespace {
using namespace quire::bench;

struct Action {
    std::string name;
    std::string quireKeys, lessKeys;  // "<winch>" is a redraw
};

const std::vector<Action>& sampleActions() {
    static const std::vector<Action> actions = {
        {"menu_enter", "\r", ""},
        {"line_down", "\x1bOB", "\x1bOB"},
        {"line_up", "\x1bOA", "\x1bOA"},
        {"line_down_mean_of_20", "\x1bOB", "\x1bOB"},
        {"page_down", "\x1b[6~", "\x1b[6~"},
        {"end", "<end>", "G"},
        {"redraw", "<winch>", "<winch>"},
        {"find_typing", "fterminal\r", "/terminal"},
        {"quit", "q", "q"},
    };
    return actions;
}

const std::vector<Action>& boxActions() {
    static const std::vector<Action> actions = {
        {"box_line_down", "\x1bOB", "\x1bOB"},
        {"box_line_down_2", "\x1bOB", "\x1bOB"},
        {"box_page_down", "\x1b[6~", "\x1b[6~"},
    };
    return actions;
}

using Figures = std::map<std::string, double>;

// Runs one program through the actions; empty when it could not start.
Figures run(const std::string& program, const std::vector<std::string>& args, const std::string& term, int rows,
            const std::vector<Action>& actions, bool isQuire, const std::string& firstName) {
    Figures f;
    PtyRun r(program, args, term, rows);
    if (!r.started()) return f;
    const std::size_t first = r.readQuiet(300);
    if (first == 0) return f;
    f[firstName] = static_cast<double>(first);
    // End as the terminal's entry names it: quire reads it as the key, less too.
    const std::string end = term.rfind("tmux", 0) == 0 ? "\x1b[4~" : "\x1bOF";
    for (const Action& a : actions) {
        std::string keys = isQuire ? a.quireKeys : a.lessKeys;
        if (keys.empty()) continue;
        if (keys == "<end>") keys = end;
        std::size_t bytes = 0;
        if (keys == "<winch>") {
            bytes = r.winch();
        } else if (a.name == "find_typing") {
            // One key at a time, as typed; then the search runs (not counted).
            for (char c : keys) bytes += r.act(std::string(1, c));
            r.act(isQuire ? "g" : "\r");
        } else if (a.name == "line_down_mean_of_20") {
            std::size_t total = 0;
            for (int i = 0; i < 20; ++i) total += r.act(keys);
            f[a.name] = static_cast<double>(total) / 20.0;
            continue;
        } else if (a.name == "quit") {
            r.finish(keys);
            bytes = r.lastReadBytes();
        } else {
            bytes = r.act(keys);
        }
        f[a.name] = static_cast<double>(bytes);
    }
    return f;
}

void printTable(const std::string& title, const std::map<std::string, std::pair<Figures, Figures>>& rows,
                const std::vector<std::string>& order) {
    std::printf("\n%s\n| action | less | quire |\n|---|---|---|\n", title.c_str());
    for (const std::string& name : order) {
        const auto it = rows.find(name);
        if (it == rows.end()) continue;
        auto cell = [&](const Figures& f) {
            const auto v = f.find("value");
            return v == f.end() ? std::string("-") : std::to_string(static_cast<long>(v->second));
        };
        std::printf("| %s | %s | %s |\n", name.c_str(), cell(it->second.first).c_str(), cell(it->second.second).c_str());
    }
}

void ScreenBytesSideBySide(benchmark::State& state) {
    const std::string less = lessPath();
    const BenchBook sample = sampleBenchBook();
    const BenchBook box = boxBenchBook();
    for (auto _ : state) {
        for (const std::string term : {"xterm-256color", "tmux-256color"}) {
            for (int rows : {25, 50}) {
                std::map<std::string, std::pair<Figures, Figures>> table;
                auto put = [&](const Figures& f, bool isQuire) {
                    for (const auto& [name, value] : f) {
                        (isQuire ? table[name].second : table[name].first)["value"] = value;
                        state.counters[(isQuire ? "quire_" : "less_") + term.substr(0, 4) + "_" +
                                       std::to_string(rows) + "_" + name] = value;
                    }
                };
                put(run(sample.viewer, {}, term, rows, sampleActions(), true, "first_screen"), true);
                if (!box.viewer.empty()) put(run(box.viewer, {}, term, rows, boxActions(), true, "box_first_screen"), true);
                if (!less.empty()) {
                    put(run(less, {sample.text}, term, rows, sampleActions(), false, "first_screen"), false);
                    if (!box.viewer.empty()) {
                        put(run(less, {box.text}, term, rows, boxActions(), false, "box_first_screen"), false);
                    }
                }
                printTable("bytes, " + term + " 80x" + std::to_string(rows) + (less.empty() ? " (less is not installed)" : ""),
                           table,
                           {"first_screen", "menu_enter", "line_down", "line_up", "line_down_mean_of_20", "page_down", "end", "redraw",
                            "find_typing", "quit", "box_first_screen", "box_line_down", "box_line_down_2",
                            "box_page_down"});
            }
        }
    }
    if (less.empty()) state.SetLabel("less is not installed: its figures are left out");
}
BENCHMARK(ScreenBytesSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
