// The player's output file (output_file.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace standin::detail {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // "-" is the standard output. False with a message when the target
    // cannot be written.
    bool Open(const std::string& target, std::string& error);
    // False once any write has failed; the reason waits for Commit.
    bool Write(const void* data, std::size_t count);
    // Writes what is buffered and puts the file in place; false with a
    // message when any write failed (the temporary file is then removed and
    // a target that was there stays as it was).
    bool Commit(std::string& error);
    // Drops the output: the temporary file is removed.
    void Discard();
    // What made a write fail, as a message; empty while none has.
    std::string FailureMessage() const { return failed_ ? "cannot write the output " + target_ + ": " + reason_ : ""; }
    // The temporary name, empty when the target is written directly.
    const std::string& TemporaryPath() const { return temp_; }

private:
    bool Flush();
    bool WriteAll(const char* data, std::size_t count);
    void RemoveTemporary();

    std::string target_;
    std::string temp_;
    std::string reason_;
    std::vector<char> buffer_;
    int fd_ = -1;
    bool ownsFd_ = true;
    bool failed_ = false;
};

}  // namespace standin::detail
