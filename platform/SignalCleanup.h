// A file that must not outlive quire when a signal ends it (the swap file
// while a program runs). Its creator names it here and takes the name back
// when it removes the file itself; the handler of a signal that ends quire
// removes it with unlink(2), which a signal handler may call.
#pragma once

#include <string>

namespace quire {

// Names the file a fatal signal removes (one at a time: a later name
// replaces the earlier one).
void removeOnFatalSignal(const std::string& path);
// No file is removed by a signal any more.
void forgetOnFatalSignal();
// Removes the named file, if any. Async-signal-safe.
void removeFileForFatalSignal();

}  // namespace quire
