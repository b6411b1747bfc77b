// The PDEV's allocation list.
#include <cstdint>

#include "pdev_core.h"
#include "platform/engine.h"
#include "platform/system.h"
#include "settings.h"

namespace vdra {
namespace {

// The link in front of each block, padded so that the block keeps the
// allocator's 16-byte alignment.
struct alignas(16) BlockHeader {
    // The header allocated before this one, or null in the oldest block, which ends the walk in
    // FreeHeapList.
    void* pPrevious;
};

}  // namespace

HEAP_LIST* HEAPCREATE() {
    auto* list = reinterpret_cast<HEAP_LIST*>(GlobalAlloc(GPTR, sizeof(HEAP_LIST)));
    if (list != nullptr) {
        list->pNewest = nullptr;
    }
    return list;
}

void* HEAPALLOC(HEAP_LIST* list, std::size_t size) {
    // Refuses sizes whose sum with the header would wrap round to a small allocation.
    if (list == nullptr || size > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    // GPTR memory comes zeroed, so the caller's block starts out as zeros.
    auto* header = reinterpret_cast<BlockHeader*>(GlobalAlloc(GPTR, sizeof(BlockHeader) + size));
    if (header == nullptr) {
        return nullptr;
    }
    header->pPrevious = list->pNewest;
    list->pNewest = header;
    // The caller gets the address just past the header, so a block cannot be passed to GlobalFree
    // by itself; it lives until the whole list is freed.
    return header + 1;
}

void HEAPFREE(HEAP_LIST* list, void* block) {
    if (list == nullptr || block == nullptr) {
        return;
    }
    auto* header = static_cast<BlockHeader*>(block) - 1;
    void** link = &list->pNewest;
    while (*link != nullptr && *link != header) {
        link = &static_cast<BlockHeader*>(*link)->pPrevious;
    }
    if (*link == nullptr) {
        return;
    }
    *link = header->pPrevious;
    GlobalFree(reinterpret_cast<HGLOBAL>(header));
}

void FreeHeapList(HEAP_LIST* list) {
    if (list == nullptr) {
        return;
    }
    void* block = list->pNewest;
    while (block != nullptr) {
        // The link must be read before its block is freed. Blocks go newest first, and the list
        // head after them all.
        void* previous = static_cast<BlockHeader*>(block)->pPrevious;
        GlobalFree(reinterpret_cast<HGLOBAL>(block));
        block = previous;
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(list));
}

void FreePDEVResources(PDEV_CORE* pdev) {
    // The PDEV lies in the list being freed, so both handles are copied out first and the PDEV
    // must not be touched after this call.
    HEAP_LIST* list = pdev->hHeap;
    HMODULE module = pdev->hFontModule;
    pdev->hFontModule = nullptr;
    if (module != nullptr) {
        EngFreeModule(module);
    }
    FreeHeapList(list);
}

BOOL bValidatePDEV(const PDEV_CORE* pdev) {
    // Both signature fields must match, so a PDEV whose setup did not get as far as writing them
    // is refused.
    return pdev != nullptr && pdev->dwSignature == PDEV_SIGNATURE && pdev->dwSignature2 == PDEV_SIGNATURE;
}

const PAPER_INFO& PaperRow(const PDEV_CORE* pdev, int row) {
    // Rows of variable size live in each PDEV and are looked up first; the rest come from the
    // shared table, where an index out of range gives row 0.
    int slot = VariablePaperSlot(row);
    if (slot >= 0) {
        return pdev->aVariablePaperRows[slot];
    }
    if (row < 0 || row >= NUM_PAPER_ROWS) {
        return PaperTable[0];
    }
    return PaperTable[row];
}

PAPER_INFO& VariablePaperRow(PDEV_CORE* pdev, int row) {
    int slot = VariablePaperSlot(row);
    // A row that is not variable yields slot 0, so the reference is always valid but writes then
    // land in that slot.
    return pdev->aVariablePaperRows[slot < 0 ? 0 : slot];
}

namespace {

// The row of the fit-to-paper target paper, or -1 when it is not listed.
int FitPaperRow(const PRIVATE_DEVMODE& priv) {
    const LONG code = priv.iFitPaperSize;
    return (code >= -32768 && code <= 32767) ? FindPaperRow(static_cast<SHORT>(code)) : -1;
}

}  // namespace

bool FitTargetIsUserSize(const PRIVATE_DEVMODE& priv) { return FitPaperRow(priv) < 0 && HasFitUserSize(priv); }

void FitToPaperRows(const PDEV_CORE* pdev, int& source, int& target) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    source = FindPaperRow(pub.dmPaperSize);
    if (source < 0 || (pub.dmPaperWidth != 0 && pub.dmPaperLength != 0)) {
        source = PAPER_ROW_CUSTOM;
    }
    target = FitPaperRow(priv);
    if (target < 0) {
        target = FitTargetIsUserSize(priv) ? PAPER_ROW_FIT_USER : PAPER_ROW_CUSTOM;
    }
    if (pub.dmOrientation == DMORIENT_LANDSCAPE) {
        source += PAPER_ROWS_PER_ORIENTATION;
        target += PAPER_ROWS_PER_ORIENTATION;
    }
}

bool FitToPaperApplies(const PDEV_CORE* pdev) {
    if (pdev->dm.dmPrivate.bFitToPaper == 0) {
        return false;
    }
    int source = 0;
    int target = 0;
    FitToPaperRows(pdev, source, target);
    const PAPER_INFO& from = PaperRow(pdev, source);
    const PAPER_INFO& to = PaperRow(pdev, target);
    return from.iPrintableWidth > 0 && from.iPrintableHeight > 0 && to.iPrintableWidth > 0 && to.iPrintableHeight > 0;
}

int CurrentPaperRow(const PDEV_CORE* pdev) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    int row = FindPaperRow(pub.dmPaperSize);
    // The same choice as the source row in FitToPaperRows, so both name the same paper for one set
    // of settings.
    if (row < 0 || (pub.dmPaperWidth != 0 && pub.dmPaperLength != 0)) {
        row = PAPER_ROW_CUSTOM;
    }
    if (pub.dmOrientation == DMORIENT_LANDSCAPE) {
        row += PAPER_ROWS_PER_ORIENTATION;
    }
    return row;
}

}  // namespace vdra
