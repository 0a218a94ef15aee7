/* Writes a seed corpus for the book fuzzer: the sample book and a small book
 * with every line kind, each as a whole image file in the given directory. */
#include <cstdio>
#include <string>

#include "book/BookBuilder.h"
#include "book/SampleImage.h"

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

quire::BookImage kindsBook() {
    using namespace std::string_literals;
    quire::BookBuilder b;
    b.leftMargin(3).dictionaryEntry(0, "the").dictionaryEntry(127, "ing").shortTitle("seed");
    b.titleLine("Seed").infoLine("A small book with every line kind.");
    b.section("One").line("the \x06" "bold\x05 \x10it\x11 \x03un\x04 tab\there \x7F\xFE\xFF"s);
    b.literalLine("\xC9\xCD\xBB literal \x7F"s).line("-C-screen only").line("[X -P:prog arg] tag line");
    b.section("Two").cellLine({{0x1F, '=', 40}, {0x1E, '\t', 40}}).cellLine({{0x07, 0x0D, 3}}, false);
    b.rawLine("\x1B\x07x"s).rawLine("\x00\x00\x00"s).line("\x0C form feed \x1F hidden"s);
    b.menuLine("menu \x7F"s).menuLine("\x1B\x70 \x50"s);
    return b.build();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    return writeImage(dir + "/sample.img", quire::sampleBook()) && writeImage(dir + "/kinds.img", kindsBook()) ? 0 : 1;
}
