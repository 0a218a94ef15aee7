// The memory arena on mmap, madvise and mprotect.
#include "platform/MemoryArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quire {

bool createArena(MemoryArena& arena, std::size_t bytes) {
    destroyArena(arena);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = (bytes + page - 1) / page * page;
    if (size == 0) return false;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    arena.base = static_cast<std::uint8_t*>(p);
    arena.size = size;
    arena.accessible = true;
    return true;
}

void destroyArena(MemoryArena& arena) {
    if (arena.base != nullptr) ::munmap(arena.base, arena.size);
    arena = MemoryArena{};
}

bool releaseArena(MemoryArena& arena) {
    if (arena.base == nullptr) return false;
    // Inaccessible first: if that fails nothing is lost yet and the viewer
    // runs on. Once it holds, giving the pages back can only free memory;
    // should it fail, the pages merely stay where they are.
    if (::mprotect(arena.base, arena.size, PROT_NONE) != 0) return false;
    arena.accessible = false;
    (void)::madvise(arena.base, arena.size, MADV_DONTNEED);
    return true;
}

bool restoreArena(MemoryArena& arena) {
    if (arena.base == nullptr) return false;
    if (::mprotect(arena.base, arena.size, PROT_READ | PROT_WRITE) != 0) return false;
    arena.accessible = true;
    return true;
}

void releaseFilePages(const void* begin, std::size_t length) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(begin) + length) / page * page;
    if (end <= start) return;
    // Only a hint: pages that stay merely cost memory.
    (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace quire
