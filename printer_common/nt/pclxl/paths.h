// Lines and paths of the PCL XL driver: engine paths written as PCL XL path
// operators, and the stroke and fill set-up around them. Only cosmetic
// lines are drawn; geometric ones are left to the engine.
#pragma once

#include "../common/ddi.h"
#include "pdev.h"

namespace vdra::pclxl {

// The most points one LineRelPath carries: NumberOfPoints is uint16.
inline constexpr ULONG XL_MAX_PATH_POINTS = 0xFFFF;
// The most entries a style array may have to be drawn dashed.
inline constexpr ULONG XL_MAX_STYLE_ENTRIES = 56;

// Writes the path's subpaths, lines and curves into the current path (the
// caller has sent NewPath and paints or clips with it), every y moved by
// yOffset. FALSE for a curve batch whose points are no whole curves; what
// was written stays.
BOOL DrvCommonPath(PATHOBJ* ppo, XFORMOBJ* pxo, LINEATTRS* plineattrs, PDEV* pdev, BOOL bFill, LONG yOffset = 0);

// Pen width and dash of a cosmetic line. TRUE.
BOOL XL_SetLineAttributes(PDEV* pdev, LINEATTRS* plineattrs, XFORMOBJ* pxo);

// Strokes a path with the pen of pbo under the low byte of rop.
BOOL PCL_StrokePath(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, ULONG rop,
                    PDEV* pdev);

inline constexpr LONG XL_PATH_FILL = 3;
inline constexpr LONG XL_PATH_FILL_AND_STROKE = 4;
// Fills a path (mode XL_PATH_FILL), or fills and strokes it
// (XL_PATH_FILL_AND_STROKE).
BOOL PCL_StrokeAndFillPath(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                           POINTL* pptlBrushOrg, ULONG rop, FLONG flOptions, PDEV* pdev, LONG mode);

// Draws a cosmetic path in raster mode as dots of the band. FALSE when the
// path cannot be drawn, so that the engine draws it.
BOOL BandStrokePath(PATHOBJ* ppo, BRUSHOBJ* pbo, PDEV* pdev, LINEATTRS* plineattrs);

}  // namespace vdra::pclxl
