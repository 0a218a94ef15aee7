// The memory cmark-gfm parses with: the C library's, except that running
// out of it ends quire-make with its one message for that and exit code 1
// (cmark-gfm itself aborts, and no exception can pass through its C code).
#pragma once

struct cmark_mem;

namespace quire::make {

cmark_mem* cmarkMemory();

}  // namespace quire::make
