// The program's outer frame: the modules start in their fixed order (console,
// printer channel, video, windows, keyboard, session, and last the swap
// engine with its exit procedure), the session runs, and every way out comes
// back here with its exit code.
//
// The memory arena holds the swappable state: the Session value itself (the
// viewer core and every subsystem's state) and, after it, the book image's
// bytes. The swap engine and its resident block, the console, the backend
// and the printer channel live outside it.
#include <memory>
#include <new>
#include <utility>

#include "app/Session.h"
#include "launcher/SwapEngine.h"
#include "navigation/SectionMenu.h"
#include "platform/MemoryArena.h"
#include "platform/PrinterChannel.h"
#include "search/Find.h"
#include "viewer/Screen.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"

namespace quire {
namespace {

constexpr std::size_t kSessionRoom = (sizeof(Session) + 63) / 64 * 64;

// Gives the book back its own bytes and ends the Session in the arena, however
// the run ends.
struct ArenaSession {
    Session* session = nullptr;
    BookImage* book = nullptr;
    ~ArenaSession() {
        if (session != nullptr) session->~Session();
        if (book != nullptr) book->takeBack();
    }
};

}  // namespace

Session::Session(Console& console, BookImage& image, ViewerSetup setup) : viewer(console, image, std::move(setup)) {}

void startSession(Session& s) {
    Viewer& v = s.viewer;
    initViewer(v);
    startSearch(v, s.search);
    padSectionTitles(v, s.nav);
    if (v.book.sectionTitleCount() >= 2) {
        openSectionMenu(v, s.nav);  // draws the bars and the text when it closes
    } else {
        drawStatusBars(v);
        drawPage(v);
    }
}

int runSession(Backend& backend, BookImage& image, ViewerSetup setup) {
    Console con(backend);
    // The printer channel stays open for the whole run.
    std::unique_ptr<PrinterChannel> printer = openPrinterChannelFromEnvironment();
    ArenaOwner arena;
    SwapEngine engine;
    try {
        startConsole(con);
        // The swap engine starts last; its exit procedure runs when this
        // scope ends, by a return or by ProgramExit.
        const bool haveArena = createArena(arena.arena, kSessionRoom + kImageSize);
        initSwapEngine(engine, &arena.arena);
        SwapExitGuard exitChain(engine);
        ArenaSession owner;
        Session* session = nullptr;
        if (haveArena && !image.inExternalStorage()) {
            // A borrowed image (the program's own section) keeps one copy
            // only, the arena's: the section's pages go back as they are copied.
            image.placeIn(arena.arena.base + kSessionRoom,
                          [](const std::uint8_t* borrowed, std::size_t copied) { releaseFilePages(borrowed, copied); });
            owner.book = &image;
            session = new (arena.arena.base) Session(con, image, std::move(setup));
            owner.session = session;
            session->launch.lastToSave = arena.arena.base + kSessionRoom + kImageSize;
        } else {
            // Without an arena the session runs as before and never swaps.
            session = new Session(con, image, std::move(setup));
        }
        std::unique_ptr<Session> heapSession(owner.session == nullptr ? session : nullptr);
        session->launch.hooks = swapHooksFor(engine);
        engine.useExpandedMemory = true;
        session->output.printer = printer.get();
        session->output.textForm = textFormFromEnvironment();
        startSession(*session);
        commandLoop(*session);
        restoreScreen(session->viewer);
    } catch (const ProgramExit& end) {
        return end.code;
    }
    return 0;
}

}  // namespace quire
