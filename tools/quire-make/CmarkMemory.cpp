/* cmark-gfm's allocator for quire-make: calloc, realloc and free, and on a
 * failed allocation the message "quire-make: out of memory" and exit code
 * 1, as for std::bad_alloc in quire-make's own code. The parse comes before
 * any output is staged, so nothing is left behind. */
#include "tools/quire-make/CmarkMemory.h"

#include <cmark-gfm.h>
#include <unistd.h>

#include <cstdlib>

namespace quire::make {

namespace {

[[noreturn]] void outOfMemory() {
    static const char kMessage[] = "quire-make: out of memory\n";
    if (::write(2, kMessage, sizeof kMessage - 1) < 0) {
        // Nothing more to say where the error stream is gone.
    }
    _exit(1);
}

void* checkedCalloc(std::size_t count, std::size_t size) {
    void* p = std::calloc(count, size);
    if (!p && count != 0 && size != 0) outOfMemory();
    return p;
}

void* checkedRealloc(void* old, std::size_t size) {
    void* p = std::realloc(old, size);
    if (!p && size != 0) outOfMemory();
    return p;
}

cmark_mem memory{checkedCalloc, checkedRealloc, std::free};

}  // namespace

cmark_mem* cmarkMemory() { return &memory; }

}  // namespace quire::make
