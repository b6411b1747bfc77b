// Text is not built yet in this driver: DrvTextOut refuses, so that nothing
// claims to have printed.
#include "../common/ddi.h"

BOOL DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return FALSE;
}
