// Raster mode of the PCL XL driver: the device surface is a band of 1100
// lines that the engine replays each page through once per band. Calls
// arrive in band coordinates; the PCL XL page keeps page coordinates, so
// everything sent here is moved down by the band's offset, and nothing
// drawn here leaves the band, so each pass adds only its band's part.
#pragma once

#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pclxl {

// The page row of the current band's top; 0 in vector mode.
LONG BandOffset(const PDEV* pdev);

// The current band on the page; the whole page in vector mode.
RECTL BandOnPage(const PDEV* pdev);

// A bitmap copy or stretch in raster mode: the target (band coordinates)
// and the clip moved to the page, one image per clip piece inside the band.
// The source is the point pptlSrc with the target's size, or the rectangle
// prclSrc while a stretch runs (bStretchBlt 1).
BOOL DownLoadSurface(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc, RECTL* prclSrc,
                     PDEV* pdev);

}  // namespace vdra::pclxl
