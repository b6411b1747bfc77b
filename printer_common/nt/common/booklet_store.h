// The booklet and reverse-order page store: the bytes of such a document
// are kept by section and replayed in imposition or reverse order at its
// end.
#pragma once

#include "pdev_core.h"

namespace vdra {

inline constexpr LONG BOOKLET_REVERSE_START_DOC = 0;
inline constexpr LONG BOOKLET_REVERSE_START_PAGE = 1;
inline constexpr LONG BOOKLET_REVERSE_NEW_FRAME = 2;
inline constexpr LONG BOOKLET_REVERSE_PAGE_DATA = 3;
inline constexpr LONG BOOKLET_REVERSE_END_PAGE = 4;
inline constexpr LONG BOOKLET_REVERSE_END_DOC = 5;
inline constexpr LONG BOOKLET_REVERSE_HANDLE_PRINTER = 6;

// Sets up the store for a document; FALSE when it cannot be had.
BOOL InitBooklet_Reverseprint(PDEV_CORE* pdev);
// Files bytes under a section state; events carry no bytes.
BOOL Booklet_Reverse_StoreData(PDEV_CORE* pdev, LONG state, const BYTE* bytes, DWORD n);

}  // namespace vdra
