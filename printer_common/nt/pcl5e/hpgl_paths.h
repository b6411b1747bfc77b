// Lines and paths in HP-GL/2: the path walk in polyline-encoded form, line
// styles and pen widths, strokes and polygon fills. The DDI entries
// (DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath, DrvLineTo) are
// declared with the others in common/ddi.h.
#pragma once

#include <cstddef>

#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pcl5e {

inline constexpr LONG FILL_PATH = 3;
inline constexpr LONG FILL_AND_EDGE_PATH = 4;

// Sends the path and strokes it with the brush's pen.
BOOL PCL_StrokePath(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* pla, ULONG rop,
                    const RECTL* prclClip, PDEV* pdev);

// Sends the path as a polygon and fills it (FILL_PATH), or fills it and
// edges it with the stroke brush's pen (FILL_AND_EDGE_PATH).
BOOL PCL_StrokeAndFillPath(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* pla, BRUSHOBJ* pboFill,
                           POINTL* pptlBrushOrg, ULONG rop, FLONG flOptions, const RECTL* prclClip, PDEV* pdev,
                           LONG mode);

// Writes the path: a pen-up move to each subpath's start, the lines as
// relative PE runs, the curves as Bezier commands. With polygon set, the
// path opens polygon mode; the caller closes it. The input window is the
// clip rectangle, or the whole page without one.
BOOL HPGL_SendPath(PATHOBJ* ppo, XFORMOBJ* pxo, LINEATTRS* pla, ULONG rop, const RECTL* prclClip, PDEV* pdev,
                   BOOL polygon);

// Line attributes, pen width and line type for the line attributes.
BOOL HPGL_SetLineStyle(PDEV* pdev, LINEATTRS* pla, XFORMOBJ* pxo);

// A number in HP-GL/2 polyline encoding (base 64, 8-bit terminator, the
// sign in the low bit). Writes up to 6 bytes and a NUL; returns the bytes
// before the NUL.
inline constexpr std::size_t PE_NUMBER_SIZE = 8;
LONG HPGL_EncodePENumber(LONG n, char (&out)[PE_NUMBER_SIZE]);

// A geometric pen width scaled by the transform for a line at the given
// angle (0 horizontal, 90 vertical), in dots, at least 1.
LONG GetScaledPenWidth(FLOATL width, XFORMOBJ* pxo, PDEV* pdev, LONG angle);

// FIX (28.4) to HP-GL/2 dots, rounding halves up.
inline constexpr LONG FixToHpglDots(long long v) { return static_cast<LONG>(((v >> 3) + 1) >> 1); }

}  // namespace vdra::pcl5e
