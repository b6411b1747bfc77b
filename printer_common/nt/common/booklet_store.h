// The booklet and reverse-order page store: while such a document is drawn
// no byte goes to the spooler. The job header, the first page-start and
// page-end sequences and the trailer are kept in memory, every logical page
// goes to a page file of its own, and at the end the pages are replayed in
// imposition or reverse order.
#pragma once

#include "pdev_core.h"
#include "renderer.h"

namespace vdra {

inline constexpr LONG BOOKLET_REVERSE_START_DOC = 0;
inline constexpr LONG BOOKLET_REVERSE_START_PAGE = 1;
inline constexpr LONG BOOKLET_REVERSE_NEW_FRAME = 2;
inline constexpr LONG BOOKLET_REVERSE_PAGE_DATA = 3;
inline constexpr LONG BOOKLET_REVERSE_END_PAGE = 4;
inline constexpr LONG BOOKLET_REVERSE_END_DOC = 5;
inline constexpr LONG BOOKLET_REVERSE_HANDLE_PRINTER = 6;

inline constexpr int STORE_PATH_SIZE = 260;
inline constexpr int STORE_FILE_NAME_SIZE = 1042;
// Both sides of the fullest sheet: 16 pages a side.
inline constexpr int REGISTRATION_SLOTS = 32;
inline constexpr int REGISTRATION_SLOT_SIZE = 64;

// Bytes kept in memory; grows as needed, so no chunk is ever dropped.
struct STORE_BUFFER {
    BYTE* pData;
    DWORD cb;
    DWORD cbCapacity;
};

struct BOOKLET_REVERSE_INFO {
    STORE_BUFFER header;
    STORE_BUFFER startPage;
    LONG bookletTotal;
    // 1 at creation, +1 for every page file opened, -1 at the end: then the
    // number of page files.
    LONG pageCounter;
    WCHAR prefix[STORE_PATH_SIZE];
    WCHAR fileName[STORE_FILE_NAME_SIZE];
    HANDLE hFile;
    STORE_BUFFER endPage;
    STORE_BUFFER trailer;
    LONG bFrameSeen;
    HANDLE hPrinter;
    char RegistrationSlots[REGISTRATION_SLOTS][REGISTRATION_SLOT_SIZE];
    LONG bSlotsUsed;
    LONG reverseTotal;

    // The document's settings, taken when the store is made.
    DriverLanguage language;
    LONG bBooklet;
    LONG bReversePrint;
    LONG iPagesPerSheet;
    SHORT sDuplex;
    // The folder made for this document's page files, removed at its end.
    WCHAR folder[STORE_PATH_SIZE];
    // A page that could not be stored; the document then fails.
    LONG bFailed;
};

struct STORE_SETTINGS {
    DriverLanguage language;
    LONG bBooklet;
    LONG bReversePrint;
    LONG iPagesPerSheet;
    SHORT sDuplex;
};

// The record, its private folder and its file-name prefix; NULL when any of
// them cannot be had (nothing is left behind then).
BOOKLET_REVERSE_INFO* CreateBookletReverseStore(const STORE_SETTINGS& settings);
// Files n bytes under a section state. The end-of-document state runs the
// replay and frees the record (info becomes NULL); its result is the
// document's.
BOOL StoreBookletReverseData(BOOKLET_REVERSE_INFO*& info, LONG state, const BYTE* bytes, DWORD n);
// Makes the store of a document in slot (discarding one a document that
// never ended left there) and gives it the printer handle.
BOOL InitBookletReverseStore(BOOKLET_REVERSE_INFO*& slot, const STORE_SETTINGS& settings, HANDLE hPrinter);
// Deletes every page file left and the folder, and frees the record.
void DiscardBookletReverseStore(BOOKLET_REVERSE_INFO*& info);

// The folder the store's private folder goes into.
void GetBooklet_Reverse_TempDir(WCHAR (&folder)[STORE_PATH_SIZE]);
BOOL bCanCreateTempFile(const WCHAR* folder);
BOOL CreateBooklet_Reverse_File(BOOKLET_REVERSE_INFO* info);

// The replays, run by the end-of-document state.
BOOL SendBookletDataToPrinter(BOOKLET_REVERSE_INFO* info);
BOOL SendReversePrintDataToPrinter(BOOKLET_REVERSE_INFO* info);

// The forms the PCL5e driver calls, on the record of its PDEV.
BOOL InitBooklet_Reverseprint(PDEV_CORE* pdev);
BOOL Booklet_Reverse_StoreData(PDEV_CORE* pdev, LONG state, const BYTE* bytes, DWORD n);

}  // namespace vdra
