// Text helpers both drivers build unchanged.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

namespace vdra {

// Whether the string's glyph handles are the font's glyph indices rather
// than its characters: TrueType only, and true at the first glyph whose
// handle equals its own character. A string without characters counts as
// glyph indices.
BOOL IsGlyphIndex(STROBJ* pstro, FONTOBJ* pfo);

// The PCL symbol-set value of a select string's first escape ("\e(19U"
// gives 629); 0 when the string holds no symbol set.
LONG GetSymbolSetValue(const char* selectString);

}  // namespace vdra
