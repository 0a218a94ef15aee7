// Find speed: a whole-book find for a phrase on the last line of a full-size
// book (16,800 lines filling the 64,512 bytes of packed text), through the
// viewer's find on the headless backend. Reports time per find and, where
// the kernel lets a process count its own instructions, instructions per find.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "book/BookBuilder.h"
#include "platform/HeadlessBackend.h"
#include "search/Find.h"
#include "viewer/Screen.h"
#include "viewer/Viewer.h"

namespace {

using namespace quire;

// 16,799 short packed lines of dictionary codes and letters, and the phrase
// alone on the last line; the packed text is full.
BookImage fullBook() {
    BookBuilder b;
    static const char* groups[] = {"the", "and", "ing", "ion", "tion", "ent", "her", "for", "that", "with"};
    for (int k = 0; k < 128; ++k) b.dictionaryEntry(k, std::string(groups[k % 10]) + static_cast<char>('a' + k / 10));
    const std::string phrase = "needle phrase";
    const int lines = kMaxLines;
    const std::size_t room = kPackedTextSize - static_cast<std::size_t>(lines) - phrase.size();
    const std::size_t longer = room - 2 * static_cast<std::size_t>(lines - 1);  // lines of 3 bytes, the rest 2
    for (int n = 1; n < lines; ++n) {
        std::string bytes;
        bytes.push_back(static_cast<char>(0x7F + n % 128));
        bytes.push_back(static_cast<char>('a' + n % 26));
        if (static_cast<std::size_t>(n) <= longer) bytes.push_back(static_cast<char>(0x7F + (n * 7) % 128));
        b.line(bytes);
    }
    b.line(phrase);
    return b.build();
}

struct InstructionCounter {
    int fd = -1;
    InstructionCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd >= 0) close(fd);
    }
    void start() {
        if (fd < 0) return;
        ioctl(fd, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    long long stop() {
        if (fd < 0) return -1;
        ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
        long long n = 0;
        return read(fd, &n, sizeof n) == sizeof n ? n : -1;
    }
};

void BM_FindPhraseOnLastLine(benchmark::State& state) {
    HeadlessBackend backend;
    BookImage book = fullBook();
    Console con(backend);
    startConsole(con);
    Viewer v(con, book);
    initViewer(v);
    SearchState search;
    search.searchText = "Needle Phrase";
    search.searchKey = upperCase(search.searchText);
    search.searchGlobal = true;
    search.scopeFirst = 1;
    search.scopeLast = v.st.lineCount;
    InstructionCounter counter;
    long long instructions = 0;
    for (auto _ : state) {
        search.resumeLine = 1;
        counter.start();
        findText(v, search, true);
        const long long n = counter.stop();
        if (n > 0) instructions += n;
        if (search.resumeLine != kMaxLines + 1) state.SkipWithError("the phrase was not found on the last line");
    }
    state.counters["lines"] = v.st.lineCount;
    // End of the last line (its CR included): the packed text is full.
    state.counters["packed_bytes"] = book.lineIndex(v.st.lineCount) + static_cast<double>(std::string("needle phrase").size()) + 1;
    if (counter.fd >= 0) {
        state.counters["instructions"] = benchmark::Counter(static_cast<double>(instructions),
                                                            benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_FindPhraseOnLastLine)->Unit(benchmark::kMillisecond);

}  // namespace
