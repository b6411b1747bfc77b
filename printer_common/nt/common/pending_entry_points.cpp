// Renderer entry points whose rendering is not built yet in either driver:
// each refuses with its failure value, so that nothing claims to have
// printed.
#include "../common/ddi.h"

BOOL DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return FALSE;
}
