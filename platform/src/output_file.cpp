// The player's output file: written under a unique temporary name beside the
// target and renamed over it only when every write succeeded, or written
// straight into a target that is no regular file (a device, a FIFO, the
// standard output).
#include "output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/standin.h"

namespace standin::detail {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kNameAttempts = 100;

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters or digits that no other job is likely to draw.
std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof(bytes), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bytes))) {
        // Without the kernel's numbers, the process and the clock differ
        // per run; O_EXCL still keeps two jobs apart.
        static unsigned long long counter = 0;
        unsigned long long mix = (static_cast<unsigned long long>(getpid()) << 32) ^
                                 static_cast<unsigned long long>(std::clock()) ^ (++counter * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string suffix;
    for (unsigned char b : bytes) {
        suffix.push_back(kLetters[b % (sizeof(kLetters) - 1)]);
    }
    return suffix;
}

// The descriptor a name of the process's own streams stands for, or -1.
int StreamNamed(const std::string& name) {
    if (name == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (name == "/dev/stderr") {
        return STDERR_FILENO;
    }
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string start = prefix;
        if (name.size() > start.size() && name.size() <= start.size() + 4 &&
            name.compare(0, start.size(), start) == 0 &&
            name.find_first_not_of("0123456789", start.size()) == std::string::npos) {
            return std::stoi(name.substr(start.size()));
        }
    }
    return -1;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& target, std::string& error) {
    target_ = target;
    if (target.empty()) {
        error = "the output file name is empty";
        return false;
    }
    if (target == "-") {
        fd_ = STDOUT_FILENO;
        ownsFd_ = false;
        buffer_.reserve(kBufferSize);
        return true;
    }
    // The process's own streams by name are written through the stream
    // itself, whatever it leads to (a regular file included, at its offset):
    // never a name to replace.
    const int ownStream = StreamNamed(target);
    if (ownStream >= 0) {
        fd_ = fcntl(ownStream, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) {
            error = "cannot write the output " + target + ": " + Reason(errno);
            return false;
        }
        buffer_.reserve(kBufferSize);
        return true;
    }
    struct stat st {};
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            error = "the output " + target + " is a folder";
            return false;
        }
        // A device or a FIFO takes the stream as it comes; no file is made
        // in its place.
        do {
            fd_ = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR && !Interrupted());
        if (fd_ < 0) {
            error = "cannot open the output " + target + ": " + Reason(errno);
            return false;
        }
        struct stat opened {};
        if (fstat(fd_, &opened) != 0 || S_ISREG(opened.st_mode)) {
            close(fd_);
            fd_ = -1;
            error = "the output " + target + " changed while it was opened";
            return false;
        }
        buffer_.reserve(kBufferSize);
        return true;
    }
    const std::string folder = FolderOf(target);
    struct stat folderStat {};
    if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
        error = "the folder " + folder + " of the output does not exist";
        return false;
    }
    const std::string stem = (folder == "/" ? "" : folder) + "/." + BaseOf(target) + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = stem + RandomSuffix() + ".part";
        // The mode is what the umask leaves of read and write for all, as for
        // any file a program makes; never through a link, never a file that
        // is there already.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = candidate;
            buffer_.reserve(kBufferSize);
            return true;
        }
        if (errno == EINTR && Interrupted()) {
            break;
        }
        if (errno != EEXIST && errno != EINTR) {
            error = "cannot create a file in " + folder + ": " + Reason(errno);
            return false;
        }
    }
    error = "cannot create a temporary file beside " + target;
    return false;
}

bool OutputFile::Write(const void* data, std::size_t count) {
    if (failed_ || fd_ < 0) {
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    if (buffer_.size() + count <= kBufferSize) {
        buffer_.insert(buffer_.end(), bytes, bytes + count);
        return true;
    }
    if (!Flush()) {
        return false;
    }
    if (count >= kBufferSize) {
        return WriteAll(bytes, count);
    }
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    return true;
}

bool OutputFile::Flush() {
    if (buffer_.empty()) {
        return !failed_;
    }
    const bool ok = WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool OutputFile::WriteAll(const char* data, std::size_t count) {
    while (count > 0 && !failed_) {
        const ssize_t n = write(fd_, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR && !Interrupted()) {
            continue;
        } else {
            failed_ = true;
            reason_ = n < 0 ? Reason(errno) : "nothing was written";
        }
    }
    return !failed_;
}

bool OutputFile::Commit(std::string& error) {
    if (fd_ < 0) {
        error = "the output is not open";
        return false;
    }
    const bool flushed = Flush();
    // The standard output stays open; anything else is closed here, and a
    // failed close is a failed write.
    bool closed = true;
    int closeError = 0;
    if (ownsFd_ && close(fd_) != 0) {
        closed = false;
        closeError = errno;
    }
    fd_ = -1;
    if (!flushed || !closed) {
        error = "cannot write the output " + target_ + ": " + (flushed ? Reason(closeError) : reason_);
        RemoveTemporary();
        return false;
    }
    if (!temp_.empty()) {
        if (rename(temp_.c_str(), target_.c_str()) != 0) {
            error = "cannot put the output in place as " + target_ + ": " + Reason(errno);
            RemoveTemporary();
            return false;
        }
        temp_.clear();
    }
    return true;
}

void OutputFile::Discard() {
    buffer_.clear();
    if (fd_ >= 0 && ownsFd_) {
        close(fd_);
    }
    fd_ = -1;
    RemoveTemporary();
}

void OutputFile::RemoveTemporary() {
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace standin::detail
