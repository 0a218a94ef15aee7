// The swap engine on the memory arena and the two swap stores. The image is
// the arena from its base (the swap boundary) up to lastToSave; it goes out
// in 16 KB expanded-memory pages or 32 KB file blocks and comes back the
// same way.
#include "launcher/SwapEngine.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/Process.h"

namespace quire {
namespace {

// Copies the arena's bytes out to a store, runs a program while the arena is released, then copies
// them back and compares a checksum taken before the trip. initSwapEngine comes first, initSwap
// reserves one store, execWithSwap can then run repeatedly on it, and shutdownSwap gives it up.
// The flags emsAllocated and swapFileAllocated carry the state between these calls, and at most
// one of them is set. SwapHooks reach the same operations through an untyped context pointer.
void copyCut(char* out, std::size_t capacity, const std::string& text) {
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Storing the image; false leaves the viewer as it was.
bool storeImage(ResidentBlock& r) {
    std::int64_t offset = 0;
    r.bytesLeft = r.imageSize;
    if (r.storeIsExpanded) {
        // An image of 150000 bytes fills pages 0 to 8 and puts its last 2544 bytes on page 9.
        for (int page = 0; r.bytesLeft > 0; ++page) {
            if (!r.media->mapExpandedPage(*r.ems, page)) return false;
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kExpandedPageSize, r.bytesLeft));
            std::memcpy(r.ems->frame, r.boundary + offset, n);
            // A full page is added even after a partial one; bytesLeft is then 0, so the overshot
            // offset is not used again.
            offset += static_cast<std::int64_t>(kExpandedPageSize);
            r.bytesLeft -= static_cast<std::int64_t>(n);
        }
        return true;
    }
    if (!r.media->seekSwapFile(*r.file)) return false;
    while (r.bytesLeft > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kFileBlockSize, r.bytesLeft));
        // A short write counts as a failure, just like an error return. The arena is still in
        // place here, so the caller can simply give up.
        if (r.media->writeSwapFile(*r.file, r.boundary + offset, n) != static_cast<long>(n)) return false;
        offset += static_cast<std::int64_t>(n);
        r.bytesLeft -= static_cast<std::int64_t>(n);
    }
    return true;
}

// Reading the image back; any failure ends the process, as a viewer on a
// half-read or corrupted image cannot go on.
void loadImage(ResidentBlock& r) {
    std::int64_t offset = 0;
    r.bytesLeft = r.imageSize;
    if (r.storeIsExpanded) {
        for (int page = 0; r.bytesLeft > 0; ++page) {
            // _exit skips destructors, so the exit hook does not run and the store is not released
            // on this path.
            if (!r.media->mapExpandedPage(*r.ems, page)) ::_exit(kExitExpandedReadBack);
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kExpandedPageSize, r.bytesLeft));
            std::memcpy(r.boundary + offset, r.ems->frame, n);
            // The media sees the bytes once they are in the arena but before the checksum, so a
            // change made here is still detected.
            r.media->pageCopiedBack(r.boundary + offset, n);
            offset += static_cast<std::int64_t>(kExpandedPageSize);
            r.bytesLeft -= static_cast<std::int64_t>(n);
        }
    } else {
        if (!r.media->seekSwapFile(*r.file)) ::_exit(kExitFileReadBack);
        while (r.bytesLeft > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kFileBlockSize, r.bytesLeft));
            if (r.media->readSwapFile(*r.file, r.boundary + offset, n) != static_cast<long>(n)) {
                ::_exit(kExitFileReadBack);
            }
            offset += static_cast<std::int64_t>(n);
            r.bytesLeft -= static_cast<std::int64_t>(n);
        }
    }
    // The sum covers the whole image after the last block, which catches damage that every single
    // transfer reported as success.
    if (imageChecksum(r.boundary, static_cast<std::size_t>(r.imageSize)) != r.checksum) {
        ::_exit(r.storeIsExpanded ? kExitExpandedReadBack : kExitFileReadBack);
    }
}

bool hookInit(void* context, const std::uint8_t* lastToSave, const std::string& swapFileName) {
    return initSwap(*static_cast<SwapEngine*>(context), lastToSave, swapFileName);
}
int hookExec(void* context, const std::string& path, const std::string& parameters) {
    return execWithSwap(*static_cast<SwapEngine*>(context), path, parameters);
}
void hookShutdown(void* context) { shutdownSwap(*static_cast<SwapEngine*>(context)); }

}  // namespace

std::uint64_t imageChecksum(const std::uint8_t* data, std::size_t length) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < length; ++i) {
        // XOR before the multiply makes the result depend on byte order too. The product wraps
        // modulo 2^64, and a length of 0 returns the starting value.
        h ^= data[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

void initSwapEngine(SwapEngine& engine, MemoryArena* arena) {
    // Only the pointer is kept, so the arena must outlive its use by the engine.
    engine.arena = arena;
    engine.exitHookInstalled = true;
}

bool initSwap(SwapEngine& engine, const std::uint8_t* lastToSave, const std::string& swapFileName) {
    if (engine.emsAllocated || engine.swapFileAllocated) return false;
    if (engine.arena == nullptr || engine.arena->base == nullptr || lastToSave == nullptr) return false;
    const std::uint8_t* boundary = engine.arena->base;
    // lastToSave is exclusive: base + size is allowed, while base itself would mean an empty image
    // and is refused.
    if (lastToSave <= boundary || lastToSave > boundary + engine.arena->size) return false;
    engine.bytesToSwap = lastToSave - boundary;
    if (engine.useExpandedMemory && engine.media->expandedMemoryPresent()) {
        // Rounds up to whole pages: (150000 + 16383) / 16384 gives 10.
        const int pages = static_cast<int>((engine.bytesToSwap + static_cast<std::int64_t>(kExpandedPageSize) - 1) /
                                           static_cast<std::int64_t>(kExpandedPageSize));
        if (engine.media->allocateExpandedPages(engine.ems, pages)) {
            if (engine.media->mapPageFrame(engine.ems)) {
                engine.emsAllocated = true;
                return true;
            }
            // Expanded memory is only used with a page frame.
            releaseExpandedMemory(engine.ems);
        }
    }
    if (swapFileName.empty()) return false;
    engine.swapFilePath = swapFileName;
    const std::size_t slash = swapFileName.rfind('/');
    // "a" gives ".", "/a" gives "/", and "/tmp/a" gives "/tmp".
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : swapFileName.substr(0, slash);
    const std::int64_t free = engine.media->freeSpace(directory);
    // The space must exceed the image, so an equal amount is refused, and so is a negative one.
    if (free > engine.bytesToSwap && createSwapFile(engine.swapFile, swapFileName)) {
        engine.swapFileAllocated = true;
        return true;
    }
    return false;
}

int execWithSwap(SwapEngine& engine, const std::string& path, const std::string& commandLine) {
    ResidentBlock& r = engine.resident;
    // Set before the early returns, so every failure ahead of the run reports 1.
    r.result = 1;
    if (!engine.emsAllocated && !engine.swapFileAllocated) return r.result;
    copyCut(r.programPath, sizeof r.programPath, path);
    copyCut(r.commandLine, sizeof r.commandLine, commandLine);
    splitArgumentsInto(r.programPath, r.commandLine, r.argumentBuffer, sizeof r.argumentBuffer, r.argv,
                       kResidentMaxArgs + 1);
    r.imageSize = engine.bytesToSwap;
    r.storeIsExpanded = engine.emsAllocated;
    r.ems = &engine.ems;
    r.file = &engine.swapFile;
    r.arena = engine.arena;
    r.boundary = engine.arena->base;
    r.media = engine.media;
    // Must be taken while the arena is still accessible and before the image goes out.
    r.checksum = imageChecksum(r.boundary, static_cast<std::size_t>(r.imageSize));

    if (!storeImage(r)) return r.result;
    if (!r.media->releaseArena(*r.arena)) return r.result;
    // From here until the image is back only the ResidentBlock is used.
    r.result = spawnAndWait(r.programPath, r.argv);
    // loadImage writes into the arena, so access has to be restored first. This also happens when
    // the program failed to start.
    if (!r.media->restoreArena(*r.arena)) ::_exit(kExitGrowFailed);
    loadImage(r);
    return r.result;
}

void shutdownSwap(SwapEngine& engine) {
    if (engine.emsAllocated) {
        releaseExpandedMemory(engine.ems);
        engine.emsAllocated = false;
    } else if (engine.swapFileAllocated) {
        closeAndDeleteSwapFile(engine.swapFile);
        engine.swapFileAllocated = false;
    }
}

void swapExitHook(SwapEngine& engine) {
    if (!engine.exitHookInstalled) return;
    // Cleared first, so a second call does nothing until initSwapEngine sets it again.
    engine.exitHookInstalled = false;
    shutdownSwap(engine);
}

SwapHooks swapHooksFor(SwapEngine& engine) {
    SwapHooks hooks;
    // The hooks borrow the engine's address, so the engine must neither move nor end while they
    // are in use.
    hooks.context = &engine;
    hooks.initHook = hookInit;
    hooks.execHook = hookExec;
    hooks.shutdownHook = hookShutdown;
    return hooks;
}

}  // namespace quire
