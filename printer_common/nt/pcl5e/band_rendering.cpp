#include "band_rendering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../common/band_line_walker.h"
#include "../common/heap_block.h"
#include "../common/helpers.h"
#include "../common/sprintf.h"
#include "../common/wide_rect.h"
#include "brush.h"
#include "clip_walk.h"
#include "framing.h"
#include "pcl_write.h"
#include "platform/bitmaps.h"
#include "platform/objects.h"
#include "platform/system.h"
#include "raster.h"
#include "state_cache.h"

namespace vdra::pcl5e {
namespace {

bool RasterMode(const PDEV* pdev) { return pdev->dm.dmPrivate.iGraphicsMode != 0; }

// The current band on the page: what one pass of the band loop may mark.
RECTL BandOnPage(const PDEV* pdev) {
    const auto width = static_cast<LONG>(pdev->ulHorzRes);
    if (!RasterMode(pdev)) {
        return RECTL{0, 0, width, static_cast<LONG>(pdev->ulVertRes)};
    }
    const LONG top = BandOffset(pdev);
    LONG bottom = top + BAND_HEIGHT;
    if (bottom > static_cast<LONG>(pdev->ulVertRes)) {
        bottom = static_cast<LONG>(pdev->ulVertRes);
    }
    return RECTL{0, top, width, bottom};
}

// A rectangle moved down by dy and cut to an area, in 64 bits: a rectangle
// near the limits of 32 bits does not survive the move itself. Empty:
// {0, 0, 0, 0}, as IntersectRectl gives.
RECTL MovedDownInto(const RECTL& r, LONG dy, const RECTL& area) {
    WIDE_RECT moved = Widened(r);
    moved.top += dy;
    moved.bottom += dy;
    const WIDE_RECT cut = IntersectWide(moved, Widened(area));
    return IsEmptyWide(cut) ? RECTL{0, 0, 0, 0} : ToRectl(cut);
}

// Calls fill for each piece of the target (band coordinates) that the clip
// leaves showing inside the band, moved to the page.
template <typename Fill>
BOOL ForEachPiece(CLIPOBJ* pco, const RECTL& target, PDEV* pdev, Fill fill) {
    const LONG offset = BandOffset(pdev);
    const RECTL band = BandOnPage(pdev);
    const RECTL onPage = MovedDownInto(target, offset, band);
    if (IsEmptyRectl(onPage)) {
        return TRUE;
    }
    if (pco == nullptr) {
        return fill(onPage);
    }
    if (pco->iDComplexity != DC_COMPLEX) {
        RECTL piece = MovedDownInto(pco->rclBounds, offset, onPage);
        return IsEmptyRectl(piece) ? TRUE : fill(piece);
    }
    return ForEachClipRect(pco, CD_RIGHTDOWN, [&](const RECTL& rect) {
        RECTL piece = MovedDownInto(rect, offset, onPage);
        return IsEmptyRectl(piece) || fill(piece);
    });
}

// A copy of a 24- or 32-bit piece in the halftoner's order, each pixel's
// device colour written blue first. Top-down, 24 bits per pixel.
SURFOBJ TranslatedCopy(SURFOBJ* psoSrc, XLATEOBJ* pxlo, const RECTL& src, BYTE*& block) {
    SURFOBJ copy{};
    const LONG w = src.right - src.left;
    const LONG h = src.bottom - src.top;
    const LONG stride = ((w * 24 + 31) / 32) * 4;
    block = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(stride) * static_cast<SIZE_T>(h)));
    if (block == nullptr) {
        return copy;
    }
    const bool translate = pxlo != nullptr && (pxlo->flXlate & XO_TRIVIAL) == 0;
    const ULONG bytes = BitsPerPixelOf(psoSrc->iBitmapFormat) / 8;
    for (LONG y = 0; y < h; ++y) {
        const BYTE* in = static_cast<const BYTE*>(psoSrc->pvScan0) +
                         static_cast<long long>(src.top + y) * psoSrc->lDelta +
                         static_cast<long long>(src.left) * bytes;
        BYTE* out = block + static_cast<SIZE_T>(y) * static_cast<SIZE_T>(stride);
        for (LONG x = 0; x < w; ++x) {
            const ULONG pixel = static_cast<ULONG>(in[0] | (in[1] << 8) | (in[2] << 16));
            const ULONG colour = translate ? XLATEOBJ_iXlate(pxlo, pixel) : pixel;
            out[0] = static_cast<BYTE>(colour >> 16);
            out[1] = static_cast<BYTE>(colour >> 8);
            out[2] = static_cast<BYTE>(colour);
            in += bytes;
            out += 3;
        }
    }
    copy.sizlBitmap = SIZEL{w, h};
    copy.iBitmapFormat = BMF_24BPP;
    copy.iType = STYPE_BITMAP;
    copy.fjBitmap = BMF_TOPDOWN;
    copy.pvBits = block;
    copy.pvScan0 = block;
    copy.lDelta = stride;
    copy.cjBits = static_cast<ULONG>(stride * h);
    return copy;
}

struct GLOBAL_BLOCKS {
    HEAP_BLOCK<BYTE> pjStaging;
    HEAP_BLOCK<BYTE> pjSeed;
    HEAP_BLOCK<BYTE> pjRow;
    HEAP_BLOCK<BYTE> pjCopy;
    HEAP_BLOCK<BYTE> pjCompressed;
};

// A line's rectangles are all-black sources whose fill is the brush: under
// source copy every line would print black. Under the line's own operation
// of pattern and page, with white pattern dots opaque as HP-GL/2 draws
// them, the brush prints as it does in vector mode.
void SetLineRop(PDEV* pdev, ULONG rop3) {
    PCL_SetPatternTransparency(pdev);
    PCL_SetRop(pdev, static_cast<LONG>(rop3 & 0xFF));
}

}  // namespace

LONG BandOffset(const PDEV* pdev) {
    if (!RasterMode(pdev)) {
        return 0;
    }
    return (pdev->rclBand.top / BAND_HEIGHT) * BAND_HEIGHT;
}

BOOL IsRGBSwapXlate(XLATEOBJ* pxlo, ULONG bpp) {
    if (pxlo == nullptr || (bpp != 24 && bpp != 32)) {
        return FALSE;
    }
    return XLATEOBJ_iXlate(pxlo, 0x0000FF) == 0xFF0000 && XLATEOBJ_iXlate(pxlo, 0x00FF00) == 0x00FF00 &&
                   XLATEOBJ_iXlate(pxlo, 0xFF0000) == 0x0000FF && XLATEOBJ_iXlate(pxlo, 0xFF000000) == 0
               ? TRUE
               : FALSE;
}

BOOL SendBandBitmap(SURFOBJ* psoSrc, XLATEOBJ* pxlo, const RECTL* prclTrg, const RECTL* prclSrc, PDEV* pdev) {
    const LONG w = std::abs(prclSrc->right - prclSrc->left);
    const LONG h = std::abs(prclSrc->bottom - prclSrc->top);
    if (w == 0 || h == 0) {
        return TRUE;
    }
    const ULONG bpp = BitsPerPixelOf(psoSrc->iBitmapFormat);
    if (bpp == 0 || psoSrc->pvBits == nullptr) {
        return FALSE;
    }
    // The rows top first, as the caller counts them. Where the rectangle
    // reaches past the bitmap the image has no pixels: they are left white,
    // as in every other bitmap the halftoner cuts.
    RECTL src{std::min(prclSrc->left, prclSrc->right), std::min(prclSrc->top, prclSrc->bottom), 0, 0};
    src.right = src.left + w;
    src.bottom = src.top + h;
    const RECTL inside = IntersectRectl(src, RECTL{0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy});
    const RECTL target{prclTrg->left, prclTrg->top, prclTrg->left + w, prclTrg->top + h};

    if (!PCL_WriteCommand(pdev, "\x1b*p%dx%dY", target.left, target.top)) {
        return FALSE;
    }
    const LONG rowBytes = (w + 7) / 8;
    const LONG stagingBytes = rowBytes + (rowBytes & 1);
    GLOBAL_BLOCKS blocks;
    if (!blocks.pjStaging.Allocate(static_cast<SIZE_T>(stagingBytes) * static_cast<SIZE_T>(h)) ||
        !blocks.pjSeed.Allocate(2 * static_cast<SIZE_T>(rowBytes)) ||
        !blocks.pjRow.Allocate(2 * static_cast<SIZE_T>(rowBytes))) {
        return FALSE;
    }

    // Every depth goes through the halftoner with the piece's place on the
    // page as the screen's origin: the pattern continues across bands, and
    // the palette of a 1-bit bitmap decides which bits are ink.
    SURFOBJ* source = psoSrc;
    SURFOBJ copy{};
    RECTL stored = src;
    if (IsEmptyRectl(inside)) {
        source = nullptr;
    } else if (bpp >= 24 && !IsRGBSwapXlate(pxlo, bpp)) {
        // Under a red-blue exchange 24- and 32-bit pixels are stored blue
        // first, as the halftoner reads them. Without a translation, or with
        // a trivial one, they are device colours already, stored red first;
        // any other translation gives the device colour pixel by pixel.
        copy = TranslatedCopy(psoSrc, pxlo, inside, *blocks.pjCopy.Slot());
        if (!blocks.pjCopy) {
            return FALSE;
        }
        source = &copy;
        stored = RECTL{src.left - inside.left, src.top - inside.top, 0, 0};
        stored.right = stored.left + w;
        stored.bottom = stored.top + h;
    } else if ((psoSrc->fjBitmap & BMF_TOPDOWN) == 0) {
        stored.top = psoSrc->sizlBitmap.cy - src.bottom;
        stored.bottom = stored.top + h;
    }
    BITMAP staging{0, w, h, stagingBytes, 1, 1, nullptr};
    SURFOBJ device{};
    device.dhpdev = HandleOf(pdev);
    RECTL halftoneTarget = target;
    if (source != nullptr && !BuildMonoBitmap(&device, source, source == &copy ? nullptr : pxlo, &halftoneTarget,
                                              &stored, blocks.pjStaging.Get(), &staging)) {
        return FALSE;
    }

    const bool delta = h > 1;
    if (!StartRasterImage(pdev, h, w, delta)) {
        return FALSE;
    }
    for (LONG y = 0; y < h; ++y) {
        std::memcpy(blocks.pjRow.Get(),
                    blocks.pjStaging.Get() + static_cast<SIZE_T>(y) * static_cast<SIZE_T>(stagingBytes),
                    static_cast<SIZE_T>(rowBytes));
        if (!SendRasterRow(pdev, blocks.pjRow.Get(), blocks.pjSeed.Get(), blocks.pjCompressed.Slot(), rowBytes,
                           delta)) {
            EndRasterImage(pdev);
            return FALSE;
        }
    }
    return EndRasterImage(pdev);
}

BOOL DownLoadSurface(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, const RECTL* prclTrg, const POINTL* pptlSrc,
                     PDEV* pdev) {
    if (psoSrc == nullptr) {
        return TRUE;
    }
    if (prclTrg == nullptr) {
        return FALSE;
    }
    const POINTL origin = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
    const RECTL target = NormalizedRectl(*prclTrg);
    // Where the bitmap lands on the page, in 64 bits: with the source point
    // anywhere, it lies anywhere.
    const std::int64_t x = std::int64_t{target.left} - origin.x;
    const std::int64_t y = std::int64_t{target.top} + BandOffset(pdev) - origin.y;
    const WIDE_RECT bitmap{x, y, x + psoSrc->sizlBitmap.cx, y + psoSrc->sizlBitmap.cy};
    auto sourceOf = [&](const RECTL& piece) {
        return WIDE_RECT{piece.left - x, piece.top - y, piece.right - x, piece.bottom - y};
    };
    return ForEachPiece(pco, target, pdev, [&](RECTL piece) {
        WIDE_RECT src = sourceOf(piece);
        // A piece whose source rectangle reaches past 32 bits is cut to the
        // bitmap: no pixel lies out there.
        if (!FitsRectl(src)) {
            const WIDE_RECT cut = IntersectWide(Widened(piece), bitmap);
            if (IsEmptyWide(cut)) {
                return TRUE;
            }
            piece = ToRectl(cut);
            src = sourceOf(piece);
        }
        const RECTL source = ToRectl(src);
        return SendBandBitmap(psoSrc, pxlo, &piece, &source, pdev);
    });
}

BOOL FillClippedRects(CLIPOBJ* pco, const RECTL* prclTrg, PDEV* pdev, BRUSHOBJ* pbo) {
    if (prclTrg == nullptr || pbo == nullptr) {
        return TRUE;
    }
    ForEachPiece(pco, *prclTrg, pdev, [&](const RECTL& piece) {
        PCL_FillRectWithBrush(pbo->iSolidColor, &piece, pdev, pbo);
        return TRUE;
    });
    return TRUE;
}

BOOL FillClippedRectsBlackWhite(CLIPOBJ* pco, const RECTL* prclTrg, PDEV* pdev, ULONG color) {
    if (prclTrg == nullptr) {
        return FALSE;
    }
    return ForEachPiece(pco, *prclTrg, pdev,
                        [&](const RECTL& piece) { return PCL_FillRectBlackWhite(color, &piece, pdev); });
}

namespace {

// One PCL rectangle per run of the line's dots on a row.
void DrawBandLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo, LONG dash, LONG gap,
                  const RECTL& box) {
    BAND_LINE_WALKER walker(x1, y1, x2, y2, box, dash, gap);
    BAND_RUN run{};
    while (walker.Next(&run)) {
        const RECTL dots{run.xStart, run.y, run.xEnd, run.y + 1};
        PCL_FillRectWithBrush(pbo->iSolidColor, &dots, pdev, pbo);
    }
}

}  // namespace

void DrawSolidLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo, ULONG /*rop3*/, const RECTL& box) {
    DrawBandLine(x1, y1, x2, y2, pdev, pbo, 0, 0, box);
}

void DrawDashedLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo, LONG dash, LONG gap,
                    const RECTL& box) {
    DrawBandLine(x1, y1, x2, y2, pdev, pbo, dash, gap, box);
}

BOOL BandStrokePath(PATHOBJ* ppo, BRUSHOBJ* pbo, PDEV* pdev, ULONG rop3, const RECTL& box, const LINEATTRS* pla) {
    if (ppo == nullptr || pbo == nullptr) {
        return FALSE;
    }
    ExitHPGL2(pdev);
    LONG dash = 0;
    LONG gap = 0;
    BandLineDashes(pla, &dash, &gap);
    // Marks stay inside the clip, the band and the page.
    const RECTL clip = IntersectRectl(box, BandOnPage(pdev));
    const LONG offset = BandOffset(pdev);
    auto segment = [&](LONG xa, LONG ya, LONG xb, LONG yb) {
        SetLineRop(pdev, rop3);
        if (gap > 0) {
            DrawDashedLine(xa, ya, xb, yb, pdev, pbo, dash, gap, clip);
        } else {
            DrawSolidLine(xa, ya, xb, yb, pdev, pbo, rop3, clip);
        }
    };

    return WalkBandPath(
        ppo, offset, 256,
        [&](const POINTL& at) {
            // The cursor within PCL's values: a start far off the page
            // moves it to the edge of what the printer takes.
            auto held = [](LONG v) { return std::clamp(v, -PCL_VALUE_LIMIT, PCL_VALUE_LIMIT); };
            return PCL_WriteCommand(pdev, "\x1b*p%dx%dY", held(at.x), held(at.y));
        },
        [&](const POINTL& from, const POINTL& to) { segment(from.x, from.y, to.x, to.y); });
}

}  // namespace vdra::pcl5e
