/* The quire-make command line. Reads the source, parses and assembles the
 * book, and writes what the options ask for: the bound book (a copy of the
 * viewer, without its debug information and symbol tables, with the image
 * written over its .quire_book section), the bare image, or the image as
 * C++ source; or dumps an existing book. */
#include "tools/quire-make/Tool.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <sstream>

#include "book/Binding.h"
#include "book/Copyright.h"
#include "book/Validator.h"
#include "book/Volumes.h"
#include "pc/Utf8.h"
#include "tools/quire-make/Assemble.h"
#include "tools/quire-make/Dump.h"
#include "tools/quire-make/Charset.h"
#include "tools/quire-make/Reader.h"
#include "tools/quire-make/SourceBytes.h"
#include "tools/quire-make/Split.h"
#include "tools/quire-make/View.h"

#ifndef QUIRE_VERSION
#define QUIRE_VERSION "0"
#endif

namespace quire::make {

std::string helpText() {
    return R"(Usage: quire-make [OPTIONS] [--] SOURCE
       quire-make --view [OPTIONS] [--] SOURCE [VIEWER-ARGS]
       quire-make --dump BOOK

Turns the text SOURCE into a quire book: a copy of the quire viewer that
carries the book image in place of its built-in sample book (in the ELF
section .quire_book) and shows the book when run. The copy leaves out the
viewer's debug information and symbol tables; strip keeps the book.
SOURCE "-" reads the standard input; a SOURCE compressed with gzip is read
inflated; a SOURCE that is not text is refused. With --view the book is made
in memory and shown at once, and nothing is written; VIEWER-ARGS (a colour
number, --mouse) go to the viewer, whose exit code quire-make ends with.
The report of sizes and every warning go to the standard error.

Options:
  -o, --output FILE    write the bound book to FILE; "-" writes it to the
                       standard output (never to a terminal). Default: the
                       source's name without its extension, in the current
                       directory, unless that is the source itself or a file
                       that is not a quire book
      --view           show the book at once instead of writing it
      --image FILE     write only the 102,368-byte book image to FILE
      --cpp-array FILE write the image as C++ source defining
                       quire::kSampleImage (book/SampleImage.h)
      --viewer PATH    the viewer to copy (default: quire beside quire-make,
                       else quire on PATH)
      --markdown       read SOURCE as Markdown (the default for .md, .markdown
                       and standard input)
      --plain          read SOURCE as plain text (the default for .txt, names
                       without an extension and any other)
      --replace TEXT   what stands for a character that has no
                       transliteration to code page 437 (default "?"; may be
                       empty)
  -q, --quiet          no report of sizes
      --dump BOOK      print a bound book, a viewer's own book or an image in
                       readable form
  -h, --help           show this help
  -V, --version        show the version
      --               end of the options: what follows is the SOURCE

Markdown (CommonMark with GitHub's tables, strikethrough, autolinks, task
lists and footnotes) becomes a book for an 80-column screen:

  # Heading, ## Heading  the highest level that occurs more than once makes
                       the sections of the section menu (titles of 40
                       characters at most); a lone heading above them titles
                       the book; other headings are bold lines
  paragraphs           wrapped to the width; a hard break breaks
  **strong** *emphasis* `code`   bold, italic, underlined
  [text](url)          the text and a number; the numbered targets are
                       listed at the end of the section
  ![alt](image)        [alt]
  lists, > quotes      bullets or numbers, nested lists indented; a bar
  code blocks          as written (not wrapped)
  ---                  a rule
  tables               drawn with box characters
  [text](run:PROG ARGS)  a program tag: X runs PROG from the line (options
                       -P and -S may come first: run:-P PROG)
  ```raw               lines exactly as written: "[X:PROG]text" is a
                       program tag, "-C-text" a line for the screen only
  ```cells             lines of character runs [ATTR:]CHAR[*COUNT], e.g.
                       0Bh:═*40 or '-'*10 or C4h*20
  ```menu, ```menu cells  the section menu's picture background lines

The text may open with settings between two "---" lines:

  ---
  short-title: My book           (at most 30 characters; top bar)
  title: My Book                 (up to 3 lines of 40; the section menu)
  info: Written by me, 2024.     (up to 10 lines of 58; information screen)
  margin: 2                      (blank columns before each line; 0..40)
  width: 76                      (paragraph width; default 78 - margin)
  scheme: 1                      (colour scheme at start, 0..18)
  bar-colour: black on cyan      (scheme 1 colours: bar, text, bold,
  text-colour: white on blue      italic and underline; a colour is
  bold-colour: yellow on blue     FOREGROUND on BACKGROUND in the PC
  italic-colour: 1Bh              colour names, or an attribute byte)
  underline-colour: light green on blue
  menu-colour: white on blue     (section menu, colour choice 1)
  menu-highlight: black on light grey
  menu-style: 1                  (units: menu colour choice 1..10, 0 = 10;
                                  tens: side shading; 0..50)
  output: print-and-file         (none, print or print-and-file; the
                                  default is print-and-file)
  hidden-char: 1Fh               (the character that marks section breaks)
  packed: yes                    (no: store the text without a dictionary)
  replacement: ?                 (as --replace)
  ---

Plain text keeps its lines (tabs expanded, a line wider than the screen
wrapped); a form feed starts a section, titled by its first line.

Characters outside code page 437 become their nearest look-alike (a check
mark as the square root sign, :heavy_check_mark: too) or are transliterated
(Cyrillic and Greek to Latin letters, curly quotes to straight ones, the
euro sign to EUR); emoji are left out. Warnings and errors name the file,
line and column; errors end with exit code 1.
)";
}

namespace {

// The most a source may be, and the most a viewer or a book to dump may be
// (a viewer built with debug information and sanitizers is a few tens of MB).
struct InputLimit {
    std::uint64_t bytes;
    const char* what;
};
constexpr InputLimit kSourceLimit{kMaxSourceBytes, "a source"};
constexpr InputLimit kViewerLimit{kMaxViewerBytes, "a viewer"};
constexpr InputLimit kDumpLimit{kMaxViewerBytes, "a book or a viewer"};

struct Options {
    std::string source;
    std::string output, image, cpp, viewer, dump;
    std::optional<std::string> replacement;
    SourceFormat format = SourceFormat::Automatic;
    bool quiet = false, help = false, version = false;
    bool view = false;                    // run the book at once, write nothing
    std::vector<std::string> viewerArgs;  // with --view: what follows SOURCE
};

// "-o -": the bound book goes to the standard output.
bool toStandardOutput(const Options& o) { return o.output == "-"; }

// Reads `fd` to its end into `bytes`, but refuses (and stops reading) as
// soon as it has more than `limit` bytes: a regular file by its size before
// a byte is read, a pipe or a device once that many have come.
template <class Bytes>
bool readAll(int fd, const std::string& name, const InputLimit& limit, Bytes& bytes, std::string& error) {
    bytes.clear();
    const std::string tooLarge = "cannot read " + name + ": it is larger than " + withCommas(limit.bytes >> 20) +
                                 " MB (" + withCommas(limit.bytes) + " bytes), the most " + limit.what + " may be";
    constexpr std::size_t kChunk = 65536;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uint64_t>(st.st_size) > limit.bytes) {
            error = tooLarge;
            return false;
        }
        // Room for the last read's chunk too, so the file is read without a copy.
        bytes.reserve(static_cast<std::size_t>(st.st_size) + kChunk);
    }
    while (true) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunk);
        const ssize_t n = read(fd, bytes.data() + had, kChunk);
        bytes.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + name + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (bytes.size() > limit.bytes) {
            bytes.clear();
            bytes.shrink_to_fit();
            error = tooLarge;
            return false;
        }
    }
}

// Reads the whole file; a directory or a read error is an error, not an
// exception (the stream library throws on a failed read of a directory).
template <class Bytes>
bool readFile(const std::string& path, const InputLimit& limit, Bytes& bytes, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    const bool ok = readAll(fd, path, limit, bytes, error);
    close(fd);
    return ok;
}

// Which file a name stands for: the file itself where it exists, and the
// directory and last component it would be made under where it does not,
// so that two spellings of one name (dir/../x, dir//x, a relative and an
// absolute name, a link) are told to be one.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    bool parentKnown = false;
    dev_t parentDevice = 0;
    ino_t parentInode = 0;
    std::string base;
};

FileIdentity identify(const std::string& path) {
    FileIdentity id;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.mode = st.st_mode;
    }
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    id.base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (stat(parent.c_str(), &st) == 0) {
        id.parentKnown = true;
        id.parentDevice = st.st_dev;
        id.parentInode = st.st_ino;
    }
    return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.parentKnown && b.parentKnown && a.parentDevice == b.parentDevice && a.parentInode == b.parentInode &&
           a.base == b.base;
}

// What is wrong with writing to `path`, empty when it is a regular file or
// a new name: quire-make renames a new file into place, which would put a
// regular file where a device, a FIFO or a socket was.
std::string targetProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    const char* what = S_ISDIR(st.st_mode)    ? "Is a directory"
                       : S_ISCHR(st.st_mode)  ? "it is a character device"
                       : S_ISBLK(st.st_mode)  ? "it is a block device"
                       : S_ISFIFO(st.st_mode) ? "it is a FIFO"
                       : S_ISSOCK(st.st_mode) ? "it is a socket"
                                              : "it is not a regular file";
    return "cannot write " + path + ": " + what + " (quire-make writes only to a regular file or a new name)";
}

std::string selfDirectory() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The name a source is known by once a ".gz" ending is set aside: what
// decides its format and names the book.
std::string uncompressedName(const std::string& source) {
    const std::string gz = ".gz";
    if (source.size() > gz.size() && source.compare(source.size() - gz.size(), gz.size(), gz) == 0) {
        return source.substr(0, source.size() - gz.size());
    }
    return source;
}

// The book's default name: the source's file name without its extension,
// in the current directory.
std::string defaultOutput(const std::string& source) {
    const std::string name = uncompressedName(source);
    const std::size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base;
}

// True when the file at `path` is a quire book (a viewer carrying a book,
// or a bare viewer): a default name may replace such a file, nothing else.
bool isQuireBook(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!readFile(path, kViewerLimit, bytes, error)) return false;
    imageInExecutable(bytes, error);
    return error.empty();
}

// The viewer to copy: quire beside quire-make, else the first quire on
// PATH that is an executable file.
std::string findViewer() {
    const std::string beside = selfDirectory() + "/quire";
    if (access(beside.c_str(), X_OK) == 0) return beside;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t colon = dirs.find(':', at);
        if (colon == std::string::npos) colon = dirs.size();
        const std::string dir = colon == at ? "." : dirs.substr(at, colon - at);
        const std::string candidate = dir + "/quire";
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = colon + 1;
    }
    return beside;  // missing: its read fails with a message that names it
}

// Empty on success, otherwise the usage problem.
std::string parseArgs(const std::vector<std::string>& args, Options& o) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool hasValue = false;
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            const std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasValue = true;
            }
        }
        auto take = [&](std::string& into) -> std::string {
            if (!hasValue) {
                if (i + 1 >= args.size()) return a + " needs a value";
                value = args[++i];
            }
            into = value;
            return {};
        };
        std::string problem;
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            if (o.source.empty()) {
                o.source = a;
                // With --view, what follows the source is the viewer's.
                if (o.view) {
                    o.viewerArgs.assign(args.begin() + static_cast<long>(i) + 1, args.end());
                    return {};
                }
            } else {
                problem = "only one source can be given (" + o.source + ", " + a + ")";
            }
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--view") {
            o.view = true;
        } else if (a == "-o" || a == "--output") {
            problem = take(o.output);
        } else if (a == "--image") {
            problem = take(o.image);
        } else if (a == "--cpp-array") {
            problem = take(o.cpp);
        } else if (a == "--viewer") {
            problem = take(o.viewer);
        } else if (a == "--dump") {
            problem = take(o.dump);
        } else if (a == "--replace") {
            std::string v;
            problem = take(v);
            if (problem.empty()) {
                if (!isValidUtf8(v)) {
                    problem = "--replace takes UTF-8 text";
                } else {
                    o.replacement = v;
                }
            }
        } else if (a == "--plain") {
            o.format = SourceFormat::PlainText;
        } else if (a == "--markdown") {
            o.format = SourceFormat::Markdown;
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version" || a == "-V") {
            o.version = true;
        } else {
            problem = "unknown option " + a;
        }
        if (!problem.empty()) return problem;
    }
    return {};
}

}  // namespace

namespace {

// The temporary files of the run, for the handler of the signals that end
// quire-make: it removes them and ends the process as the signal would.
// They are in fixed arrays (the one state of quire-make outside a struct
// passed around, since a signal handler can reach nothing else) that the
// handler reads without allocating, and they change only while those
// signals are blocked.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kMaxPending = 8;
char pendingNames[kMaxPending][PATH_MAX + 1];
volatile sig_atomic_t pendingCount = 0;
struct sigaction previousActions[std::size(kEndingSignals)];
bool handlersInstalled = false;

extern "C" void removePendingAndEnd(int signal) {
    for (sig_atomic_t i = 0; i < pendingCount; ++i) unlink(pendingNames[i]);
    // The default action ends the process once the handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(signal, &dfl, nullptr);
    raise(signal);
}

// Blocks the ending signals for its lifetime.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kEndingSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t saved_;
};

// With the ending signals blocked: adds a name, installing the handler for
// each signal that is not ignored (a signal ignored, as under nohup, stays
// ignored) when it is the first.
void addPending(const std::string& name) {
    if (name.size() > PATH_MAX || pendingCount == static_cast<sig_atomic_t>(kMaxPending)) return;
    std::memcpy(pendingNames[pendingCount], name.c_str(), name.size() + 1);
    pendingCount = pendingCount + 1;
    if (handlersInstalled) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = removePendingAndEnd;
        sigemptyset(&act.sa_mask);
        for (int sig : kEndingSignals) sigaddset(&act.sa_mask, sig);
        sigaction(kEndingSignals[i], &act, nullptr);
    }
    handlersInstalled = true;
}

// With the ending signals blocked: drops a name, and the handlers with the last.
void dropPending(const std::string& name) {
    for (sig_atomic_t i = 0; i < pendingCount; ++i) {
        if (name != pendingNames[i]) continue;
        for (sig_atomic_t j = i; j + 1 < pendingCount; ++j) std::memcpy(pendingNames[j], pendingNames[j + 1], PATH_MAX + 1);
        pendingCount = pendingCount - 1;
        break;
    }
    if (pendingCount > 0 || !handlersInstalled) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        if (previousActions[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    }
    handlersInstalled = false;
}

// The temporary name for `path`: beside it, its name shortened where need
// be (at a character boundary) so that the name with ".tmp-XXXXXX.old"
// fits the file-name limit of the directory's file system.
std::string tempPattern(const std::string& path) {
    static constexpr char kSuffix[] = ".tmp-XXXXXX", kBackupSuffix[] = ".old";
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
    const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    const std::size_t room = nameMax > 32 ? nameMax - (sizeof kSuffix - 1) - (sizeof kBackupSuffix - 1) : 16;
    if (base.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + base + kSuffix;
}

}  // namespace

std::string stageFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool executable,
                      std::vector<StagedFile>& staged) {
    std::string pattern = tempPattern(path);
    int fd;
    {
        const EndingSignalsBlocked blocked;
        fd = mkstemp(pattern.data());
        if (fd >= 0) addPending(pattern);
    }
    if (fd < 0) return "cannot create a file beside " + path + ": " + std::strerror(errno);
    const mode_t mask = umask(0);
    umask(mask);
    std::string error;
    std::size_t done = 0;
    while (done < bytes.size() && error.empty()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (error.empty() && fchmod(fd, (executable ? 0755 : 0644) & ~mask) != 0) {
        error = "cannot set the mode of " + path + ": " + std::strerror(errno);
    }
    if (close(fd) != 0 && error.empty()) error = "cannot write " + path + ": " + std::strerror(errno);
    if (!error.empty()) {
        const EndingSignalsBlocked blocked;
        unlink(pattern.c_str());
        dropPending(pattern);
        return error;
    }
    staged.push_back({path, pattern});
    return {};
}

void discardStaged(std::vector<StagedFile>& staged) {
    const EndingSignalsBlocked blocked;
    for (const StagedFile& f : staged) {
        unlink(f.temp.c_str());
        dropPending(f.temp);
    }
    staged.clear();
}

std::string commitStaged(std::vector<StagedFile>& staged) {
    // The renames are done with the ending signals held back, so that a
    // signal finds every target either as it was or in its new state.
    const EndingSignalsBlocked blocked;
    // A target in the way is kept under a second name until every file is in
    // place, so that a rename that fails halfway can be undone.
    struct Undo {
        std::string target, backup;  // backup empty: the target did not exist
    };
    std::vector<Undo> undo;
    std::string error;
    for (std::size_t i = 0; i < staged.size() && error.empty(); ++i) {
        const StagedFile& f = staged[i];
        Undo u{f.target, {}};
        // (A directory is never moved aside: rename would refuse it; nor is
        // a device or a FIFO, which the rename would replace.)
        error = targetProblem(f.target);
        if (!error.empty()) break;
        struct stat st;
        if (lstat(f.target.c_str(), &st) == 0) {
            u.backup = f.temp + ".old";
            // A second link keeps the target in place; where links are not
            // possible it is moved aside for the moment.
            if (link(f.target.c_str(), u.backup.c_str()) != 0 && std::rename(f.target.c_str(), u.backup.c_str()) != 0) {
                error = "cannot write " + f.target + ": " + std::strerror(errno);
                break;
            }
        }
        undo.push_back(u);
        if (std::rename(f.temp.c_str(), f.target.c_str()) != 0) {
            error = "cannot write " + f.target + ": " + std::strerror(errno);
        }
    }
    if (error.empty()) {
        for (const Undo& u : undo) {
            if (!u.backup.empty()) unlink(u.backup.c_str());
        }
        for (const StagedFile& f : staged) dropPending(f.temp);
        staged.clear();
        return {};
    }
    for (auto u = undo.rbegin(); u != undo.rend(); ++u) {
        if (u->backup.empty()) {
            unlink(u->target.c_str());
        } else {
            // Where the target kept its place, both names are one file and
            // the rename leaves the second name: it goes as well.
            std::rename(u->backup.c_str(), u->target.c_str());
            unlink(u->backup.c_str());
        }
    }
    discardStaged(staged);
    return error;
}

std::vector<std::uint8_t> bindBook(const std::vector<std::uint8_t>& viewer, const BookImage& image,
                                   std::string& error) {
    return bindImage(viewer, image.bytes(), error);
}

BookImage imageOfFile(const std::vector<std::uint8_t>& file, std::string& error) {
    if (file.size() == kImageSize) return BookImage(file);
    std::vector<std::uint8_t> bytes = imageInExecutable(file, error);
    if (!error.empty()) {
        error = "neither a book image (" + withCommas(kImageSize) + " bytes) nor a bound book (" + error + ")";
        return {};
    }
    return BookImage(std::move(bytes));
}

std::string imageAsCpp(const BookImage& image, const std::string& sourceName) {
    std::string out = "// Generated by quire-make from " + sourceName + ": the built-in sample book.\n";
    out += "#include \"book/SampleImage.h\"\n\nnamespace quire {\n";
    out += "QUIRE_BOOK_SECTION\n";
    out += "const unsigned char kSampleImage[" + std::to_string(image.bytes().size()) + "] = {\n";
    std::size_t n = 0;
    for (unsigned char b : image.bytes()) {
        out += std::to_string(b) + ",";
        if (++n % 24 == 0) out += "\n";
    }
    out += "};\n}  // namespace quire\n";
    return out;
}

namespace {

// Removes the staged files that were not committed, on every way out.
struct StagedGuard {
    std::vector<StagedFile>& staged;
    ~StagedGuard() { discardStaged(staged); }
};

// Empty when the outputs can be written, otherwise what stops them, with
// the exit code in `code`: an output that is the source under another
// name, two outputs that are one file, an output that is not a regular
// file or a new name.
std::string outputProblem(const Options& o, int& code) {
    struct Target {
        const char* option;
        const std::string* path;
        FileIdentity id;
    };
    std::vector<Target> targets;
    for (const auto& [option, path] : {std::pair{"-o", &o.output}, {"--image", &o.image}, {"--cpp-array", &o.cpp}}) {
        // ("-o -" is the standard output, no file.)
        if (!path->empty() && !(path == &o.output && toStandardOutput(o))) targets.push_back({option, path, identify(*path)});
    }
    std::optional<FileIdentity> source;
    struct stat st;
    if (o.source != "-") {
        source = identify(o.source);
    } else if (fstat(0, &st) == 0 && S_ISREG(st.st_mode)) {
        // Standard input redirected from a file: that file is the source.
        source = FileIdentity{true, st.st_dev, st.st_ino, st.st_mode, false, 0, 0, {}};
    }
    code = 2;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        if (source && source->exists && t.id.exists && sameFile(*source, t.id)) {
            return "the output " + *t.path + " would overwrite the source" +
                   (o.source == "-" ? std::string(" (the standard input)") : o.source == *t.path ? "" : " " + o.source);
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFile(targets[j].id, t.id)) {
                return std::string(targets[j].option) + " " + *targets[j].path + " and " + t.option + " " + *t.path +
                       " name one file: give each output its own";
            }
        }
    }
    code = 1;
    for (const Target& t : targets) {
        if (std::string problem = targetProblem(*t.path); !problem.empty()) return problem;
    }
    return {};
}

int runToolOrThrow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const ToolEnvironment& env, const AssembleOptions& assemble) {
    Options o;
    const std::string usage = parseArgs(args, o);
    if (!usage.empty()) {
        err << "quire-make: " << usage << " (see quire-make --help)\n";
        return 2;
    }
    if (o.help) {
        out << helpText();
        return 0;
    }
    if (o.version) {
        out << "quire-make " << QUIRE_VERSION << "\n" << kCopyright << "\n" << kLicenceNote << "\n";
        return 0;
    }
    std::string error;
    if (!o.dump.empty()) {
        if (!o.source.empty()) {
            err << "quire-make: --dump takes no source (see quire-make --help)\n";
            return 2;
        }
        std::vector<std::uint8_t> file;
        if (!readFile(o.dump, kDumpLimit, file, error)) {
            err << "quire-make: " << error << "\n";
            return 1;
        }
        const BookImage image = imageOfFile(file, error);
        if (!error.empty()) {
            err << "quire-make: " << o.dump << ": " << error << "\n";
            return 1;
        }
        // A book of several volumes is listed volume by volume.
        const int count = file.size() == kImageSize ? 1 : volumeCount(file, error);
        if (count == 0) {
            err << "quire-make: " << o.dump << ": " << error << "\n";
            return 1;
        }
        bool sound = validateBook(image).empty();
        if (count > 1) out << "Volume 1 of " << count << "\n\n";
        out << dumpBook(image);
        for (int v = 2; v <= count; ++v) {
            const std::vector<std::uint8_t> bytes = volumeImage(file, v, error);
            if (bytes.empty()) {
                err << "quire-make: " << o.dump << ": " << error << "\n";
                return 1;
            }
            const BookImage later(bytes);
            out << "\nVolume " << v << " of " << count << "\n\n" << dumpBook(later);
            sound = sound && validateBook(later).empty();
        }
        // The listing says what is wrong with an unsound book; so does the exit code.
        return sound ? 0 : 1;
    }
    if (o.source.empty()) {
        err << "quire-make: no source given (see quire-make --help)\n";
        return 2;
    }
    if (o.view && !(o.output.empty() && o.image.empty() && o.cpp.empty())) {
        err << "quire-make: --view writes nothing; leave out -o, --image and --cpp-array (see quire-make --help)\n";
        return 2;
    }
    if (toStandardOutput(o) && env.standardOutputIsTerminal) {
        err << "quire-make: -o - would write the book to the terminal; redirect the standard output or name a file\n";
        return 2;
    }
    if (!o.view && o.output.empty() && o.image.empty() && o.cpp.empty()) {
        if (o.source == "-") {
            err << "quire-make: name the book with -o (the text comes from the standard input)\n";
            return 2;
        }
        const std::string name = defaultOutput(o.source);
        // The default name never takes the source's place, nor that of a
        // file that is not a quire book.
        if (name.empty() || sameFile(identify(name), identify(o.source))) {
            err << "quire-make: the book's default name " << (name.empty() ? o.source : name)
                << " is the source itself; name the book with -o\n";
            return 2;
        }
        struct stat st;
        if (lstat(name.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && isQuireBook(name))) {
            err << "quire-make: " << name << " exists and is not a quire book; name the book with -o\n";
            return 2;
        }
        o.output = name;
    }
    int code = 0;
    if (const std::string problem = outputProblem(o, code); !problem.empty()) {
        err << "quire-make: " << problem << "\n";
        return code;
    }

    std::vector<std::uint8_t> sourceBytes;
    if (o.source == "-" ? !readAll(0, "the standard input", kSourceLimit, sourceBytes, error)
                        : !readFile(o.source, kSourceLimit, sourceBytes, error)) {
        err << "quire-make: " << error << "\n";
        return 1;
    }
    const std::string sourceLabel = o.source == "-" ? "the standard input" : o.source;
    if (isGzip(sourceBytes)) {
        std::vector<std::uint8_t> inflated;
        if (!inflateGzip(sourceBytes, kMaxSourceBytes, inflated, error)) {
            err << "quire-make: " << sourceLabel << ": " << error << "\n";
            return 1;
        }
        sourceBytes.swap(inflated);
    }
    const std::string notText = notTextReason(sourceBytes);
    if (!notText.empty()) {
        err << "quire-make: " << sourceLabel << ": " << notText << "\n";
        return 1;
    }
    // The viewer is read before anything is built, so a missing one fails fast.
    std::vector<std::uint8_t> viewer;
    const std::string viewerPath = o.viewer.empty() ? findViewer() : o.viewer;
    if (!o.output.empty() || o.view) {
        if (!readFile(viewerPath, kViewerLimit, viewer, error)) {
            err << "quire-make: " << error << " (the viewer to copy; name it with --viewer)\n";
            return 1;
        }
    }

    Diagnostics diagnostics;
    diagnostics.fileName = o.source == "-" ? "<stdin>" : o.source;
    ReadOptions readOptions;
    readOptions.replacement = o.replacement;
    readOptions.format = o.format;
    readOptions.name = uncompressedName(o.source);
    // cmark-gfm's tree of a Markdown text takes some thirty times the text:
    // past 8 MB (more than 64 volumes hold in all) it would pass the memory
    // quire-make allows itself, so such a text is read as plain text or not
    // at all.
    if (formatOf(readOptions) == SourceFormat::Markdown && sourceBytes.size() > kMaxMarkdownBytes) {
        err << "quire-make: " << sourceLabel << ": a Markdown text of more than " << kMaxMarkdownBytes / (1024 * 1024)
            << " MB is more than a book of 64 volumes holds and more than the Markdown reader takes; "
               "--plain reads it as plain text\n";
        return 1;
    }
    std::string text(sourceBytes.begin(), sourceBytes.end());
    std::vector<std::uint8_t>().swap(sourceBytes);
    std::vector<BuiltBook> volumes(1);
    {
        // (The lines of a text read for one image are let go before it is
        // read again for several.)
        const BookSource source = readSource(text, readOptions, diagnostics);
        if (!diagnostics.hasErrors()) volumes[0] = assembleBook(source, diagnostics, assemble);
    }
    if (volumes[0].tooLarge) {
        // Too large for one image: read again without a book's bounds on
        // sections, and made into volumes (which report for themselves).
        Diagnostics again;
        again.fileName = diagnostics.fileName;
        ReadOptions whole = readOptions;
        whole.sectionLimit = whole.sectionTitleLimit = std::numeric_limits<int>::max();
        const BookSource all = readSource(text, whole, again);
        MadeVolumes made;
        if (!again.hasErrors()) {
            made = makeVolumes(all, formatOf(whole) == SourceFormat::PlainText ? SplitPoints::Lines
                                                                                : SplitPoints::Paragraphs,
                               again, assemble);
        }
        diagnostics = again;
        volumes = made.ok ? std::move(made.volumes) : std::vector<BuiltBook>(1);
    }
    err << diagnostics.format();
    if (!volumes[0].ok) return 1;
    std::vector<std::vector<std::uint8_t>> images;
    for (const BuiltBook& v : volumes) images.push_back(v.image.bytes());
    if (!o.cpp.empty() && images.size() > 1) {
        err << "quire-make: the C++ form holds one book image, and this text makes " << images.size()
            << " volumes\n";
        return 1;
    }

    if (o.view) {
        const std::vector<std::uint8_t> bound = bindVolumes(viewer, images, error);
        if (error.empty()) {
            out.flush();
            err.flush();
            error = runInMemory(bound, viewerPath, o.viewerArgs);  // returns only on failure
        }
        err << "quire-make: " << error << "\n";
        return 1;
    }

    // All or nothing: every output is written under a temporary name first,
    // and only when all are written do they take their targets' places.
    // A book of several volumes gives its images as NAME.1, NAME.2, ...
    std::vector<StagedFile> staged;
    const StagedGuard guard{staged};
    std::vector<std::uint8_t> bound;
    std::vector<std::string> written;
    if (!o.output.empty()) {
        bound = bindVolumes(viewer, images, error);
        if (error.empty() && !toStandardOutput(o)) error = stageFile(o.output, bound, true, staged);
        written.push_back(toStandardOutput(o) ? "the standard output" : o.output);
    }
    for (std::size_t v = 0; v < images.size() && error.empty() && !o.image.empty(); ++v) {
        const std::string name = images.size() == 1 ? o.image : o.image + "." + std::to_string(v + 1);
        error = stageFile(name, images[v], false, staged);
        written.push_back(name);
    }
    if (error.empty() && !o.cpp.empty()) {
        const std::string cpp = imageAsCpp(volumes[0].image, o.source);
        error = stageFile(o.cpp, std::vector<std::uint8_t>(cpp.begin(), cpp.end()), false, staged);
        written.push_back(o.cpp);
    }
    if (error.empty()) {
        error = commitStaged(staged);
    } else {
        discardStaged(staged);
    }
    if (error.empty() && toStandardOutput(o)) {
        out.write(reinterpret_cast<const char*>(bound.data()), static_cast<std::streamsize>(bound.size()));
        out.flush();
        if (!out) error = "cannot write the book to the standard output";
    }
    if (!error.empty()) {
        err << "quire-make: " << error << "\n";
        return 1;
    }
    if (!o.quiet) {
        auto count = [](std::size_t n, const char* one, const char* many) {
            return withCommas(n) + " " + (n == 1 ? one : many);
        };
        auto percent = [](std::size_t part, std::size_t whole) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f%%",
                          whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
            return std::string(text);
        };
        BuildStats sum;
        for (const BuiltBook& v : volumes) {
            sum.lines += v.stats.lines;
            sum.menuLines = v.stats.menuLines;
            sum.sections += v.stats.sections;
            sum.sectionTitles += v.stats.sectionTitles;
            sum.rawBytes += v.stats.rawBytes;
            sum.packedBytes += v.stats.packedBytes;
        }
        err << o.source << ": " << count(static_cast<std::size_t>(sum.lines), "line", "lines");
        if (sum.menuLines) err << " and " << count(static_cast<std::size_t>(sum.menuLines), "menu line", "menu lines");
        err << ", " << count(static_cast<std::size_t>(sum.sections), "section", "sections") << " ("
            << sum.sectionTitles << (sum.sectionTitles == 1 ? " with a title)" : " with titles)");
        if (volumes.size() > 1) err << ", in " << volumes.size() << " volumes";
        err << "\n";
        if (volumes.size() == 1) {
            err << "  raw " << withCommas(sum.rawBytes) << " bytes, packed " << withCommas(sum.packedBytes)
                << " bytes (" << percent(sum.packedBytes, sum.rawBytes) << "), "
                << withCommas(kPackedTextSize - sum.packedBytes) << " of " << withCommas(kPackedTextSize)
                << " bytes free\n";
        } else {
            err << "  raw " << withCommas(sum.rawBytes) << " bytes, packed " << withCommas(sum.packedBytes)
                << " bytes (" << percent(sum.packedBytes, sum.rawBytes) << ")\n";
            for (std::size_t v = 0; v < volumes.size(); ++v) {
                const BuildStats& s = volumes[v].stats;
                err << "  volume " << v + 1 << ": " << count(static_cast<std::size_t>(s.lines), "line", "lines")
                    << ", " << count(static_cast<std::size_t>(s.sections), "section", "sections") << ", packed "
                    << withCommas(s.packedBytes) << " bytes, " << percent(s.packedBytes, kPackedTextSize)
                    << " full\n";
            }
        }
        for (const std::string& name : written) err << "  wrote " << name << "\n";
    }
    return 0;
}

}  // namespace

int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const ToolEnvironment& env,
            const AssembleOptions& assemble) {
    // Whatever goes wrong ends in one message and exit code 1; the staged
    // files are gone by then (StagedGuard).
    try {
        return runToolOrThrow(args, out, err, env, assemble);
    } catch (const std::bad_alloc&) {
        err << "quire-make: out of memory\n";
    } catch (const std::exception& e) {
        err << "quire-make: internal error: " << e.what() << "\n";
    } catch (...) {
        err << "quire-make: internal error\n";
    }
    return 1;
}

}  // namespace quire::make
