/* Diagnostics: collected as found, at most kShownPerKind of each kind,
 * sorted by source position when shown. */
#include "tools/quire-make/Diagnostics.h"

#include <algorithm>
#include <utility>

namespace quire::make {

std::string withCommas(std::size_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three. For 12345 that is at i = 2, giving 12,345; for 123456 it also holds at i = 0,
        // where the first test prevents a leading comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string diagnosticKind(bool warning, const std::string& message) {
    std::string kind = warning ? "warning:" : "error:";
    const auto digit = [&](std::size_t i) { return i < message.size() && message[i] >= '0' && message[i] <= '9'; };
    bool quoted = false;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        // The quote marks stay in the kind while the text between them is dropped, so settings "a"
        // and "bcd" both leave "". After an unclosed quote the rest of the message is ignored.
        if (c == '"') {
            quoted = !quoted;
            kind.push_back(c);
        } else if (!quoted && !digit(i) && !(c == ',' && i > 0 && digit(i - 1) && digit(i + 1))) {
            kind.push_back(c);  // (the comma of 1,024 goes with its digits)
        }
    }
    return kind;
}

void Diagnostics::add(bool warning, SourcePos pos, std::string message) {
    // Counted before the cap is looked at, so hasErrors() and warningCount() include what is not
    // kept.
    ++(warning ? warnings_ : errors_);
    const std::string kind = diagnosticKind(warning, message);
    std::size_t& kept = keptOfKind_[kind];
    // With 25 of a kind, the first 10 are stored and the other 15 only raise `more` on the tenth.
    if (kept == kShownPerKind) {
        ++items[lastOfKind_[kind]].more;
        return;
    }
    ++kept;
    // Must come before the push_back, while the size is still the index the new item will get. An
    // index, unlike a pointer, survives the vector's growth.
    lastOfKind_[kind] = items.size();
    items.push_back({warning, pos, std::move(message), 0});
}

void Diagnostics::error(SourcePos pos, std::string message) { add(false, pos, std::move(message)); }

void Diagnostics::warning(SourcePos pos, std::string message) { add(true, pos, std::move(message)); }

bool Diagnostics::hasErrors() const { return errors_ > 0; }

std::size_t Diagnostics::warningCount() const { return warnings_; }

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
               (d->warning ? "warning: " : "error: ") + d->message;
        if (d->more > 0) out += " (and " + withCommas(d->more) + " more like it, not shown)";
        out += "\n";
    }
    return out;
}

}  // namespace quire::make
