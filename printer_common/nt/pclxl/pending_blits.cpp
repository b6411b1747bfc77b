// The PCL XL driver's bit-block transfers and banded strokes are not built
// yet: each refuses, so that nothing claims to have printed and the engine
// draws instead.
#include "../common/ddi.h"
#include "paths.h"

BOOL DrvBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
    return FALSE;
}

BOOL DrvStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                   POINTL*, ULONG) {
    return FALSE;
}

BOOL DrvCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return FALSE; }

namespace vdra::pclxl {

BOOL BandStrokePath(PATHOBJ*, BRUSHOBJ*, PDEV*, LINEATTRS*) { return FALSE; }

}  // namespace vdra::pclxl
