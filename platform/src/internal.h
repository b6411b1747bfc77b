// Shared state of the stand-in's parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/standin.h"

namespace standin::detail {

void CountUp(Account kind);
void CountDown(Account kind);

// Maps a code point sequence to UTF-8 for the operating system.
std::string ToUtf8(const char16_t* text);
std::u16string FoldCase(std::u16string_view text);

// A string object whose glyph i has the bitmap bits[i] (a GLYPHBITS in
// ULONG cells; empty: pgdf stays as given), kept with the string.
STROBJ* CreateStringWithBits(const StringObjectConfig& config, std::vector<std::vector<ULONG>> bits);

// A file of outside input, opened for reading only when it is a regular
// file of at most limit bytes; reading stops one byte past the limit, so a
// file that grows is caught (Overrun) without being read to its end.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with a message that names the file.
    bool Open(const std::string& path, std::uint64_t limit, std::string& error);
    // Bytes read (0 at the end), or -1 with errno set.
    long long Read(void* buffer, std::size_t count);
    bool Overrun() const;
    std::uint64_t Size() const { return size_; }
    std::uint64_t Device() const { return device_; }
    std::uint64_t Inode() const { return inode_; }
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t limit_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

}  // namespace standin::detail
