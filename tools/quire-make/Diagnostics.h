// The errors and warnings of one quire-make run. Each names a source
// position (1-based line and column); they are reported in source order,
// whatever order the reader found them in.
#pragma once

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
};

struct Diagnostics {
    std::string fileName;
    std::vector<Diagnostic> items;

    void error(SourcePos pos, std::string message);
    void warning(SourcePos pos, std::string message);
    bool hasErrors() const;
    std::size_t warningCount() const;
    // "file:line:column: error: message", one line each, in source order
    // (line, then column; the order of finding breaks ties).
    std::string format() const;
};

}  // namespace quire::make
