// Raster mode: the device surface is a band of 1100 lines that the engine
// replays each page through once per band. What the drawing calls hand
// over arrives in band coordinates and goes out in page coordinates: band
// bitmaps as PCL raster images, brush fills as PCL rectangles, cosmetic
// lines as rectangles one dot high, one per run of dots on a row. Nothing drawn here leaves the band, so a
// call replayed in the next band adds only that band's part.
#pragma once

#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pcl5e {

// The page row of the current band's top; 0 in vector mode.
LONG BandOffset(const PDEV* pdev);

// Copies a bitmap to the band: the target rectangle (band coordinates) where
// the clip lets it show, the source point its top left in the source.
BOOL DownLoadSurface(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, const RECTL* prclTrg, const POINTL* pptlSrc,
                     PDEV* pdev);

// One piece of a bitmap as a PCL raster image at the target rectangle (page
// coordinates); the source rectangle in the bitmap's top-down rows. Every
// depth is halftoned at its place on the page, so the screen runs on across
// band boundaries.
BOOL SendBandBitmap(SURFOBJ* psoSrc, XLATEOBJ* pxlo, const RECTL* prclTrg, const RECTL* prclSrc, PDEV* pdev);

// TRUE when the translation of a 24- or 32-bit source only exchanges red and
// blue (and drops the top byte).
BOOL IsRGBSwapXlate(XLATEOBJ* pxlo, ULONG bpp);

// The target rectangle (band coordinates) filled with the brush where the
// clip lets it show, one PCL rectangle per clip piece.
BOOL FillClippedRects(CLIPOBJ* pco, const RECTL* prclTrg, PDEV* pdev, BRUSHOBJ* pbo);

// The same with PCL's solid black (0) or white (0xFFFFFF) fill.
BOOL FillClippedRectsBlackWhite(CLIPOBJ* pco, const RECTL* prclTrg, PDEV* pdev, ULONG color);

// A cosmetic solid or styled path drawn in dots inside the clip box (page
// coordinates), in the brush under the line's operation (a ROP3 of pattern
// and destination).
BOOL BandStrokePath(PATHOBJ* ppo, BRUSHOBJ* pbo, PDEV* pdev, ULONG rop3, const RECTL& box, const LINEATTRS* pla);

// One dot-wide lines in page coordinates inside the clip box, the end point
// left out.
void DrawSolidLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo, ULONG rop3, const RECTL& box);
void DrawDashedLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo, LONG dash, LONG gap,
                    const RECTL& box);

}  // namespace vdra::pcl5e
