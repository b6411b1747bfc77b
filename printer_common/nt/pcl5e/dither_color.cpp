// Colours are left to the driver's own halftoning.
#include "../common/ddi.h"

ULONG DrvDitherColor(DHPDEV /*dhpdev*/, ULONG /*iMode*/, ULONG /*rgb*/, ULONG* /*pul*/) { return DCR_HALFTONE; }
