// The page store is not built yet: a booklet or reverse-order document is
// refused at its start, and nothing is ever filed.
#include "booklet_store.h"

namespace vdra {

BOOL InitBooklet_Reverseprint(PDEV_CORE* /*pdev*/) {
    return FALSE;
}

BOOL Booklet_Reverse_StoreData(PDEV_CORE* /*pdev*/, LONG /*state*/, const BYTE* /*bytes*/, DWORD /*n*/) {
    return FALSE;
}

}  // namespace vdra
