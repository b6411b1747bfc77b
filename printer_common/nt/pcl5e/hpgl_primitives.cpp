#include "hpgl_primitives.h"

#include <algorithm>
#include <cstring>

#include "../common/wide_rect.h"
#include "brush.h"
#include "clip_walk.h"
#include "framing.h"
#include "pcl_write.h"
#include "platform/objects.h"
#include "state_cache.h"

namespace vdra::pcl5e {
namespace {

// The background leaves the destination alone: merge control then only
// applies the foreground operation.
constexpr ULONG BACKGROUND_NOP = 0xAA;
// What HPGL_FillRect reports for the solid fills, which download nothing.
constexpr LONG SOLID_FILL = 1;

// Tested before Rgb is used: a pattern brush carries SOLID_COLOR_NONE, whose low 24 bits are no
// colour.
bool IsSolid(const BRUSHOBJ* pbo) { return pbo->iSolidColor != SOLID_COLOR_NONE; }

ULONG Rgb(const BRUSHOBJ* pbo) { return pbo->iSolidColor & 0xFFFFFF; }

// The id the printer knows the brush's pattern by: a cross-hatch 1..6 or a
// user pattern; 0 when the brush cannot be painted. Downloads what is
// missing (in PCL, so HP-GL/2 is left around it).
LONG PatternIdFor(PDEV* pdev, BRUSHOBJ* pbo, BOOL enlarge, LONG* result) {
    // The watermark hands its grey level over as the colour itself, once.
    const bool levelGiven = pdev->bWatermarkDone != 0;
    const LONG level = levelGiven ? static_cast<LONG>(pbo->iSolidColor) : GreyLevelOf(Rgb(pbo));
    const bool levelKnown = level >= 0 && level < GREY_LEVELS;
    // A cached grey is answered without leaving HP-GL/2. A level handed over directly skips this
    // shortcut and goes through the pattern set-up.
    if (IsSolid(pbo) && !levelGiven && pdev->GreyPatternIdCache[level] != 0) {
        *result = BRUSH_PATTERN_GREY_CACHED;
        return pdev->GreyPatternIdCache[level];
    }
    ExitHPGL2(pdev);
    LONG r = PCL_SetBrushPattern(pdev, pbo, enlarge);
    // Re-entered before the result is looked at, so a failed download also leaves the caller in
    // HP-GL/2, ready for its next command.
    EnterHPGL2(pdev);
    *result = r;
    if (r == -1) {
        return 0;
    }
    if (IsSolid(pbo)) {
        // A cell that went out whole has its id in the cache; one whose
        // download failed has none, and the brush cannot be painted.
        return levelKnown ? pdev->GreyPatternIdCache[level] : 0;
    }
    const DEVBRUSH* brush = static_cast<const DEVBRUSH*>(pbo->pvRbrush);
    // The realized brush may not exist yet; asking for it makes GDI realize it. If that gives
    // nothing either, 0 tells the caller the brush cannot be painted.
    if (brush == nullptr) {
        brush = static_cast<const DEVBRUSH*>(BRUSHOBJ_pvGetRbrush(pbo));
    }
    return brush != nullptr ? brush->iKind : 0;
}

// The high byte of the ROP picks the source of the MC mode: 0xAAF0 gives "MC0,240;", while a bare
// 0xF0 has a high byte of 0 and gives "MC1,240;".
BOOL WriteMergeControl(PDEV* pdev, ULONG rop) {
    EnterHPGL2(pdev);
    const char* format = ((rop >> 8) & 0xFF) == BACKGROUND_NOP ? "MC0,%d;" : "MC1,%d;";
    if (!PCL_WriteCommand(pdev, format, static_cast<LONG>(ForegroundRop3(rop)))) {
        return FALSE;
    }
    pdev->StateCache.iRop = PCL_CACHE_UNKNOWN;
    return TRUE;
}

// The comparison is on the exact text, so the same window spelled differently, for instance
// without its ';', counts as a change.
void SelectInputWindow(PDEV* pdev, const char* text) {
    if (std::strcmp(pdev->StateCache.szInputWindow, text) != 0) {
        HPGL_SetInputWindow(pdev, text);
    }
}

// The corner and the extent, each coordinate held to the limit first: the
// extent of a rectangle reaching across the whole coordinate range does not
// fit 32 bits, nor the parameters of HP-GL/2.
BOOL WriteRectangle(PDEV* pdev, const RECTL& r) {
    // For left -2^31 and right 2^31-1 the clamped values are -536870911 and 536870911, giving a
    // width of 1073741822, one below HPGL_PARAMETER_LIMIT.
    const LONG left = HPGL_ClampCoordinate(r.left);
    const LONG top = HPGL_ClampCoordinate(r.top);
    return PCL_WriteCommand(pdev, "PU%l,%l;RR%l,%l;", left, top, HPGL_ClampCoordinate(r.right) - left,
                            HPGL_ClampCoordinate(r.bottom) - top);
}

}  // namespace

LONG HPGL_ClampCoordinate(LONG v) { return std::clamp(v, -HPGL_COORDINATE_LIMIT, HPGL_COORDINATE_LIMIT); }

// At the limit a coordinate takes 10 characters with its sign, so the longest text is 47 bytes
// with the ';' and NUL and fits the buffer.
BOOL HPGL_FormatInputWindow(char (&text)[INPUT_WINDOW_TEXT_SIZE], const RECTL& r, bool terminated) {
    return DrvSprintf(text, terminated ? "IW%l,%l,%l,%l;" : "IW%l,%l,%l,%l", HPGL_ClampCoordinate(r.left),
                      HPGL_ClampCoordinate(r.top), HPGL_ClampCoordinate(r.right), HPGL_ClampCoordinate(r.bottom)) >= 0
               ? TRUE
               : FALSE;
}

// A null brush changes merge control alone and leaves the current pen as it is.
BOOL HPGL_SetMergeControl(PDEV* pdev, BRUSHOBJ* pbo, ULONG rop) {
    if (!WriteMergeControl(pdev, rop)) {
        return FALSE;
    }
    if (pbo != nullptr && !HPGL_SetPenPattern(pdev, pbo, rop)) {
        return FALSE;
    }
    return TRUE;
}

BOOL HPGL_SetPenPattern(PDEV* pdev, BRUSHOBJ* pbo, ULONG rop) {
    if (pbo == nullptr) {
        return FALSE;
    }
    if (IsSolid(pbo) && Rgb(pbo) == 0xFFFFFF) {
        HPGL_SelectPen(pdev, "SP0;");
        return TRUE;
    }
    if (IsSolid(pbo) && Rgb(pbo) == 0) {
        HPGL_SelectPen(pdev, "SP1;");
        return TRUE;
    }
    LONG result = 0;
    LONG id = PatternIdFor(pdev, pbo, EnlargedPatternFor(rop), &result);
    if (id == 0) {
        return FALSE;
    }
    char text[24];
    if (DrvSprintf(text, id <= 6 ? "SV21,%d;" : "SV22,%d;", id) < 0) {
        return FALSE;
    }
    HPGL_SelectBlackPen(pdev);
    if (std::strcmp(pdev->StateCache.szScreenedVector, text) != 0) {
        HPGL_SetScreenedVector(pdev, text);
    }
    return TRUE;
}

BOOL HPGL_BuildFillType(PDEV* pdev, BRUSHOBJ* pbo, BOOL enlarge, char (&text)[FILL_TYPE_TEXT_SIZE], LONG* result) {
    text[0] = 0;
    *result = -1;
    if (pbo == nullptr) {
        return FALSE;
    }
    if (IsSolid(pbo) && Rgb(pbo) == 0xFFFFFF) {
        std::strcpy(text, "FT10,0;");
        *result = SOLID_FILL;
        return TRUE;
    }
    if (IsSolid(pbo) && Rgb(pbo) == 0) {
        std::strcpy(text, "FT10,100;");
        *result = SOLID_FILL;
        return TRUE;
    }
    LONG id = PatternIdFor(pdev, pbo, enlarge, result);
    // The pattern set-up can report success and still leave no usable id, so the result is put
    // back to -1 to match the FALSE returned.
    if (id == 0) {
        *result = -1;
        return FALSE;
    }
    return DrvSprintf(text, id <= 6 ? "FT21,%d;" : "FT22,%d;", id) >= 0 ? TRUE : FALSE;
}

void HPGL_SelectFillType(PDEV* pdev, const char* text) {
    // No shading is white in any pen.
    if (std::strcmp(text, "FT10,0;") != 0) {
        HPGL_SelectBlackPen(pdev);
    }
    if (std::strcmp(pdev->StateCache.szFillType, text) != 0) {
        HPGL_SetFillType(pdev, text);
    }
}

// Building the text performs any download, so the pattern is dealt with before the fill type that
// refers to it is selected.
BOOL HPGL_SetFillTypeFromBrush(PDEV* pdev, BRUSHOBJ* pbo, BOOL enlarge, LONG* result) {
    char text[FILL_TYPE_TEXT_SIZE];
    if (!HPGL_BuildFillType(pdev, pbo, enlarge, text, result)) {
        return FALSE;
    }
    HPGL_SelectFillType(pdev, text);
    return TRUE;
}

LONG HPGL_FillRect(PDEV* pdev, BRUSHOBJ* pbo, const RECTL& rect, BOOL enlarge, ULONG rop) {
    if (rect.left < 0 || rect.top < 0) {
        return -1;
    }
    if (!WriteMergeControl(pdev, rop)) {
        return 0;
    }
    SelectInputWindow(pdev, "IW;");
    LONG result = -1;
    // By now merge control and the window may already have been written; a brush that cannot be
    // painted stops only the rectangle.
    if (!HPGL_SetFillTypeFromBrush(pdev, pbo, enlarge, &result)) {
        return -1;
    }
    if (!WriteRectangle(pdev, rect)) {
        return 0;
    }
    return result;
}

BOOL HPGL_FillClippedRect(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* /*pptlBrushOrg*/, PDEV* pdev, const RECTL* prclTarget,
                          ULONG rop, BOOL enlarge) {
    if (prclTarget == nullptr) {
        return FALSE;
    }
    const RECTL target = *prclTarget;
    if (pco == nullptr) {
        return HPGL_FillRect(pdev, pbo, target, enlarge, rop) != -1 ? TRUE : FALSE;
    }
    if (!WriteMergeControl(pdev, rop)) {
        return FALSE;
    }
    LONG result = -1;
    if (!HPGL_SetFillTypeFromBrush(pdev, pbo, enlarge, &result)) {
        return FALSE;
    }
    if (pco->iDComplexity != DC_COMPLEX) {
        RECTL piece = IntersectRectl(pco->rclBounds, target);
        if (IsEmptyRectl(piece)) {
            return FALSE;
        }
        SelectInputWindow(pdev, "IW;");
        return WriteRectangle(pdev, piece);
    }

    SelectInputWindow(pdev, "IW;");
    bool pending = false;
    RECTL run{};
    const BOOL walked = ForEachClipRect(pco, CD_RIGHTDOWN, [&](const RECTL& rect) {
        RECTL piece = IntersectRectl(rect, target);
        if (IsEmptyRectl(piece)) {
            return TRUE;
        }
        if (!pending) {
            run = piece;
            pending = true;
        } else if (piece.left == run.left && piece.right == run.right && piece.top == run.bottom) {
            // Only pieces that touch are joined: a run stretched over a
            // gap would paint outside the clip.
            run.bottom = piece.bottom;
        } else {
            if (!WriteRectangle(pdev, run)) {
                return FALSE;
            }
            run = piece;
        }
        return TRUE;
    });
    if (!walked) {
        return FALSE;
    }
    if (pending && !WriteRectangle(pdev, run)) {
        return FALSE;
    }
    return TRUE;
}

BOOL HPGL_LineTo(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, LONG x1, LONG y1, LONG x2, LONG y2,
                 ULONG rop, BRUSHOBJ* pbo) {
    if (!HPGL_SetMergeControl(pdev, pbo, rop)) {
        return FALSE;
    }
    char window[INPUT_WINDOW_TEXT_SIZE];
    if (!HPGL_FormatInputWindow(window, RECTL{left, top, right, bottom}, true)) {
        return FALSE;
    }
    SelectInputWindow(pdev, window);
    return PCL_WriteCommand(pdev, "PU0,0;PU%d,%d;PD%d,%d;", x1, y1, x2, y2);
}

// The curve starts wherever the pen stands, so the caller has to position it first. Without a clip
// rectangle the current input window stays in force.
BOOL HPGL_Bezier(PDEV* pdev, POINTL c1, POINTL c2, POINTL end, const RECTL* prclClip) {
    if (prclClip != nullptr) {
        char window[INPUT_WINDOW_TEXT_SIZE];
        if (!HPGL_FormatInputWindow(window, *prclClip, true)) {
            return FALSE;
        }
        SelectInputWindow(pdev, window);
    }
    return PCL_WriteCommand(pdev, "PD;BZ%d,%d,%d,%d,%d,%d;", c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

BOOL HPGL_SelectPenWidth(PDEV* pdev, ULONG width) {
    char text[24];
    // A width of 35 becomes "0.35". The largest 32-bit width takes 11 characters, which leaves
    // room in the buffer for the ';' and NUL appended below.
    LONG length = FormatFixedPoint(width, text, 2);
    if (length < 0) {
        return FALSE;
    }
    text[length] = ';';
    text[length + 1] = 0;
    // The cached text is the number with its ';' but without "PW", which is sent separately.
    if (std::strcmp(pdev->StateCache.szPenWidth, text) == 0) {
        return TRUE;
    }
    if (!PCL_WriteString(pdev, "PW")) {
        return FALSE;
    }
    HPGL_SetPenWidth(pdev, text);
    return TRUE;
}

LONG FormatFixedPoint(ULONG v, char* buffer, std::size_t cbBuffer, ULONG n) {
    if (buffer == nullptr || cbBuffer == 0) {
        return -1;
    }
    char digits[16];
    std::size_t len = 0;
    // Digits are collected lowest first and read backwards later. The body runs at least once, so
    // 0 yields one digit and comes out as "0.00" for n = 2.
    do {
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    // Integer digits (at least "0"), the point, then exactly n fraction
    // digits, zero-padded in front.
    const std::size_t integerDigits = len > n ? len - n : 1;
    const std::size_t total = integerDigits + 1 + n;
    // The whole length is checked before anything is stored, so a short buffer never receives a
    // partial number.
    if (total + 1 > cbBuffer) {
        buffer[0] = 0;
        return -1;
    }
    std::size_t at = 0;
    if (len > n) {
        for (std::size_t i = 0; i < len - n; ++i) {
            buffer[at++] = digits[len - 1 - i];
        }
    } else {
        buffer[at++] = '0';
    }
    buffer[at++] = '.';
    // Pads values with fewer digits than the fraction: 5 with n = 2 has one digit, gets one zero
    // here and ends as "0.05".
    for (std::size_t i = len; i < n; ++i) {
        buffer[at++] = '0';
    }
    // Starts at the highest digit that belongs to the fraction: for 1234 and n = 2 the integer
    // part took "12", and digits[1] and digits[0] give "34".
    for (std::size_t i = 0; i < len && i < n; ++i) {
        buffer[at++] = digits[(len < n ? len : n) - 1 - i];
    }
    buffer[at] = 0;
    return static_cast<LONG>(at);
}

}  // namespace vdra::pcl5e
