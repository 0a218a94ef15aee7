// The two swap stores. Expanded memory: a memfd of 16 KB pages, mapped one
// page at a time into a 16 KB page frame window. The swap file: a new file
// in the directory for temporary files ($TMPDIR, else /tmp), created with
// O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600.
//
// SwapFaults is the seam tests arm to make the stores and the arena fail.
// A counter of -1 never fails; n lets n calls succeed and fails every call
// after them (so 0 fails the first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace quire {

constexpr std::size_t kExpandedPageSize = 16384;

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

// True when the counter says this call fails (and counts a success down).
bool faultTrips(SwapFaults* faults, int SwapFaults::*counter);

// ---- Expanded memory ---------------------------------------------------------
struct ExpandedMemory {
    int fd = -1;
    int pages = 0;
    std::uint8_t* frame = nullptr;  // the 16 KB page frame window
};

bool expandedMemoryPresent(SwapFaults* faults);
// Reserves `pages` pages; false when more are asked than the limit allows.
bool allocateExpandedPages(ExpandedMemory& ems, int pages, SwapFaults* faults);
// Reserves the page frame window.
bool mapPageFrame(ExpandedMemory& ems, SwapFaults* faults);
// Maps logical page `page` into the page frame.
bool mapExpandedPage(ExpandedMemory& ems, int page, SwapFaults* faults);
// After a page was copied out of the frame: what the seam does to it.
void expandedPageRead(std::uint8_t* data, std::size_t length, SwapFaults* faults);
void releaseExpandedMemory(ExpandedMemory& ems);

// ---- The swap file -----------------------------------------------------------
std::string temporaryDirectory();
// Free bytes for an unprivileged user on the file system of `directory`; -1
// when it cannot be asked.
std::int64_t freeSpace(const std::string& directory, SwapFaults* faults);

struct SwapFile {
    int fd = -1;
    std::string path;
};

bool createSwapFile(SwapFile& file, const std::string& path);
bool seekSwapFile(SwapFile& file, SwapFaults* faults);
// Bytes written or read, or -1 on an error.
long writeSwapFile(SwapFile& file, const std::uint8_t* data, std::size_t length, SwapFaults* faults);
long readSwapFile(SwapFile& file, std::uint8_t* data, std::size_t length, SwapFaults* faults);
void closeAndDeleteSwapFile(SwapFile& file);

// What the launcher needs to know of a possible leftover swap file.
struct FileStamp {
    bool exists = false;         // anything of that name, a link included
    bool regular = false;        // a regular file, not a link
    bool ownedByUser = false;
    std::time_t modified = 0;
};
FileStamp inspectFile(const std::string& path);
bool deleteFile(const std::string& path);

}  // namespace quire
