// The PCL XL renderer as the shared core sees it: its record sizes, hook
// set, function table and the few calls the core makes into it.
#include "../common/renderer.h"

#include <cstring>

#include "../common/ddi.h"
#include "../common/ddi_entries.h"
#include "../common/settings.h"
#include "debug_trace.h"
#include "framing.h"
#include "pdev.h"
#include "xl_writers.h"

namespace vdra {
namespace {

const DRVFN kPclXlDdiTable[] = {VDRA_DDI_ENTRIES(VDRA_DDI_FN, VDRA_DDI_NONE)};
static_assert(sizeof(kPclXlDdiTable) / sizeof(kPclXlDdiTable[0]) == 25);

constexpr FLONG PCLXL_HOOKS = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                              HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS;
static_assert(PCLXL_HOOKS == 0x5EB);

}  // namespace

const RENDERER_INFO gRenderer = {
    DriverLanguage::PclXl, sizeof(pclxl::PDEV), sizeof(pclxl::DLFONT),
    PCLXL_HOOKS,           kPclXlDdiTable,      static_cast<ULONG>(sizeof(kPclXlDdiTable) / sizeof(kPclXlDdiTable[0])),
};

void RendererDisablePDEV(PDEV_CORE* pdev) {
    // PCL XL has no HP-GL/2 mode; only an unfinished document's state goes.
    pclxl::ReleaseDocument(pclxl::PdevOf(pdev));
}

bool RendererWriteRaw(PDEV_CORE* core, const char* bytes, DWORD count) {
    pclxl::XL_STREAM* stream = pclxl::PdevOf(core)->pStream;
    if (stream == nullptr || stream->sError != pclxl::XL_ERROR_NONE) {
        return false;
    }
    pclxl::XL_WriteRawBytes(stream, bytes, count);
    return stream->sError == pclxl::XL_ERROR_NONE;
}

bool RendererCapabilityScale(PDEV_CORE* /*pdev*/, float& /*sx*/, float& /*sy*/) {
    // The reported page is always the physical one; logical pages are placed
    // in the stream instead.
    return false;
}

BOOL RendererResetPDEV(PDEV_CORE* pdevOld, PDEV_CORE* pdevNew, bool /*plain*/) {
    pclxl::PDEV* old = pclxl::PdevOf(pdevOld);
    pclxl::PDEV* pdev = pclxl::PdevOf(pdevNew);
    const PRIVATE_DEVMODE& oldPriv = old->dm.dmPrivate;

    // Reverse order alone at one page per sheet takes the new paper whole.
    if (oldPriv.bReversePrint == 1 && oldPriv.iPagesPerSheet == 1 && oldPriv.bBooklet == 0 &&
        oldPriv.bFitToPaper == 0) {
        pdev->iPaperLength = pdev->dm.dmPublic.dmPaperLength / 10;
        pdev->iPaperWidth = pdev->dm.dmPublic.dmPaperWidth / 10;
    }

    if (old->pStream != nullptr) {
        pdev->pStream = old->pStream;
        old->pStream = nullptr;
        if (InBookletOrReverse(oldPriv) && pdev->pStream->Route.OutputStream.count > 0) {
            pclxl::XL_FlushStreamBuffer(pdev->pStream);
        }
    }

    // A soft font's arrays live on its PDEV's list: the new PDEV gets copies
    // of its own.
    auto* fonts = static_cast<pclxl::DLFONT*>(pdev->pDLFonts);
    if (fonts == nullptr || pdev->cDLFontsUsed != old->cDLFontsUsed) {
        return TRUE;
    }
    // Entries whose copies could not be had keep no pointer into the old
    // PDEV's list, which goes when the old PDEV is disabled.
    auto dropFrom = [&](LONG first) {
        for (LONG k = first; k < pdev->cDLFontsUsed && k < DLFONT_SLOTS; ++k) {
            fonts[k].adwMappedIndex = nullptr;
            fonts[k].DefinedGlyphs = nullptr;
            fonts[k].phgVector = nullptr;
        }
    };
    for (LONG i = 0; i < pdev->cDLFontsUsed && i < DLFONT_SLOTS; ++i) {
        pclxl::DLFONT& font = fonts[i];
        const std::size_t glyphs = font.cFontGlyphs;
        auto* mapped = static_cast<DWORD*>(HEAPALLOC(pdev->hHeap, sizeof(DWORD) * glyphs));
        if (mapped == nullptr) {
            pclxl::DebugTrace("HEAPALLOC Failed For adwMappedIndex");
            dropFrom(i);
            return FALSE;
        }
        auto* defined = static_cast<BYTE*>(HEAPALLOC(pdev->hHeap, glyphs));
        if (defined == nullptr) {
            pclxl::DebugTrace("HEAPALLOC Failed For DefinedGlyphs");
            dropFrom(i);
            return FALSE;
        }
        auto* handles = static_cast<HGLYPH*>(HEAPALLOC(pdev->hHeap, sizeof(HGLYPH) * glyphs));
        if (handles == nullptr) {
            pclxl::DebugTrace("HEAPALLOC  Failed For phgVector");
            dropFrom(i);
            return FALSE;
        }
        std::memset(mapped, 0, sizeof(DWORD) * glyphs);
        std::memset(defined, 0, glyphs);
        std::memset(handles, 0, sizeof(HGLYPH) * glyphs);
        if (font.adwMappedIndex != nullptr) {
            std::memcpy(mapped, font.adwMappedIndex, sizeof(DWORD) * glyphs);
        }
        if (font.DefinedGlyphs != nullptr) {
            std::memcpy(defined, font.DefinedGlyphs, glyphs);
        }
        if (font.phgVector != nullptr) {
            std::memcpy(handles, font.phgVector, sizeof(HGLYPH) * glyphs);
        }
        font.adwMappedIndex = mapped;
        font.DefinedGlyphs = defined;
        font.phgVector = handles;
    }
    return TRUE;
}

}  // namespace vdra
