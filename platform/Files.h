// Files, directories, the environment and the search path, the DOS way:
// names from the PC world are matched without regard to letter case (an
// exact match first), and only regular files count as found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quire {

std::string getEnvironment(const char* name);  // empty when unset
std::string currentDirectory();
// The directory of programPath() (below), or empty.
std::string executableDirectory();
std::string executablePath();
// Where this program lives for finding what lies beside it (HELP.DOC,
// quire-make): its file, or, for a book that quire-make --view runs from
// memory, the viewer that book was made from (quire-make names the memory
// file after it). Empty when unknown.
std::string programPath();
// The path of a regular file called `name` in `directory` (exact name first,
// then any spelling that differs only in letter case), or empty. A name
// with a directory part ("SUB/RUN.SH", or "/USR/BIN/TOUCH", which ignores
// `directory`) is matched that way part by part. An empty `directory` is
// the current one, left out of the answer.
std::string findFileInDirectory(const std::string& directory, const std::string& name);
// The first of findFileInDirectory(directories[0], name), (directories[1],
// name), ... that finds a file, or empty: the same answer, for less work.
// The exact spelling is tried in every directory first; only the
// directories before the first exact match are read for other spellings,
// and a directory that appears twice (a link to one already read) once.
std::string findFileInDirectories(const std::vector<std::string>& directories, const std::string& name);
// PATH split at ':'; an empty entry is the current directory (".").
std::vector<std::string> splitSearchPath(const std::string& pathValue);
// Joins a directory and a name with '/'.
std::string joinPath(const std::string& directory, const std::string& name);
// The absolute, normalised form of a path.
std::string fullPath(const std::string& path);
// Size of a file, or nullopt.
std::optional<std::uint64_t> fileSize(const std::string& path);
// Reads `length` bytes at `offset`; nullopt unless all could be read.
std::optional<std::vector<std::uint8_t>> readFileRange(const std::string& path, std::uint64_t offset, std::size_t length);

}  // namespace quire
