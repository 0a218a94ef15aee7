// The memory arena: one contiguous, page-aligned anonymous mapping that holds
// the viewer's swappable state. While a program runs the arena is given back
// to the system and made inaccessible, so any touch of it is caught; then it
// is made accessible again for the image to be copied back in.
//
// Offsets are bytes from `base`; `size` is a multiple of the page size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quire {

struct MemoryArena {
    std::uint8_t* base = nullptr;
    std::size_t size = 0;
    bool accessible = false;
};

// Maps an arena of at least `bytes` bytes, readable and writable, zeroed.
bool createArena(MemoryArena& arena, std::size_t bytes);
void destroyArena(MemoryArena& arena);
// Gives the pages back (MADV_DONTNEED) and makes the arena PROT_NONE. False
// (the arena untouched) when the system refuses.
bool releaseArena(MemoryArena& arena);
// Makes the arena readable and writable again (its bytes then read zero
// until copied back). False when refused.
bool restoreArena(MemoryArena& arena);

// Gives back the whole pages inside [begin, begin + length) of a read-only
// mapping of the program's file (its own .quire_book section): touched
// again, they are read again from the file. Never for memory that is written.
void releaseFilePages(const void* begin, std::size_t length);

// Owns an arena for a scope.
struct ArenaOwner {
    MemoryArena arena;
    ArenaOwner() = default;
    ArenaOwner(const ArenaOwner&) = delete;
    ArenaOwner& operator=(const ArenaOwner&) = delete;
    ~ArenaOwner() { destroyArena(arena); }
};

}  // namespace quire
