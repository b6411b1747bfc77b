#include "blits.h"

#include <algorithm>
#include <cstdint>

#include "../common/ddi.h"
#include "../common/wide_rect.h"
#include "band_drawing.h"
#include "brushes.h"
#include "debug_trace.h"
#include "images.h"
#include "paths.h"
#include "platform/engine.h"
#include "platform/system.h"
#include "state_cache.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

constexpr LONG SOURCE_COPY = 0xCC;
constexpr LONG PATTERN_COPY = 0xF0;

bool RasterMode(const PDEV* pdev) { return pdev->dm.dmPrivate.iGraphicsMode != 0; }

// The PDEV of a device surface, when it is one and a document is open.
PDEV* DevicePdev(SURFOBJ* pso) {
    if (pso == nullptr) {
        return nullptr;
    }
    auto* pdev = PdevOf(CoreOf(pso->dhpdev));
    if (!bValidatePDEV(pdev)) {
        DebugTrace("bValidatePDEV function failed \n");
        return nullptr;
    }
    return pdev->pStream != nullptr ? pdev : nullptr;
}

// Both transfer modes opaque, on every call that draws an image.
void SetOpaqueTxModes(PDEV* pdev) {
    XL_AttrUByte(pdev->pStream, enums::TxMode::eOpaque, attr::TxMode);
    XL_WriteOperator(pdev->pStream, op::SetSourceTxMode);
    XL_AttrUByte(pdev->pStream, enums::TxMode::eOpaque, attr::TxMode);
    XL_WriteOperator(pdev->pStream, op::SetPaintTxMode);
}

// The part of a fill's target the surface holds, in order: the page, or
// in raster mode the band, which each pass of the band loop fills anew. A
// fill drawn in several passes would apply a ROP that reads the
// destination twice. False when nothing is left.
bool FillTarget(const PDEV* pdev, const RECTL& target, RECTL& cut) {
    const LONG width = static_cast<LONG>(std::min<ULONG>(pdev->ulHorzRes, 0x7FFF));
    const LONG height = RasterMode(pdev) ? BAND_HEIGHT : static_cast<LONG>(std::min<ULONG>(pdev->ulVertRes, 0x7FFF));
    cut = RECTL{
        std::max(std::min(target.left, target.right), LONG{0}), std::max(std::min(target.top, target.bottom), LONG{0}),
        std::min(std::max(target.left, target.right), width), std::min(std::max(target.top, target.bottom), height)};
    return cut.left < cut.right && cut.top < cut.bottom;
}

// A brush of one solid colour, as the driver builds it for black and white.
BRUSHOBJ SolidBrush(ULONG color) {
    BRUSHOBJ brush{};
    brush.iSolidColor = color;
    return brush;
}

}  // namespace

// In raster mode the pattern fills are the driver's too, moved to the page
// and cut to the band: the printer's patterns lie on the page, so they run
// on across the bands, and the engine could only paint them solid.
BOOL PatCopyBlt(SURFOBJ* /*psoTrg*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* /*pxlo*/,
                RECTL* prclTrg, POINTL* /*pptlSrc*/, POINTL* /*pptlMask*/, BRUSHOBJ* pbo, POINTL* /*pptlBrush*/,
                ROP4 /*rop4*/, PDEV* pdev) {
    const LONG offset = XL_BandOffset(pdev);
    if (pco != nullptr) {
        const RECTL page{0, 0, static_cast<LONG>(pdev->ulHorzRes), static_cast<LONG>(pdev->ulVertRes)};
        if (!SetClip(pco, &page, pdev, offset)) {
            return FALSE;
        }
    }
    RECTL target{};
    if (!FillTarget(pdev, *prclTrg, target)) {
        return TRUE;
    }
    return XL_FillRectangle(pdev, pbo, &target, PATTERN_COPY, offset);
}

BOOL PatternRopBlt(SURFOBJ* /*psoTrg*/, SURFOBJ* /*psoSrc*/, SURFOBJ* /*psoMask*/, CLIPOBJ* /*pco*/, XLATEOBJ* /*pxlo*/,
                   RECTL* prclTrg, POINTL* /*pptlSrc*/, POINTL* /*pptlMask*/, BRUSHOBJ* pbo, POINTL* /*pptlBrush*/,
                   ROP4 rop4, PDEV* pdev) {
    const auto rop3 = static_cast<LONG>(rop4 & 0xFF);
    if (!XL_SetBrushSource(pdev, pbo, rop3)) {
        return FALSE;
    }
    DebugTrace("Exiting DownLoadPattern\n");
    RECTL target{};
    if (!FillTarget(pdev, *prclTrg, target)) {
        return TRUE;
    }
    return Fill90Rop(pdev, &target, rop3, XL_BandOffset(pdev));
}

BOOL DownLoadSurfaceUnbanded(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc,
                             RECTL* prclSrc, PDEV* pdev) {
    DebugTrace("Entering DownLoadSurface\n");
    if (prclDest == nullptr) {
        return FALSE;
    }
    const RECTL clipRect = *prclDest;
    // Unclipped, the image would spill past what the call may mark.
    if (!SetClip(pco, &clipRect, pdev)) {
        return FALSE;
    }
    RECTL dest = *prclDest;
    RECTL src{};
    if (pdev->bStretchBlt == 1) {
        if (prclSrc == nullptr) {
            return FALSE;
        }
        src = *prclSrc;
    } else {
        const POINTL origin = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
        if (psoSrc == nullptr) {
            return TRUE;
        }
        // A copy one to one: the target in order, cut to where the bitmap's
        // pixels land (in 64 bits, the source point may lie anywhere).
        const WIDE_RECT target{
            std::min<std::int64_t>(dest.left, dest.right), std::min<std::int64_t>(dest.top, dest.bottom),
            std::max<std::int64_t>(dest.left, dest.right), std::max<std::int64_t>(dest.top, dest.bottom)};
        const std::int64_t x = target.left - origin.x;
        const std::int64_t y = target.top - origin.y;
        const WIDE_RECT cut =
            IntersectWide(target, WIDE_RECT{x, y, x + psoSrc->sizlBitmap.cx, y + psoSrc->sizlBitmap.cy});
        if (IsEmptyWide(cut)) {
            DebugTrace("Exiting DownLoadSurface\n");
            return TRUE;
        }
        dest = ToRectl(cut);
        src = ToRectl(WIDE_RECT{cut.left - x, cut.top - y, cut.right - x, cut.bottom - y});
    }
    if (!SendBitmap(psoSrc, pxlo, &dest, &src, pdev)) {
        return FALSE;
    }
    DebugTrace("Exiting DownLoadSurface\n");
    return TRUE;
}

}  // namespace vdra::pclxl

using namespace vdra;
using namespace vdra::pclxl;

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    DebugTrace("Entering DrvBitBlt\n");
    if ((rop4 & 0xFF) != ((rop4 >> 8) & 0xFF)) {
        DebugTrace("ROP4 can not be handled . calling EngBitBlt\n");
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    }
    PDEV* pdev = DevicePdev(psoTrg);
    if (pdev == nullptr || prclTrg == nullptr) {
        return FALSE;
    }
    pdev->bStretchBlt = 0;
    const auto rop3 = static_cast<BYTE>(rop4 & 0xFF);
    XL_SetROPCached(pdev, rop3);
    SetOpaqueTxModes(pdev);
    const XL_ROP_CLASS kind = ClassifyXlRop3(rop3);
    const bool raster = RasterMode(pdev);
    const bool image = kind == XL_ROP_CLASS::Source || kind == XL_ROP_CLASS::PatternSource;
    // In raster mode the image road sets its own clip, on the page, for
    // each piece; a complex clip's path sent here would only be replaced.
    const LONG offset = XL_BandOffset(pdev);
    if (!(raster && image)) {
        const RECTL target = *prclTrg;
        if (!SetClip(pco, &target, pdev, offset)) {
            return FALSE;
        }
    }

    BOOL result = TRUE;
    switch (kind) {
        case XL_ROP_CLASS::Black:
        case XL_ROP_CLASS::White: {
            BRUSHOBJ brush = SolidBrush(kind == XL_ROP_CLASS::Black ? 0x000000 : 0xFFFFFF);
            RECTL target{};
            if (FillTarget(pdev, *prclTrg, target)) {
                result = XL_FillRectangle(pdev, &brush, &target, rop3, offset);
            }
            break;
        }
        case XL_ROP_CLASS::DestinationOnly:
            break;
        case XL_ROP_CLASS::DestinationInverted:
            return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
        case XL_ROP_CLASS::PatternCopy:
            result =
                PatCopyBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4, pdev);
            break;
        case XL_ROP_CLASS::PatternDestination:
            result = PatternRopBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4,
                                   pdev);
            break;
        case XL_ROP_CLASS::PatternSource:
            if (!XL_SetBrushSource(pdev, pbo, rop3)) {
                return FALSE;
            }
            DebugTrace("Exiting DownLoadPattern\n");
            [[fallthrough]];
        case XL_ROP_CLASS::Source:
            result = raster ? DownLoadSurface(psoSrc, pco, pxlo, prclTrg, pptlSrc, nullptr, pdev)
                            : DownLoadSurfaceUnbanded(psoSrc, pco, pxlo, prclTrg, pptlSrc, nullptr, pdev);
            break;
    }
    if (!result) {
        return FALSE;
    }
    DebugTrace("Exiting DrvBitBlt\n");
    return TRUE;
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* /*pca*/, POINTL* /*pptlHTOrg*/, RECTL* prclDest, RECTL* prclSrc,
                   POINTL* /*pptlMask*/, ULONG /*iMode*/) {
    DebugTrace("Entering DrvStretchBlt\n");
    PDEV* pdev = DevicePdev(psoDest);
    if (pdev == nullptr || prclDest == nullptr || prclSrc == nullptr) {
        return FALSE;
    }
    pdev->bStretchBlt = 1;
    XL_SetROPCached(pdev, SOURCE_COPY);
    SetOpaqueTxModes(pdev);
    // A failed image tells the engine, which can convert the source and
    // try again, instead of leaving a hole reported as drawn.
    const BOOL result = RasterMode(pdev) ? DownLoadSurface(psoSrc, pco, pxlo, prclDest, nullptr, prclSrc, pdev)
                                         : DownLoadSurfaceUnbanded(psoSrc, pco, pxlo, prclDest, nullptr, prclSrc, pdev);
    pdev->bStretchBlt = 0;
    if (result) {
        DebugTrace("Exiting DrvStretchBlt\n");
    }
    return result;
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
    DebugTrace("Entering DrvCopyBits\n");
    if (psoDest == nullptr || psoSrc == nullptr || prclDest == nullptr) {
        return FALSE;
    }
    // Reading the device back: the engine's own drawing starts from white.
    if (psoSrc->iType != STYPE_BITMAP) {
        return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
    }
    if (psoDest->iType != STYPE_DEVICE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PDEV* pdev = DevicePdev(psoDest);
    if (pdev == nullptr) {
        DebugTrace("FAILED IN bValidatePDEV");
        return FALSE;
    }
    pdev->bStretchBlt = 0;
    // The copy replaces what is there, on both roads, whatever ROP the last
    // call left in force.
    XL_SetROPCached(pdev, SOURCE_COPY);
    POINTL origin = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
    if (RasterMode(pdev)) {
        return DownLoadSurface(psoSrc, pco, pxlo, prclDest, &origin, nullptr, pdev);
    }
    if (!DownLoadSurfaceUnbanded(psoSrc, pco, pxlo, prclDest, &origin, nullptr, pdev)) {
        return FALSE;
    }
    DebugTrace("Exiting DrvCopyBits\n");
    return TRUE;
}
