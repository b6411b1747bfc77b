// Files the engine side reads and writes: the job script, the pictures, the
// output folder, where the driver libraries lie.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "internal.h"
#include "platform/standin.h"

namespace standin {
namespace detail {

InputFile::~InputFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool InputFile::Open(const std::string& path, std::uint64_t limit, std::string& error) {
    // Without blocking, so that a FIFO nobody writes to cannot hold the job.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error = path + ": cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path + ": is a folder, not a file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": is not a regular file (a device, FIFO or socket)";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        error =
            path + ": is too large (" + std::to_string(st.st_size) + " bytes; at most " + std::to_string(limit) + ")";
        return false;
    }
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) {
        fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    path_ = path;
    limit_ = limit;
    size_ = static_cast<std::uint64_t>(st.st_size);
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

long long InputFile::Read(void* buffer, std::size_t count) {
    if (read_ >= limit_ + 1) {
        return 0;
    }
    if (count > limit_ + 1 - read_) {
        count = static_cast<std::size_t>(limit_ + 1 - read_);
    }
    for (;;) {
        const ssize_t n = read(fd_, buffer, count);
        if (n >= 0) {
            read_ += static_cast<std::uint64_t>(n);
            return n;
        }
        if (errno != EINTR || Interrupted()) {
            return -1;
        }
    }
}

bool InputFile::Overrun() const { return read_ > limit_; }

}  // namespace detail

// Finds the running program's folder through the /proc link, falling back to the current folder,
// and offers helpers that read a whole file and make the folders above one, reporting failure
// through an error text.
std::string ExecutableDirectory() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return ".";
    }
    return self.parent_path().string();
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error, std::uint64_t limit) {
    contents.clear();
    detail::InputFile file;
    if (!file.Open(path, limit, error)) {
        return false;
    }
    // A file that grows while it is read stops at the limit as well.
    contents.resize(static_cast<std::size_t>(file.Size()));
    std::size_t have = 0;
    for (;;) {
        if (have == contents.size()) {
            contents.resize(have + (1 << 16));
        }
        const long long n = file.Read(contents.data() + have, contents.size() - have);
        if (n < 0) {
            error = path + ": cannot be read (" + std::strerror(errno) + ")";
            contents.clear();
            return false;
        }
        if (n == 0) {
            break;
        }
        have += static_cast<std::size_t>(n);
        if (file.Overrun()) {
            error = path + ": is too large (more than " + std::to_string(limit) + " bytes)";
            contents.clear();
            return false;
        }
    }
    contents.resize(have);
    return true;
}

bool MakeParentDirectories(const std::string& filePath, std::string& error) {
    std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    if (parent.empty()) {
        return true;
    }
    std::error_code ec;
    // The return value would be false for folders already there; only ec tells a failure.
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        error = "cannot create folder " + parent.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace standin
