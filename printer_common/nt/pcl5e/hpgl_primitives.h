// The small HP-GL/2 emitters the vector output is built from: merge
// control, fill type and pen from a brush, rectangle fills, single lines,
// Bezier segments, pen widths and the fixed-point numbers of the pen
// commands. Coordinates are device dots (the page frame maps one user unit
// to one dot, y down).
#pragma once

#include <cstddef>

#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pcl5e {

// The largest magnitude of an HP-GL/2 parameter.
inline constexpr LONG HPGL_PARAMETER_LIMIT = (1 << 30) - 1;

// The largest magnitude of a coordinate written in HP-GL/2: a rectangle's
// width, the difference of two coordinates, has to stay within the
// parameters too. Every point of a path (28.4, so at most 2^27 dots) lies
// well inside.
inline constexpr LONG HPGL_COORDINATE_LIMIT = HPGL_PARAMETER_LIMIT / 2;

// A coordinate held to the limit. What lies beyond is far off any page, so
// an input window or a rectangle held to it clips and fills as it would
// unheld.
LONG HPGL_ClampCoordinate(LONG v);

// The input window "IWleft,top,right,bottom" of a rectangle, its
// coordinates held to the limit, with a closing ';' when terminated.
inline constexpr std::size_t INPUT_WINDOW_TEXT_SIZE = 64;
BOOL HPGL_FormatInputWindow(char (&text)[INPUT_WINDOW_TEXT_SIZE], const RECTL& r, bool terminated);

// The ROP value of a drawing call: the foreground ROP3 in the low byte, the
// background's in the high byte. A bare ROP3 has a high byte of 0.
inline constexpr BYTE ForegroundRop3(ULONG rop) { return static_cast<BYTE>(rop & 0xFF); }

// Pattern copy and its inverse download a brush bitmap three times larger.
inline constexpr BOOL EnlargedPatternFor(ULONG rop) {
    return ForegroundRop3(rop) == 0xF0 || ForegroundRop3(rop) == 0x0F ? TRUE : FALSE;
}

// "MC0,r;" or "MC1,r;" in HP-GL/2, then the pen from the brush when one is
// given. Merge control and the PCL logical operation are one printer state,
// so the cached PCL operation becomes unknown.
BOOL HPGL_SetMergeControl(PDEV* pdev, BRUSHOBJ* pbo, ULONG rop);

// The pen from a brush: pens 0 and 1 for white and black, otherwise a
// screened vector with the brush's cross-hatch or downloaded pattern.
BOOL HPGL_SetPenPattern(PDEV* pdev, BRUSHOBJ* pbo, ULONG rop);

// The fill-type command for a brush, built into text without being written;
// a pattern the brush needs is downloaded on the way (in PCL). FALSE when
// the brush cannot be turned into a fill; *result is what the pattern
// set-up returned (5 for a grey already downloaded, 1 for solid white or
// black).
inline constexpr std::size_t FILL_TYPE_TEXT_SIZE = 16;
BOOL HPGL_BuildFillType(PDEV* pdev, BRUSHOBJ* pbo, BOOL enlarge, char (&text)[FILL_TYPE_TEXT_SIZE], LONG* result);
// Writes a fill-type command unless the printer has it already.
void HPGL_SelectFillType(PDEV* pdev, const char* text);
// Both of the above.
BOOL HPGL_SetFillTypeFromBrush(PDEV* pdev, BRUSHOBJ* pbo, BOOL enlarge, LONG* result);

// One filled rectangle over the whole page's input window: -1 when it
// cannot be drawn (a negative left or top writes nothing), 0 when a write
// fails, otherwise positive.
LONG HPGL_FillRect(PDEV* pdev, BRUSHOBJ* pbo, const RECTL& rect, BOOL enlarge, ULONG rop);

// The target rectangle filled where the clip object lets it show, with
// vertically adjoining clip pieces of equal width merged into one rectangle.
BOOL HPGL_FillClippedRect(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, PDEV* pdev, const RECTL* prclTarget,
                          ULONG rop, BOOL enlarge);

// A line from (x1, y1) to (x2, y2) inside the input window (left, top,
// right, bottom).
BOOL HPGL_LineTo(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, LONG x1, LONG y1, LONG x2, LONG y2,
                 ULONG rop, BRUSHOBJ* pbo);

// A cubic Bezier from the pen's position, with the clip rectangle as input
// window when one is given.
BOOL HPGL_Bezier(PDEV* pdev, POINTL c1, POINTL c2, POINTL end, const RECTL* prclClip);

// The pen width in hundredths of a millimetre, written only when it
// changes.
BOOL HPGL_SelectPenWidth(PDEV* pdev, ULONG width);

// v / 10^n with exactly n fraction digits ("1.23", "0.05", "123." for
// n = 0). Returns the length without the NUL, or -1 (buffer emptied) when
// the text does not fit.
LONG FormatFixedPoint(ULONG v, char* buffer, std::size_t cbBuffer, ULONG n);

template <std::size_t N>
LONG FormatFixedPoint(ULONG v, char (&buffer)[N], ULONG n) {
    return FormatFixedPoint(v, buffer, N, n);
}

}  // namespace vdra::pcl5e
