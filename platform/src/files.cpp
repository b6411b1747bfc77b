// Files and folders. Windows-style names become system paths; share modes are
// kept among the opens of this process, since the system knows none.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "internal.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

struct OpenFile {
    int fd;
    FileId id;
    DWORD access;
    DWORD share;
};

// Handles are numbers that are never reused, so a stale handle stays invalid
// instead of reaching a later file. They cannot be mistaken for the
// addresses other kinds of handles are.
std::map<std::uintptr_t, OpenFile>& OpenFiles() {
    static std::map<std::uintptr_t, OpenFile> files;
    return files;
}
std::uintptr_t gNextHandle = 0x10000;

OpenFile* FindFile(HANDLE h) {
    auto it = OpenFiles().find(reinterpret_cast<std::uintptr_t>(h));
    return it != OpenFiles().end() ? &it->second : nullptr;
}

// Deletions promised by MoveFileExW, done when the process ends. The hook is
// registered after the list exists, so it runs before the list is destroyed.
void DeletePending();

std::vector<std::string>& PendingDeletions() {
    static std::vector<std::string> names;
    static const bool hooked = std::atexit(DeletePending) == 0;
    static_cast<void>(hooked);
    return names;
}

void DeletePending() {
    for (const std::string& name : PendingDeletions()) {
        ::unlink(name.c_str());
    }
}

std::string SystemPath(std::u16string wide) {
    for (char16_t& c : wide) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return standin::detail::ToUtf8(wide.c_str());
}

// The separator is replaced only after decoding: in a double-byte code page
// 0x5C can be the second byte of a character.
bool AnsiToWide(LPCSTR narrow, std::u16string& wide) {
    INT count = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
    if (count <= 0) {
        return false;
    }
    wide.assign(static_cast<std::size_t>(count), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide.data(), count) != count) {
        return false;
    }
    wide.pop_back();
    return true;
}

DWORD ErrorFromErrno(int error, bool creating) {
    switch (error) {
        case ENOENT:
            return creating ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELOOP:
        case EROFS:
        case ETXTBSY:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        default:
            return ERROR_GEN_FAILURE;
    }
}

std::optional<FileId> IdentityOf(const std::string& path, bool followLink) {
    struct stat st {};
    int result = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (result != 0) {
        return std::nullopt;
    }
    return FileId{st.st_dev, st.st_ino};
}

// A handle with share 0 admits no other open, and an open asking for share
// 0 admits no handle already there; otherwise each side must share what the
// other one does.
bool OpenConflicts(const OpenFile& held, DWORD access, DWORD share) {
    if (held.share == 0 || share == 0) {
        return true;
    }
    if (((access & GENERIC_READ) != 0 && (held.share & FILE_SHARE_READ) == 0) ||
        ((access & GENERIC_WRITE) != 0 && (held.share & FILE_SHARE_WRITE) == 0)) {
        return true;
    }
    return ((held.access & GENERIC_READ) != 0 && (share & FILE_SHARE_READ) == 0) ||
           ((held.access & GENERIC_WRITE) != 0 && (share & FILE_SHARE_WRITE) == 0);
}

bool SharingRefusesOpen(const std::optional<FileId>& id, DWORD access, DWORD share) {
    if (!id) {
        return false;
    }
    for (const auto& [handle, file] : OpenFiles()) {
        if (file.id == *id && OpenConflicts(file, access, share)) {
            return true;
        }
    }
    return false;
}

bool SharingRefusesDelete(const std::optional<FileId>& id) {
    if (!id) {
        return false;
    }
    for (const auto& [handle, file] : OpenFiles()) {
        if (file.id == *id && (file.share & FILE_SHARE_DELETE) == 0) {
            return true;
        }
    }
    return false;
}

// The owner keeps read and write whatever the umask took away; group and
// others get nothing.
void MakeOwnerOnly(int fd, mode_t mode) { ::fchmod(fd, mode); }

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Opens or creates; -1 with errno set on failure. created tells whether the
// file is new. Creating uses O_EXCL, and truncating an existing name uses
// O_NOFOLLOW, so no symbolic link is ever followed on the way to a new file.
int OpenDescriptor(const std::string& path, int accessFlags, DWORD disposition, bool& created) {
    const int base = accessFlags | O_CLOEXEC | O_NONBLOCK;
    created = false;
    if (disposition == OPEN_EXISTING) {
        return ::open(path.c_str(), base);
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), base | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST || disposition == CREATE_NEW) {
            return -1;
        }
        fd = ::open(path.c_str(), base | O_TRUNC | O_NOFOLLOW);
        if (fd >= 0 || errno != ENOENT) {
            return fd;
        }
        // Removed between the two opens: try creating again.
    }
    errno = EEXIST;
    return -1;
}

HANDLE OpenFileByName(const std::u16string& name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD attributes, HANDLE templateFile) {
    if (security != nullptr || templateFile != nullptr || (access & ~(GENERIC_READ | GENERIC_WRITE)) != 0 ||
        (share & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) != 0 ||
        (disposition != CREATE_NEW && disposition != CREATE_ALWAYS && disposition != OPEN_EXISTING) ||
        (attributes != 0 && attributes != FILE_ATTRIBUTE_NORMAL)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (name.empty()) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    if (standin::ShouldFail(standin::Fault::FileCreate)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    const std::string path = SystemPath(name);
    const bool creating = disposition != OPEN_EXISTING;
    // Truncating writes, whatever access the handle asks for.
    const DWORD effective = disposition == CREATE_ALWAYS ? access | GENERIC_WRITE : access;
    // Checked before opening, so that a refused CREATE_ALWAYS truncates nothing.
    if (SharingRefusesOpen(IdentityOf(path, !creating), effective, share)) {
        return Fail(ERROR_SHARING_VIOLATION);
    }

    int accessFlags = O_RDONLY;
    if ((access & GENERIC_READ) != 0 && (access & GENERIC_WRITE) != 0) {
        accessFlags = O_RDWR;
    } else if ((access & GENERIC_WRITE) != 0) {
        accessFlags = O_WRONLY;
    }
    bool created = false;
    const int fd = OpenDescriptor(path, accessFlags, disposition, created);
    if (fd < 0) {
        return Fail(ErrorFromErrno(errno, creating));
    }
    // O_NONBLOCK kept a FIFO from blocking the open; only regular files pass.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (created) {
        MakeOwnerOnly(fd, 0600);
    }

    const std::uintptr_t handle = gNextHandle;
    gNextHandle += 4;
    OpenFiles().emplace(handle, OpenFile{fd, FileId{st.st_dev, st.st_ino}, access, share});
    standin::detail::CountUp(standin::Account::OpenFiles);
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
    if (lpFileName == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return OpenFileByName(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                          dwFlagsAndAttributes, hTemplateFile);
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
    std::u16string wide;
    if (lpFileName == nullptr || !AnsiToWide(lpFileName, wide)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return OpenFileByName(wide, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                          dwFlagsAndAttributes, hTemplateFile);
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = 0;
    }
    OpenFile* file = FindFile(hFile);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpNumberOfBytesRead == nullptr || lpOverlapped != nullptr ||
        (lpBuffer == nullptr && nNumberOfBytesToRead != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((file->access & GENERIC_READ) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (standin::ShouldFail(standin::Fault::FileRead)) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    // The system may return less than asked before the end; keep reading so
    // that a short count means the end of the file.
    auto* bytes = static_cast<unsigned char*>(lpBuffer);
    DWORD total = 0;
    while (total < nNumberOfBytesToRead) {
        const ssize_t got = ::read(file->fd, bytes + total, nNumberOfBytesToRead - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *lpNumberOfBytesRead = total;
            SetLastError(ERROR_READ_FAULT);
            return FALSE;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<DWORD>(got);
    }
    *lpNumberOfBytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten != nullptr) {
        *lpNumberOfBytesWritten = 0;
    }
    OpenFile* file = FindFile(hFile);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpNumberOfBytesWritten == nullptr || lpOverlapped != nullptr ||
        (lpBuffer == nullptr && nNumberOfBytesToWrite != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((file->access & GENERIC_WRITE) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Both kinds count every write, whichever of them strikes.
    const bool fails = standin::ShouldFail(standin::Fault::FileWrite);
    const bool isShort = standin::ShouldFail(standin::Fault::FileShortWrite);
    if (fails) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    const DWORD wanted = isShort ? nNumberOfBytesToWrite / 2 : nNumberOfBytesToWrite;
    const auto* bytes = static_cast<const unsigned char*>(lpBuffer);
    DWORD total = 0;
    while (total < wanted) {
        const ssize_t put = ::write(file->fd, bytes + total, wanted - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            *lpNumberOfBytesWritten = total;
            SetLastError(put < 0 ? ErrorFromErrno(errno, false) : ERROR_WRITE_FAULT);
            return FALSE;
        }
        total += static_cast<DWORD>(put);
    }
    *lpNumberOfBytesWritten = total;
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
    auto it = OpenFiles().find(reinterpret_cast<std::uintptr_t>(hObject));
    if (it == OpenFiles().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ::close(it->second.fd);
    OpenFiles().erase(it);
    standin::detail::CountDown(standin::Account::OpenFiles);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    if (lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpFileName[0] == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (standin::ShouldFail(standin::Fault::FileDelete)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::string path = SystemPath(lpFileName);
    // The name itself: deleting a link leaves the file it points to alone.
    if (SharingRefusesDelete(IdentityOf(path, false))) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(path.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    if (lpExistingFileName == nullptr || lpExistingFileName[0] == 0 || lpNewFileName != nullptr ||
        dwFlags != MOVEFILE_DELAY_UNTIL_REBOOT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PendingDeletions().push_back(SystemPath(lpExistingFileName));
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    if (lpPathName == nullptr || lpSecurityAttributes != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpPathName[0] == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (standin::ShouldFail(standin::Fault::DirectoryCreate)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::string path = SystemPath(lpPathName);
    if (::mkdir(path.c_str(), 0700) != 0) {
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno, true));
        return FALSE;
    }
    // Opened without following a link, in case the name was replaced at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        MakeOwnerOnly(fd, 0700);
        ::close(fd);
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
    if (lpPathName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpPathName[0] == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string path = SystemPath(lpPathName);
    if (::rmdir(path.c_str()) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST) {
            SetLastError(ERROR_DIR_NOT_EMPTY);
        } else if (error == ENOTDIR) {
            SetLastError(ERROR_DIRECTORY);
        } else {
            SetLastError(ErrorFromErrno(error, false));
        }
        return FALSE;
    }
    return TRUE;
}
