// The environment the drivers see, and the all-users profile folder of the
// built-in "USERENV.DLL".
#include <signal.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "internal.h"
#include "platform/files.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

// Keyed by the folded name: variable names match without regard to case, as
// the drivers expect. An entry without a value hides the process's variable.
std::map<std::u16string, std::optional<std::u16string>>& Overlay() {
    // Built on the first call, so a caller that runs during static initialization still finds a
    // constructed map.
    static std::map<std::u16string, std::optional<std::u16string>> overlay;
    return overlay;
}

std::optional<std::u16string>& AllUsersFolder() {
    // No value means that no folder is set, which AllUsersProfileDirectory reports as
    // ERROR_FILE_NOT_FOUND.
    static std::optional<std::u16string> folder;
    return folder;
}

// Process values are UTF-8 by convention; a malformed sequence gives U+FFFD.
std::u16string FromUtf8(const char* text) {
    // Smallest code point allowed for each count of continuation bytes. E0 80 80 decodes to 0 with
    // two of them, below 0x800, so it is rejected as overlong.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char lead = *p++;
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        // C0 and C1 could only begin overlong forms, and F5 and above lie past U+10FFFF. They and
        // stray continuation bytes reach the last branch and cost one U+FFFD each.
        if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3;
            c = lead & 0x07;
        } else {
            out += u'\uFFFD';
            continue;
        }
        int taken = 0;
        // Stops at the first byte that does not continue the sequence and leaves it unread, so the
        // terminating zero still ends the outer loop. C3 41 gives U+FFFD and then "A".
        for (; taken < extra && (*p & 0xC0) == 0x80; ++taken, ++p) {
            c = (c << 6) | (*p & 0x3F);
        }
        if (taken < extra || c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out += u'\uFFFD';
        } else if (c >= 0x10000) {
            // Surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose
            // lower ten bits 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::u16string SystemTemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir != nullptr && dir[0] != 0 ? dir : "/tmp";
    // Drops trailing slashes but keeps a lone "/", so the root does not become an empty path.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return FromUtf8(path.c_str());
}

// The overlay wins over the process, and the process over the built-in temporary folder. Only the
// overlay and the temporary names are matched by the folded key; getenv gets the name as the
// caller spelled it.
std::optional<std::u16string> Lookup(const char16_t* name) {
    const std::u16string key = standin::detail::FoldCase(name);
    const auto it = Overlay().find(key);
    if (it != Overlay().end()) {
        // A hidden entry returns no value here, so neither the process's variable nor the
        // temporary folder can show through.
        return it->second;
    }
    if (const char* value = std::getenv(standin::detail::ToUtf8(name).c_str()); value != nullptr) {
        return FromUtf8(value);
    }
    // Linux sets neither; the drivers look for their folder there.
    if (key == u"temp" || key == u"tmp") {
        return SystemTemporaryFolder();
    }
    return std::nullopt;
}

}  // namespace

namespace standin {

void SetEnvironmentValue(const char16_t* name, const char16_t* value) {
    // A null value changes nothing; hiding a variable takes UnsetEnvironmentValue.
    if (name != nullptr && value != nullptr) {
        Overlay()[detail::FoldCase(name)] = std::u16string(value);
    }
}

void UnsetEnvironmentValue(const char16_t* name) {
    if (name != nullptr) {
        // Stores an entry without a value instead of erasing the key, since erasing would bring
        // the process's variable back.
        Overlay()[detail::FoldCase(name)] = std::nullopt;
    }
}

// Uncovers the process's variables again, hidden ones included. The all-users folder is kept apart
// and stays.
void ClearEnvironmentOverlay() { Overlay().clear(); }

void SetAllUsersFolder(const char16_t* folder) {
    if (folder != nullptr) {
        AllUsersFolder() = std::u16string(folder);
    } else {
        AllUsersFolder().reset();
    }
}

namespace detail {

BOOL AllUsersProfileDirectory(LPWSTR lpProfileDir, DWORD* lpcchSize) {
    if (lpcchSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::optional<std::u16string>& folder = AllUsersFolder();
    if (!folder) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Sizes count characters with the terminating zero: a folder of 10 characters needs 11.
    const auto needed = static_cast<DWORD>(folder->size() + 1);
    // A caller may pass a null buffer to learn the size, then call again with that much room.
    if (lpProfileDir == nullptr || *lpcchSize < needed) {
        *lpcchSize = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpProfileDir, folder->c_str(), needed * sizeof(char16_t));
    *lpcchSize = needed;
    return TRUE;
}

}  // namespace detail

namespace {

volatile sig_atomic_t gJobSignal = 0;

void NoteJobSignal(int signal) { gJobSignal = signal; }

}  // namespace

void CatchJobSignals() {
    struct sigaction action {};
    action.sa_handler = NoteJobSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write that blocks on a FIFO or a full pipe returns,
    // and the job ends. SA_RESETHAND: a second signal is not held up by the
    // first one's clean-up.
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    // A reader that goes away makes a failed write, not a killed job that
    // leaves its page store behind.
    sigaction(SIGPIPE, &ignore, nullptr);
}

int JobSignal() { return gJobSignal; }

void ClearJobSignal() { gJobSignal = 0; }

UINT RunSeed() {
    UINT seed = 0;
    if (getrandom(&seed, sizeof(seed), GRND_NONBLOCK) == static_cast<ssize_t>(sizeof(seed))) {
        return seed;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<UINT>(now.tv_nsec) ^ static_cast<UINT>(now.tv_sec) * 2654435761u ^
           static_cast<UINT>(getpid()) << 16;
}

}  // namespace standin

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    if (lpName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An empty name counts as not found and is never looked up.
    const std::optional<std::u16string> value = lpName[0] != 0 ? Lookup(lpName) : std::nullopt;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const auto length = static_cast<DWORD>(value->size());
    // Too little room copies nothing and returns the size with the terminator; success returns the
    // length without it. For a value of 3 characters, nSize 3 returns 4 and nSize 4 returns 3.
    if (lpBuffer == nullptr || nSize <= length) {
        return length + 1;
    }
    std::memcpy(lpBuffer, value->c_str(), (value->size() + 1) * sizeof(char16_t));
    return length;
}
