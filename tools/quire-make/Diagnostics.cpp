/* Diagnostics: collected as found, sorted by source position when shown. */
#include "tools/quire-make/Diagnostics.h"

#include <algorithm>
#include <utility>

namespace quire::make {

void Diagnostics::error(SourcePos pos, std::string message) { items.push_back({false, pos, std::move(message)}); }

void Diagnostics::warning(SourcePos pos, std::string message) { items.push_back({true, pos, std::move(message)}); }

bool Diagnostics::hasErrors() const {
    return std::any_of(items.begin(), items.end(), [](const Diagnostic& d) { return !d.warning; });
}

std::size_t Diagnostics::warningCount() const {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const Diagnostic& d) { return d.warning; }));
}

std::string Diagnostics::format() const {
    std::vector<const Diagnostic*> sorted;
    for (const Diagnostic& d : items) sorted.push_back(&d);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Diagnostic* a, const Diagnostic* b) {
        if (a->pos.line != b->pos.line) return a->pos.line < b->pos.line;
        return a->pos.column < b->pos.column;
    });
    std::string out;
    for (const Diagnostic* d : sorted) {
        out += fileName + ":" + std::to_string(d->pos.line) + ":" + std::to_string(d->pos.column) + ": " +
               (d->warning ? "warning: " : "error: ") + d->message + "\n";
    }
    return out;
}

}  // namespace quire::make
