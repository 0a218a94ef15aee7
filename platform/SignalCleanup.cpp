// The one file a fatal signal removes, kept where a signal handler can read
// it: a fixed buffer and a flag that says whether the buffer holds a name.
#include "platform/SignalCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quire {
namespace {

// Process-wide by necessity: a signal handler cannot be handed a value.
struct FatalSignalFile {
    volatile sig_atomic_t named = 0;
    char path[4096] = {};
};
FatalSignalFile gFatalSignalFile;

}  // namespace

void removeOnFatalSignal(const std::string& path) {
    gFatalSignalFile.named = 0;
    if (path.empty() || path.size() >= sizeof gFatalSignalFile.path) return;
    std::memcpy(gFatalSignalFile.path, path.c_str(), path.size() + 1);
    gFatalSignalFile.named = 1;
}

void forgetOnFatalSignal() { gFatalSignalFile.named = 0; }

void removeFileForFatalSignal() {
    if (!gFatalSignalFile.named) return;
    const int saved = errno;
    ::unlink(gFatalSignalFile.path);
    gFatalSignalFile.named = 0;
    errno = saved;
}

}  // namespace quire
