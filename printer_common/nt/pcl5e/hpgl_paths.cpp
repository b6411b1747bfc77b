#include "hpgl_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "../common/ddi.h"
#include "../common/helpers.h"
#include "../common/wide_rect.h"
#include "band_rendering.h"
#include "clip_walk.h"
#include "framing.h"
#include "hpgl_primitives.h"
#include "pcl_write.h"
#include "platform/objects.h"
#include "rops.h"
#include "state_cache.h"

namespace vdra::pcl5e {
namespace {

// HP-GL/2 takes up to 20 entries in a user line type.
constexpr ULONG MAX_STYLE_ENTRIES = 20;
// Caps the limit after saturation, so the LA text stays short and its parameter in range.
constexpr LONG MAX_MITER_LIMIT = 32767;

// Collects the bytes of one batch and writes them in pieces, so that a long
// batch costs a few writes rather than one per number.
class BatchWriter {
public:
    explicit BatchWriter(PDEV* pdev) : m_pdev(pdev) {}

    // A piece must be no longer than the 512-byte buffer, since nothing checks n again after the
    // flush. A write that fails here is not reported at once; it is remembered in m_ok and comes
    // out of the next explicit Flush.
    void Put(const char* bytes, std::size_t n) {
        if (m_used + n > sizeof(m_buffer)) {
            Flush();
        }
        std::memcpy(m_buffer + m_used, bytes, n);
        m_used += n;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Number(LONG n) {
        char encoded[PE_NUMBER_SIZE];
        LONG length = HPGL_EncodePENumber(n, encoded);
        Put(encoded, static_cast<std::size_t>(length));
    }
    // There is no destructor that writes, so the bytes left at the end of a batch are lost unless
    // this is called. The write comes before m_ok in the expression, so later pieces still go out
    // after a failure, while the result stays false for the life of the writer.
    bool Flush() {
        if (m_used > 0) {
            m_ok = PCL_Write(m_pdev, m_buffer, static_cast<DWORD>(m_used)) != FALSE && m_ok;
            m_used = 0;
        }
        return m_ok;
    }

private:
    PDEV* m_pdev;
    char m_buffer[512];
    std::size_t m_used = 0;
    bool m_ok = true;
};

struct DOT_POINT {
    LONG x;
    LONG y;
};

// Two LONGs can differ by more than a LONG holds, for example 2147483647 and -1. Doubles hold the
// 33-bit difference exactly, and the result is then saturated instead of wrapping.
LONG Delta(LONG to, LONG from) { return SaturateToLong(static_cast<double>(to) - static_cast<double>(from)); }

// A path point in dots, moved by the glyph origin while outlines are drawn;
// the engine's points are never written to.
DOT_POINT ToDots(const PDEV* pdev, const POINTFIX& p) {
    long long x = p.x;
    long long y = p.y;
    // The origin is in whole units and the path in 28.4 fixed point, hence the factor 16: an
    // origin of 10 adds 160. The sum is made in 64 bits because it can pass the range of a LONG
    // before the conversion to dots.
    if (pdev->bGlyphPath != 0) {
        x += static_cast<long long>(pdev->ptlGlyphOrigin.x) * 16;
        y += static_cast<long long>(pdev->ptlGlyphOrigin.y) * 16;
    }
    return DOT_POINT{FixToHpglDots(x), FixToHpglDots(y)};
}

POINTL ToPointl(DOT_POINT p) { return POINTL{p.x, p.y}; }

// The windows are compared as text, so callers must format equal rectangles alike for the repeat
// to be spared. "IW;" stands for no window at all.
void SelectInputWindow(PDEV* pdev, const char* text) {
    if (std::strcmp(pdev->StateCache.szInputWindow, text) != 0) {
        HPGL_SetInputWindow(pdev, text);
    }
}

// The pen width in hundredths of a millimetre at 600 dots per inch.
ULONG PenWidthCentimm(LONG dots) { return static_cast<ULONG>(dots & 0xFFFF) * 8467 / 2000; }

// The direction of a subpath's first batch in whole degrees, 0 along x and
// 90 along y.
LONG SubpathAngle(const PATHDATA& pd) {
    // The batch must hold at least one point. Absolute differences fold every direction into 0 to
    // 90, and a batch of a single point gives 0. Only the ends count: from (0, 0) to (160, 160) is
    // 45 degrees whatever lies between.
    const double dx = std::fabs(static_cast<double>(pd.pptfx[pd.count - 1].x) - pd.pptfx[0].x);
    const double dy = std::fabs(static_cast<double>(pd.pptfx[pd.count - 1].y) - pd.pptfx[0].y);
    const double degrees = std::atan2(dy, dx) * (180.0 / std::numbers::pi);
    // A vertical run gives 90 exactly, not 89.999...
    return static_cast<LONG>(degrees + 1e-9);
}

// A polygon left open would swallow every later command of the page.
void ClosePolygonMode(PDEV* pdev) {
    // HPGL_SendPath sets the flag when it queues PM0, so a path that failed earlier sends nothing
    // here. The flag is cleared before the write, so PM2 is tried once.
    if (pdev->bPolygonModeOpen != 0) {
        pdev->bPolygonModeOpen = 0;
        PCL_WriteString(pdev, "PM2");
    }
}

// Used when a call brings no LINEATTRS: the commands without parameters restore the printer's
// defaults, so the style of an earlier path does not carry over.
void SetDefaultLineStyle(PDEV* pdev) {
    HPGL_SetLineAttributes(pdev, "LA;");
    if (std::strcmp(pdev->StateCache.szPenWidth, "PW;") != 0) {
        HPGL_SetPenWidth(pdev, "PW;");
    }
    HPGL_SetLineType(pdev, "LT;");
}

// Scales a cosmetic style to percentages of a pattern about 4 mm long, whatever the size of its
// entries. An alternate style leaves the line type as it is; a missing or overlong style, or one
// with an entry of zero or less, selects a solid line.
void SetCosmeticLineType(PDEV* pdev, const LINEATTRS* pla) {
    if ((pla->fl & LA_ALTERNATE) != 0) {
        return;
    }
    if (pla->pstyle == nullptr || pla->cstyle == 0 || pla->cstyle > MAX_STYLE_ENTRIES) {
        HPGL_SetLineType(pdev, "LT;");
        return;
    }
    long long sum = 0;
    for (ULONG i = 0; i < pla->cstyle; ++i) {
        // A style with a dash or gap of no length has no pattern to repeat.
        if (pla->pstyle[i].l <= 0) {
            HPGL_SetLineType(pdev, "LT;");
            return;
        }
        sum += pla->pstyle[i].l;
    }
    char text[MAX_STYLE_ENTRIES * 12 + 40];
    std::size_t at = 0;
    auto append = [&](const char* piece) {
        std::size_t n = std::strlen(piece);
        std::memcpy(text + at, piece, n + 1);
        at += n;
    };
    append("UL8");
    unsigned long long total = 0;
    for (ULONG i = 0; i < pla->cstyle; ++i) {
        // Hundredths of a percent, truncated. A dash of 3 and a gap of 1 have the sum 4 and give
        // 7500 and 2500. Every entry was found positive above, so the sum cannot be zero.
        const auto percent = static_cast<ULONG>(static_cast<long long>(pla->pstyle[i].l) * 10000 / sum);
        total += percent;
        char number[24];
        FormatFixedPoint(percent, number, 2);
        append(",");
        append(number);
    }
    char length[24];
    // The pattern length follows the truncated shares, not an assumed 100 percent. Full shares
    // total 10000 and give 40000, read with four decimals as 4 mm; three equal entries give 3 x
    // 3333 = 9999 and so 3.9996 mm.
    FormatFixedPoint(static_cast<ULONG>(4 * total), length, 4);
    append(";LT8,");
    append(length);
    append(",1");
    HPGL_SetLineType(pdev, text);
}

}  // namespace

// The sign moves into the lowest bit, then the value goes out in base 64 with the lowest digit
// first. Digits that have a successor are 63 ... 126 and the last is 191 ... 254, which marks the
// end of the number. For 100 the value is 200, sent as 71 (8 + 63) and 194 (3 + 191); for -5 it is
// 11, sent as 202. The longest result is six digits and the closing zero. Returns the length
// without that zero.
LONG HPGL_EncodePENumber(LONG n, char (&out)[PE_NUMBER_SIZE]) {
    // The negation is done in 64 bits, since the lowest LONG has no positive counterpart in 32.
    unsigned long long v = n >= 0 ? 2ull * static_cast<unsigned long long>(n)
                                  : 1ull + 2ull * static_cast<unsigned long long>(-static_cast<long long>(n));
    LONG count = 0;
    while (v >= 64) {
        out[count++] = static_cast<char>((v & 63) + 63);
        v >>= 6;
    }
    out[count++] = static_cast<char>(v + 191);
    out[count] = 0;
    return count;
}

// Returns the width in dots, never below 1. A line along x (angle 0) is thickened by the vertical
// scale, one along y (90) by the horizontal scale, and angles between are interpolated linearly.
// With scales of 2 across and 4 down, a width of 5 at 45 degrees gives 3 x 5 = 15. Transforms that
// are neither scaling nor general leave the width as it is.
LONG GetScaledPenWidth(FLOATL width, XFORMOBJ* pxo, PDEV* /*pdev*/, LONG angle) {
    double scale = 1.0;
    XFORML xform{};
    ULONG kind = pxo != nullptr ? XFORMOBJ_iGetXform(pxo, &xform) : GX_IDENTITY;
    if (kind == GX_SCALE || kind == GX_GENERAL) {
        const double m11 = std::fabs(static_cast<double>(xform.eM11));
        const double m22 = std::fabs(static_cast<double>(xform.eM22));
        scale = m22 + (angle / 90.0) * (m11 - m22);
    }
    LONG dots = SaturateToLong(scale * static_cast<double>(width));
    return dots < 1 ? 1 : dots;
}

// A geometric line reads its width as a float in elWidth.e, a cosmetic one as an integer in
// elWidth.l, so the flag must be tested before either is touched.
BOOL HPGL_SetLineStyle(PDEV* pdev, LINEATTRS* pla, XFORMOBJ* pxo) {
    if ((pla->fl & LA_GEOMETRIC) != 0) {
        LONG cap = pla->iEndCap == ENDCAP_ROUND ? 4 : pla->iEndCap == ENDCAP_SQUARE ? 2 : 1;
        LONG join = pla->iJoin == JOIN_ROUND ? 4 : pla->iJoin == JOIN_BEVEL ? 5 : 1;
        // Below 1, or no number at all, is the least limit the printer takes.
        LONG miter = !(pla->eMiterLimit >= 1.0f) ? 1 : SaturateToLong(pla->eMiterLimit);
        if (miter > MAX_MITER_LIMIT) {
            miter = MAX_MITER_LIMIT;
        }
        char text[48];
        if (DrvSprintf(text, "LA1,%d,2,%d,3,%d;", cap, join, miter) >= 0) {
            HPGL_SetLineAttributes(pdev, text);
        }
        // The angle of 90 takes the horizontal scale alone. This is a first choice: HPGL_SendPath
        // selects the width again for each subpath from its own direction.
        HPGL_SelectPenWidth(pdev, PenWidthCentimm(GetScaledPenWidth(pla->elWidth.e, pxo, pdev, 90)));
        return TRUE;
    }
    // Held to what an HP-GL/2 parameter takes.
    const LONG width = std::clamp(pla->elWidth.l, -HPGL_PARAMETER_LIMIT, HPGL_PARAMETER_LIMIT);
    char text[24];
    if (width == 1) {
        std::strcpy(text, "PW0.08;");
    } else if (width == 3) {
        std::strcpy(text, "PW0.104;");
    } else {
        DrvSprintf(text, "PW%d;", width);
    }
    if (std::strcmp(pdev->StateCache.szPenWidth, text) != 0) {
        HPGL_SetPenWidth(pdev, text);
    }
    SetCosmeticLineType(pdev, pla);
    return TRUE;
}

// Sends each subpath as an absolute pen-up move followed by relative pen-down steps or curves. A
// missing or empty path succeeds and writes nothing. With polygon set, a TRUE return leaves
// polygon mode open for the caller to end, and after FALSE it may be open too.
BOOL HPGL_SendPath(PATHOBJ* ppo, XFORMOBJ* pxo, LINEATTRS* pla, ULONG /*rop*/, const RECTL* prclClip, PDEV* pdev,
                   BOOL polygon) {
    if (ppo == nullptr || ppo->cCurves == 0) {
        return TRUE;
    }
    PATHOBJ_vEnumStart(ppo);
    char window[INPUT_WINDOW_TEXT_SIZE] = "IW;";
    // Without a clip the text stays "IW;", which resets the window so that one left by an earlier
    // path cannot cut this one. A rectangle that cannot be formatted fails before any point is
    // sent.
    if (prclClip != nullptr && !HPGL_FormatInputWindow(window, *prclClip, true)) {
        return FALSE;
    }
    SelectInputWindow(pdev, window);
    const bool geometric = pla != nullptr && (pla->fl & LA_GEOMETRIC) != 0;

    DOT_POINT start{};
    DOT_POINT current{};
    // The separator waits for the next subpath's points: the enumerator may
    // say more follow and then deliver an empty last batch.
    bool subpathEnded = false;
    BOOL more = FALSE;
    do {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.count == 0 || pd.pptfx == nullptr) {
            // In a do loop this goes to the test of more, so an empty batch in the middle is
            // passed over and an empty last one ends the loop.
            continue;
        }
        ULONG first = 0;
        BatchWriter out(pdev);
        if (subpathEnded) {
            out.Put("PM1;");
            subpathEnded = false;
        }
        if ((pd.flags & PD_BEGINSUBPATH) != 0) {
            start = current = ToDots(pdev, pd.pptfx[0]);
            // The equals sign makes the next pair absolute and the less-than sign moves there with
            // the pen up. Pairs after it are relative and drawn.
            out.Put("PE=<");
            out.Number(start.x);
            out.Number(start.y);
            out.Put(";");
            // PM0 follows the move because the pen's position at that moment becomes the polygon's
            // first point. It goes out once per path; later subpaths are parted by PM1.
            if (polygon && pdev->bPolygonModeOpen == 0) {
                out.Put("PM0");
                pdev->bPolygonModeOpen = 1;
            }
            // Emptied now because the pen width and curve calls below take the PDEV, not this
            // writer; bytes still held here would reach the printer after theirs.
            if (!out.Flush()) {
                return FALSE;
            }
            if (geometric) {
                LONG width = GetScaledPenWidth(pla->elWidth.e, pxo, pdev, SubpathAngle(pd));
                if (!HPGL_SelectPenWidth(pdev, PenWidthCentimm(width))) {
                    return FALSE;
                }
            }
            first = 1;
        }
        const ULONG remaining = pd.count - first;
        if ((pd.flags & PD_BEZIERS) != 0) {
            // Each curve takes two control points and an end point, starting from the current
            // position, so a remainder other than a multiple of 3 would read past the batch.
            if (remaining % 3 != 0) {
                return FALSE;
            }
            for (ULONG i = first; i < pd.count; i += 3) {
                DOT_POINT c1 = ToDots(pdev, pd.pptfx[i]);
                DOT_POINT c2 = ToDots(pdev, pd.pptfx[i + 1]);
                DOT_POINT end = ToDots(pdev, pd.pptfx[i + 2]);
                HPGL_Bezier(pdev, ToPointl(c1), ToPointl(c2), ToPointl(end), prclClip);
                current = end;
            }
        } else if (remaining > 0) {
            out.Put("PE");
            for (ULONG i = first; i < pd.count; ++i) {
                DOT_POINT p = ToDots(pdev, pd.pptfx[i]);
                // Steps are taken between points already converted to dots, so rounding does not
                // add up along a long path.
                out.Number(Delta(p.x, current.x));
                out.Number(Delta(p.y, current.y));
                current = p;
            }
            out.Put(";");
        }
        if ((pd.flags & PD_ENDSUBPATH) != 0) {
            // Draws the closing edge explicitly: from (300, 250) back to a start of (100, 100) the
            // step is -200, -150.
            if ((pd.flags & PD_CLOSEFIGURE) != 0) {
                out.Put("PE");
                out.Number(Delta(start.x, current.x));
                out.Number(Delta(start.y, current.y));
                out.Put(";");
                current = start;
            }
            subpathEnded = true;
        }
        if (!out.Flush()) {
            return FALSE;
        }
    } while (more);
    return TRUE;
}

// Merge control and line style must precede the path, since the printer applies the settings in
// force when it draws each segment.
BOOL PCL_StrokePath(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* /*pptlBrushOrg*/, LINEATTRS* pla, ULONG rop,
                    const RECTL* prclClip, PDEV* pdev) {
    if (!HPGL_SetMergeControl(pdev, pbo, rop)) {
        return FALSE;
    }
    if (pla != nullptr) {
        HPGL_SetLineStyle(pdev, pla, pxo);
    } else {
        SetDefaultLineStyle(pdev);
    }
    return HPGL_SendPath(ppo, pxo, pla, rop, prclClip, pdev, FALSE);
}

// Stores the path in the printer's polygon buffer once, then edges it if mode asks for that, and
// fills it. The buffer outlives PM2, so EP and FP both work from the same points.
BOOL PCL_StrokeAndFillPath(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* pla, BRUSHOBJ* pboFill,
                           POINTL* /*pptlBrushOrg*/, ULONG rop, FLONG flOptions, const RECTL* prclClip, PDEV* pdev,
                           LONG mode) {
    if (!HPGL_SetMergeControl(pdev, pboStroke, rop)) {
        return FALSE;
    }
    const BOOL enlarge = EnlargedPatternFor(rop);
    if (mode == FILL_AND_EDGE_PATH) {
        if (pla != nullptr) {
            HPGL_SetLineStyle(pdev, pla, pxo);
        } else {
            SetDefaultLineStyle(pdev);
        }
    }
    if (!HPGL_SendPath(ppo, pxo, pla, rop, prclClip, pdev, TRUE)) {
        ClosePolygonMode(pdev);
        return FALSE;
    }
    pdev->bPolygonModeOpen = 0;
    if (!PCL_WriteString(pdev, "PM2")) {
        return FALSE;
    }
    if (mode == FILL_AND_EDGE_PATH && !PCL_WriteString(pdev, "EP;")) {
        return FALSE;
    }
    LONG result = -1;
    // Chosen only after PM2, because a brush may need a pattern download and that cannot happen
    // inside polygon mode.
    if (!HPGL_SetFillTypeFromBrush(pdev, pboFill, enlarge, &result)) {
        return FALSE;
    }
    // FP1 fills by the non-zero winding rule, plain FP by the even-odd rule.
    return PCL_WriteString(pdev, (flOptions & FP_WINDINGMODE) != 0 ? "FP1" : "FP");
}

}  // namespace vdra::pcl5e

using namespace vdra;
using namespace vdra::pcl5e;

namespace {

bool RasterMode(const PDEV* pdev) { return pdev->dm.dmPrivate.iGraphicsMode != 0; }

PDEV* ValidPdevOf(SURFOBJ* pso) {
    if (pso == nullptr || pso->dhpdev == nullptr) {
        return nullptr;
    }
    PDEV* pdev = PdevOf(pso->dhpdev);
    return bValidatePDEV(pdev) ? pdev : nullptr;
}

bool HasNegative(const RECTL& r) { return r.left < 0 || r.top < 0 || r.right < 0 || r.bottom < 0; }

// The complex-clip fill: the polygon goes out once and is filled once per
// clip rectangle through the input window.
BOOL FillPathPerClipRect(PDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, ULONG rop, FLONG flOptions) {
    if (!HPGL_SetMergeControl(pdev, nullptr, rop)) {
        return FALSE;
    }
    // A pattern to download goes out now: polygon mode cannot be left.
    char fillType[FILL_TYPE_TEXT_SIZE];
    LONG result = -1;
    if (!HPGL_BuildFillType(pdev, pbo, EnlargedPatternFor(rop), fillType, &result)) {
        return FALSE;
    }
    if (!HPGL_SendPath(ppo, nullptr, nullptr, rop, nullptr, pdev, TRUE)) {
        ClosePolygonMode(pdev);
        return FALSE;
    }
    pdev->bPolygonModeOpen = 0;
    if (!PCL_WriteString(pdev, "PM2")) {
        return FALSE;
    }
    HPGL_SelectFillType(pdev, fillType);
    const char* fill = (flOptions & FP_WINDINGMODE) != 0 ? "FP1" : "FP";
    const RECTL bounds = pco->rclBounds;
    return ForEachClipRect(pco, CD_RIGHTDOWN, [&](const RECTL& rect) {
        RECTL piece = IntersectRectl(rect, bounds);
        if (IsEmptyRectl(piece)) {
            return true;
        }
        char window[INPUT_WINDOW_TEXT_SIZE];
        if (!HPGL_FormatInputWindow(window, piece, false)) {
            return false;
        }
        if (std::strcmp(pdev->StateCache.szInputWindow, window) != 0) {
            HPGL_SetInputWindow(pdev, window);
        }
        return PCL_WriteString(pdev, fill) != FALSE;
    });
}

}  // namespace

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
    const ULONG rop = RopFromMix(mix);
    // Raster operation 0xAA leaves the destination as it is, so there is nothing to draw and the
    // call succeeds.
    if (ForegroundRop3(rop) == 0xAA) {
        return TRUE;
    }
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    if (plineattrs != nullptr && (plineattrs->fl & LA_GEOMETRIC) != 0) {
        // The engine widens the line into an outline and fills that.
        return FALSE;
    }
    if (RasterMode(pdev)) {
        const FLONG fl = plineattrs != nullptr ? plineattrs->fl : 0;
        // The band code is given solid or styled lines and one clip box; other attributes and
        // complex clips go back to the engine.
        if ((fl != 0 && fl != LA_STYLED) || (pco != nullptr && pco->iDComplexity == DC_COMPLEX)) {
            return FALSE;
        }
        // Without a clip object the whole band is open.
        RECTL box = pco != nullptr ? pco->rclBounds : RECTL{0, 0, static_cast<LONG>(pdev->ulHorzRes), BAND_HEIGHT};
        // Moved to the page in 64 bits and held to 32: the box only cuts
        // the band, which lies well inside.
        const LONG offset = BandOffset(pdev);
        auto moved = [&](LONG v) {
            return static_cast<LONG>(std::min<std::int64_t>(std::int64_t{v} + offset, INT32_MAX));
        };
        box.top = moved(box.top);
        box.bottom = moved(box.bottom);
        if (ppo != nullptr && ppo->cCurves != 0) {
            BandStrokePath(ppo, pbo, pdev, ForegroundRop3(rop), box, plineattrs);
        }
        return TRUE;
    }
    if (pco != nullptr && (pco->iDComplexity == DC_RECT || pco->iDComplexity == DC_COMPLEX)) {
        // The whole path is sent again for each rectangle, with that rectangle as its window.
        return ForEachClipRect(pco, CD_ANY, [&](const RECTL& rect) {
            if (HasNegative(rect)) {
                return true;
            }
            return PCL_StrokePath(ppo, pxo, pbo, pptlBrushOrg, plineattrs, rop, &rect, pdev) != FALSE;
        });
    }
    return PCL_StrokePath(ppo, pxo, pbo, pptlBrushOrg, plineattrs, rop, nullptr, pdev);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
    const ULONG rop = RopFromMix(mix);
    if (ForegroundRop3(rop) == 0xAA) {
        return TRUE;
    }
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr || RasterMode(pdev)) {
        return FALSE;
    }
    BOOL ok = FALSE;
    if (pco == nullptr) {
        ok = PCL_StrokeAndFillPath(ppo, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, rop, flOptions, nullptr, pdev,
                                   FILL_PATH);
    } else if (pco->iDComplexity != DC_COMPLEX) {
        // Simple clips, trivial ones included, use the clip's bounds as the window.
        const RECTL bounds = pco->rclBounds;
        ok = PCL_StrokeAndFillPath(ppo, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, rop, flOptions, &bounds, pdev,
                                   FILL_PATH);
    } else {
        ok = FillPathPerClipRect(pdev, ppo, pco, pbo, rop, flOptions);
    }
    if (!ok) {
        return FALSE;
    }
    if (!InBookletOrReverse(pdev)) {
        FlushOutput(pdev);
    }
    return TRUE;
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr || RasterMode(pdev)) {
        return FALSE;
    }
    // The one mix given for the fill also governs the edge.
    const ULONG rop = RopFromMix(mixFill);
    if (pco != nullptr && (pco->iDComplexity == DC_RECT || pco->iDComplexity == DC_COMPLEX)) {
        // Unlike DrvFillPath, a complex clip repeats the whole polygon for each rectangle, because
        // the edge and the fill are both drawn inside the call.
        return ForEachClipRect(pco, CD_ANY, [&](const RECTL& rect) {
            if (HasNegative(rect)) {
                return true;
            }
            return PCL_StrokeAndFillPath(ppo, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, rop, flOptions, &rect,
                                         pdev, FILL_AND_EDGE_PATH) != FALSE;
        });
    }
    return PCL_StrokeAndFillPath(ppo, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, rop, flOptions, nullptr, pdev,
                                 FILL_AND_EDGE_PATH);
}

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
    const ULONG rop = RopFromMix(mix);
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr || RasterMode(pdev) || prclBounds == nullptr) {
        return FALSE;
    }
    // An end beyond what HP-GL/2 addresses is refused; the engine then
    // strokes the line as a path, whose points it holds in 28.4.
    for (LONG v : {x1, y1, x2, y2}) {
        if (v != HPGL_ClampCoordinate(v)) {
            return FALSE;
        }
    }
    const RECTL bounds = *prclBounds;
    if (pco != nullptr && (pco->iDComplexity == DC_RECT || pco->iDComplexity == DC_COMPLEX)) {
        return ForEachClipRect(pco, CD_ANY, [&](const RECTL& rect) {
            // Each clip rectangle is first cut to the line's bounds, so the window passed on never
            // exceeds either.
            RECTL piece = IntersectRectl(rect, bounds);
            if (HasNegative(piece)) {
                return true;
            }
            return HPGL_LineTo(pdev, piece.left, piece.top, piece.right, piece.bottom, x1, y1, x2, y2, rop, pbo) !=
                   FALSE;
        });
    }
    return HPGL_LineTo(pdev, bounds.left, bounds.top, bounds.right, bounds.bottom, x1, y1, x2, y2, rop, pbo);
}
