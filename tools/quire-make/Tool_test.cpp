// The command line on real files in a scratch directory: the bound book is
// the viewer, the image and the trailer; a failed run leaves nothing
// behind; the image, the C++ form and the dump; usage errors.
#include "tools/quire-make/Tool.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>

#include "book/Binding.h"
#include "book/Validator.h"

namespace quire::make {
namespace {

class ToolTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char pattern[] = "/tmp/quire-make-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        write("viewer", std::string("#!fake viewer\n") + std::string(1000, 'v'));
    }
    void TearDown() override {
        for (const std::string& f : files()) unlink((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = d ? readdir(d) : nullptr) {
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        }
        if (d) closedir(d);
        std::sort(out.begin(), out.end());
        return out;
    }
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return runTool(args, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(ToolTest, BindsTheBookToACopyOfTheViewer) {
    write("book.md", "---\nshort-title: Test\n---\n# One\nHello, *world*.\n");
    ASSERT_EQ(run({path("book.md"), "--viewer", path("viewer")}), 0) << err.str();
    const std::string viewer = read("viewer"), bound = read("book");
    ASSERT_EQ(bound.size(), viewer.size() + kImageSize + kTrailerSize);
    EXPECT_EQ(bound.substr(0, viewer.size()), viewer);
    const std::vector<std::uint8_t> bytes(bound.begin(), bound.end());
    const TrailerInfo t = parseTrailer(bytes, bytes.size());
    EXPECT_TRUE(t.present);
    EXPECT_EQ(t.error, "");
    EXPECT_EQ(t.offset, viewer.size());
    std::string error;
    const BookImage image = imageOfFile(bytes, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(validateBook(image), "");
    EXPECT_EQ(image.shortTitle(), "Test");
    struct stat st;
    ASSERT_EQ(stat(path("book").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_NE(out.str().find("3 lines"), std::string::npos) << out.str();  // heading, blank, text
    EXPECT_NE(out.str().find("packed"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"book", "book.md", "viewer"}));
}

TEST_F(ToolTest, RebindingABoundBookReplacesItsBook) {
    write("a.txt", "first book\n");
    write("b.txt", "second book\n");
    ASSERT_EQ(run({path("a.txt"), "-o", path("a"), "--viewer", path("viewer"), "-q"}), 0) << err.str();
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(run({path("b.txt"), "-o", path("b"), "--viewer", path("a"), "-q"}), 0) << err.str();
    EXPECT_EQ(read("b").size(), read("viewer").size() + kImageSize + kTrailerSize);
    std::string error;
    const std::string b = read("b");
    const BookImage image = imageOfFile(std::vector<std::uint8_t>(b.begin(), b.end()), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(run({"--dump", path("b")}), 0);
    EXPECT_NE(out.str().find("second book"), std::string::npos);
}

TEST_F(ToolTest, AFailedRunLeavesNoFile) {
    write("bad.md", "---\nmargin: 99\n---\nfine\n");
    write("book", "old contents");
    EXPECT_EQ(run({path("bad.md"), "-o", path("book"), "--viewer", path("viewer")}), 1);
    EXPECT_NE(err.str().find(path("bad.md") + ":2:9: error: margin must be"), std::string::npos) << err.str();
    EXPECT_EQ(read("book"), "old contents");
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.md", "book", "viewer"}));
    // A viewer that cannot be read fails before anything is written.
    write("good.txt", "fine\n");
    EXPECT_EQ(run({path("good.txt"), "--viewer", path("missing")}), 1);
    EXPECT_NE(err.str().find("cannot read"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.md", "book", "good.txt", "viewer"}));
}

// With several outputs a failure on any one leaves every target as it was:
// one that cannot be written (no such directory) before the others are in
// place, or one that cannot take its place (a directory) after some are.
TEST_F(ToolTest, SeveralOutputsAreWrittenAllOrNothing) {
    write("book.txt", "text\n");
    mkdir(path("shelf").c_str(), 0755);
    const std::string book = path("book"), img = path("book.img"), fresh = path("fresh.img");
    const std::string nowhere = path("nowhere/x"), shelf = path("shelf");
    const struct {
        std::vector<std::string> outputs;
        const char* message;
    } cases[] = {
        {{"-o", book, "--image", nowhere}, "cannot create a file beside"},
        {{"-o", book, "--cpp-array", nowhere}, "cannot create a file beside"},
        {{"--image", img, "--cpp-array", nowhere}, "cannot create a file beside"},
        {{"-o", book, "--image", img, "--cpp-array", nowhere}, "cannot create a file beside"},
        {{"-o", book, "--image", shelf}, "Is a directory"},
        {{"-o", book, "--image", img, "--cpp-array", shelf}, "Is a directory"},
        {{"--image", fresh, "--cpp-array", shelf}, "Is a directory"},
        {{"-o", shelf, "--image", img}, "Is a directory"},
    };
    for (const auto& c : cases) {
        write("book", "old book");
        write("book.img", "old image");
        std::vector<std::string> args = {path("book.txt"), "--viewer", path("viewer")};
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        EXPECT_EQ(run(args), 1) << c.outputs[3];
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_TRUE(read("book") == "old book") << c.outputs[3];  // (a book would fill the screen)
        EXPECT_TRUE(read("book.img") == "old image") << c.outputs[3];
        EXPECT_EQ(files(), (std::vector<std::string>{"book", "book.img", "book.txt", "shelf", "viewer"}))
            << c.outputs[3];
    }
    rmdir(shelf.c_str());
    // And when all can be written, all are.
    ASSERT_EQ(run({path("book.txt"), "--viewer", path("viewer"), "-o", book, "--image", img}), 0) << err.str();
    EXPECT_EQ(read("book.img").size(), kImageSize);
    EXPECT_EQ(read("book").size(), read("viewer").size() + kImageSize + kTrailerSize);
    EXPECT_EQ(files(), (std::vector<std::string>{"book", "book.img", "book.txt", "viewer"}));
}

TEST_F(ToolTest, ImageAndCppArray) {
    write("book.txt", "text\n");
    ASSERT_EQ(run({path("book.txt"), "--image", path("book.img"), "--cpp-array", path("image.cpp")}), 0)
        << err.str();
    const std::string image = read("book.img");
    EXPECT_EQ(image.size(), kImageSize);
    EXPECT_EQ(validateBook(BookImage(std::vector<std::uint8_t>(image.begin(), image.end()))), "");
    const std::string cpp = read("image.cpp");
    EXPECT_NE(cpp.find("#include \"book/SampleImage.h\""), std::string::npos);
    EXPECT_NE(cpp.find("const unsigned char kSampleImage[102368] = {"), std::string::npos);
    // The array holds the image's bytes in order.
    const std::size_t open = cpp.find("= {\n") + 4;
    std::istringstream in(cpp.substr(open));
    std::string back;
    for (int v; back.size() < kImageSize && in >> v; in.ignore(1)) back.push_back(static_cast<char>(v));
    EXPECT_EQ(back, image);
    EXPECT_EQ(files(), (std::vector<std::string>{"book.img", "book.txt", "image.cpp", "viewer"}));
    ASSERT_EQ(run({"--dump", path("book.img")}), 0);
    EXPECT_NE(out.str().find("     1  packed     2  text\n"), std::string::npos) << out.str();
}

TEST_F(ToolTest, TheReportCountsInTheSingularForOne) {
    const struct {
        const char* name;
        const char* source;
        const char* report;
    } cases[] = {
        {"book.md", "x\n", ": 1 line, 0 sections (0 with titles)\n"},
        {"book.txt", "\fA\n", ": 2 lines, 1 section (1 with a title)\n"},  // hidden, A
        {"book.md", "x\n\n```menu\nm\n```\n", ": 1 line and 1 menu line, 0 sections (0 with titles)\n"},
        {"book.md", "# A\n\n# B\n\n```menu\nm\nn\n```\n", ": 5 lines and 2 menu lines, 2 sections (2 with titles)\n"},
    };
    for (const auto& c : cases) {
        write(c.name, c.source);
        ASSERT_EQ(run({path(c.name), "--image", path("book.img")}), 0) << err.str();
        EXPECT_EQ(out.str().substr(0, out.str().find('\n') + 1), path(c.name) + c.report) << c.source;
    }
}

TEST_F(ToolTest, DumpOfAnUnsoundImageSaysSoAndFails) {
    write("zero.img", std::string(kImageSize, '\0'));
    EXPECT_EQ(run({"--dump", path("zero.img")}), 1);
    EXPECT_NE(out.str().find("NOT SOUND"), std::string::npos) << out.str();
}

TEST_F(ToolTest, UsageAndInputErrors) {
    write("book.txt", "x\n");
    write("noext", "x\n");
    mkdir(path("shelf.txt").c_str(), 0755);
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "no source given"},
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{path("book.txt"), path("noext")}, 2, "only one source"},
        {{path("noext")}, 2, "name the book with -o"},
        {{path("book.txt"), "-o"}, 2, "-o needs a value"},
        {{path("book.txt"), "-o", path("book.txt")}, 2, "would overwrite the source"},
        {{path("book.txt"), "--replace", "\xFF"}, 2, "--replace takes UTF-8 text"},
        {{"-"}, 2, "name the book with -o (the text comes from the standard input)"},
        {{path("missing.txt"), "--image", path("x")}, 1, "cannot read"},
        {{path("shelf.txt"), "--image", path("x")}, 1, "Is a directory"},
        {{path("book.txt"), "-o", path("x"), "--viewer", dir}, 1, "Is a directory"},
        {{"--dump", dir}, 1, "Is a directory"},
        {{"--dump", path("book.txt")}, 1, "neither a book image"},
        {{"--dump", path("book.txt"), path("book.txt")}, 2, "--dump takes no source"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), c.code) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("Usage: quire-make"), std::string::npos);
    EXPECT_NE(out.str().find("```cells"), std::string::npos);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out.str().rfind("quire-make ", 0), 0u);
    rmdir(path("shelf.txt").c_str());
}

// No character is an error: curly quotes are transliterated with a summary
// warning, and --replace says what stands for a character that has no
// transliteration (any text, also none).
TEST_F(ToolTest, ReplaceNamesWhatStandsForAnUntransliterableCharacter) {
    write("book.md", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x9C\x93\n");
    const struct {
        std::vector<std::string> extra;
        const char* line;
    } cases[] = {
        {{}, "\"quoted\" ?"},
        {{"--replace=[x]"}, "\"quoted\" [x]"},
        {{"--replace", ""}, "\"quoted\""},
        {{"--replace", "\xE2\x80\xA6"}, "\"quoted\" ..."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {path("book.md"), "--image", path("i")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(run(args), 0) << err.str();
        EXPECT_NE(err.str().find(":1:1: warning: 2 characters outside code page 437 transliterated"), std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find(":1:1: warning: 1 character has no transliteration"), std::string::npos) << err.str();
        ASSERT_EQ(run({"--dump", path("i")}), 0);
        EXPECT_NE(out.str().find(std::string(c.line) + "\n"), std::string::npos) << out.str();
    }
}

// "-" reads the standard input, as Markdown unless --plain says otherwise.
TEST_F(ToolTest, StandardInput) {
    write("in.md", "# A\n\ntext\n\n# B\n\nmore\n");
    const int saved = dup(0);
    const int in = open(path("in.md").c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    dup2(in, 0);
    close(in);
    const int code = run({"-", "--image", path("i")});
    dup2(saved, 0);
    close(saved);
    ASSERT_EQ(code, 0) << err.str();
    EXPECT_EQ(out.str().rfind("-: 9 lines, 2 sections (2 with titles)", 0), 0u) << out.str();
}

// Without --viewer the viewer is quire beside quire-make, else quire on PATH.
TEST_F(ToolTest, TheViewerIsFoundOnPath) {
    mkdir(path("bin").c_str(), 0755);
    write("bin/quire", "#!fake viewer on PATH\n");
    chmod(path("bin/quire").c_str(), 0755);
    write("book.md", "x\n");
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", (path("nowhere") + ":" + path("bin")).c_str(), 1);
    const int code = run({path("book.md"), "-o", path("book")});
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_EQ(read("book").rfind("#!fake viewer on PATH\n", 0), 0u);
    unlink(path("bin/quire").c_str());
    rmdir(path("bin").c_str());
}

// A text too large for a book is refused before any packing is tried, with
// how much too large it is and what to do.
TEST_F(ToolTest, ATextTooLargeIsRefusedWithHowMuch) {
    std::string big;
    for (int i = 0; big.size() < 900000; ++i) big += "Paragraph " + std::to_string(i) + " of a long text, said twice.\n\n";
    write("big.md", big);
    EXPECT_EQ(run({path("big.md"), "--image", path("i")}), 1);
    EXPECT_NE(err.str().find("error: the text is too large for a book"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("more than the 16,800 lines a book can hold, and line 16,801 comes from here (make it "
                             "into several books)"),
              std::string::npos)
        << err.str();
    std::string wide;
    while (wide.size() < 700000) wide += "word after word after word after word, and more words again ";
    write("wide.md", wide + "\n");
    EXPECT_EQ(run({path("wide.md"), "--image", path("i")}), 1);
    EXPECT_NE(err.str().find("even packed it takes at least"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("make it into several books"), std::string::npos) << err.str();
    EXPECT_EQ(files(), (std::vector<std::string>{"big.md", "viewer", "wide.md"}));
}

}  // namespace
}  // namespace quire::make
