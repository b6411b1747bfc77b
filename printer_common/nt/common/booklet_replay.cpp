// The replay of a booklet or reverse-order document: header, the stored
// pages in imposition or reverse order, trailer; each page file is deleted
// as it is sent.
#include <cstring>

#include "booklet_store.h"
#include "helpers.h"
#include "output_stream.h"
#include "platform/files.h"
#include "sprintf.h"

namespace vdra {
namespace {

constexpr DWORD REPLAY_CHUNK = 500;

// The replay's own output buffer and whether everything reached the spooler.
struct Replay {
    BOOKLET_REVERSE_INFO* info;
    OUTPUT_STREAM stream;
    bool ok;

    // The result is this write's alone; ok remembers every failure.
    bool Write(const BYTE* bytes, DWORD n) {
        if (n == 0) {
            return true;
        }
        DWORD written = 0;
        if (!StreamWritePrinter(&stream, info->hPrinter, bytes, n, &written)) {
            ok = false;
            return false;
        }
        return true;
    }
    bool Write(const STORE_BUFFER& buffer) { return Write(buffer.pData, buffer.cb); }
    bool Flush() {
        if (!FlushStream(&stream, info->hPrinter)) {
            ok = false;
        }
        return ok;
    }
};

bool PageName(const BOOKLET_REVERSE_INFO* info, LONG page, WCHAR (&name)[STORE_FILE_NAME_SIZE]) {
    char number[16];
    if (DrvSprintf(number, "%d", page) < 0) {
        return false;
    }
    std::size_t prefix = WStrLen(info->prefix);
    std::size_t digits = std::strlen(number);
    if (prefix + digits + 5 > STORE_FILE_NAME_SIZE) {
        return false;
    }
    std::memcpy(name, info->prefix, prefix * sizeof(WCHAR));
    for (std::size_t i = 0; i < digits; ++i) {
        name[prefix + i] = static_cast<WCHAR>(number[i]);
    }
    const WCHAR suffix[] = u".txt";
    std::memcpy(name + prefix + digits, suffix, sizeof(suffix));
    return true;
}

// Copies stored page p to the replay and deletes its file; false when the
// file cannot be opened or read.
bool CopyPage(Replay& replay, LONG page) {
    WCHAR name[STORE_FILE_NAME_SIZE];
    if (!PageName(replay.info, page, name)) {
        return false;
    }
    HANDLE file =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = true;
    BYTE chunk[REPLAY_CHUNK];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, REPLAY_CHUNK, &read, nullptr)) {
            ok = false;
            break;
        }
        replay.Write(chunk, read);
        if (read < REPLAY_CHUNK) {
            break;
        }
    }
    CloseHandle(file);
    DeleteFileW(name);
    return ok;
}

void SendBookletRegistration(Replay& replay, int slot) {
    const BOOKLET_REVERSE_INFO* info = replay.info;
    if (info->bSlotsUsed != 1 || slot < 0 || slot >= REGISTRATION_SLOTS) {
        return;
    }
    const char* text = info->RegistrationSlots[slot];
    std::size_t length = strnlen(text, REGISTRATION_SLOT_SIZE);
    replay.Write(reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(length));
}

bool SendBookletPage(Replay& replay, LONG page, LONG total) {
    const BOOKLET_REVERSE_INFO* info = replay.info;
    if (page > info->pageCounter) {
        if (page == total || page == total - 2) {
            replay.Write(info->endPage);
        } else if (page == total - 1) {
            // Only this write can fail the place: an earlier spooler
            // failure does not stop the replay.
            return replay.Write(info->startPage);
        }
        return true;
    }
    return CopyPage(replay, page);
}

// Pages raised to a whole multiple.
LONG RoundUp(LONG pages, LONG multiple) {
    if (multiple <= 0) {
        return pages;
    }
    return (pages + multiple - 1) / multiple * multiple;
}

bool MissingReversePagePcl5e(Replay& replay, LONG page, LONG perSide, LONG duplex, LONG total) {
    const BOOKLET_REVERSE_INFO* info = replay.info;
    LONG stored = info->pageCounter;
    if ((page == stored + 1 && duplex != 1 && page % (2 * perSide) <= perSide) || page == total) {
        replay.Write(info->endPage);
    }
    return true;
}

bool MissingReversePagePclXl(Replay& replay, LONG page, LONG perSide, LONG duplex, LONG total) {
    const BOOKLET_REVERSE_INFO* info = replay.info;
    LONG stored = info->pageCounter;
    if (page == total && duplex != 1 && stored % (2 * perSide) <= perSide) {
        replay.Write(info->startPage);
        replay.Write(info->endPage);
    }
    if (stored % perSide != 0 && page == stored + 1) {
        replay.Write(info->endPage);
    }
    return true;
}

}  // namespace

BOOL SendBookletDataToPrinter(BOOKLET_REVERSE_INFO* info) {
    Replay replay{info, {}, true};
    replay.Write(info->header);
    const LONG total = RoundUp(info->pageCounter, 4);
    info->bookletTotal = total;
    const bool reverse = info->bReversePrint == 1;
    LONG a = reverse ? 2 : total;
    LONG b = reverse ? total - 1 : 1;
    bool pagesOk = true;
    for (LONG sheet = 0; sheet < total / 4 && pagesOk; ++sheet) {
        const LONG order[4] = {b, a, a - 1, b + 1};
        for (int position = 0; position < 4; ++position) {
            SendBookletRegistration(replay, position);
            if (!SendBookletPage(replay, order[position], total)) {
                pagesOk = false;
                break;
            }
        }
        a += reverse ? 2 : -2;
        b += reverse ? -2 : 2;
    }
    replay.Write(info->trailer);
    bool flushed = replay.Flush();
    return pagesOk && flushed ? TRUE : FALSE;
}

BOOL SendReversePrintDataToPrinter(BOOKLET_REVERSE_INFO* info) {
    Replay replay{info, {}, true};
    replay.Write(info->header);
    const bool xl = info->language == DriverLanguage::PclXl;
    // Pages per side: N-up counts below 1 are one page per side.
    const LONG perSide = info->iPagesPerSheet >= 1 ? info->iPagesPerSheet : 1;
    const LONG duplex = info->sDuplex;
    const LONG perSheet = duplex == 1 ? perSide : 2 * perSide;
    const LONG total = RoundUp(info->pageCounter, perSheet);
    info->reverseTotal = total;
    // One page per side too: its offsets were kept in the slots, not in the
    // page, so without them the page would print unregistered.
    const bool registration = !xl && duplex != 1 && info->bSlotsUsed == 1;
    bool pagesOk = true;
    int sideIndex = 0;
    // Sides from the last to the first, pages ascending within each side.
    for (LONG side = total / perSide - 1; side >= 0 && pagesOk; --side, ++sideIndex) {
        const LONG base = (sideIndex % 2 == 0) ? perSide : 0;
        for (LONG position = 0; position < perSide; ++position) {
            const LONG page = side * perSide + position + 1;
            if (page > info->pageCounter) {
                if (xl) {
                    MissingReversePagePclXl(replay, page, perSide, duplex, total);
                } else {
                    MissingReversePagePcl5e(replay, page, perSide, duplex, total);
                }
                continue;
            }
            if (registration) {
                SendBookletRegistration(replay, static_cast<int>(base + position));
            }
            // A page that cannot be sent ends the replay, as in a booklet.
            if (!CopyPage(replay, page)) {
                pagesOk = false;
                break;
            }
        }
    }
    replay.Write(info->trailer);
    bool flushed = replay.Flush();
    return pagesOk && flushed ? TRUE : FALSE;
}

}  // namespace vdra
