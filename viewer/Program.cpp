// The program's outer frame: the modules start in their fixed order (console,
// printer channel, video, windows, keyboard, viewer), the viewer runs, and every way out comes
// back here with its exit code.
#include <memory>
#include <utility>

#include "platform/PrinterChannel.h"
#include "viewer/Viewer.h"

namespace quire {

int runProgram(Backend& backend, BookImage& image, ViewerSetup setup) {
    Console con(backend);
    // The printer channel stays open for the whole run.
    std::unique_ptr<PrinterChannel> ownPrinter;
    PrinterChannel* printer = setup.printer;
    if (printer == nullptr) {
        ownPrinter = openPrinterChannelFromEnvironment();
        printer = ownPrinter.get();
    }
    try {
        initVideo(con);
        initWindows(con);
        initKeyboard(con);
        Viewer viewer(con, image, std::move(setup));
        viewer.output.printer = printer;
        runViewer(viewer);
    } catch (const ProgramExit& end) {
        return end.code;
    }
    return 0;
}

}  // namespace quire
