// The texts people already have on a Debian machine, for the corpus test and
// the packing benchmark: every README and Markdown file under a directory
// such as /usr/share/doc, searched to any depth, without the compressed ones;
// and the bash manual as text.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <string>
#include <vector>

namespace quire::make {

// A README (any extension) or a .md file, not a compressed one; by name,
// without regard to letter case.
inline bool isCorpusText(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto ends = [&](const char* s) {
        const std::size_t n = std::char_traits<char>::length(s);
        return lower.size() >= n && lower.compare(lower.size() - n, n, s) == 0;
    };
    return (ends(".md") || lower.rfind("readme", 0) == 0) && !ends(".gz");
}

inline void findCorpusTexts(const std::string& dir, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            findCorpusTexts(path, out);
        } else if (S_ISREG(st.st_mode) && isCorpusText(name)) {
            out.push_back(path);
        }
    }
    closedir(d);
}

// The corpus under `root`, sorted by path.
inline std::vector<std::string> corpusTexts(const std::string& root) {
    std::vector<std::string> out;
    findCorpusTexts(root, out);
    std::sort(out.begin(), out.end());
    return out;
}

// `man bash` rendered as text for an 80-column screen; empty where man or
// the page is missing.
inline std::string bashManualText() {
    std::string text;
    if (FILE* p = popen("MANWIDTH=80 man bash 2>/dev/null | col -b 2>/dev/null", "r")) {
        char buf[65536];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        pclose(p);
    }
    return text;
}

}  // namespace quire::make
