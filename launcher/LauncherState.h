// The program launcher's state, one field of the Session: the flags of the
// last tag, the result of the last launch, the swap file's base name and the
// three slots through which the launcher reaches the swap engine.
//
// The slots are plain function pointers with a context pointer, so that a
// call through them reads nothing but its own arguments once it has started.
#pragma once

#include <cstdint>
#include <string>

namespace quire {

struct SwapHooks {
    void* context = nullptr;
    // Reserves a swap store for the memory image up to lastToSave.
    bool (*initHook)(void* context, const std::uint8_t* lastToSave, const std::string& swapFileName) = nullptr;
    // Runs the program with the image swapped out; a DOS result code.
    int (*execHook)(void* context, const std::string& path, const std::string& parameters) = nullptr;
    void (*shutdownHook)(void* context) = nullptr;
};

// How a program is started when it runs without swapping: null runs it
// (plainExec); a test may answer with a DOS result code of its own instead.
struct DirectStart {
    void* context = nullptr;
    int (*run)(void* context, const std::string& path, const std::string& parameters) = nullptr;
};

struct LauncherState {
    SwapHooks hooks;
    DirectStart directStart;
    bool noPause = false;
    bool noSwap = false;
    int execResult = 0;
    // The 7th character (index 6) is the digit of the name, "1".."9"; once
    // advanced it stays for the rest of the run.
    std::string swapBaseName = "mvswap1.$$$";
    // The end of the used memory image, handed to initHook; null when the
    // viewer runs without a memory arena (nothing to swap).
    const std::uint8_t* lastToSave = nullptr;
    // Where swap files go; empty means $TMPDIR, else /tmp.
    std::string swapDirectory;
};

}  // namespace quire
