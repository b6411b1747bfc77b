// Black-and-white halftoning: the 12 x 12 clustered-dot screen of a PDEV's
// density, its 128 grey fill cells, and the scaling halftoner that turns a
// rectangle of a bitmap of any depth into 1 bit per pixel (set bit = ink,
// leftmost pixel in the most significant bit, rows top first).
#pragma once

#include "pdev.h"
#include "platform/bitmaps.h"

namespace vdra::pcl5e {

struct DITHER_TABLE {
    SHORT cCells;
    BYTE tone[DITHER_CELLS];
    SHORT cWidth;
    BYTE order[DITHER_CELLS];
};

extern const DITHER_TABLE DitherTable;

// Rebuilds the PDEV's thresholds and grey cells from its density.
void BuildDitherMatrix(PDEV* pdev);

// Halftones the source rectangle (left, top in storage order, width,
// height) of the bitmap described by pbmi and its colour table, scaled to
// cxDst x cyDst, into pjBuffer, which pbmDst describes and which the caller
// has zeroed. The dither origin is where the destination lies on the page
// and fixes the phase of the screen. A source rectangle reaching past the
// bitmap keeps its scale: the destination pixels that map outside the
// bitmap are not drawn. Returns 0, or -1 (the buffer untouched) when the
// work record cannot be allocated, the bit count is not 1, 4, 8, 16, 24 or
// 32, or the destination does not fit the buffer.
LONG HalftoneStretchDIB(const PDEV* pdev, BITMAP* pbmDst, LONG xDitherOrg, LONG yDitherOrg, LONG cxDst, LONG cyDst,
                        LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc, const void* pvSrcBits,
                        const BITMAPINFOHEADER* pbmi, BYTE* pjBuffer);

}  // namespace vdra::pcl5e
