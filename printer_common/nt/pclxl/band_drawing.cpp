#include "band_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "../common/band_line_walker.h"
#include "../common/wide_rect.h"
#include "brushes.h"
#include "debug_trace.h"
#include "images.h"
#include "paths.h"
#include "platform/objects.h"
#include "state_cache.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

bool RasterMode(const PDEV* pdev) { return pdev->dm.dmPrivate.iGraphicsMode != 0; }

WIDE_RECT Ordered(const WIDE_RECT& r) {
    return WIDE_RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                     std::max(r.top, r.bottom)};
}

WIDE_RECT MovedDown(const RECTL& r, LONG dy) {
    WIDE_RECT w = Widened(r);
    w.top += dy;
    w.bottom += dy;
    return w;
}

// A clip rectangle as the wire takes it: every page lies well inside the
// signed 16-bit range, so a side beyond it clips nothing more there.
RECTL HeldToWire(const WIDE_RECT& r) {
    auto held = [](std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, -0x8000, 0x7FFF)); };
    return RECTL{held(r.left), held(r.top), held(r.right), held(r.bottom)};
}

void SetClipRectangleCached(PDEV* pdev, const WIDE_RECT& r) {
    RECTL clip = HeldToWire(Ordered(r));
    if (XL_CheckClipCache(pdev, XL_CLIP_RECTANGLE, &clip) != 0) {
        XL_SetClipRectangle(pdev->pStream, clip.left, clip.top, clip.right, clip.bottom);
    }
}

void SetClipToPageCached(PDEV* pdev) {
    if (XL_CheckClipCache(pdev, XL_CLIP_PAGE, nullptr) != 0) {
        XL_WriteOperator(pdev->pStream, op::SetClipToPage);
    }
}

// How the target's pieces find their source: a point whose corner goes
// with the target's, or a rectangle scaled onto the target.
struct SOURCE_MAP {
    WIDE_RECT target;  // in order, on the page
    bool upsideDown;   // a stretch onto a target turned upside down
    bool stretch;
    WIDE_RECT source;  // stretch: the source rectangle in order
    std::int64_t x;    // point: the source of the target's top left
    std::int64_t y;

    // The source rectangle of a piece of the target; empty when the piece
    // scales to nothing.
    WIDE_RECT SourceOf(const WIDE_RECT& piece) const {
        if (!stretch) {
            return WIDE_RECT{x + piece.left - target.left, y + piece.top - target.top, x + piece.right - target.left,
                             y + piece.bottom - target.top};
        }
        const std::int64_t sw = source.right - source.left;
        const std::int64_t sh = source.bottom - source.top;
        const std::int64_t dw = target.right - target.left;
        const std::int64_t dh = target.bottom - target.top;
        WIDE_RECT s{};
        s.left = source.left + ScaleWide(piece.left - target.left, sw, dw);
        s.right = source.right - ScaleWide(target.right - piece.right, sw, dw);
        if (upsideDown) {
            s.top = source.top + ScaleWide(target.bottom - piece.bottom, sh, dh);
            s.bottom = source.bottom - ScaleWide(piece.top - target.top, sh, dh);
        } else {
            s.top = source.top + ScaleWide(piece.top - target.top, sh, dh);
            s.bottom = source.bottom - ScaleWide(target.bottom - piece.bottom, sh, dh);
        }
        return s;
    }
};

// One piece of the target (page coordinates, in order) as its own image.
BOOL SendPiece(SURFOBJ* psoSrc, XLATEOBJ* pxlo, const SOURCE_MAP& map, const WIDE_RECT& piece, PDEV* pdev) {
    const WIDE_RECT src = map.SourceOf(piece);
    if (IsEmptyWide(piece) || IsEmptyWide(src) || !FitsRectl(src) || !FitsRectl(piece)) {
        return TRUE;
    }
    RECTL dest = ToRectl(piece);
    if (map.upsideDown) {
        std::swap(dest.top, dest.bottom);
    }
    const RECTL source = ToRectl(src);
    return SendBitmap(psoSrc, pxlo, &dest, &source, pdev);
}

// The walker's runs as rectangles: of the brush's grey, or for a pattern
// brush of the brush in force, which the caller has set to it.
void DrawBandLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo, LONG dash, LONG gap) {
    if (pbo == nullptr) {
        return;
    }
    const bool pattern = pbo->iSolidColor == XL_PATTERN_COLOR;
    BAND_LINE_WALKER walker(x1, y1, x2, y2, BandOnPage(pdev), dash, gap);
    BAND_RUN run{};
    while (walker.Next(&run)) {
        const RECTL dots{run.xStart, run.y, run.xEnd, run.y + 1};
        if (pattern) {
            Fill90Rop(pdev, &dots, pdev->dm.dmPrivate.XL_STATE_CACHE.sRop3);
        } else {
            XL_FillSolidRect(pbo->iSolidColor, 0, &dots, pdev);
        }
    }
}

// The dash and gap of a styled line in percent of its style's length; 0
// and 0 (solid) for anything else.
void DashOf(const LINEATTRS* pla, LONG& dash, LONG& gap) {
    dash = 0;
    gap = 0;
    if (pla == nullptr || pla->fl != LA_STYLED || pla->pstyle == nullptr || pla->cstyle < 2) {
        return;
    }
    long long sum = 0;
    for (ULONG i = 0; i < pla->cstyle; ++i) {
        sum += pla->pstyle[i].l;
    }
    // A style without a positive length, or whose first entries are not
    // lengths, draws solid.
    if (sum <= 0 || pla->pstyle[0].l < 0 || pla->pstyle[1].l < 0) {
        return;
    }
    dash = static_cast<LONG>(static_cast<long long>(pla->pstyle[0].l) * 100 / sum);
    gap = static_cast<LONG>(static_cast<long long>(pla->pstyle[1].l) * 100 / sum);
}

LONG HeldToSInt16(std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, -0x8000, 0x7FFF)); }

}  // namespace

RECTL BandOnPage(const PDEV* pdev) {
    const auto width = static_cast<LONG>(std::min<ULONG>(pdev->ulHorzRes, 0x7FFFFFFF));
    const auto height = static_cast<LONG>(std::min<ULONG>(pdev->ulVertRes, 0x7FFFFFFF));
    if (!RasterMode(pdev)) {
        return RECTL{0, 0, width, height};
    }
    const LONG top = XL_BandOffset(pdev);
    return RECTL{0, top, width, static_cast<LONG>(std::min<std::int64_t>(std::int64_t{top} + BAND_HEIGHT, height))};
}

BOOL DownLoadSurface(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc, RECTL* prclSrc,
                     PDEV* pdev) {
    DebugTrace("Entering DownLoadSurface\n");
    if (psoSrc == nullptr) {
        return TRUE;
    }
    const bool stretch = pdev->bStretchBlt == 1;
    if (prclDest == nullptr || (stretch ? prclSrc == nullptr : pptlSrc == nullptr)) {
        return FALSE;
    }
    const LONG offset = XL_BandOffset(pdev);
    const WIDE_RECT moved = MovedDown(*prclDest, offset);
    SOURCE_MAP map{};
    map.target = Ordered(moved);
    map.stretch = stretch;
    if (map.target.left == map.target.right || map.target.top == map.target.bottom) {
        return TRUE;
    }
    if (stretch) {
        map.upsideDown = prclDest->bottom < prclDest->top;
        map.source = Ordered(Widened(*prclSrc));
    } else {
        map.x = pptlSrc->x;
        map.y = pptlSrc->y;
    }
    // What a pass may mark: this band, and for a copy the bitmap's own
    // pixels where they land.
    WIDE_RECT area = Widened(BandOnPage(pdev));
    if (!stretch) {
        const std::int64_t left = map.target.left - map.x;
        const std::int64_t top = map.target.top - map.y;
        area = IntersectWide(area, WIDE_RECT{left, top, left + psoSrc->sizlBitmap.cx, top + psoSrc->sizlBitmap.cy});
    }
    const WIDE_RECT target = IntersectWide(map.target, area);

    const BYTE complexity = pco != nullptr ? pco->iDComplexity : DC_TRIVIAL;
    if (pco == nullptr) {
        SetClipRectangleCached(pdev, map.target);
    } else if (complexity == DC_TRIVIAL) {
        SetClipToPageCached(pdev);
    } else if (complexity == DC_RECT) {
        SetClipRectangleCached(pdev, MovedDown(pco->rclBounds, offset));
    }
    if (pco == nullptr || complexity != DC_COMPLEX) {
        WIDE_RECT piece = target;
        if (pco != nullptr && complexity == DC_RECT) {
            piece = IntersectWide(piece, Ordered(MovedDown(pco->rclBounds, offset)));
        }
        if (!SendPiece(psoSrc, pxlo, map, piece, pdev)) {
            return FALSE;
        }
        DebugTrace("Exiting DownLoadSurface\n");
        return TRUE;
    }

    // Each piece is cut to its clip rectangle already; the printer's clip
    // must not cut it again.
    SetClipToPageCached(pdev);
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    BOOL more = FALSE;
    do {
        ENUMRECTS batch{};
        more = CLIPOBJ_bEnum(pco, sizeof(batch), &batch);
        if (batch.c == 0) {
            continue;
        }
        const WIDE_RECT piece = IntersectWide(Ordered(MovedDown(batch.arcl[0], offset)), target);
        if (IsEmptyWide(piece)) {
            DebugTrace("Null rectangle in rclClip\n");
            continue;
        }
        if (!SendPiece(psoSrc, pxlo, map, piece, pdev)) {
            return FALSE;
        }
    } while (more);
    return TRUE;
}

void DrawSolidLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo) {
    DrawBandLine(x1, y1, x2, y2, pdev, pbo, 0, 0);
}

void DrawDashedLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo, LONG dash, LONG gap) {
    DrawBandLine(x1, y1, x2, y2, pdev, pbo, dash, gap);
}

BOOL BandStrokePath(PATHOBJ* ppo, BRUSHOBJ* pbo, PDEV* pdev, LINEATTRS* plineattrs) {
    if (ppo == nullptr || pbo == nullptr || pdev == nullptr) {
        return FALSE;
    }
    if (ppo->cCurves == 0) {
        return TRUE;
    }
    LONG dash = 0;
    LONG gap = 0;
    DashOf(plineattrs, dash, gap);
    XL_STREAM* stream = pdev->pStream;
    // A pattern brush draws its dots in its pattern, as the line would be
    // drawn on the page; one that cannot be had is the engine's to draw.
    if (pbo->iSolidColor == XL_PATTERN_COLOR &&
        !XL_SetBrushSource(pdev, pbo, pdev->dm.dmPrivate.XL_STATE_CACHE.sRop3)) {
        return FALSE;
    }
    // The dots are filled rectangles: a pen in force would outline each.
    XL_AttrUByte(stream, 0, attr::NullPen);
    XL_WriteOperator(stream, op::SetPenSource);
    const LONG offset = XL_BandOffset(pdev);
    auto segment = [&](const POINTL& a, const POINTL& b) {
        if (gap > 0) {
            DrawDashedLine(a.x, a.y, b.x, b.y, pdev, pbo, dash, gap);
        } else {
            DrawSolidLine(a.x, a.y, b.x, b.y, pdev, pbo);
        }
    };
    // The whole coordinates, not their low 16 bits: the walker keeps to the
    // band, so a line reaching far off the page still draws its part.
    const BOOL walked = WalkBandPath(
        ppo, offset, 257,
        [&](const POINTL& at) {
            XL_AttrSInt16XY(stream, HeldToSInt16(at.x), HeldToSInt16(at.y), attr::Point);
            XL_WriteOperator(stream, op::SetCursor);
            return TRUE;
        },
        segment);
    if (!walked) {
        DebugTrace("WRONG DATA IN BEZIERS\n");
    }
    return walked;
}

}  // namespace vdra::pclxl
