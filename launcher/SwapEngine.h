// The swap engine: while a program runs, the viewer's memory arena is copied
// to expanded memory or to a swap file, given back to the system and made
// inaccessible; afterwards it is made accessible and copied back, and checked.
//
// The swap area runs from the arena's base (the swap boundary) up to, not
// including, lastToSave. The engine's own variables and the ResidentBlock
// live outside the arena (in the SwapEngine value of the program entry), so
// the resident part of execWithSwap never touches the arena between the
// release and the read-back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/LauncherState.h"
#include "platform/MemoryArena.h"
#include "platform/SwapStore.h"

namespace quire {

// Exit codes for failures after the image has left memory.
constexpr int kExitGrowFailed = 255;
constexpr int kExitFileReadBack = 254;
constexpr int kExitExpandedReadBack = 253;

constexpr std::size_t kFileBlockSize = 32768;
constexpr std::size_t kResidentPathCapacity = 4096;
constexpr std::size_t kResidentCommandCapacity = 256;
constexpr int kResidentMaxArgs = 130;

// What execWithSwap needs while the arena is gone, copied in before it goes.
struct ResidentBlock {
    bool storeIsExpanded = false;
    std::int64_t imageSize = 0;
    ExpandedMemory* ems = nullptr;
    SwapFile* file = nullptr;
    MemoryArena* arena = nullptr;
    std::uint8_t* boundary = nullptr;
    SwapMedia* media = nullptr;
    std::uint64_t checksum = 0;  // of the image as it went out
    int result = 1;
    std::int64_t bytesLeft = 0;
    char programPath[kResidentPathCapacity] = {};
    char commandLine[kResidentCommandCapacity] = {};
    char argumentBuffer[kResidentPathCapacity + kResidentCommandCapacity + 8] = {};
    char* argv[kResidentMaxArgs + 1] = {};
};

struct SwapEngine {
    bool useExpandedMemory = true;
    std::int64_t bytesToSwap = 0;
    bool emsAllocated = false;
    bool swapFileAllocated = false;
    ExpandedMemory ems;
    SwapFile swapFile;
    std::string swapFilePath;
    MemoryArena* arena = nullptr;  // its base is the swap boundary
    SwapMedia* media = &systemSwapMedia();  // the stores and the arena
    bool exitHookInstalled = false;
    ResidentBlock resident;
};

// Engine start-up: installs swapExitHook in the exit chain (see SwapExitGuard).
void initSwapEngine(SwapEngine& engine, MemoryArena* arena);
// Reserves a store for the image up to lastToSave; true when one is ready.
bool initSwap(SwapEngine& engine, const std::uint8_t* lastToSave, const std::string& swapFileName);
// 0 the program ran; 1 the image could not be stored or the arena not
// released (nothing ran, the viewer is intact); else the DOS error of the
// start. Ends the process with 255, 254 or 253 when the image cannot come back.
int execWithSwap(SwapEngine& engine, const std::string& path, const std::string& commandLine);
void shutdownSwap(SwapEngine& engine);
// The exit procedure: releases a store still held.
void swapExitHook(SwapEngine& engine);
// The three SwapHooks slots filled with this engine's operations.
SwapHooks swapHooksFor(SwapEngine& engine);

// The exit chain: runs swapExitHook when the program entry's scope ends,
// however it ends (return or ProgramExit).
struct SwapExitGuard {
    SwapEngine& engine;
    explicit SwapExitGuard(SwapEngine& e) : engine(e) {}
    SwapExitGuard(const SwapExitGuard&) = delete;
    SwapExitGuard& operator=(const SwapExitGuard&) = delete;
    ~SwapExitGuard() { swapExitHook(engine); }
};

// FNV-1a of the bytes, for the check on the way back.
std::uint64_t imageChecksum(const std::uint8_t* data, std::size_t length);

}  // namespace quire
