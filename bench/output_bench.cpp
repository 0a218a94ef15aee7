// Output speed: printing and sending the whole sample book, in bytes per
// second through the real file channel (a printer channel opened on a file
// for appending) and through the send-to-file output file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "book/BookBuilder.h"
#include "book/SampleImage.h"
#include "output/Printing.h"
#include "output/SendToFile.h"
#include "platform/Files.h"
#include "platform/HeadlessBackend.h"
#include "platform/PrinterChannel.h"
#include "viewer/Viewer.h"

namespace {

using namespace quire;

struct Bench {
    Bench() : book(sampleBook()), con(backend), v(con, book) {
        startConsole(con);
        // Both benchmarks take the end of their range from this count.
        v.st.lineCount = book.lineCount();
        char pattern[] = "/tmp/quire-bench-XXXXXX";
        // mkdtemp replaces the X's in pattern itself, so on success pattern holds the name of the
        // new directory.
        dir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~Bench() {
        std::error_code ignored;
        // When mkdtemp failed, dir is the shared /tmp, which must not be deleted. The error code
        // keeps remove_all from throwing a filesystem error out of the destructor.
        if (dir != "/tmp") std::filesystem::remove_all(dir, ignored);
    }
    // Members are initialised in the order declared here, so backend and book must stay ahead of
    // con and v, which are built from them.
    HeadlessBackend backend;
    BookImage book;
    Console con;
    Viewer v;
    OutputState out;
    std::string dir;
};

void BM_PrintSampleBook(benchmark::State& state) {
    Bench b;
    const std::string path = b.dir + "/lpt.prn";
    auto channel = openPrinterChannel(parsePrinterSetting(path.c_str()));
    // The output state gets a plain pointer while channel keeps ownership, so channel must last
    // for all the jobs.
    b.out.printer = channel.get();
    PrintJob job;
    OutputRange range{1, b.v.st.lineCount, false};
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The channel appends, so without this the size read below would include earlier jobs:
        // three passes would count 1 + 2 + 3 jobs instead of 3. truncate does not create a file,
        // so the channel has to be opened first.
        if (truncate(path.c_str(), 0) != 0) state.SkipWithError("cannot empty the printer file");
        if (runPrintJob(b.v, b.out, job, range) != PrintOutcome::Completed) state.SkipWithError("print job failed");
        bytes += static_cast<std::size_t>(fileSize(path).value_or(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["job_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_SendSampleBook(benchmark::State& state) {
    Bench b;
    const std::string path = b.dir + "/out.txt";
    OutputRange range{1, b.v.st.lineCount, false};
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Each pass starts without the file of the pass before. On the first pass there is nothing
        // to remove, and the result is ignored.
        unlink(path.c_str());
        TextFileOutput file;
        if (!file.open(path, FileOutputMode::Create)) state.SkipWithError("cannot create");
        if (writeRangeToFile(b.v, range, file) != SendOutcome::Completed) state.SkipWithError("send failed");
        bytes += static_cast<std::size_t>(fileSize(path).value_or(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["job_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_PrintSampleBook)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendSampleBook)->Unit(benchmark::kMicrosecond);

}  // namespace
