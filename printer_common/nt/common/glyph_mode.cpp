// Resident and TrueType fonts alike come to the driver as glyph bitmaps.
#include "ddi.h"

ULONG DrvGetGlyphMode(DHPDEV /*dhpdev*/, FONTOBJ* /*pfo*/) { return FO_GLYPHBITS; }
