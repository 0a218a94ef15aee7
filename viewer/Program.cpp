// The program's outer frame: the modules start in their fixed order (console,
// printer channel, video, windows, keyboard, viewer, and last the swap
// engine with its exit procedure), the viewer runs, and every way out comes
// back here with its exit code.
//
// The memory arena holds the swappable state: the Viewer value itself and,
// after it, the book image's bytes. The swap engine and its resident block,
// the console, the backend and the printer channel live outside it.
#include <memory>
#include <new>
#include <utility>

#include "launcher/SwapEngine.h"
#include "platform/PrinterChannel.h"
#include "viewer/Viewer.h"

namespace quire {
namespace {

constexpr std::size_t kViewerRoom = (sizeof(Viewer) + 63) / 64 * 64;

// Gives the book its vector back and ends the Viewer in the arena, however
// the run ends.
struct ArenaViewer {
    Viewer* viewer = nullptr;
    BookImage* book = nullptr;
    ~ArenaViewer() {
        if (viewer != nullptr) viewer->~Viewer();
        if (book != nullptr) book->takeBack();
    }
};

}  // namespace

int runProgram(Backend& backend, BookImage& image, ViewerSetup setup) {
    Console con(backend);
    // The printer channel stays open for the whole run.
    std::unique_ptr<PrinterChannel> ownPrinter;
    PrinterChannel* printer = setup.printer;
    if (printer == nullptr) {
        ownPrinter = openPrinterChannelFromEnvironment();
        printer = ownPrinter.get();
    }
    ArenaOwner arena;
    SwapEngine engine;
    try {
        initVideo(con);
        initWindows(con);
        initKeyboard(con);
        // The swap engine starts last; its exit procedure runs when this
        // scope ends, by a return or by ProgramExit.
        const bool haveArena = createArena(arena.arena, kViewerRoom + kImageSize);
        initSwapEngine(engine, &arena.arena);
        SwapExitGuard exitChain(engine);
        ArenaViewer owner;
        Viewer* viewer = nullptr;
        if (haveArena && !image.inExternalStorage()) {
            image.placeIn(arena.arena.base + kViewerRoom);
            owner.book = &image;
            viewer = new (arena.arena.base) Viewer(con, image, std::move(setup));
            owner.viewer = viewer;
            viewer->launch.lastToSave = arena.arena.base + kViewerRoom + kImageSize;
        } else {
            // Without an arena the viewer runs as before and never swaps.
            viewer = new Viewer(con, image, std::move(setup));
        }
        std::unique_ptr<Viewer> heapViewer(owner.viewer == nullptr ? viewer : nullptr);
        viewer->launch.hooks = swapHooksFor(engine);
        engine.useExpandedMemory = true;
        viewer->output.printer = printer;
        viewer->output.textForm = textFormFromEnvironment();
        runViewer(*viewer);
    } catch (const ProgramExit& end) {
        return end.code;
    }
    return 0;
}

}  // namespace quire
