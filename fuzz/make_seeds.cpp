/* Writes a seed corpus for the book fuzzer: the sample book and a small book
 * with every line kind, each as a whole image file in the given directory. */
#include <cstdio>
#include <string>

#include "book/SampleImage.h"
#include "fuzz/SeedBooks.h"

namespace {

bool writeImage(const std::string& path, const quire::BookImage& image) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(image.bytes().data(), 1, image.bytes().size(), f) == image.bytes().size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    return writeImage(dir + "/sample.img", quire::sampleBook()) && writeImage(dir + "/kinds.img", quire::fuzzing::kindsBook()) ? 0 : 1;
}
