// A file read without loading it whole: a read-only mapping of its bytes,
// given as a span and unmapped when the MappedFile ends. The pages are read
// from the file only as they are touched, so looking at a few bytes of a
// large file costs a few pages.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quire {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    ~MappedFile();

    // Maps the file at `path`; false with `error` set (naming the file) when
    // it cannot be opened, is not a regular file or cannot be mapped. An
    // empty file maps to an empty span.
    bool open(const std::string& path, std::string& error);
    // Maps the running program's own file, the one the process was started
    // from, even when it was started from memory or its name has since been
    // taken by another file.
    bool openOwnProgram(std::string& error);

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    void release();
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

}  // namespace quire
