// Lines and paths of the PCL XL driver.
#include "paths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "../pcl5e/rops.h"
#include "brushes.h"
#include "debug_trace.h"
#include "platform/objects.h"
#include "state_cache.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

struct XL_POINT {
    long long x;
    long long y;
};

// The integer part of a 28.4 point: the floor.
XL_POINT IntegerPart(const POINTFIX& p) { return XL_POINT{p.x >> 4, p.y >> 4}; }

void WritePoint(XL_STREAM* s, const XL_POINT& p, LONG yOffset, USHORT id) {
    XL_AttrSInt16XY(s, XL_Low16(p.x), XL_Low16(p.y + yOffset), id);
}

bool FitsSByte(long long v) { return v >= -128 && v <= 127; }

// One LineRelPath of the points after the current point, as signed bytes
// when every delta fits them, else as signed 16-bit values. The deltas are
// written from a small buffer, so no point of a batch is ever left out for
// want of memory.
void WriteLineRun(XL_STREAM* s, const POINTFIX* points, std::size_t count, XL_POINT& current) {
    bool bytes = true;
    XL_POINT previous = current;
    for (std::size_t i = 0; i < count && bytes; ++i) {
        const XL_POINT p = IntegerPart(points[i]);
        bytes = FitsSByte(p.x - previous.x) && FitsSByte(p.y - previous.y);
        previous = p;
    }
    const std::size_t coordinate = bytes ? 1 : 2;
    XL_LineRelPath(s, static_cast<LONG>(count), bytes ? enums::PointType::eSByte : enums::PointType::eSInt16);
    XL_WriteEmbeddedDataLength(s, static_cast<std::int64_t>(count * 2 * coordinate));
    BYTE buffer[512];
    std::size_t used = 0;
    auto put = [&](long long delta) {
        const auto v = static_cast<USHORT>(static_cast<unsigned long long>(delta) & 0xFFFF);
        buffer[used++] = static_cast<BYTE>(v & 0xFF);
        if (coordinate == 2) {
            buffer[used++] = static_cast<BYTE>(v >> 8);
        }
    };
    previous = current;
    for (std::size_t i = 0; i < count; ++i) {
        const XL_POINT p = IntegerPart(points[i]);
        if (used + 4 > sizeof(buffer)) {
            XL_WriteRawBytes(s, buffer, used);
            used = 0;
        }
        put(p.x - previous.x);
        put(p.y - previous.y);
        previous = p;
    }
    XL_WriteRawBytes(s, buffer, used);
    current = previous;
}

// The rectangle a path covers, for the clip when there is no clip object.
RECTL PathBounds(PATHOBJ* ppo) {
    RECTFX b{};
    PATHOBJ_vGetBounds(ppo, &b);
    return RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight >> 4) + 1, (b.yBottom >> 4) + 1};
}

// The pixels a line covers, its far ends included.
RECTL LineBounds(LONG x1, LONG y1, LONG x2, LONG y2) {
    auto pastEnd = [](LONG a, LONG b) {
        return static_cast<LONG>(std::min<long long>(static_cast<long long>(std::max(a, b)) + 1, 0x7FFFFFFF));
    };
    return RECTL{std::min(x1, x2), std::min(y1, y2), pastEnd(x1, x2), pastEnd(y1, y2)};
}

PDEV* ValidPdevOf(SURFOBJ* pso) {
    if (pso == nullptr || pso->dhpdev == nullptr) {
        return nullptr;
    }
    PDEV_CORE* core = CoreOf(pso->dhpdev);
    if (!bValidatePDEV(core)) {
        return nullptr;
    }
    PDEV* pdev = PdevOf(core);
    return pdev->pStream != nullptr ? pdev : nullptr;
}

bool Banding(const PDEV* pdev) { return pdev->dm.dmPrivate.iGraphicsMode != 0; }

void SendSolidLine(XL_STREAM* s) {
    XL_AttrUByte(s, 0, attr::SolidLine);
    XL_WriteOperator(s, op::SetLineDash);
}

void SendPenWidthOne(XL_STREAM* s) {
    XL_AttrUInt16(s, 1, attr::PenWidth);
    XL_WriteOperator(s, op::SetPenWidth);
}

// The dash of a style array in percent of its length; false when the style
// has no pattern to repeat (too many entries, a negative entry, no length).
bool DashOf(const LINEATTRS* pla, USHORT (&dash)[XL_MAX_STYLE_ENTRIES]) {
    if (pla->cstyle > XL_MAX_STYLE_ENTRIES) {
        return false;
    }
    long long sum = 0;
    for (ULONG i = 0; i < pla->cstyle; ++i) {
        if (pla->pstyle[i].l < 0) {
            return false;
        }
        sum += pla->pstyle[i].l;
    }
    if (sum <= 0) {
        return false;
    }
    const auto total = static_cast<float>(sum);
    for (ULONG i = 0; i < pla->cstyle; ++i) {
        // At most 100: every entry is a share of the sum.
        dash[i] = static_cast<USHORT>(static_cast<float>(pla->pstyle[i].l) * 100.0f / total);
    }
    return true;
}

}  // namespace

BOOL DrvCommonPath(PATHOBJ* ppo, XFORMOBJ* /*pxo*/, LINEATTRS* /*plineattrs*/, PDEV* pdev, BOOL bFill, LONG yOffset) {
    if (ppo == nullptr || pdev == nullptr) {
        return FALSE;
    }
    if (ppo->cCurves == 0) {
        return TRUE;
    }
    XL_STREAM* s = pdev->pStream;
    XL_POINT current{0, 0};
    PATHOBJ_vEnumStart(ppo);
    BOOL more = TRUE;
    while (more != FALSE) {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.count != 0 && pd.pptfx == nullptr) {
            return FALSE;
        }
        const POINTFIX* points = pd.pptfx;
        std::size_t count = pd.count;
        if ((pd.flags & PD_BEGINSUBPATH) != 0 && count != 0) {
            current = IntegerPart(points[0]);
            WritePoint(s, current, yOffset, attr::Point);
            XL_WriteOperator(s, op::SetCursor);
            if (bFill != FALSE && pdev->bPolygonTraced == 0) {
                DebugTrace("EnterPolygon not handled\n");
                pdev->bPolygonTraced = 1;
            }
            ++points;
            --count;
        }
        if ((pd.flags & PD_BEZIERS) != 0) {
            if (count % 3 != 0) {
                DebugTrace("WRONG DATA IN BEZIERS\n");
                return FALSE;
            }
            for (std::size_t i = 0; i < count; i += 3) {
                WritePoint(s, IntegerPart(points[i]), yOffset, attr::ControlPoint1);
                WritePoint(s, IntegerPart(points[i + 1]), yOffset, attr::ControlPoint2);
                current = IntegerPart(points[i + 2]);
                WritePoint(s, current, yOffset, attr::EndPoint);
                XL_WriteOperator(s, op::BezierPath);
            }
        } else {
            // A batch of a subpath start alone has no line; a longer one goes
            // out in runs of what NumberOfPoints can count.
            for (std::size_t first = 0; first < count; first += XL_MAX_PATH_POINTS) {
                WriteLineRun(s, points + first, std::min<std::size_t>(XL_MAX_PATH_POINTS, count - first), current);
            }
        }
        if ((pd.flags & PD_ENDSUBPATH) != 0 && (pd.flags & PD_CLOSEFIGURE) != 0) {
            XL_WriteOperator(s, op::CloseSubPath);
        }
    }
    return TRUE;
}

BOOL XL_SetLineAttributes(PDEV* pdev, LINEATTRS* plineattrs, XFORMOBJ* /*pxo*/) {
    XL_STREAM* s = pdev->pStream;
    if (plineattrs->elWidth.l == 1) {
        SendPenWidthOne(s);
    }
    if ((plineattrs->fl & LA_ALTERNATE) != 0) {
        DebugTrace("Alternate style not handled\n");
        return TRUE;
    }
    if (plineattrs->pstyle != nullptr && plineattrs->cstyle != 0) {
        DebugTrace("NonSolid Cosmetic line \n");
        USHORT dash[XL_MAX_STYLE_ENTRIES];
        if (DashOf(plineattrs, dash)) {
            XL_AttrUInt16Array(s, dash, plineattrs->cstyle, attr::LineDashStyle);
            XL_WriteOperator(s, op::SetLineDash);
            return TRUE;
        }
    }
    SendSolidLine(s);
    return TRUE;
}

BOOL PCL_StrokePath(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* /*pptlBrushOrg*/, LINEATTRS* plineattrs,
                    ULONG rop, PDEV* pdev) {
    XL_STREAM* s = pdev->pStream;
    // Black in both mixes: a black pen copied, the engine's brush untouched.
    BRUSHOBJ black{0x000000, nullptr, 0};
    BRUSHOBJ* pen = pbo;
    LONG rop3 = static_cast<LONG>(rop & 0xFF);
    if ((rop & 0xFFFF) == 0) {
        pen = &black;
        rop3 = 0xF0;
    }
    XL_SetROPCached(pdev, rop3);
    XL_SetNullBrush(s);
    pdev->dm.dmPrivate.XL_STATE_CACHE.sGrayLevel = -1;
    SELECTPEN(pdev, pen, rop3);
    if (plineattrs != nullptr) {
        XL_SetLineAttributes(pdev, plineattrs, pxo);
    }
    XL_WriteOperator(s, op::NewPath);
    if (!DrvCommonPath(ppo, pxo, plineattrs, pdev, FALSE)) {
        return FALSE;
    }
    XL_WriteOperator(s, op::PaintPath);
    DebugTrace("Exiting PCL_StrokePath\n");
    return TRUE;
}

BOOL PCL_StrokeAndFillPath(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                           POINTL* /*pptlBrushOrg*/, ULONG rop, FLONG flOptions, PDEV* pdev, LONG mode) {
    XL_STREAM* s = pdev->pStream;
    const auto rop3 = static_cast<LONG>(rop & 0xFF);
    XL_WriteOperator(s, op::NewPath);
    XL_SetROPCached(pdev, rop3);
    XL_SetBrushSource(pdev, pboFill, rop3);
    if (mode == XL_PATH_FILL_AND_STROKE) {
        SELECTPEN(pdev, pboStroke, rop3);
        if (plineattrs != nullptr) {
            XL_SetLineAttributes(pdev, plineattrs, pxo);
        }
    } else {
        XL_AttrUByte(s, 0, attr::NullPen);
        XL_WriteOperator(s, op::SetPenSource);
    }
    XL_AttrUByte(s, (flOptions & FP_WINDINGMODE) != 0 ? enums::ClipMode::eNonZeroWinding : enums::ClipMode::eEvenOdd,
                 attr::FillMode);
    XL_WriteOperator(s, op::SetFillMode);
    if (!DrvCommonPath(ppo, pxo, plineattrs, pdev, TRUE)) {
        return FALSE;
    }
    pdev->bPolygonTraced = 0;
    XL_WriteOperator(s, op::PaintPath);
    DebugTrace("Exiting PCL_StrokeAndFillPath\n");
    return TRUE;
}

}  // namespace vdra::pclxl

using namespace vdra;
using namespace vdra::pclxl;

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
    DebugTrace("Entering DrvLineTo\n");
    const ULONG rop = RopFromMix(mix);
    if ((rop & 0xFF) != (rop >> 8)) {
        DebugTrace("ROP4 can not be handled\n ");
    }
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr) {
        DebugTrace("bValidatePDEV function failed \n");
        return FALSE;
    }
    if (Banding(pdev)) {
        return FALSE;
    }
    const auto rop3 = static_cast<LONG>(rop & 0xFF);
    XL_SetROPCached(pdev, rop3);
    // Without bounds and clip object the line's own box is its clip.
    RECTL bounds = prclBounds != nullptr ? *prclBounds : LineBounds(x1, y1, x2, y2);
    // Drawn without its clip the line would spill: the engine draws it.
    if (!SetClip(pco, &bounds, pdev)) {
        return FALSE;
    }
    XL_STREAM* s = pdev->pStream;
    SendSolidLine(s);
    XL_WriteOperator(s, op::NewPath);
    SELECTPEN(pdev, pbo, rop3);
    SendPenWidthOne(s);
    XL_AttrSInt16XY(s, XL_Low16(x1), XL_Low16(y1), attr::Point);
    XL_WriteOperator(s, op::SetCursor);
    XL_AttrSInt16XY(s, XL_Low16(x2), XL_Low16(y2), attr::EndPoint);
    XL_WriteOperator(s, op::LinePath);
    XL_WriteOperator(s, op::PaintPath);
    return TRUE;
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
    DebugTrace("Entering DrvStrokePath\n");
    const ULONG rop = RopFromMix(mix);
    if ((rop & 0xFF) != (rop >> 8)) {
        DebugTrace("mix can not be handled . \n");
    }
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr) {
        DebugTrace("bValidatePDEV function failed \n");
        return FALSE;
    }
    if (ppo == nullptr || (plineattrs != nullptr && (plineattrs->fl & LA_GEOMETRIC) != 0)) {
        return FALSE;
    }
    if (Banding(pdev)) {
        const FLONG fl = plineattrs != nullptr ? plineattrs->fl : 0;
        if ((fl != 0 && fl != LA_STYLED) || (pco != nullptr && pco->iDComplexity == DC_COMPLEX)) {
            return FALSE;
        }
        // Without a clip object, or with the whole surface, the page is the
        // clip; a band's bounds go to the page by the band offset.
        if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
            SetClip(nullptr, nullptr, pdev);
        } else {
            SetClip(nullptr, &pco->rclBounds, pdev, XL_BandOffset(pdev));
        }
        // The dots are painted under the line's own mix.
        XL_SetROPCached(pdev, static_cast<LONG>(rop & 0xFF));
        return BandStrokePath(ppo, pbo, pdev, plineattrs);
    }
    RECTL bounds = PathBounds(ppo);
    if (!SetClip(pco, &bounds, pdev)) {
        return FALSE;
    }
    return PCL_StrokePath(ppo, pxo, pbo, pptlBrushOrg, plineattrs, rop, pdev);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
    DebugTrace("Entering DrvFillPath\n");
    const ULONG rop = RopFromMix(mix);
    if ((rop & 0xFF) != (rop >> 8)) {
        DebugTrace("mix can not be handled . \n");
    }
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr) {
        DebugTrace("bValidatePDEV function failed \n");
        return FALSE;
    }
    if (Banding(pdev) || ppo == nullptr) {
        return FALSE;
    }
    RECTL bounds = PathBounds(ppo);
    if (!SetClip(pco, &bounds, pdev)) {
        return FALSE;
    }
    return PCL_StrokeAndFillPath(ppo, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, rop, flOptions, pdev, XL_PATH_FILL);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
    DebugTrace("Entering DrvStrokeAndFillPath\n");
    const ULONG rop = RopFromMix(mixFill);
    if ((rop & 0xFF) != (rop >> 8)) {
        DebugTrace("ROP4 can not be handled . \n");
    }
    if (plineattrs != nullptr && (plineattrs->fl & LA_GEOMETRIC) != 0) {
        return FALSE;
    }
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr) {
        DebugTrace("bValidatePDEV function failed \n");
        return FALSE;
    }
    if (Banding(pdev) || ppo == nullptr) {
        return FALSE;
    }
    RECTL bounds = PathBounds(ppo);
    if (!SetClip(pco, &bounds, pdev)) {
        return FALSE;
    }
    return PCL_StrokeAndFillPath(ppo, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, rop, flOptions, pdev,
                                 XL_PATH_FILL_AND_STROKE);
}
