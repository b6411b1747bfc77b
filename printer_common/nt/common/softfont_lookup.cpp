#include "softfont_lookup.h"

#include <algorithm>

namespace vdra {

DLFONT_HEAD* FindDownloadedFontRecord(PDEV_CORE* pdev, FONTOBJ* pfo, bool bitmap, std::size_t recordSize) {
    if (pdev == nullptr || pfo == nullptr || pdev->pDLFonts == nullptr) {
        return nullptr;
    }
    constexpr FLONG kSimulations = FO_SIM_BOLD | FO_SIM_ITALIC;
    const FLONG simulations = pfo->flFontType & kSimulations;
    auto* table = static_cast<BYTE*>(pdev->pDLFonts);
    const LONG used = std::clamp<LONG>(pdev->cDLFontsUsed, 0, DLFONT_SLOTS);
    for (LONG i = 0; i < used; ++i) {
        auto* font = reinterpret_cast<DLFONT_HEAD*>(table + recordSize * static_cast<std::size_t>(i));
        const bool isBitmap = (font->flDLFont & DLFONT_BITMAP) != 0;
        if (IsEmptySlot(*font) || isBitmap != bitmap) {
            continue;
        }
        const bool sameSimulations = (font->flDLFont & kSimulations) == simulations;
        if (!bitmap && (font->iUniq == pfo->iUniq || (font->iTTUniq == pfo->iTTUniq && sameSimulations))) {
            return font;
        }
        if (bitmap && font->iTTUniq == pfo->iTTUniq && font->iUniq == pfo->iUniq && sameSimulations) {
            return font;
        }
    }
    return nullptr;
}

}  // namespace vdra
