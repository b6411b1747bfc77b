// The PCL XL image path: a rectangle of an engine bitmap of any depth as one
// grey image, indexed through a grey palette for 1, 4 and 8 bits, direct
// 8-bit grey for 16, 24 and 32 bits, its rows run-length encoded when that
// is shorter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pclxl {

// a x b / c truncated toward zero, the product in 128 bits: the sides of
// rectangles near the limits of 32 bits take 33 bits each. c must not be 0.
__extension__ typedef __int128 XL_WIDE_PRODUCT;
inline std::int64_t ScaleWide(std::int64_t a, std::int64_t b, std::int64_t c) {
    return static_cast<std::int64_t>(static_cast<XL_WIDE_PRODUCT>(a) * b / c);
}

// The run-length form of rows rows of stride bytes each, every row encoded
// on its own as (control, value) pairs: control 0 for one byte, 0xFF down to
// 0x82 for 2 to 127 equal bytes. The encoded length, or -1 when it would
// exceed capacity bytes.
std::int64_t CompressImage(const BYTE* src, BYTE* dst, std::size_t capacity, std::size_t stride, std::size_t rows);

// The colour space of an image of that many bits per pixel: grey for 16,
// 24 and 32 bits, else a grey palette of 2, 16 or 256 entries from the
// colour translation (a grey ramp without one).
BOOL PreparePrinterForImage(PDEV* pdev, XLATEOBJ* pxlo, ULONG bitsPerPixel);

// The source rectangle of pso as one image on the target rectangle, both in
// page coordinates. A target turned upside down takes the source's rows
// from the bottom up; one turned left to right is drawn unturned. A source
// rectangle reaching past the bitmap is cut to it and the target with it in
// proportion; nothing left is nothing sent (TRUE). FALSE for a format the
// image path does not know, a source without pixels, an image the wire's
// sizes cannot carry, or no memory.
BOOL SendBitmap(SURFOBJ* pso, XLATEOBJ* pxlo, const RECTL* prclDest, const RECTL* prclSrc, PDEV* pdev);

// The clip of the call, then the bitmap as one image: the source from the
// point pptlSrc with the target's size, or the rectangle prclSrc while a
// stretch runs (bStretchBlt 1). FALSE when the clip or the image cannot be
// sent.
BOOL DownLoadSurfaceUnbanded(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc,
                             RECTL* prclSrc, PDEV* pdev);

}  // namespace vdra::pclxl
