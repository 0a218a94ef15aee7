// The two swap stores. Expanded memory: a memfd of 16 KB pages, mapped one
// page at a time into a 16 KB page frame window. The swap file: a new file
// in the directory for temporary files ($TMPDIR, else /tmp), created with
// O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600; while it exists a signal that
// ends quire removes it (SignalCleanup). A file-size limit below the image
// makes reserving the pages or writing the file fail, never end quire.
//
// SwapMedia is what the swap engine works through: the stores and the
// arena. The system's media are these functions; a test puts media of its
// own in their place to make them fail (tests/support/FaultySwapMedia.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/MemoryArena.h"

namespace quire {

constexpr std::size_t kExpandedPageSize = 16384;

// ---- Expanded memory ---------------------------------------------------------
struct ExpandedMemory {
    int fd = -1;
    int pages = 0;
    std::uint8_t* frame = nullptr;  // the 16 KB page frame window
};

bool expandedMemoryPresent();
// Reserves `pages` pages; false when more are asked than the limit allows.
bool allocateExpandedPages(ExpandedMemory& ems, int pages);
// Reserves the page frame window.
bool mapPageFrame(ExpandedMemory& ems);
// Maps logical page `page` into the page frame.
bool mapExpandedPage(ExpandedMemory& ems, int page);
void releaseExpandedMemory(ExpandedMemory& ems);

// ---- The swap file -----------------------------------------------------------
std::string temporaryDirectory();
// Free bytes for an unprivileged user on the file system of `directory`; -1
// when it cannot be asked.
std::int64_t freeSpace(const std::string& directory);

struct SwapFile {
    int fd = -1;
    std::string path;
};

bool createSwapFile(SwapFile& file, const std::string& path);
bool seekSwapFile(SwapFile& file);
// Bytes written or read, or -1 on an error.
long writeSwapFile(SwapFile& file, const std::uint8_t* data, std::size_t length);
long readSwapFile(SwapFile& file, std::uint8_t* data, std::size_t length);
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

// ---- The media the swap engine works through ---------------------------------
// Each operation is the function of the same name above (and releaseArena,
// restoreArena of the memory arena). The object lives outside the arena, so
// a call through it touches nothing inside the arena while it is released.
class SwapMedia {
public:
    virtual ~SwapMedia() = default;
    virtual bool expandedMemoryPresent();
    virtual bool allocateExpandedPages(ExpandedMemory& ems, int pages);
    virtual bool mapPageFrame(ExpandedMemory& ems);
    virtual bool mapExpandedPage(ExpandedMemory& ems, int page);
    // A page has been copied back out of the page frame into `data`.
    virtual void pageCopiedBack(std::uint8_t* data, std::size_t length);
    virtual std::int64_t freeSpace(const std::string& directory);
    virtual bool seekSwapFile(SwapFile& file);
    virtual long writeSwapFile(SwapFile& file, const std::uint8_t* data, std::size_t length);
    virtual long readSwapFile(SwapFile& file, std::uint8_t* data, std::size_t length);
    virtual bool releaseArena(MemoryArena& arena);
    virtual bool restoreArena(MemoryArena& arena);
};

SwapMedia& systemSwapMedia();

}  // namespace quire
