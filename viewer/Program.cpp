// The program's outer frame: the modules start in their fixed order (console,
// video, windows, keyboard, viewer), the viewer runs, and every way out comes
// back here with its exit code.
#include <utility>

#include "viewer/Viewer.h"

namespace quire {

int runProgram(Backend& backend, BookImage& image, ViewerSetup setup) {
    Console con(backend);
    try {
        initVideo(con);
        initWindows(con);
        initKeyboard(con);
        Viewer viewer(con, image, std::move(setup));
        runViewer(viewer);
    } catch (const ProgramExit& end) {
        return end.code;
    }
    return 0;
}

}  // namespace quire
