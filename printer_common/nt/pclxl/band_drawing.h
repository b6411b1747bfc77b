// Raster mode of the PCL XL driver: the device surface is a band of 1100
// lines that the engine replays each page through once per band. Calls
// arrive in band coordinates; the PCL XL page keeps page coordinates, so
// everything sent here is moved down by the band's offset, and nothing
// drawn here leaves the band, so each pass adds only its band's part.
#pragma once

#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pclxl {

// The current band on the page; the whole page in vector mode.
RECTL BandOnPage(const PDEV* pdev);

// A bitmap copy or stretch in raster mode: the target (band coordinates)
// and the clip moved to the page, one image per clip piece inside the band.
// The source is the point pptlSrc with the target's size, or the rectangle
// prclSrc while a stretch runs (bStretchBlt 1).
BOOL DownLoadSurface(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc, RECTL* prclSrc,
                     PDEV* pdev);

// One-dot-wide lines in page coordinates, the end point left out, drawn
// as one filled rectangle per run of dots on a row inside the current band:
// in the brush's solid colour, or for a pattern brush with the brush in
// force (BandStrokePath sets it). Dashed: dash dots on, gap dots off along
// the major axis.
void DrawSolidLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo);
void DrawDashedLine(LONG x1, LONG y1, LONG x2, LONG y2, PDEV* pdev, BRUSHOBJ* pbo, LONG dash, LONG gap);

}  // namespace vdra::pclxl
