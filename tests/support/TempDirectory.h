// For tests that work with real files: a new directory made from a mkdtemp
// pattern, removed with everything in it when the test is done, and the
// whole-file reads and writes those tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quire::testing {

class TempDirectory {
public:
    // `pattern` ends in XXXXXX, e.g. "/tmp/quire-fileout-XXXXXX".
    explicit TempDirectory(std::string pattern) {
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a directory from " << pattern;
            return;
        }
        dir = pattern;
    }
    ~TempDirectory() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

inline std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace quire::testing
