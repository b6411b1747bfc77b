/*
 * Empties the table of downloaded soft fonts, either with delete commands to the printer or in
 * memory alone. Deleting ends by calling the release, so both leave the same state: a zeroed table
 * and zero counters.
 */
#include "softfont_cache.h"

#include <cstring>

#include "pcl_write.h"
#include "platform/system.h"

namespace vdra::pcl5e {
namespace {

DLFONT* Fonts(PDEV* pdev) {
    return static_cast<DLFONT*>(pdev->pDLFonts);
}

void FreeArray(void* block) {
    if (block != nullptr) {
        GlobalFree(static_cast<HGLOBAL>(block));
    }
}

}  // namespace

void ReleaseDownloadedFonts(PDEV* pdev) {
    DLFONT* fonts = Fonts(pdev);
    if (fonts == nullptr) {
        return;
    }
    // Bounded by the slot count, not the used count, so arrays in slots past cDLFontsUsed are
    // freed too.
    for (LONG i = 0; i < pdev->cDLFontSlots && i < DLFONT_SLOTS; ++i) {
        FreeArray(fonts[i].phgVector);
        FreeArray(fonts[i].DefinedGlyphs);
        FreeArray(fonts[i].adwMappedIndex);
        FreeArray(fonts[i].pwCodeMap);
    }
    std::memset(fonts, 0, sizeof(DLFONT) * DLFONT_SLOTS);
    pdev->cDLFontsUsed = 0;
    pdev->iNextDLFontSlot = 0;
}

void DeleteDownloadedFonts(PDEV* pdev) {
    DLFONT* fonts = Fonts(pdev);
    if (fonts == nullptr) {
        return;
    }
    for (LONG i = 0; i < pdev->cDLFontsUsed && i < DLFONT_SLOTS; ++i) {
        // Ids must go out before the release zeroes them.
        PCL_WriteCommand(pdev, "\x1b*c%ud%uF", fonts[i].iFontId, 2);
    }
    ReleaseDownloadedFonts(pdev);
}

}  // namespace vdra::pcl5e
