// Bit-block transfers: DrvBitBlt, DrvStretchBlt and DrvCopyBits (declared
// with the other entries in common/ddi.h) choose by raster operation and
// graphics mode between a PCL raster image, an HP-GL/2 or PCL pattern fill
// and the engine's own drawing.
#pragma once

#include <cstdint>

#include "../common/wide_rect.h"
#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pcl5e {

// The pattern-copy operations 0xF0 and 0x0F.
BOOL PatCopyBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4, PDEV* pdev);

// Bytes per row of the 1-bit staging buffer of a target w pixels wide: whole
// bytes, rounded up to an even count.
inline constexpr LONG StagingRowBytes(LONG w) {
    const LONG bytes = (w + 7) / 8;
    return bytes + (bytes & 1);
}

// The rectangle of a source for the halftoner, whose rows count in storage
// order: from the source point (x, y) for a target w x h, top-down or
// bottom-up. In 64 bits: a source point far out plus the target's size
// does not fit 32.
WIDE_RECT SourceRectFromPoint(const SURFOBJ* psoSrc, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);

}  // namespace vdra::pcl5e
