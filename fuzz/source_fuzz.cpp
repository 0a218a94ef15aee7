/* libFuzzer target for quire-make's source reader: the input (after its
 * first byte) is written as a source file and quire-make is run on it as the
 * command line runs it, writing the bare image. Whatever the bytes:
 *
 *   - exit code 0: the image file is there, whole (102,368 bytes), and the
 *     viewer's validator accepts it;
 *   - any other exit code: quire-make said why on its error stream, and no
 *     image file, not even part of one, is left;
 *   - either way no temporary file is left in the directory.
 *
 * A crash, a sanitizer report, an exception that quire-make had to catch
 * or a hang (libFuzzer's -timeout) is a finding too. The dictionary is the
 * quick one, without the optimal packing pass (packer_fuzz fuzzes that). The first byte picks the source's name, and with it how quire-make
 * reads it: bits 0-1 "book.md", "book.txt", "book" (no extension) or
 * "notes.markdown"; bits 2-3 an option: none, --markdown, --plain, or
 * --replace with an empty text. */
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "book/BookImage.h"
#include "book/Validator.h"
#include "tools/quire-make/Tool.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "source_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

void removeAll(const std::string& dir) {
    for (const std::string& n : entries(dir)) ::unlink((dir + "/" + n).c_str());
}

const std::string& workDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/quire-source-fuzz-XXXXXX";
        if (mkdtemp(name) == nullptr) fail("no temporary directory");
        return std::string(name);
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            removeAll(dir);
            ::rmdir(dir.c_str());
        });
        return true;
    }();
    (void)removedAtExit;
    return dir;
}

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == size;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    std::uint8_t buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    static const char* const kNames[4] = {"book.md", "book.txt", "book", "notes.markdown"};
    const std::string& dir = workDirectory();
    removeAll(dir);
    const std::string source = dir + "/" + kNames[data[0] & 3];
    const std::string image = dir + "/out.img";
    if (!writeFile(source, data + 1, size - 1)) fail("cannot write the source");

    std::vector<std::string> args = {"-q", source, "--image", image};
    switch ((data[0] >> 2) & 3) {
    case 1: args.push_back("--markdown"); break;
    case 2: args.push_back("--plain"); break;
    case 3: args.insert(args.end(), {"--replace", ""}); break;
    default: break;
    }
    std::ostringstream out, err;
    // The quick dictionary: the optimal packing pass has a target of its own
    // (packer_fuzz, on small texts) and would cost most of each run here.
    quire::make::AssembleOptions assemble;
    assemble.quickDictionary = true;
    const int code = quire::make::runTool(args, out, err, {}, assemble);
    // An exception or running out of memory is a finding, although
    // quire-make reports it well: its own line, not a source's text quoted
    // in a warning.
    const std::string report = "\n" + err.str();
    if (report.find("\nquire-make: internal error") != std::string::npos ||
        report.find("\nquire-make: out of memory") != std::string::npos) {
        fail("quire-make failed inside", err.str());
    }

    // A text that fits one image gives out.img; a larger one a book of
    // volumes, out.img.1, out.img.2, ... (two or more).
    std::vector<std::string> left = entries(dir);
    std::vector<std::string> images;
    struct stat st {};
    if (::stat(image.c_str(), &st) == 0) images.push_back(image);
    for (int v = 1; images.empty() || images.front() != image; ++v) {
        const std::string volume = image + "." + std::to_string(v);
        if (::stat(volume.c_str(), &st) != 0) break;
        images.push_back(volume);
    }
    if (images.size() == 1 && images.front() != image) fail("a book of one volume written as volumes");
    if (code == 0) {
        if (images.empty()) fail("exit code 0 without an image");
        for (const std::string& name : images) {
            const std::vector<std::uint8_t> bytes = readFile(name);
            if (bytes.size() != quire::kImageSize) fail("image of the wrong size", std::to_string(bytes.size()));
            const std::string problem = quire::validateBook(quire::BookImage(bytes));
            if (!problem.empty()) fail("the validator refuses the image", problem + "\n" + err.str());
        }
        if (left.size() != 1 + images.size()) fail("files left beside the images");
    } else {
        if (!images.empty()) fail("a failed run left an image", "exit code " + std::to_string(code));
        if (err.str().empty()) fail("a failed run without a word", "exit code " + std::to_string(code));
        if (left.size() != 1) fail("a failed run left files", left.size() > 1 ? left[0] + " " + left[1] : "");
    }
    removeAll(dir);
    return 0;
}
