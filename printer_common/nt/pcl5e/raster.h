// Images as PCL raster graphics: the source of a bit-block transfer
// halftoned into a 1-bit staging buffer, sent one clip rectangle at a time,
// rows compressed with delta-row compression (PCL method 3).
#pragma once

#include "pdev.h"
#include "platform/bitmaps.h"
#include "platform/gdi.h"

namespace vdra::pcl5e {

// Fills the 2^bpp-entry colour table of a source of 8 bits per pixel or
// fewer: the translation vector where there is one (entries it lacks stay
// black), else the source palette (likewise), else a grey ramp. The table
// must be zeroed. Returns the number of entries (0 above 8 bits).
ULONG FillSourceColorTable(XLATEOBJ* pxlo, ULONG bpp, ULONG* pulTable);

// Halftones the source rectangle of psoSrc (its top a row index in storage
// order) scaled to the target rectangle into the zeroed staging buffer that
// pbm describes. Both rectangles are normalised in place. FALSE when the
// target is not a valid device, the source has no bits, or the source header
// cannot be allocated; a source the halftoner refuses leaves the buffer
// white and gives TRUE.
BOOL BuildMonoBitmap(SURFOBJ* psoTrg, SURFOBJ* psoSrc, XLATEOBJ* pxlo, RECTL* prclTrg, RECTL* prclSrc, BYTE* pjBuffer,
                     BITMAP* pbm);

// Sends the part of the staging buffer that the clip rectangle leaves
// visible as one PCL raster image at its place on the page. cjWidthBytes is
// the staging row length, cRows its height, cxWidth its width (the target's).
// TRUE when the closing command was written.
BOOL SendMonoBitmap(const RECTL* prclClip, const RECTL* prclTrg, const BYTE* pjBuffer, LONG cjWidthBytes, LONG cRows,
                    PDEV* pdev, LONG cxWidth);

// Opens a raster image of rows x columns dots at the cursor (ESC*r#T,
// ESC*r#S, ESC*r1A) and chooses its compression: delta rows, or rows as
// they stand. FALSE when a command cannot be written.
BOOL StartRasterImage(PDEV* pdev, LONG rows, LONG columns, bool delta);

// Closes the raster image (ESC*r0C); also after a row that failed, so that
// the printer never stays in raster graphics.
BOOL EndRasterImage(PDEV* pdev);

// Shifts a row in place so that the pixel at visibleLeft comes first; the
// row must hold one byte more than the visible pixels need.
void ShiftRowForClip(LONG left, LONG width, BYTE* row, LONG visibleLeft);

// Sends one row of a raster image (ESC*b#W): as it stands, or, when delta,
// compressed against the seed row, which it then replaces. *ppjCompressed
// holds the last compressed row; the caller frees it with GlobalFree. FALSE
// when compression fails or a repeated row cannot be written.
BOOL SendRasterRow(PDEV* pdev, const BYTE* pjRow, BYTE* pjSeed, BYTE** ppjCompressed, LONG rowBytes, bool delta);

// Delta-row compression of n bytes against the seed row. Returns 1 and sets
// *pbIdentical when the row equals the seed (no buffer then); otherwise 1
// with the compressed bytes in a block of n + n / 8 + 1 bytes that the
// caller frees with GlobalFree. 0 when that block cannot be allocated.
LONG CompressDeltaRow(const BYTE* seed, const BYTE* row, LONG n, BYTE** ppjOut, LONG* pcjOut, BOOL* pbIdentical);

}  // namespace vdra::pcl5e
