#include "blits.h"

#include <cstdint>
#include <utility>

#include "../common/ddi.h"
#include "../common/heap_block.h"
#include "../common/sprintf.h"
#include "../common/wide_rect.h"
#include "band_rendering.h"
#include "brush.h"
#include "clip_walk.h"
#include "framing.h"
#include "hpgl_primitives.h"
#include "pcl_write.h"
#include "platform/bitmaps.h"
#include "platform/engine.h"
#include "platform/objects.h"
#include "platform/system.h"
#include "raster.h"
#include "rops.h"
#include "state_cache.h"

namespace vdra::pcl5e {
namespace {

constexpr LONG SOURCE_COPY = 0xCC;
constexpr ULONG WHITE = 0xFFFFFF;
constexpr ULONG BLACK = 0x000000;

bool RasterMode(const PDEV* pdev) { return pdev->dm.dmPrivate.iGraphicsMode != 0; }

// A source the driver can read: an engine bitmap with its bits. The device
// surface has no pixels; the engine reads it back itself.
bool HasPixels(const SURFOBJ* pso) { return pso != nullptr && pso->iType == STYPE_BITMAP && pso->pvBits != nullptr; }

// The band surface: what one pass of the band loop covers, in band
// coordinates.
RECTL BandSurface(const PDEV* pdev) { return RECTL{0, 0, static_cast<LONG>(pdev->ulHorzRes), BAND_HEIGHT}; }

WIDE_RECT NormalizedWide(const RECTL& r) { return Widened(NormalizedRectl(r)); }

// A well-ordered target the printer takes as one raster image: its sides
// and its place within PCL's values.
bool IsSendable(const WIDE_RECT& r) {
    auto within = [](std::int64_t v) { return v >= -PCL_VALUE_LIMIT && v <= PCL_VALUE_LIMIT; };
    return within(r.left) && within(r.top) && within(r.right) && within(r.bottom) && within(r.right - r.left) &&
           within(r.bottom - r.top);
}

// A one-to-one copy: the normalised target and the source point of its top
// left corner.
struct COPY {
    WIDE_RECT target;
    std::int64_t x;
    std::int64_t y;

    // The target cut to an area, the source point moving with its corner;
    // what is left may be empty.
    void CutTo(const WIDE_RECT& area) {
        const WIDE_RECT cut = IntersectWide(target, area);
        x += cut.left - target.left;
        y += cut.top - target.top;
        target = cut;
    }

    WIDE_RECT Source(const SURFOBJ* psoSrc) const {
        return SourceRectFromPoint(psoSrc, x, y, target.right - target.left, target.bottom - target.top);
    }
};

// The target of a one-to-one copy and its source rectangle as the halftoner
// takes them. A target the printer cannot take as one image is cut to the
// surface (the band in raster mode): what lies outside never prints. A
// source rectangle beyond 32 bits is cut to the bitmap, the target with it:
// no pixel lies out there. A target that nothing is left of comes back
// empty.
void PrepareCopy(const PDEV* pdev, const SURFOBJ* psoSrc, const RECTL& rclTrg, POINTL ptlSrc, RECTL& target,
                 RECTL& source) {
    COPY copy{NormalizedWide(rclTrg), ptlSrc.x, ptlSrc.y};
    if (!IsSendable(copy.target)) {
        const RECTL surface = RasterMode(pdev)
                                  ? BandSurface(pdev)
                                  : RECTL{0, 0, static_cast<LONG>(pdev->ulHorzRes), static_cast<LONG>(pdev->ulVertRes)};
        copy.CutTo(Widened(surface));
    }
    WIDE_RECT src = copy.Source(psoSrc);
    if (!FitsRectl(src)) {
        const WIDE_RECT t = copy.target;
        copy.CutTo(WIDE_RECT{t.left - copy.x, t.top - copy.y, t.left - copy.x + psoSrc->sizlBitmap.cx,
                             t.top - copy.y + psoSrc->sizlBitmap.cy});
        src = copy.Source(psoSrc);
    }
    if (IsEmptyWide(copy.target)) {
        target = RECTL{0, 0, 0, 0};
        source = RECTL{0, 0, 0, 0};
        return;
    }
    target = ToRectl(copy.target);
    source = ToRectl(src);
}

void SetImageState(PDEV* pdev, LONG rop3) {
    PCL_SetSourceTransparency(pdev, 1);
    PCL_SetPatternTransparency(pdev);
    PCL_SetRop(pdev, rop3);
}

void SetRasterState(PDEV* pdev, LONG rop3) {
    ExitHPGL2(pdev);
    SetImageState(pdev, rop3);
}

void FlushUnlessStored(PDEV* pdev) {
    if (!InBookletOrReverse(pdev)) {
        FlushOutput(pdev);
    }
}

// The zeroed 1-bit buffer a target rectangle is halftoned into, with the
// BITMAP record that describes it; none for an empty target.
struct STAGING {
    HEAP_BLOCK<BITMAP> pbm;
    HEAP_BLOCK<BYTE> pjBits;

    bool Allocate(const RECTL& rclTrg) {
        const RECTL target = NormalizedRectl(rclTrg);
        const LONG w = target.right - target.left;
        const LONG h = target.bottom - target.top;
        if (w <= 0 || h <= 0) {
            return true;
        }
        const LONG rowBytes = StagingRowBytes(w);
        const bool haveRecord = pbm.Allocate(1);
        const bool haveBits = pjBits.Allocate(static_cast<SIZE_T>(h) * static_cast<SIZE_T>(rowBytes));
        if (!haveRecord || !haveBits) {
            Free();
            return false;
        }
        *pbm.Get() = BITMAP{0, w, h, rowBytes, 1, 1, nullptr};
        return true;
    }

    void Free() {
        pjBits.Free();
        pbm.Free();
    }
};

// The source halftoned into the staging buffer, which Allocate made for the
// target, and sent as one raster image per clip piece; a piece that misses
// the target still makes an image, of no rows. In raster mode the screen
// runs in page coordinates and nothing outside the band is sent.
BOOL SendSourceImage(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, const RECTL& rclTrg, RECTL rclSrc,
                     PDEV* pdev, STAGING& staging) {
    const RECTL target = NormalizedRectl(rclTrg);
    const LONG w = target.right - target.left;
    const LONG h = target.bottom - target.top;
    if (w <= 0 || h <= 0) {
        return TRUE;
    }
    const LONG rowBytes = staging.pbm.Get()->bmWidthBytes;

    const bool raster = RasterMode(pdev);
    RECTL halftoneTarget = target;
    if (raster) {
        halftoneTarget.top += BandOffset(pdev);
        halftoneTarget.bottom += BandOffset(pdev);
    }
    if (!BuildMonoBitmap(psoTrg, psoSrc, pxlo, &halftoneTarget, &rclSrc, staging.pjBits.Get(), staging.pbm.Get())) {
        return FALSE;
    }

    auto send = [&](RECTL piece) {
        if (raster) {
            piece = IntersectRectl(piece, BandSurface(pdev));
        }
        return SendMonoBitmap(&piece, &target, staging.pjBits.Get(), rowBytes, h, pdev, w);
    };
    if (pco == nullptr || pco->iDComplexity != DC_COMPLEX) {
        RECTL first = target;
        if (pco != nullptr && (pco->iDComplexity == DC_RECT || raster)) {
            first = pco->rclBounds;
        }
        return send(first);
    }
    return ForEachClipRect(pco, CD_ANY, [&](const RECTL& rect) { return send(rect); });
}

BOOL SendSourceImage(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, const RECTL& rclTrg, RECTL rclSrc,
                     PDEV* pdev) {
    STAGING staging;
    if (!staging.Allocate(rclTrg)) {
        return FALSE;
    }
    return SendSourceImage(psoTrg, psoSrc, pco, pxlo, rclTrg, rclSrc, pdev, staging);
}

}  // namespace

WIDE_RECT SourceRectFromPoint(const SURFOBJ* psoSrc, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    WIDE_RECT r{x, 0, x + w, 0};
    if ((psoSrc->fjBitmap & BMF_TOPDOWN) != 0) {
        r.top = y;
        r.bottom = y + h;
    } else {
        r.bottom = psoSrc->sizlBitmap.cy - y;
        r.top = r.bottom - h;
    }
    return r;
}

BOOL PatCopyBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4, PDEV* pdev) {
    const ULONG rop3 = rop4 & 0xFF;
    if (!RasterMode(pdev)) {
        return HPGL_FillClippedRect(pco, pbo, pptlBrush, pdev, prclTrg, rop3, TRUE);
    }
    if (pbo != nullptr && pbo->iSolidColor != SOLID_COLOR_NONE &&
        ((pbo->iSolidColor & 0xFFFFFF) == BLACK || (pbo->iSolidColor & 0xFFFFFF) == WHITE)) {
        BOOL drawn = EngBitBlt(psoTrg, psoSrc, nullptr, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
        if (drawn != FALSE) {
            return drawn;
        }
    }
    return FillClippedRects(pco, prclTrg, pdev, pbo);
}

}  // namespace vdra::pcl5e

using namespace vdra;
using namespace vdra::pcl5e;

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    const auto rop3 = static_cast<BYTE>(rop4 & 0xFF);
    if (rop3 != ((rop4 >> 8) & 0xFF) || psoMask != nullptr) {
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    }
    if (psoTrg == nullptr || prclTrg == nullptr) {
        return FALSE;
    }
    PDEV* pdev = PdevOf(psoTrg->dhpdev);
    if (!bValidatePDEV(pdev)) {
        return FALSE;
    }
    const ROP3_CLASS kind = ClassifyRop3(rop3);
    const bool usesSource = kind == ROP3_CLASS::Source || kind == ROP3_CLASS::PatternSource;
    if (usesSource && !HasPixels(psoSrc)) {
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    }
    const bool raster = RasterMode(pdev);
    // Merge control carries these in HP-GL/2.
    if (raster || (rop3 != 0x0F && rop3 != 0x5A && rop3 != 0xF0)) {
        SetRasterState(pdev, rop3);
    }

    auto sourcePath = [&]() {
        RECTL target{};
        RECTL src{};
        PrepareCopy(pdev, psoSrc, *prclTrg, pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0}, target, src);
        return SendSourceImage(psoTrg, psoSrc, pco, pxlo, target, src, pdev);
    };

    switch (kind) {
        case ROP3_CLASS::Constant:
            // Black or white only where the clip lets it show: a whole-target
            // fill would paint outside the clip and, in raster mode, once
            // more in every band the target reaches.
            if (!FillClippedRectsBlackWhite(pco, prclTrg, pdev, rop3 == 0x00 ? BLACK : WHITE)) {
                return FALSE;
            }
            break;
        case ROP3_CLASS::DestinationOnly:
            break;
        case ROP3_CLASS::DestinationInverted:
            return EngBitBlt(psoTrg, psoSrc, nullptr, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
        case ROP3_CLASS::PatternCopy:
            if (!PatCopyBlt(psoTrg, psoSrc, nullptr, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4,
                            pdev)) {
                return FALSE;
            }
            break;
        case ROP3_CLASS::PatternDestination:
            if (raster) {
                return FillClippedRects(pco, prclTrg, pdev, pbo);
            }
            if (!HPGL_FillClippedRect(pco, pbo, pptlBrush, pdev, prclTrg, rop3, FALSE)) {
                return FALSE;
            }
            break;
        case ROP3_CLASS::PatternSource:
            if (SelectCurrentPattern(pdev, pbo) == -1) {
                return FALSE;
            }
            return sourcePath();
        case ROP3_CLASS::Source:
            return sourcePath();
    }
    FlushUnlessStored(pdev);
    return TRUE;
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
    if (psoDest == nullptr || prclDest == nullptr || prclSrc == nullptr) {
        return FALSE;
    }
    PDEV* pdev = PdevOf(psoDest->dhpdev);
    if (!bValidatePDEV(pdev)) {
        return FALSE;
    }
    // A source without pixels is the engine's to draw.
    if (!HasPixels(psoSrc)) {
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    }
    ExitHPGL2(pdev);
    // The engine counts source rows from the top; the halftoner in storage
    // order, which for a bottom-up bitmap starts at the bottom.
    WIDE_RECT src = NormalizedWide(*prclSrc);
    if ((psoSrc->fjBitmap & BMF_TOPDOWN) == 0) {
        const std::int64_t top = psoSrc->sizlBitmap.cy - src.bottom;
        src.bottom = psoSrc->sizlBitmap.cy - src.top;
        src.top = top;
    }
    // A target the printer cannot take as one image, or a source whose
    // scale does not fit 32 bits, is the engine's to stretch, with the
    // image's state set as for a mirrored target.
    if (!IsSendable(NormalizedWide(*prclDest)) || !FitsRectl(src)) {
        SetImageState(pdev, SOURCE_COPY);
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    }
    STAGING staging;
    if (!staging.Allocate(*prclDest)) {
        FlushUnlessStored(pdev);
        return FALSE;
    }
    SetImageState(pdev, SOURCE_COPY);
    // A vertically mirrored target is the engine's to draw as well, with
    // the image's state already set.
    if (prclDest->bottom < prclDest->top) {
        staging.Free();
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    }
    BOOL result = SendSourceImage(psoDest, psoSrc, pco, pxlo, *prclDest, ToRectl(src), pdev, staging);
    staging.Free();
    FlushUnlessStored(pdev);
    return result;
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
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
    PDEV* pdev = PdevOf(psoDest->dhpdev);
    if (!bValidatePDEV(pdev)) {
        return FALSE;
    }
    SetRasterState(pdev, SOURCE_COPY);
    if (RasterMode(pdev)) {
        return DownLoadSurface(psoSrc, pco, pxlo, prclDest, pptlSrc, pdev);
    }
    RECTL target{};
    RECTL src{};
    PrepareCopy(pdev, psoSrc, *prclDest, pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0}, target, src);
    BOOL result = SendSourceImage(psoDest, psoSrc, pco, pxlo, target, src, pdev);
    FlushUnlessStored(pdev);
    return result;
}
