// Swap media for tests that fail on request: the system's stores and arena,
// with the faults armed in a SwapFaults. A counter of -1 never fails; n lets
// n calls succeed and fails every call after them (so 0 fails the first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/SwapStore.h"

namespace quire {

struct SwapFaults {
    int failWriteAfter = -1;
    int failSeekAfter = -1;
    int failReadAfter = -1;
    int shortReadAfter = -1;
    int failMapAfter = -1;
    bool refuseShrink = false;  // the arena cannot be released
    bool refuseGrow = false;    // the arena cannot be made accessible again
    bool noExpandedMemory = false;
    bool noPageFrame = false;
    int pageLimit = -1;  // expanded memory pages on offer; -1 no limit of our own
    std::optional<std::int64_t> freeSpace;  // what the free-space query reports
    bool corruptReadBack = false;  // flips one byte of every page or block read back
};

class FaultySwapMedia : public SwapMedia {
public:
    explicit FaultySwapMedia(SwapFaults& armed) : faults(armed) {}

    bool expandedMemoryPresent() override { return !faults.noExpandedMemory && SwapMedia::expandedMemoryPresent(); }
    bool allocateExpandedPages(ExpandedMemory& ems, int pages) override {
        if (pages > 0 && faults.pageLimit >= 0 && pages > faults.pageLimit) return false;
        return SwapMedia::allocateExpandedPages(ems, pages);
    }
    bool mapPageFrame(ExpandedMemory& ems) override { return !faults.noPageFrame && SwapMedia::mapPageFrame(ems); }
    bool mapExpandedPage(ExpandedMemory& ems, int page) override {
        const bool valid = ems.fd >= 0 && ems.frame != nullptr && page >= 0 && page < ems.pages;
        if (valid && trips(faults.failMapAfter)) return false;
        return SwapMedia::mapExpandedPage(ems, page);
    }
    void pageCopiedBack(std::uint8_t* data, std::size_t length) override {
        if (faults.corruptReadBack && length > 0) data[length / 2] ^= 0x5A;
    }
    std::int64_t freeSpace(const std::string& directory) override {
        return faults.freeSpace ? *faults.freeSpace : SwapMedia::freeSpace(directory);
    }
    bool seekSwapFile(SwapFile& file) override { return !trips(faults.failSeekAfter) && SwapMedia::seekSwapFile(file); }
    long writeSwapFile(SwapFile& file, const std::uint8_t* data, std::size_t length) override {
        if (trips(faults.failWriteAfter)) return -1;
        return SwapMedia::writeSwapFile(file, data, length);
    }
    long readSwapFile(SwapFile& file, std::uint8_t* data, std::size_t length) override {
        if (trips(faults.failReadAfter)) return -1;
        if (trips(faults.shortReadAfter)) length = length / 2;
        const long done = SwapMedia::readSwapFile(file, data, length);
        if (faults.corruptReadBack && done > 0) data[done / 2] ^= 0x5A;
        return done;
    }
    bool releaseArena(MemoryArena& arena) override {
        if (arena.base != nullptr && faults.refuseShrink) return false;
        return SwapMedia::releaseArena(arena);
    }
    bool restoreArena(MemoryArena& arena) override {
        if (arena.base != nullptr && faults.refuseGrow) return false;
        return SwapMedia::restoreArena(arena);
    }

    SwapFaults& faults;

private:
    // True when the counter says this call fails (and counts a success down).
    static bool trips(int& counter) {
        if (counter < 0) return false;
        if (counter == 0) return true;
        --counter;
        return false;
    }
};

}  // namespace quire
