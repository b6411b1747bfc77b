// Bit-block transfers of the PCL XL driver: DrvBitBlt, DrvStretchBlt and
// DrvCopyBits (declared with the other entries in common/ddi.h) sort each
// ROP3 by the operands it uses into rectangle fills with a brush and images
// of the source, with the brush first where both are used.
#pragma once

#include "../pcl5e/rops.h"
#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pclxl {

enum class XL_ROP_CLASS {
    Black,                // 0x00
    White,                // 0xFF
    DestinationOnly,      // 0xAA
    DestinationInverted,  // 0x55
    PatternCopy,          // 0xF0
    PatternDestination,   // pattern, no source (0x0F included)
    Source,               // source, no pattern
    PatternSource,        // pattern and source
};

constexpr XL_ROP_CLASS ClassifyXlRop3(BYTE r) {
    switch (r) {
        case 0x00:
            return XL_ROP_CLASS::Black;
        case 0xFF:
            return XL_ROP_CLASS::White;
        case 0xAA:
            return XL_ROP_CLASS::DestinationOnly;
        case 0x55:
            return XL_ROP_CLASS::DestinationInverted;
        case 0xF0:
            return XL_ROP_CLASS::PatternCopy;
        default:
            break;
    }
    const bool pattern = Rop3UsesPattern(r);
    const bool source = Rop3UsesSource(r);
    if (pattern && source) {
        return XL_ROP_CLASS::PatternSource;
    }
    return source ? XL_ROP_CLASS::Source : XL_ROP_CLASS::PatternDestination;
}

// Pattern copy: the target filled with the brush, its pattern at three
// times its size.
BOOL PatCopyBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4, PDEV* pdev);

// Pattern and destination: the brush, then a rectangle under the ROP in
// force.
BOOL PatternRopBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                   POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4, PDEV* pdev);

}  // namespace vdra::pclxl
