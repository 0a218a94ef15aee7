// Running other programs the way the launcher expects: a program file found
// by its DOS-style name, started with posix_spawn (never through a shell)
// with its parameters split into arguments, and the system's error turned
// into the DOS code the launcher reports (ENOENT 2, ENOTDIR 3, EACCES 5,
// ENOMEM and E2BIG 8, ENOEXEC 11, anything else 31).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

constexpr int kOtherExecError = 31;

int dosErrorCode(int error);

// Parameters split at spaces; double quotes group words (and are removed).
std::vector<std::string> splitArguments(std::string_view parameters);
// The same into caller-owned storage, for code that may not allocate:
// argv[0] := program, then the arguments, then a null pointer. Arguments
// that do not fit into `buffer` or `maxArgs` are left out. Returns argc.
int splitArgumentsInto(const char* program, const char* parameters, char* buffer, std::size_t bufferSize,
                       char** argv, int maxArgs);

// A regular file of that name, matched the DOS way (exact spelling first,
// then letter case ignored, part by part for a path with a directory part),
// relative to the current directory unless the path is absolute; empty
// when there is none.
std::string findProgramFile(const std::string& path);
// Looks for the name in the current directory, then in each PATH entry in
// order; empty when nothing is found.
std::string searchProgramPath(const std::string& name, const std::string& pathValue);

// Runs the program in place of this process (argv[0] := path, then `args`),
// with this process's environment. Returns only when that failed, with the
// system's error number.
int execInPlace(const std::string& path, const std::vector<std::string>& args);

// Notes which signals were ignored when the program started, so that a
// program run later gets them as they were found. Call first thing in main.
void recordStartSignals();

// Starts the program (path as given, relative to the current directory
// when it has no '/'), with the viewer's environment, and waits for it to
// end. The program gets the terminal signals as quire found them at start
// (default handling, or ignored when they were ignored then);
// while it runs the viewer ignores SIGINT and SIGQUIT, which the terminal
// sends to both. Returns 0 when it ran (its exit status is not looked at),
// else the DOS code of the error. Allocates nothing.
int spawnAndWait(const char* path, char* const argv[]);

}  // namespace quire
