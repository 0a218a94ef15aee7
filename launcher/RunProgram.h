// Running the program of a chosen tag: the screen handed over, the program
// file found (as named, on PATH, with ".com" or ".exe"), a swap file name
// chosen, the run through the SwapHooks or without swapping, the report of a
// failure, and the screen taken back.
#pragma once

#include <ctime>
#include <string>

#include "launcher/LauncherState.h"

namespace quire {

struct Viewer;

// Runs the tag line `text` (its decoded text, toggles kept).
void runTaggedProgram(Viewer& v, LauncherState& launch, std::string text);
// Resolves and runs a child program; sets launch.execResult.
void runProgram(Viewer& v, LauncherState& launch, std::string path, const std::string& parameters, bool noSwap);
// Runs the resolved program without swapping; its DOS result code.
int plainExec(const std::string& path, const std::string& parameters);
// A leftover swap file is stale when its date (local time) lies two or more
// days before today's.
bool isStaleSwapFile(std::time_t fileTime, std::time_t now);
// The first free swap file name in `directory`, deleting stale leftovers
// that belong to the user; advances the digit of swapBaseName past fresh
// ones. Empty when all nine names are taken: then no swap file is made.
std::string chooseSwapFileName(LauncherState& launch, const std::string& directory, std::time_t now);

}  // namespace quire
