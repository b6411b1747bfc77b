#include "booklet_store.h"

#include <cstring>

#include "helpers.h"
#include "platform/files.h"
#include "platform/system.h"
#include "settings.h"
#include "sprintf.h"

namespace vdra {
namespace {

// Bounds both name searches, so a folder where the random names keep colliding ends in failure and
// not in an endless loop.
constexpr int MAX_NAME_PROBES = 256;
// The order is the preference: GetBooklet_Reverse_TempDir stops at the first folder that accepts a
// test file.
constexpr const WCHAR* kFolderVariables[] = {u"TEMP", u"TMP", u"ALLUSERSPROFILE", u"USERPROFILE"};

// Appends text to a wide buffer of N characters; FALSE when it does not fit.
template <std::size_t N>
bool Append(WCHAR (&buffer)[N], const WCHAR* text) {
    std::size_t length = WStrLen(buffer);
    std::size_t add = WStrLen(text);
    // The 1 is the terminator: with N = 260 and 250 characters present, 9 more fit and 10 do not.
    // Testing before the copy leaves the buffer unchanged on failure.
    if (length + add + 1 > N) {
        return false;
    }
    std::memcpy(buffer + length, text, (add + 1) * sizeof(WCHAR));
    return true;
}

// Widens through a 32-character scratch, so only the first 31 characters of text are appended;
// meant for short numbers and names.
template <std::size_t N>
bool AppendAscii(WCHAR (&buffer)[N], const char* text) {
    WCHAR wide[32];
    std::size_t i = 0;
    for (; text[i] != 0 && i + 1 < std::size(wide); ++i) {
        // The unsigned step stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
        wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    }
    wide[i] = 0;
    return Append(buffer, wide);
}

// Empties the buffer and then appends, so text must not point into the same buffer. A text that is
// too long leaves it empty.
template <std::size_t N>
bool Copy(WCHAR (&buffer)[N], const WCHAR* text) {
    buffer[0] = 0;
    return Append(buffer, text);
}

bool EndsInBackslash(const WCHAR* text) {
    std::size_t length = WStrLen(text);
    return length > 0 && text[length - 1] == u'\\';
}

// Makes room for more bytes by doubling from 512: a need of 1300 goes 512, 1024, 2048. It does not
// change cb; Keep does that after its copy.
bool Grow(STORE_BUFFER& buffer, DWORD more) {
    // Written as a subtraction because cb + more could wrap around and look small enough.
    if (more > 0xFFFFFFFFu - buffer.cb) {
        return false;
    }
    DWORD needed = buffer.cb + more;
    if (needed <= buffer.cbCapacity) {
        return true;
    }
    DWORD capacity = buffer.cbCapacity == 0 ? 512 : buffer.cbCapacity;
    while (capacity < needed) {
        // Doubling above 0x7FFFFFFF would wrap, so the exact need is taken there.
        capacity = capacity > 0x7FFFFFFFu ? needed : capacity * 2;
    }
    // The new block is obtained before the old one is freed, so a failed allocation leaves the
    // kept bytes intact.
    auto* block = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, capacity));
    if (block == nullptr) {
        return false;
    }
    if (buffer.cb != 0) {
        std::memcpy(block, buffer.pData, buffer.cb);
    }
    if (buffer.pData != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(buffer.pData));
    }
    buffer.pData = block;
    buffer.cbCapacity = capacity;
    return true;
}

// Appends n bytes. With n = 0 it returns before touching bytes, which may then be null.
bool Keep(STORE_BUFFER& buffer, const BYTE* bytes, DWORD n) {
    if (n == 0) {
        return true;
    }
    if (!Grow(buffer, n)) {
        return false;
    }
    std::memcpy(buffer.pData + buffer.cb, bytes, n);
    buffer.cb += n;
    return true;
}

void Release(STORE_BUFFER& buffer) {
    if (buffer.pData != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(buffer.pData));
    }
    buffer = STORE_BUFFER{nullptr, 0, 0};
}

// A null hFile means that no page is open, which the state machine tests, so it must be reset
// together with the close.
void CloseOpenFile(BOOKLET_REVERSE_INFO* info) {
    if (info->hFile != nullptr) {
        CloseHandle(info->hFile);
        info->hFile = nullptr;
    }
}

bool WriteToOpenFile(BOOKLET_REVERSE_INFO* info, const BYTE* bytes, DWORD n) {
    if (n == 0) {
        return true;
    }
    if (info->hFile == nullptr) {
        return false;
    }
    DWORD written = 0;
    // A short write counts as a failure, since a page file with a gap would replay as a damaged
    // page.
    if (!WriteFile(info->hFile, bytes, n, &written, nullptr) || written != n) {
        return false;
    }
    return true;
}

// Makes the document's own folder inside the chosen one.
bool MakeDocumentFolder(BOOKLET_REVERSE_INFO* info) {
    WCHAR base[STORE_PATH_SIZE];
    GetBooklet_Reverse_TempDir(base);
    // No candidate at all: an empty base would put the folder at the root.
    if (base[0] == 0) {
        return false;
    }
    for (int attempt = 0; attempt < MAX_NAME_PROBES; ++attempt) {
        char name[32];
        DrvSprintf(name, "vdra%x", rand15());
        WCHAR folder[STORE_PATH_SIZE];
        if (!Copy(folder, base) || (!EndsInBackslash(folder) && !Append(folder, u"\\")) || !AppendAscii(folder, name)) {
            return false;
        }
        // Creation fails on a name that already exists, so success means the folder is new and
        // belongs to this document alone.
        if (CreateDirectoryW(folder, nullptr)) {
            return Copy(info->folder, folder);
        }
    }
    return false;
}

// Frees memory only: the open file, the page files and the folder have to be dealt with first,
// because their names are lost with the record.
void FreeRecord(BOOKLET_REVERSE_INFO*& info) {
    Release(info->header);
    Release(info->startPage);
    Release(info->endPage);
    Release(info->trailer);
    GlobalFree(reinterpret_cast<HGLOBAL>(info));
    info = nullptr;
}

}  // namespace

BOOL bCanCreateTempFile(const WCHAR* folder) {
    if (folder == nullptr || folder[0] == 0) {
        return FALSE;
    }
    for (int attempt = 0; attempt < MAX_NAME_PROBES; ++attempt) {
        char name[32];
        DrvSprintf(name, "%x.tmp", rand15());
        WCHAR path[STORE_PATH_SIZE];
        if (!Copy(path, folder) || (!EndsInBackslash(path) && !Append(path, u"\\")) || !AppendAscii(path, name)) {
            return FALSE;
        }
        HANDLE existing =
            CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing != INVALID_HANDLE_VALUE) {
            CloseHandle(existing);
            continue;
        }
        HANDLE created =
            CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE) {
            return FALSE;
        }
        CloseHandle(created);
        if (!DeleteFileW(path)) {
            MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        }
        return TRUE;
    }
    return FALSE;
}

// Asks for the all-users profile folder first and then walks the variables. The folder starts
// empty so that MakeDocumentFolder can recognise that nothing was found.
void GetBooklet_Reverse_TempDir(WCHAR (&folder)[STORE_PATH_SIZE]) {
    folder[0] = 0;
    HMODULE userEnv = LoadLibraryW(u"USERENV.DLL");
    if (userEnv != nullptr) {
        using PFN_AllUsers = BOOL (*)(LPWSTR, DWORD*);
        auto allUsers = reinterpret_cast<PFN_AllUsers>(GetProcAddress(userEnv, "GetAllUsersProfileDirectoryW"));
        DWORD size = STORE_PATH_SIZE;
        bool got = allUsers != nullptr && allUsers(folder, &size);
        // The function pointer is dead after this call; only the path already copied to folder is
        // used further on.
        FreeLibrary(userEnv);
        if (got && bCanCreateTempFile(folder)) {
            return;
        }
    }
    for (const WCHAR* variable : kFolderVariables) {
        WCHAR value[STORE_PATH_SIZE];
        DWORD length = GetEnvironmentVariableW(variable, value, STORE_PATH_SIZE);
        // Zero means unset or empty, and a length of the buffer size or more means the value did
        // not fit. Skipping both also keeps value[length - 1] inside the text.
        if (length == 0 || length >= STORE_PATH_SIZE) {
            continue;
        }
        if (value[length - 1] == u'\\') {
            value[length - 1] = 0;
        }
        Copy(folder, value);
        if (bCanCreateTempFile(folder)) {
            return;
        }
    }
    // None accepted: the last value read stays and is tried.
}

// Joins prefix, pageCounter and the extension: a prefix ending in BKT77 with counter 3 gives
// BKT773.txt. The counter is advanced by the caller, not here.
BOOL CreateBooklet_Reverse_File(BOOKLET_REVERSE_INFO* info) {
    char number[16];
    DrvSprintf(number, "%d", info->pageCounter);
    if (!Copy(info->fileName, info->prefix) || !AppendAscii(info->fileName, number) ||
        !Append(info->fileName, u".txt")) {
        info->hFile = nullptr;
        return FALSE;
    }
    // Exclusive: a page file never reuses a name that already exists.
    HANDLE file = CreateFileW(info->fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, while the store uses null for no open
    // page.
    info->hFile = file == INVALID_HANDLE_VALUE ? nullptr : file;
    return info->hFile != nullptr ? TRUE : FALSE;
}

BOOKLET_REVERSE_INFO* CreateBookletReverseStore(const STORE_SETTINGS& settings) {
    auto* info = reinterpret_cast<BOOKLET_REVERSE_INFO*>(GlobalAlloc(GPTR, sizeof(BOOKLET_REVERSE_INFO)));
    if (info == nullptr) {
        return nullptr;
    }
    std::memset(static_cast<void*>(info), 0, sizeof(*info));
    info->pageCounter = 1;
    info->language = settings.language;
    info->bBooklet = settings.bBooklet;
    info->bReversePrint = settings.bReversePrint;
    info->iPagesPerSheet = settings.iPagesPerSheet;
    info->sDuplex = settings.sDuplex;
    char random[16];
    DrvSprintf(random, "%d", rand15());
    if (!MakeDocumentFolder(info) || !Copy(info->prefix, info->folder) || !Append(info->prefix, u"\\BKT") ||
        !AppendAscii(info->prefix, random)) {
        // The folder name is set only after the directory was made, and no page file exists yet,
        // so it can be removed while still empty.
        if (info->folder[0] != 0) {
            RemoveDirectoryW(info->folder);
        }
        FreeRecord(info);
        return nullptr;
    }
    return info;
}

void DiscardBookletReverseStore(BOOKLET_REVERSE_INFO*& info) {
    if (info == nullptr) {
        return;
    }
    // The page file is opened without sharing, so an open handle would block its deletion and then
    // the folder's removal.
    CloseOpenFile(info);
    // Every page file the document made: those the replay did not reach
    // carry document content and must not stay behind.
    LONG files = info->pageCounter + 1;
    // Going one past pageCounter covers both callers: after three page files it is 4 in
    // mid-document and 3 after the end state. Names without a file just fail to delete.
    for (LONG k = 1; k <= files; ++k) {
        char number[16];
        DrvSprintf(number, "%d", k);
        WCHAR name[STORE_FILE_NAME_SIZE];
        if (Copy(name, info->prefix) && AppendAscii(name, number) && Append(name, u".txt")) {
            DeleteFileW(name);
        }
    }
    if (info->folder[0] != 0) {
        // Only an empty directory can be removed, so this has to follow the deletions.
        RemoveDirectoryW(info->folder);
    }
    FreeRecord(info);
}

BOOL StoreBookletReverseData(BOOKLET_REVERSE_INFO*& info, LONG state, const BYTE* bytes, DWORD n) {
    if (info == nullptr) {
        return FALSE;
    }
    if (n != 0 && bytes == nullptr) {
        return FALSE;
    }
    switch (state) {
        case BOOKLET_REVERSE_START_DOC:
            if (!Keep(info->header, bytes, n)) {
                info->bFailed = 1;
                return FALSE;
            }
            return TRUE;
        case BOOKLET_REVERSE_START_PAGE:
            // Only the first start chunk of a page opens a file; further ones are appended to it.
            if (info->hFile == nullptr) {
                if (!CreateBooklet_Reverse_File(info)) {
                    info->bFailed = 1;
                }
                // Advances even when the creation failed, so the next page tries a fresh number.
                info->pageCounter += 1;
            }
            // The first non-empty chunk fills the buffer, and later pages then find cb nonzero and
            // leave it alone.
            if (info->startPage.cb == 0 && n != 0 && !Keep(info->startPage, bytes, n)) {
                info->bFailed = 1;
            }
            if (!WriteToOpenFile(info, bytes, n)) {
                info->bFailed = 1;
                return FALSE;
            }
            return info->bFailed == 0 ? TRUE : FALSE;
        case BOOKLET_REVERSE_NEW_FRAME:
            info->bFrameSeen = 1;
            CloseOpenFile(info);
            return TRUE;
        case BOOKLET_REVERSE_PAGE_DATA:
            // Between a frame's end and the next page start no page is
            // open; such bytes belong to no page.
            if (info->hFile != nullptr && !WriteToOpenFile(info, bytes, n)) {
                info->bFailed = 1;
                return FALSE;
            }
            return TRUE;
        case BOOKLET_REVERSE_END_PAGE: {
            // With no page open (the partial last sheet) the bytes only
            // become the kept page-end sequence.
            bool written = info->hFile == nullptr || WriteToOpenFile(info, bytes, n);
            if (info->endPage.cb == 0 && n != 0 && !Keep(info->endPage, bytes, n)) {
                info->bFailed = 1;
            }
            if (!written) {
                info->bFailed = 1;
                return FALSE;
            }
            return TRUE;
        }
        case BOOKLET_REVERSE_END_DOC: {
            // Must come before the replay, as the last page file cannot be opened again while this
            // unshared handle exists.
            CloseOpenFile(info);
            info->pageCounter -= 1;
            // A page lost on the way fails the document, completed or not.
            BOOL result = info->bFailed == 0 ? TRUE : FALSE;
            // Without a completed frame there is nothing to replay, and the result depends on
            // bFailed alone.
            if (info->bFrameSeen == 1) {
                if (!Keep(info->trailer, bytes, n)) {
                    info->bFailed = 1;
                }
                if (info->bFailed != 0) {
                    result = FALSE;
                } else if (info->bBooklet != 0) {
                    result = SendBookletDataToPrinter(info);
                } else if (info->bReversePrint != 0) {
                    result = SendReversePrintDataToPrinter(info);
                }
            }
            // Sets the caller's pointer to null, so the result has to be held in a local; later
            // calls with that pointer return FALSE.
            DiscardBookletReverseStore(info);
            return result;
        }
        case BOOKLET_REVERSE_HANDLE_PRINTER:
            // A chunk of another size is ignored, and the handle set by InitBookletReverseStore
            // stays.
            if (n == sizeof(HANDLE)) {
                std::memcpy(&info->hPrinter, bytes, sizeof(HANDLE));
            }
            return TRUE;
        default:
            return TRUE;
    }
}

// The slot must hold null or a live record on entry, since it is discarded first. On failure it is
// left null.
BOOL InitBookletReverseStore(BOOKLET_REVERSE_INFO*& slot, const STORE_SETTINGS& settings, HANDLE hPrinter) {
    DiscardBookletReverseStore(slot);
    slot = CreateBookletReverseStore(settings);
    if (slot == nullptr) {
        return FALSE;
    }
    slot->hPrinter = hPrinter;
    return TRUE;
}

BOOL InitBooklet_Reverseprint(PDEV_CORE* pdev) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    // Copies the settings in the field order of STORE_SETTINGS, so later changes to the devmode do
    // not reach a document already begun.
    STORE_SETTINGS settings{gRenderer.language, priv.bBooklet, priv.bReversePrint, priv.iPagesPerSheet,
                            GetDuplexSetting(&pdev->dm)};
    return InitBookletReverseStore(pdev->pBooklet_Reverse_Info, settings, pdev->hPrinter);
}

BOOL Booklet_Reverse_StoreData(PDEV_CORE* pdev, LONG state, const BYTE* bytes, DWORD n) {
    if (pdev == nullptr) {
        return FALSE;
    }
    return StoreBookletReverseData(pdev->pBooklet_Reverse_Info, state, bytes, n);
}

}  // namespace vdra
