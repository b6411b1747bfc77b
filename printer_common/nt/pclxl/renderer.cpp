// The PCL XL renderer as the shared core sees it: its record sizes, hook
// set, function table and the few calls the core makes into it.
#include "../common/renderer.h"

#include "../common/ddi.h"
#include "framing.h"
#include "pdev.h"
#include "xl_writers.h"

namespace vdra {
namespace {

#define VDRA_FN(index, function) DRVFN{index, reinterpret_cast<PFN>(&function)}

// The PCL5e table without the dither query.
const DRVFN kPclXlDdiTable[] = {
    VDRA_FN(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    VDRA_FN(INDEX_DrvResetPDEV, DrvResetPDEV),
    VDRA_FN(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    VDRA_FN(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    VDRA_FN(INDEX_DrvEnableSurface, DrvEnableSurface),
    VDRA_FN(INDEX_DrvDisableSurface, DrvDisableSurface),
    VDRA_FN(INDEX_DrvTextOut, DrvTextOut),
    VDRA_FN(INDEX_DrvQueryFont, DrvQueryFont),
    VDRA_FN(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    VDRA_FN(INDEX_DrvQueryFontData, DrvQueryFontData),
    VDRA_FN(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    VDRA_FN(INDEX_DrvSendPage, DrvSendPage),
    VDRA_FN(INDEX_DrvStartPage, DrvStartPage),
    VDRA_FN(INDEX_DrvStartDoc, DrvStartDoc),
    VDRA_FN(INDEX_DrvEndDoc, DrvEndDoc),
    VDRA_FN(INDEX_DrvBitBlt, DrvBitBlt),
    VDRA_FN(INDEX_DrvStretchBlt, DrvStretchBlt),
    VDRA_FN(INDEX_DrvCopyBits, DrvCopyBits),
    VDRA_FN(INDEX_DrvLineTo, DrvLineTo),
    VDRA_FN(INDEX_DrvStrokePath, DrvStrokePath),
    VDRA_FN(INDEX_DrvFillPath, DrvFillPath),
    VDRA_FN(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    VDRA_FN(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    VDRA_FN(INDEX_DrvStartBanding, DrvStartBanding),
    VDRA_FN(INDEX_DrvNextBand, DrvNextBand),
};
#undef VDRA_FN
static_assert(sizeof(kPclXlDdiTable) / sizeof(kPclXlDdiTable[0]) == 25);

constexpr FLONG PCLXL_HOOKS = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                              HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS;
static_assert(PCLXL_HOOKS == 0x5EB);

}  // namespace

const RENDERER_INFO gRenderer = {
    DriverLanguage::PclXl, sizeof(pclxl::PDEV), sizeof(pclxl::DLFONT), PCLXL_HOOKS, kPclXlDdiTable,
    static_cast<ULONG>(sizeof(kPclXlDdiTable) / sizeof(kPclXlDdiTable[0])),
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
    if (old->pStream != nullptr) {
        pdev->pStream = old->pStream;
        old->pStream = nullptr;
    }
    return TRUE;
}

}  // namespace vdra
