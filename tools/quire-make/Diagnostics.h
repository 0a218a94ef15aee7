// The errors and warnings of one quire-make run. Each names a source
// position (1-based line and column); they are reported in source order,
// whatever order the reader found them in. Diagnostics of one kind (the
// same message but for its quoted texts and numbers) are kept only up to
// kShownPerKind; the last one kept says how many more of its kind there
// were, so that a source with a fault on every line gives a short report
// in little memory.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quire::make {

struct SourcePos {
    int line = 0;
    int column = 0;
};

struct Diagnostic {
    bool warning = false;
    SourcePos pos;
    std::string message;
    std::size_t more = 0;  // diagnostics of this kind found after it and not kept
};

// How many diagnostics of one kind are kept and shown.
constexpr std::size_t kShownPerKind = 10;

struct Diagnostics {
    std::string fileName;
    std::vector<Diagnostic> items;  // those kept, in the order found

    void error(SourcePos pos, std::string message);
    void warning(SourcePos pos, std::string message);
    bool hasErrors() const;       // errors left out count too
    std::size_t warningCount() const;  // warnings left out count too
    // "file:line:column: error: message", one line each, in source order
    // (line, then column; the order of finding breaks ties); the last kept
    // of a kind ends in "(and N more like it, not shown)".
    std::string format() const;

private:
    void add(bool warning, SourcePos pos, std::string message);
    // Per kind: the index in `items` of the last one kept.
    std::map<std::string, std::size_t> lastOfKind_;
    std::map<std::string, std::size_t> keptOfKind_;
    std::size_t errors_ = 0, warnings_ = 0;
};

// The kind of a diagnostic: its message without the texts in double quotes
// and without numbers (1,024 as well as 300), with "error" or "warning"
// before it.
std::string diagnosticKind(bool warning, const std::string& message);

// "12,345"
std::string withCommas(std::size_t n);

}  // namespace quire::make
