// The PCL XL driver's brush realisation is not built yet: it refuses, so
// that no brush claims to have been realised.
#include "../common/ddi.h"

BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return FALSE;
}
