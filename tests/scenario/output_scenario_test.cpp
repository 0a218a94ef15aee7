// Scenario tests of sending text to a file: the whole viewer on the headless
// backend, keys in, the file's bytes out (built here from the rules for file
// lines: margin, "<" and ">" for toggles, a space for a form feed, no hidden
// character, no screen-only line, CR LF), and the questions and messages on
// the status row.
#include <gtest/gtest.h>

#include "pc/Keys.h"
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "output/SendToFile.h"
#include "tests/support/RecordingRig.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/ViewerHarness.h"

namespace quire::testing {
namespace {

const std::string kCrLf = "\r\n";

// Files in the design's DOS form (QUIRE_TEXT=dos) unless a test asks for
// the Linux form.
struct SendRig : RecordingRig {
    explicit SendRig(BookImage image, TextForm form = TextForm::Dos) : RecordingRig(std::move(image)) {
        session.output.textForm = form;
    }
    // T, the range, the name, and the answer to the exists question if any.
    SendRig& send(std::uint8_t range, const std::string& name, std::uint8_t exists = 0) {
        backend.key('T').key(range).keys(name).key(13);
        if (exists != 0) backend.key(exists);
        return *this;
    }
};

class SendToFileTest : public ::testing::Test {
protected:
    TempDirectory temp{"/tmp/qsXXXXXX"};
    const std::string& dir = temp.dir;
    std::string path(const std::string& name) const { return temp.path(name); }
    static std::string get(const std::string& p) { return readFileBytes(p); }
    static void put(const std::string& p, const std::string& bytes) { writeFileBytes(p, bytes); }
    static bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }
    static BookImage numbered(int lines) { return numberedBook(lines).outputPermission(2).build(); }
    static std::string numberedLines(int from, int to) {
        std::string s;
        for (int i = from; i <= to; ++i) s += "Line " + std::to_string(i) + kCrLf;
        return s;
    }
};

// One book line of each kind that the file lines treat apart.
BookImage everyKindOfLine() {
    BookBuilder b;
    b.packed(false).outputPermission(2).leftMargin(2).hiddenChar(0x1F);
    b.line("plain \x06" "bold\x05 \x10it\x11 \x03un\x04");
    b.line("-C-screen only");
    b.line("a\fb");
    b.line("x\x1fy");
    b.cellLine({{0x07, '=', 4}, {0x07, 0xC4, 2}});
    b.line("[Xtag]t\tz");
    b.line("\xDA\xC4\xBF trailing  ");
    return b.build();
}

TEST_F(SendToFileTest, LinesAsTheFileShowsThem) {
    SendRig r(everyKindOfLine());
    r.send('W', path("out.txt"));
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(get(path("out.txt")), kCrLf + kCrLf + "  plain <bold> <it> <un>" + kCrLf + "  a b" + kCrLf + "  xy" +
                                        kCrLf + "  ====\xC4\xC4" + kCrLf + "  [Xtag]t        z" + kCrLf +
                                        "  \xDA\xC4\xBF trailing  " + kCrLf);
    EXPECT_EQ(r.status().substr(0, 4), " L: ");
}

// The Linux form (the default): the same lines in UTF-8, box drawing as
// the screen shows it, LF line ends; appended to a Linux text file.
TEST_F(SendToFileTest, LinuxTextFile) {
    const std::string lines = "\n\n  plain <bold> <it> <un>\n  a b\n  xy\n  ====\u2500\u2500\n  [Xtag]t        z\n"
                              "  \u250C\u2500\u2510 trailing  \n";
    SendRig r(everyKindOfLine(), TextForm::Linux);
    r.send('W', path("out.txt"));
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(get(path("out.txt")), lines);
    put(path("notes"), "my notes\n");
    r.send('W', path("notes"), 'A');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(get(path("notes")), "my notes\n" + lines);
}

// A FIFO nobody reads is a file that cannot be made, at once; one whose
// reader takes nothing holds the job only until Esc.
TEST_F(SendToFileTest, FifoWithoutReaderOrNotReading) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SendRig r(numbered(3));
    r.send('W', fifo, 'O');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.status().substr(0, 16 + fifo.size()), "  Cannot create " + fifo);

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    SendRig big(numbered(16000));
    big.send('W', fifo, 'A');
    big.backend.key(kEsc).extended(kDown.code);
    EXPECT_EQ(big.run(), kScriptEnded);
    EXPECT_EQ(big.v.st.topLine, 2);  // the key after Esc reached the viewer
    close(reader);
}

TEST_F(SendToFileTest, NoticeInCapitalsNameAsTyped) {
    SendRig r(numbered(3));
    r.send('W', path("Mixed.Txt"));
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_TRUE(exists(path("Mixed.Txt")));
    EXPECT_FALSE(exists(path("MIXED.TXT")));
    const std::string notice = " . . . sending text to " + upperCase(path("Mixed.Txt")) + " ";
    bool seen = false;
    for (const std::string& row : r.backend.polledRows) seen = seen || row.compare(0, notice.size(), notice) == 0;
    EXPECT_TRUE(seen);
}

TEST_F(SendToFileTest, EmptyRangeGivesTwoEmptyLines) {
    BookBuilder b;
    BookImage img = b.outputPermission(2).line("x").build();
    img.setRecordWord(rec::lineCount, 0);
    SendRig r(std::move(img));
    r.send('W', path("empty"));
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(get(path("empty")), kCrLf + kCrLf);
}

TEST_F(SendToFileTest, AppendByDefaultThenOverwriteRemembered) {
    SendRig r(numbered(30));
    put(path("f"), "old\x1a");
    r.v.st.topLine = 5;
    r.send('C', path("f"), 13);  // exists: Enter appends, after the EOF cut
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(get(path("f")), "old" + kCrLf + kCrLf + numberedLines(5, 27));
    EXPECT_EQ(r.session.output.sendFileName, path("f"));
    r.backend.key('T').key('W').key(13).key('O');  // the remembered name; O once
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(get(path("f")), kCrLf + kCrLf + numberedLines(1, 30));
    r.backend.key('T').key('W').key(13).key(13);  // Enter now overwrites
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(get(path("f")), kCrLf + kCrLf + numberedLines(1, 30));
    EXPECT_EQ(r.session.output.appendDefault, 'O');
}

TEST_F(SendToFileTest, ExistsQuestionShowsDefaultAndIgnoresExtendedKeys) {
    SendRig r(numbered(3));
    put(path("f"), "old");
    r.send('W', path("f"));
    r.backend.extended(0x4F);  // End reads as "O" but is not an answer
    EXPECT_EQ(r.run(), kScriptEnded);
    const std::string q = " File already exists, <A>ppend or <O>verwrite ? (or Esc) A ";
    EXPECT_EQ(r.status().substr(0, q.size()), q);
    EXPECT_EQ(get(path("f")), "old");
}

struct CancelCase {
    const char* name;
    const char* before;  // nullptr: no file
    std::uint8_t answer;
};

class SendCancel : public SendToFileTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(SendCancel, EscDuringJobLeavesNoTrace) {
    const CancelCase& c = GetParam();
    if (c.before != nullptr) put(path("f"), c.before);
    SendRig r(numbered(3000));
    r.send('W', path("f"), c.answer);
    r.backend.key(27);  // read after the first line
    EXPECT_EQ(r.run(), kScriptEnded);
    if (c.before == nullptr) {
        EXPECT_FALSE(exists(path("f"))) << c.name;
    } else {
        EXPECT_EQ(get(path("f")), c.before) << c.name;
    }
    EXPECT_EQ(r.status().substr(0, 4), " L: ") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Jobs, SendCancel,
                         ::testing::Values(CancelCase{"new_file", nullptr, 0},
                                           CancelCase{"overwrite", "old text\r\n", 'O'},
                                           CancelCase{"append", "old text\x1a" "tail", 'A'}),
                         [](const auto& info) { return std::string(info.param.name); });

struct QuestionEscCase {
    const char* name;
    std::string keys;
};

class SendQuestionEsc : public SendToFileTest, public ::testing::WithParamInterface<QuestionEscCase> {};

TEST_P(SendQuestionEsc, NothingWritten) {
    put(path("f"), "keep");
    SendRig r(numbered(3));
    std::string keys = GetParam().keys;
    const std::size_t at = keys.find('@');
    if (at != std::string::npos) keys.replace(at, 1, path("f"));
    r.backend.key('T').keys(keys);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(get(path("f")), "keep") << GetParam().name;
    EXPECT_EQ(r.status().substr(0, 4), " L: ") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Questions, SendQuestionEsc,
                         ::testing::Values(QuestionEscCase{"range", "\x1b"}, QuestionEscCase{"name", "W@\x1b"},
                                           QuestionEscCase{"exists", "W@\r\x1b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendToFileTest, NamesThatCannotBeCreated) {
    // A directory gets no append-or-overwrite question: it is no file.
    for (const std::string& name : {path("no/dir/f"), std::string(), dir}) {
        SendRig r(numbered(3));
        r.send('W', name);
        EXPECT_EQ(r.run(), kScriptEnded);  // the message waits for a key
        EXPECT_EQ(r.status().substr(0, 35 + name.size()), "  Cannot create " + name + ".  Press any key.  ") << name;
    }
}

TEST_F(SendToFileTest, OnlyWithPermissionTwo) {
    for (const std::uint8_t permission : {0, 1}) {
        SendRig r(numberedBook(3).outputPermission(permission).build());
        r.send('W', path("f"));
        r.run();  // the keys after T are commands now (the "q" of the name quits)
        EXPECT_FALSE(exists(path("f"))) << int(permission);
    }
}

// A file-size limit in a child process: the job stops with "File write
// error" and the file keeps what was written before.
TEST_F(SendToFileTest, WriteErrorPartWay) {
    const std::string p = path("limited");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit limit{3000, 3000};
        setrlimit(RLIMIT_FSIZE, &limit);
        SendRig r(numbered(2000));
        r.send('W', p);
        const int code = r.run();
        const bool message = r.status().substr(0, 37) == "  File write error.  Press any key.  ";
        _exit(code == kScriptEnded && message ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string written = get(p);
    EXPECT_EQ(written.size(), 3000u);
    EXPECT_EQ(written.substr(0, 4 + 8), kCrLf + kCrLf + "Line 1" + kCrLf);
}

}  // namespace
}  // namespace quire::testing
