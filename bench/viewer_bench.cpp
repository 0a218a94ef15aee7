// Drawing the text window: a whole page of the sample book on a 50-row
// screen, and the one-row work of a line down, both on the headless backend.
#include <benchmark/benchmark.h>

#include "book/BookBuilder.h"
#include "book/SampleImage.h"
#include "platform/HeadlessBackend.h"
#include "viewer/Colours.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"

namespace {

// The members are initialised in declaration order: con is built from backend, and v from con and
// book, so reordering them would hand a constructor an object that does not exist yet.
struct Fixture {
    explicit Fixture(int rows) : backend(rows), book(quire::sampleBook()), con(backend), v(con, book) {
        quire::startConsole(con);
        v.st.screenRows = rows;
        v.st.lineCount = book.lineCount();
        v.margin.assign(book.leftMargin(), ' ');
        quire::selectColourScheme(v, 0);
    }
    quire::HeadlessBackend backend;
    quire::BookImage book;
    quire::Console con;
    quire::Viewer v;
};

void BM_DrawPage50Rows(benchmark::State& state) {
    Fixture f(50);
    int top = 1;
    for (auto _ : state) {
        f.v.st.topLine = static_cast<std::uint16_t>(top);
        quire::drawPage(f.v);
        benchmark::ClobberMemory();
        // Steps 47 lines a pass and goes back to 1 before top reaches lineCount: with 100 lines
        // the tops are 1, 48, 95, then 1 again.
        top = top + 47 < f.v.st.lineCount ? top + 47 : 1;
    }
    state.SetItemsProcessed(state.iterations() * 48);
    state.SetLabel("items = rows drawn");
}
BENCHMARK(BM_DrawPage50Rows);

void BM_DrawPage50RowsShifted(benchmark::State& state) {
    Fixture f(50);
    f.v.st.horizontalOffset = 9;
    for (auto _ : state) {
        quire::drawPage(f.v);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_DrawPage50RowsShifted);

void BM_LineDownAndUp(benchmark::State& state) {
    Fixture f(25);
    f.v.st.topLine = 40;
    // Drawn once outside the timed loop, so only the line moves are measured.
    quire::drawPage(f.v);
    for (auto _ : state) {
        quire::lineDown(f.v);
        quire::lineUp(f.v);
        // Emptied on each pass so that entries left by the two moves cannot pile up over the
        // iterations.
        f.con.screen.pendingScrolls.clear();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_LineDownAndUp);

}  // namespace
