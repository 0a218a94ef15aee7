// The whole viewer on a backend whose keys come from a callback, one at a
// time, with every outside service answered by an in-memory stand-in: the
// printer takes jobs and keeps only their size, send-to-file writes to a
// store of names in memory, and programs are "run" by returning a chosen DOS
// result code, swapped or not. Nothing touches the terminal, the files of the
// system or its processes, so any key script (a fuzzer's, a soak's) is safe.
//
// Hooks let the driver look at the viewer before each key is handed out and
// at each present. Screen coordinates are 1-based, as everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/Session.h"
#include "launcher/LauncherState.h"
#include "platform/Backend.h"
#include "platform/PrinterChannel.h"
#include "platform/TextFileOutput.h"
#include "viewer/Screen.h"
#include "viewer/Viewer.h"

namespace quire::testing {

// Exit code of a run whose key source ran dry while quire still waited.
constexpr int kKeysEnded = -1;

// A printer that takes every byte and keeps only how many; it can be not
// ready, refuse a job, or fail every write after `failAfter` bytes.
class CountingPrinter : public PrinterChannel {
public:
    bool ready() override { return isReady; }
    bool beginJob() override {
        ++jobs;
        return beginOk;
    }
    WriteResult write(std::string_view bytes, const WaitPoll&) override {
        sent += static_cast<long>(bytes.size());
        return failAfter < 0 || sent <= failAfter ? WriteResult::Written : WriteResult::Failed;
    }
    bool endJob(const WaitPoll&) override { return endOk; }
    void cancelJob() override {}

    bool isReady = true, beginOk = true, endOk = true;
    long failAfter = -1;
    long sent = 0;
    int jobs = 0;
};

// Send-to-file files in memory: a name exists once a job on it has ended in
// a way that leaves a file; every write fails after `failAfter` bytes of a
// job when that is not negative.
class MemoryTextFiles : public TextFileStore {
public:
    bool exists(const std::string& name) override { return names.count(name) != 0; }
    std::unique_ptr<TextFileJob> open(const std::string& name, FileOutputMode mode, TextForm) override {
        if (name.empty() || !openOk) return nullptr;
        ++opened;
        return std::make_unique<Job>(*this, name, mode);
    }

    std::set<std::string> names;
    bool openOk = true;
    long failAfter = -1;
    int opened = 0, finished = 0, cancelled = 0;
    long bytes = 0;  // bytes of jobs that completed

private:
    class Job : public TextFileJob {
    public:
        Job(MemoryTextFiles& files, std::string name, FileOutputMode mode)
            : files_(files), name_(std::move(name)), mode_(mode) {}
        void setWaitPoll(WaitPoll) override {}
        bool write(std::string_view bytes) override {
            written_ += static_cast<long>(bytes.size());
            if (files_.failAfter >= 0 && written_ > files_.failAfter) failed_ = true;
            return !failed_;
        }
        bool writeText(std::string_view cp437) override { return write(cp437); }
        bool endLine() override { return write("\n"); }
        bool flush() override { return !failed_; }
        bool failed() const override { return failed_; }
        bool cancelled() const override { return false; }
        bool finish() override {
            files_.names.insert(name_);
            ++files_.finished;
            files_.bytes += written_;
            return !failed_;
        }
        void abandon() override {
            if (mode_ != FileOutputMode::Overwrite) files_.names.insert(name_);
        }
        void cancel() override { ++files_.cancelled; }

    private:
        MemoryTextFiles& files_;
        std::string name_;
        FileOutputMode mode_;
        long written_ = 0;
        bool failed_ = false;
    };
};

// Programs that are never started: each "run" returns `result`; the swap
// store can be refused (the launcher then runs without swapping).
struct FakePrograms {
    int result = 0;
    bool swapOk = true;
    int swapped = 0, direct = 0;
    std::vector<std::string> names;  // the last few programs asked for

    void note(const std::string& path) {
        if (names.size() >= 8) names.erase(names.begin());
        names.push_back(path);
    }
    static bool init(void* self, const std::uint8_t*, const std::string&) {
        return static_cast<FakePrograms*>(self)->swapOk;
    }
    static int exec(void* self, const std::string& path, const std::string&) {
        auto& p = *static_cast<FakePrograms*>(self);
        ++p.swapped;
        p.note(path);
        return p.result;
    }
    static void shutdown(void*) {}
    static int start(void* self, const std::string& path, const std::string&) {
        auto& p = *static_cast<FakePrograms*>(self);
        ++p.direct;
        p.note(path);
        return p.result;
    }
};

// A backend whose events come from `next` (false: none left, which ends the
// run with kKeysEnded). `typeahead` makes keyWaiting report the next event
// when it is a key, so that a running job reads it (and an Esc cancels it);
// wheel notches met while a job polls are dropped, as on a terminal. Once a
// hangup has been handed out every later wait gives it again. What is
// written to the normal screen is counted, not kept.
class DrivenBackend : public Backend {
public:
    DrivenBackend(int rows, ColourDepth depth, bool noColor) {
        info_.rows = rows;
        info_.depth = depth;
        info_.noColor = noColor;
    }

    std::function<bool(KeyEvent&)> next;
    std::function<void()> beforeKey;             // before each event is handed out
    // At each present: the screen and the scrolls recorded since the last one.
    std::function<void(const TextScreen&, std::span<const ScrollOp>)> onPresent;
    bool typeahead = false;

    DisplayInfo display() override { return info_; }
    void present(const TextScreen& screen, std::span<const ScrollOp> recorded) override {
        ++presents;
        if (onPresent) onPresent(screen, recorded);
        scrolls += static_cast<long>(recorded.size());
    }
    KeyEvent waitKey() override {
        if (beforeKey) beforeKey();
        if (hungUp_) return KeyEvent{KeyEvent::Kind::Hangup};
        KeyEvent e;
        if (!take(e)) throw ProgramExit{kKeysEnded};
        if (e.kind == KeyEvent::Kind::Resize) info_.rows = e.code;
        if (e.kind == KeyEvent::Kind::Hangup) hungUp_ = true;
        return e;
    }
    bool keyWaiting() override {
        if (hungUp_) return true;
        if (!typeahead) return false;
        for (;;) {
            if (!peeked_) peeked_ = next && next(peek_);
            if (!peeked_) return false;
            if (peek_.kind != KeyEvent::Kind::Wheel) break;
            peeked_ = false;
        }
        return peek_.kind != KeyEvent::Kind::Resize;
    }
    void delay(int milliseconds) override { clock_ += milliseconds; }
    std::int64_t nowMs() override { return clock_; }
    void leaveFullScreen() override {
        fullScreen = false;
        ++leaves;
    }
    void enterFullScreen() override { fullScreen = true; }
    void writeStdoutLine(std::string_view text) override { stdoutBytes += static_cast<long>(text.size()) + 1; }
    void beep() override {}
    void suspend() override {}

    bool fullScreen = true;
    long presents = 0, scrolls = 0, stdoutBytes = 0, leaves = 0;

private:
    bool take(KeyEvent& e) {
        if (peeked_) {
            peeked_ = false;
            e = peek_;
            return true;
        }
        return next && next(e);
    }
    DisplayInfo info_;
    std::int64_t clock_ = 0;
    KeyEvent peek_;
    bool peeked_ = false;
    bool hungUp_ = false;
};

// A session started as the program starts it, over a DrivenBackend and the
// stand-ins above. `helpDirectory` is the PATH the help file and programs are
// looked up on (and where swap file names are chosen); empty: none.
struct DrivenViewer {
    DrivenViewer(BookImage image, int rows, ColourDepth depth, bool noColor, std::vector<std::string> args,
                 const std::string& directory)
        : backend(rows, depth, noColor), book(std::move(image)), con(backend),
          session(con, book, setup(std::move(args), directory)) {
        startConsole(con);
        session.output.printer = &printer;
        session.output.files = &files;
        session.launch.hooks = SwapHooks{&programs, &FakePrograms::init, &FakePrograms::exec, &FakePrograms::shutdown};
        session.launch.directStart = DirectStart{&programs, &FakePrograms::start};
        session.launch.swapDirectory = directory.empty() ? "/nonexistent-quire-swap" : directory;
    }

    // Start-up and the command loop; 0 after Q (the screen given back), the
    // code of whatever else ended the program, or kKeysEnded.
    int run() {
        try {
            startSession(session);
            commandLoop(session);
            restoreScreen(v);
            return 0;
        } catch (const ProgramExit& e) {
            return e.code;
        }
    }

    DrivenBackend backend;
    BookImage book;
    Console con;
    CountingPrinter printer;
    MemoryTextFiles files;
    FakePrograms programs;
    Session session;
    Viewer& v = session.viewer;

private:
    static ViewerSetup setup(std::vector<std::string> args, const std::string& directory) {
        ViewerSetup s;
        s.args = std::move(args);
        s.pathValue = directory;
        return s;
    }
};

}  // namespace quire::testing
