// The command line on real files in a scratch directory: the bound book is
// the stripped viewer with the image in its .quire_book section (this test
// program links the sample book, so it serves as the viewer); books bound
// behind the old trailer are read and rebound; a failed run leaves nothing
// behind; the image, the C++ form and the dump; usage errors.
#include "tools/quire-make/Tool.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>

#include "book/Binding.h"
#include "book/SampleImage.h"
#include "book/Validator.h"
#include "book/Volumes.h"
#include "tools/quire-make/Dump.h"

namespace quire::make {
namespace {

class ToolTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char pattern[] = "/tmp/quire-make-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::ifstream self("/proc/self/exe", std::ios::binary);
        std::stringstream bytes;
        bytes << self.rdbuf();
        write("viewer", bytes.str());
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

    std::vector<std::uint8_t> bytesOf(const std::string& name) const {
        const std::string s = read(name);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
    // What a book bound to the test viewer is: the viewer stripped of its
    // unloaded sections.
    std::size_t strippedViewerSize() const {
        std::string error;
        const std::size_t n = stripUnloadedSections(bytesOf("viewer"), error).size();
        EXPECT_EQ(error, "");
        return n;
    }
};

TEST_F(ToolTest, BindsTheBookToACopyOfTheViewer) {
    write("book.md", "---\nshort-title: Test\n---\n# One\nHello, *world*.\n");
    ASSERT_EQ(run({path("book.md"), "-o", path("book"), "--viewer", path("viewer")}), 0) << err.str();
    const std::vector<std::uint8_t> bound = bytesOf("book");
    std::string error;
    const std::vector<std::uint8_t> stripped = stripUnloadedSections(bytesOf("viewer"), error);
    ASSERT_EQ(bound.size(), stripped.size());
    EXPECT_FALSE(parseTrailer(bound, bound.size()).present);
    const BookSection section = findBookSection(bound);
    ASSERT_EQ(section.error, "");
    EXPECT_EQ(section.offset, findBookSection(stripped).offset);
    // Only the section's bytes differ from the stripped viewer.
    const auto at = static_cast<std::ptrdiff_t>(section.offset);
    EXPECT_TRUE(std::equal(bound.begin(), bound.begin() + at, stripped.begin()));
    EXPECT_TRUE(std::equal(bound.begin() + at + static_cast<std::ptrdiff_t>(kImageSize), bound.end(),
                           stripped.begin() + at + static_cast<std::ptrdiff_t>(kImageSize)));
    const BookImage image = imageOfFile(bound, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(validateBook(image), "");
    EXPECT_EQ(image.shortTitle(), "Test");
    EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), bound.begin() + at));
    struct stat st;
    ASSERT_EQ(stat(path("book").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_NE(err.str().find("3 lines"), std::string::npos) << err.str();  // heading, blank, text
    EXPECT_NE(err.str().find("packed"), std::string::npos);
    EXPECT_EQ(out.str(), "");  // the report goes to standard error
    EXPECT_EQ(files(), (std::vector<std::string>{"book", "book.md", "viewer"}));
}

TEST_F(ToolTest, RebindingABoundBookReplacesItsBook) {
    write("a.txt", "first book\n");
    write("b.txt", "second book\n");
    ASSERT_EQ(run({path("a.txt"), "-o", path("a"), "--viewer", path("viewer"), "-q"}), 0) << err.str();
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(run({path("b.txt"), "-o", path("b"), "--viewer", path("a"), "-q"}), 0) << err.str();
    EXPECT_EQ(read("b").size(), read("a").size());
    ASSERT_EQ(run({"--dump", path("b")}), 0);
    EXPECT_NE(out.str().find("second book"), std::string::npos);
    EXPECT_EQ(out.str().find("first book"), std::string::npos);
}

// A book bound by an earlier quire-make: the viewer, the image and the
// 16-byte trailer. The dump reads the appended image, and binding with it
// as the viewer writes the new book into the section and drops the old one.
TEST_F(ToolTest, BooksBehindTheOldTrailerAreReadAndRebound) {
    write("a.txt", "appended book\n");
    ASSERT_EQ(run({path("a.txt"), "--image", path("a.img"), "-q"}), 0) << err.str();
    const std::string viewer = read("viewer");
    const std::vector<std::uint8_t> trailer = makeTrailer(viewer.size());
    write("old", viewer + read("a.img") + std::string(trailer.begin(), trailer.end()));
    ASSERT_EQ(run({"--dump", path("old")}), 0) << err.str();
    EXPECT_NE(out.str().find("appended book"), std::string::npos) << out.str();
    write("b.txt", "second book\n");
    ASSERT_EQ(run({path("b.txt"), "-o", path("b"), "--viewer", path("old"), "-q"}), 0) << err.str();
    EXPECT_EQ(read("b").size(), strippedViewerSize());
    ASSERT_EQ(run({"--dump", path("b")}), 0);
    EXPECT_NE(out.str().find("second book"), std::string::npos);
    EXPECT_EQ(out.str().find("appended book"), std::string::npos);
    // A trailer that does not fit is refused, and nothing is written.
    const std::vector<std::uint8_t> shifted = makeTrailer(viewer.size() + 1);
    write("bad", viewer + read("a.img") + std::string(shifted.begin(), shifted.end()));
    EXPECT_EQ(run({path("b.txt"), "-o", path("c"), "--viewer", path("bad")}), 1);
    EXPECT_NE(err.str().find("the viewer already carries a damaged book"), std::string::npos) << err.str();
    EXPECT_EQ(run({"--dump", path("bad")}), 1);
    EXPECT_NE(err.str().find("does not end at the trailer"), std::string::npos) << err.str();
    EXPECT_EQ(files(), (std::vector<std::string>{"a.img", "a.txt", "b", "b.txt", "bad", "old", "viewer"}));
}

// The dump of a viewer that carries no bound book is its built-in sample book.
TEST_F(ToolTest, DumpOfAViewerShowsItsOwnBook) {
    ASSERT_EQ(run({"--dump", path("viewer")}), 0) << err.str();
    EXPECT_EQ(out.str(), dumpBook(sampleBook()));
}

// A viewer to copy must be an ELF executable with a .quire_book section of
// one image; anything else is refused before any file is written.
TEST_F(ToolTest, AViewerWithoutABookSectionIsRefused) {
    write("book.txt", "text\n");
    write("script", "#!/bin/sh\necho not a viewer\n");
    write("tiny", "\x7F" "ELF");
    EXPECT_EQ(run({path("book.txt"), "-o", path("book"), "--viewer", path("script")}), 1);
    EXPECT_NE(err.str().find("not a quire viewer: not an ELF executable"), std::string::npos) << err.str();
    EXPECT_EQ(run({path("book.txt"), "-o", path("book"), "--viewer", path("tiny")}), 1);
    EXPECT_NE(err.str().find("not a quire viewer"), std::string::npos) << err.str();
    EXPECT_EQ(files(), (std::vector<std::string>{"book.txt", "script", "tiny", "viewer"}));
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
    EXPECT_EQ(read("book").size(), strippedViewerSize());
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
    EXPECT_NE(cpp.find("QUIRE_BOOK_SECTION\nconst unsigned char kSampleImage[102368] = {"), std::string::npos);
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
        // (a menu picture needs a section menu, or it is a warning)
        {"book.md", "# A\n\n# B\n\n```menu\nm\n```\n", ": 5 lines and 1 menu line, 2 sections (2 with titles)\n"},
        {"book.md", "# A\n\n# B\n\n```menu\nm\nn\n```\n", ": 5 lines and 2 menu lines, 2 sections (2 with titles)\n"},
    };
    for (const auto& c : cases) {
        write(c.name, c.source);
        ASSERT_EQ(run({path(c.name), "--image", path("book.img")}), 0) << err.str();
        EXPECT_EQ(err.str().substr(0, err.str().find('\n') + 1), path(c.name) + c.report) << c.source;
        EXPECT_EQ(out.str(), "");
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
    EXPECT_NE(out.str().find("\nCopyright (c) "), std::string::npos) << out.str();
    rmdir(path("shelf.txt").c_str());
}

// No character is an error: curly quotes are transliterated with a summary
// warning, and --replace says what stands for a character that has no
// transliteration (any text, also none).
TEST_F(ToolTest, ReplaceNamesWhatStandsForAnUntransliterableCharacter) {
    write("book.md", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x88\x80\n");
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
    EXPECT_EQ(err.str().rfind("-: 9 lines, 2 sections (2 with titles)", 0), 0u) << err.str();
}

// Without --viewer the viewer is quire beside quire-make, else quire on PATH.
// Without -o the book goes to the current directory, named after the
// source without its extension (and without ".gz"); that name never takes
// the place of the source or of a file that is not a quire book.
TEST_F(ToolTest, TheDefaultNameIsInTheCurrentDirectory) {
    write("notes.md", "# A\n\ntext\n");
    write("plain", "x\n");
    write("other.md", "y\n");
    write("other", "a file of the reader's own\n");
    write("readme.md.gz", "");
    const std::string viewer = path("viewer");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"notes.md", "--viewer", viewer}, 0, "wrote notes\n"},
        {{path("notes.md"), "--viewer", viewer}, 0, "wrote notes\n"},  // a quire book now: replaced
        {{"plain", "--viewer", viewer}, 2, "default name plain is the source itself"},
        {{"./plain", "--viewer", viewer}, 2, "default name plain is the source itself"},
        {{"other.md", "--viewer", viewer}, 2, "other exists and is not a quire book; name the book with -o"},
        {{"-", "--viewer", viewer}, 2, "name the book with -o"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), c.code) << c.message << "\n" << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    EXPECT_EQ(read("other"), "a file of the reader's own\n");
    EXPECT_EQ(read("plain"), "x\n");
    ASSERT_EQ(chdir(cwd), 0);
}

// "--" ends the options; "-o -" writes the book to standard output, never
// to a terminal; "-V" and "-h" are --version and --help.
TEST_F(ToolTest, CommandLineHabits) {
    write("-dash.md", "# A\n\ntext\n");
    ASSERT_EQ(run({"--image", path("i"), "--", path("-dash.md")}), 0) << err.str();
    EXPECT_EQ(read("i").size(), kImageSize);
    EXPECT_EQ(run({"--image", path("j"), "--", "--bogus"}), 1);  // a source named --bogus
    EXPECT_NE(err.str().find("cannot read --bogus"), std::string::npos) << err.str();

    ASSERT_EQ(run({path("-dash.md"), "-o", "-", "--viewer", path("viewer")}), 0) << err.str();
    const std::string book = out.str();
    ASSERT_EQ(run({path("-dash.md"), "-o", path("book"), "--viewer", path("viewer")}), 0) << err.str();
    EXPECT_EQ(book, read("book"));
    EXPECT_NE(err.str().find("wrote " + path("book")), std::string::npos);
    ASSERT_EQ(run({path("-dash.md"), "-o", "-", "--viewer", path("viewer")}), 0);
    EXPECT_NE(err.str().find("wrote the standard output"), std::string::npos) << err.str();

    out.str("");
    err.str("");
    ToolEnvironment terminal;
    terminal.standardOutputIsTerminal = true;
    EXPECT_EQ(runTool({path("-dash.md"), "-o", "-", "--viewer", path("viewer")}, out, err, terminal), 2);
    EXPECT_NE(err.str().find("would write the book to the terminal"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(run({"-V"}), 0);
    EXPECT_EQ(out.str().rfind("quire-make ", 0), 0u);
    EXPECT_EQ(run({"-h"}), 0);
    EXPECT_NE(out.str().find("Usage: quire-make"), std::string::npos);
    EXPECT_EQ(run({path("-dash.md"), "--view", "-o", path("x")}), 2);
    EXPECT_NE(err.str().find("--view writes nothing"), std::string::npos) << err.str();
}

// A book allows printing and sending to a file unless its author says
// otherwise, plain text and Markdown alike.
TEST_F(ToolTest, BooksAllowOutputUnlessTheAuthorSaysNot) {
    const struct {
        const char* name;
        const char* source;
        int permission;
    } cases[] = {
        {"a.md", "# A\n\ntext\n", 2},
        {"a.txt", "text\n", 2},
        {"b.md", "---\noutput: none\n---\ntext\n", 0},
        {"c.md", "---\noutput: print\n---\ntext\n", 1},
    };
    for (const auto& c : cases) {
        write(c.name, c.source);
        ASSERT_EQ(run({path(c.name), "--image", path("i")}), 0) << err.str();
        const std::string image = read("i");
        ASSERT_EQ(image.size(), kImageSize);
        EXPECT_EQ(BookImage(std::vector<std::uint8_t>(image.begin(), image.end())).outputPermission(), c.permission)
            << c.source;
    }
}

// A gzip-compressed source is read inflated; a source that is not text is
// refused and nothing is written.
TEST_F(ToolTest, CompressedAndBinarySources) {
    write("text.md", "# A\n\nsome text\n");
    ASSERT_EQ(system(("gzip -9 -k " + path("text.md")).c_str()), 0);
    ASSERT_EQ(run({path("text.md"), "--image", path("plain.img")}), 0) << err.str();
    ASSERT_EQ(run({path("text.md.gz"), "--image", path("gz.img")}), 0) << err.str();
    EXPECT_EQ(read("plain.img"), read("gz.img"));

    write("broken.gz", read("text.md.gz").substr(0, 20));
    EXPECT_EQ(run({path("broken.gz"), "--image", path("b.img")}), 1);
    EXPECT_NE(err.str().find("broken.gz: the gzip data"), std::string::npos) << err.str();
    write("binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10));
    EXPECT_EQ(run({path("binary"), "--image", path("b.img")}), 1);
    EXPECT_NE(err.str().find("not text"), std::string::npos) << err.str();
    for (const std::string& f : files()) EXPECT_NE(f, "b.img");
}

TEST_F(ToolTest, TheViewerIsFoundOnPath) {
    mkdir(path("bin").c_str(), 0755);
    write("bin/quire", read("viewer"));
    chmod(path("bin/quire").c_str(), 0755);
    write("book.md", "x\n");
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", (path("nowhere") + ":" + path("bin")).c_str(), 1);
    const int code = run({path("book.md"), "-o", path("book")});
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_EQ(read("book").size(), strippedViewerSize());
    EXPECT_EQ(findBookSection(bytesOf("book")).error, "");
    unlink(path("bin/quire").c_str());
    rmdir(path("bin").c_str());
}

// A text too large for a book is refused before any packing is tried, with
// how much too large it is and what to do.
// A text too large for one image becomes a book of volumes: --image writes
// NAME.1, NAME.2, ..., the report names each volume, and the bound book
// carries them all. Only a text past 64 volumes is refused, with the size
// it needs.
TEST_F(ToolTest, ATextTooLargeForOneImageMakesVolumes) {
    std::string big;
    for (int i = 0; big.size() < 900000; ++i) big += "Paragraph " + std::to_string(i) + " of a long text, said twice.\n\n";
    write("big.md", big);
    ASSERT_EQ(run({path("big.md"), "--image", path("i"), "-o", path("book"), "--viewer", path("viewer")}), 0)
        << err.str();
    EXPECT_NE(err.str().find(" volumes\n"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("  volume 2: "), std::string::npos) << err.str();
    const std::vector<std::uint8_t> bound = bytesOf("book");
    std::string error;
    const int count = volumeCount(bound, error);
    ASSERT_GE(count, 2) << error;
    for (int v = 1; v <= count; ++v) {
        const std::string name = "i." + std::to_string(v);
        const BookImage image(bytesOf(name));
        EXPECT_EQ(validateBook(image), "") << name;
        EXPECT_EQ(image.shortTitle().substr(image.shortTitle().size() - std::to_string(count).size() - 1),
                  "/" + std::to_string(count));
        if (v > 1) {
            EXPECT_EQ(volumeImage(bound, v, error), bytesOf(name)) << name;
        }
    }
    EXPECT_EQ(run({"--dump", path("book")}), 0);
    EXPECT_NE(out.str().find("Volume " + std::to_string(count) + " of " + std::to_string(count) + "\n"),
              std::string::npos);
    EXPECT_EQ(run({path("big.md"), "--cpp-array", path("c.cpp")}), 1);
    EXPECT_NE(err.str().find("the C++ form holds one book image"), std::string::npos) << err.str();

    // 64 volumes of 16,800 lines hold 1,075,200 lines: one more line is one too many.
    std::string lines;
    for (int i = 0; i < 64 * 16800 + 1; ++i) lines += "x\n";
    write("lines.txt", lines);
    EXPECT_EQ(run({path("lines.txt"), "--image", path("l")}), 1);
    EXPECT_NE(err.str().find("volumes, more than the 64 a book holds; volume 65 would start here"),
              std::string::npos)
        << err.str();
    for (const std::string& f : files()) EXPECT_EQ(f.rfind("l.", 0), std::string::npos) << f;
}

// The source is never written over, however the output names it: the
// names are compared as files (device and inode), not as strings; standard
// input redirected from the file counts as the file.
TEST_F(ToolTest, NoSpellingOfTheSourceIsWrittenOver) {
    write("notes.md", "# Notes\n\nmine\n");
    mkdir(path("sub").c_str(), 0755);
    symlink(path("notes.md").c_str(), path("link.md").c_str());
    ::link(path("notes.md").c_str(), path("hard.md").c_str());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::vector<std::string> spellings = {
        "./notes.md", path("sub/../notes.md"), dir + "//notes.md", path("notes.md"), "sub/../notes.md",
        path("link.md"), path("hard.md"),
    };
    for (const std::string& source : {std::string("notes.md"), path("notes.md")}) {
        for (const std::string& name : spellings) {
            for (const char* option : {"-o", "--image", "--cpp-array"}) {
                EXPECT_EQ(run({source, option, name, "--viewer", path("viewer")}), 2) << source << " " << option << " " << name;
                EXPECT_NE(err.str().find("would overwrite the source"), std::string::npos) << err.str();
            }
        }
    }
    const int saved = dup(0);
    const int in = open("notes.md", O_RDONLY);
    dup2(in, 0);
    close(in);
    const int code = run({"-", "--image", "sub/../notes.md"});
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.str().find("would overwrite the source (the standard input)"), std::string::npos) << err.str();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(read("notes.md"), "# Notes\n\nmine\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"hard.md", "link.md", "notes.md", "sub", "viewer"}));
    rmdir(path("sub").c_str());
}

// Two outputs that are one file are refused before anything is written,
// whether the file is there or not.
TEST_F(ToolTest, TwoOutputsNeverNameOneFile) {
    write("book.txt", "text\n");
    mkdir(path("sub").c_str(), 0755);
    for (bool there : {false, true}) {
        if (there) write("x", "old");
        const std::vector<std::vector<std::string>> cases = {
            {"-o", path("x"), "--image", path("x")},
            {"-o", path("x"), "--cpp-array", path("sub/../x")},
            {"--image", path("x"), "--cpp-array", dir + "//x"},
            {"-o", path("y"), "--image", path("x"), "--cpp-array", path("./x")},
        };
        for (const auto& outputs : cases) {
            std::vector<std::string> args = {path("book.txt"), "--viewer", path("viewer")};
            args.insert(args.end(), outputs.begin(), outputs.end());
            EXPECT_EQ(run(args), 2) << outputs[1] << " " << outputs[3];
            EXPECT_NE(err.str().find("name one file: give each output its own"), std::string::npos) << err.str();
            EXPECT_EQ(out.str(), "");
        }
        EXPECT_EQ(files(), there ? (std::vector<std::string>{"book.txt", "sub", "viewer", "x"})
                                 : (std::vector<std::string>{"book.txt", "sub", "viewer"}));
        if (there) {
            EXPECT_EQ(read("x"), "old");
        }
    }
    rmdir(path("sub").c_str());
}

// An output is written only to a regular file or a new name: a device (here
// /dev/null through a link), a FIFO or a directory stays what it is.
TEST_F(ToolTest, AnOutputThatIsNoRegularFileIsRefused) {
    write("book.txt", "text\n");
    ASSERT_EQ(symlink("/dev/null", path("null").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    mkdir(path("shelf").c_str(), 0755);
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"null", "it is a character device (quire-make writes only to a regular file or a new name)"},
        {"fifo", "it is a FIFO (quire-make writes only to a regular file or a new name)"},
        {"shelf", "Is a directory"},
    };
    for (const auto& c : cases) {
        for (const char* option : {"-o", "--image", "--cpp-array"}) {
            EXPECT_EQ(run({path("book.txt"), "--viewer", path("viewer"), option, path(c.name)}), 1) << c.name;
            EXPECT_NE(err.str().find("cannot write " + path(c.name) + ": " + c.message), std::string::npos) << err.str();
        }
    }
    struct stat st;
    ASSERT_EQ(lstat(path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(path("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(files(), (std::vector<std::string>{"book.txt", "fifo", "null", "shelf", "viewer"}));
    rmdir(path("shelf").c_str());
}

// Every input is refused as soon as it passes its bound, a file by its size
// and a device or pipe once that much has come: the source at 16 MB, the
// viewer and a book to dump at 64 MB.
TEST_F(ToolTest, InputsAreBoundedBeforeTheyAreReadWhole) {
    write("book.txt", "text\n");
    const int fd = open(path("huge.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (16 << 20) + 1), 0);  // sparse: no disk taken
    close(fd);
    const std::string source = "larger than 16 MB (16,777,216 bytes), the most a source may be";
    const std::string viewer = "larger than 64 MB (67,108,864 bytes), the most a viewer may be";
    const struct {
        std::vector<std::string> args;
        bool zeroStdin;
        std::string message;
    } cases[] = {
        {{path("huge.txt"), "--image", path("i")}, false, "cannot read " + path("huge.txt") + ": it is " + source},
        {{"/dev/zero", "--plain", "--image", path("i")}, false, "cannot read /dev/zero: it is " + source},
        {{"-", "--image", path("i")}, true, "cannot read the standard input: it is " + source},
        {{path("book.txt"), "-o", path("b"), "--viewer", "/dev/zero"}, false, "cannot read /dev/zero: it is " + viewer},
        {{"--dump", "/dev/zero"}, false, "larger than 64 MB (67,108,864 bytes), the most a book or a viewer may be"},
    };
    for (const auto& c : cases) {
        const int saved = dup(0);
        if (c.zeroStdin) {
            const int zero = open("/dev/zero", O_RDONLY);
            dup2(zero, 0);
            close(zero);
        }
        const int code = run(c.args);
        dup2(saved, 0);
        close(saved);
        EXPECT_EQ(code, 1) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    unlink(path("huge.txt").c_str());
    EXPECT_EQ(files(), (std::vector<std::string>{"book.txt", "viewer"}));
    // A Markdown text has a bound of its own, half that: its parse tree is
    // many times its size. (Ones of 8 MB make a book within 512 MB.)
    write("big.md", std::string((8 << 20) + 1, 'a'));
    EXPECT_EQ(run({path("big.md"), "--image", path("i")}), 1);
    EXPECT_NE(err.str().find("big.md: a Markdown text of more than 8 MB"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("--plain reads it as plain text"), std::string::npos) << err.str();
    unlink(path("big.md").c_str());
}

// A name of 250 or 255 bytes is legal, and so is the book written under it:
// the temporary name beside it is shortened to fit the file-name limit.
TEST_F(ToolTest, ALongOutputNameIsWritten) {
    write("book.txt", "text\n");
    for (std::size_t length : {250u, 255u}) {
        const std::string name(length, 'n');
        ASSERT_EQ(run({path("book.txt"), "-q", "--viewer", path("viewer"), "-o", path(name)}), 0) << err.str();
        EXPECT_EQ(read(name).size(), strippedViewerSize());
        // Written again over itself, through a second link.
        ASSERT_EQ(run({path("book.txt"), "-q", "--image", path(name)}), 0) << err.str();
        EXPECT_EQ(read(name).size(), kImageSize);
        EXPECT_EQ(files(), (std::vector<std::string>{"book.txt", name, "viewer"}));
        unlink(path(name).c_str());
    }
}

// SIGTERM, SIGINT and SIGHUP end quire-make as they would, but first take
// away the staged files; a signal that was ignored stays ignored.
TEST_F(ToolTest, AnEndingSignalRemovesTheStagedFiles) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        for (bool ignored : {false, true}) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // (A test run in the background may have SIGINT ignored already.)
                signal(sig, ignored ? SIG_IGN : SIG_DFL);
                std::vector<StagedFile> staged;
                const std::string a = stageFile(path("book"), std::vector<std::uint8_t>(1000, 'b'), true, staged);
                const std::string b = stageFile(path("book.img"), std::vector<std::uint8_t>(10, 'i'), false, staged);
                if (!a.empty() || !b.empty() || staged.size() != 2) _exit(3);
                kill(getpid(), sig);
                _exit(ignored ? 7 : 4);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            if (ignored) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << sig << " " << status;
                EXPECT_EQ(files().size(), 3u) << sig;  // the viewer and the two staged files
                for (const std::string& f : files()) {
                    if (f != "viewer") unlink(path(f).c_str());
                }
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
            }
            EXPECT_EQ(files(), (std::vector<std::string>{"viewer"})) << sig;
        }
    }
    // In the process that goes on, no handler is left behind.
    std::vector<StagedFile> staged;
    ASSERT_EQ(stageFile(path("x"), {}, false, staged), "");
    discardStaged(staged);
    struct sigaction now;
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

#if defined(__SANITIZE_ADDRESS__)
#define QUIRE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRE_SANITIZED 1
#endif
#endif

// Running out of memory ends in one message and exit code 1, with nothing
// left behind (in a child whose address space is cut down; the sanitizers
// reserve address space of their own, so not under them).
TEST_F(ToolTest, RunningOutOfMemoryEndsInOneMessage) {
#ifdef QUIRE_SANITIZED
    GTEST_SKIP() << "the sanitizers need more address space than the test allows";
#else
    std::string text;
    // (Under the 8 MB a Markdown source may be.)
    while (text.size() < (15u << 19)) text += "word after word after word ";
    write("big.md", text + "\n");
    // In quire-make's own code (std::bad_alloc: no room for a copy of the
    // text) and in cmark-gfm's (room for the text, not for its tree).
    const struct {
        const char* format;
        rlim_t room;
    } cases[] = {{"--plain", 8u << 20}, {"--markdown", 48u << 20}};
    for (const auto& [format, extra] : cases) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            dup2(pipeFds[1], 2);
            std::ifstream statm("/proc/self/statm");
            std::size_t pages = 0;
            statm >> pages;
            const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
            const struct rlimit limit{room, room};
            setrlimit(RLIMIT_AS, &limit);
            std::ostringstream o, e;
            const int code = runTool({path("big.md"), format, "--image", path("i")}, o, e);
            const std::string message = e.str();
            if (::write(2, message.data(), message.size()) < 0) _exit(99);
            _exit(code);
        }
        close(pipeFds[1]);
        std::string message;
        char buf[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << format << " " << status << " " << message;
        EXPECT_EQ(WEXITSTATUS(status), 1) << format;
        EXPECT_EQ(message, "quire-make: out of memory\n") << format;
        EXPECT_EQ(files(), (std::vector<std::string>{"big.md", "viewer"})) << format;
    }
#endif
}

}  // namespace
}  // namespace quire::make
