/* Writes a seed corpus: for the book fuzzer the sample book and a small book
 * with every line kind, each as a whole image file in the given directory;
 * with --elf, for the binding fuzzer, the header area of the small viewer of
 * fuzz/SeedElf.h in each ELF class and byte order. */
#include <cstdio>
#include <string>
#include <vector>

#include "book/SampleImage.h"
#include "fuzz/SeedBooks.h"
#include "fuzz/SeedElf.h"

namespace {

bool writeBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool writeImage(const std::string& path, const quire::BookImage& image) {
    return writeBytes(path, image.bytes().data(), image.bytes().size());
}

bool writeElfSeeds(const std::string& dir) {
    bool ok = true;
    for (const bool wide : {false, true}) {
        for (const bool big : {false, true}) {
            const std::vector<std::uint8_t> f = quire::fuzzing::seedElf(wide, big);
            const std::string name = std::string(wide ? "elf64" : "elf32") + (big ? "-big" : "-little");
            ok = writeBytes(dir + "/" + name, f.data(), quire::fuzzing::kElfHeadArea) && ok;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--elf") return writeElfSeeds(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds [--elf] DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    return writeImage(dir + "/sample.img", quire::sampleBook()) && writeImage(dir + "/kinds.img", quire::fuzzing::kindsBook()) ? 0 : 1;
}
