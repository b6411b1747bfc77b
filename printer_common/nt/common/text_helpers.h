// Text helpers both drivers build unchanged.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"
#include "truetype_tables.h"

namespace vdra {

// Whether the string's glyph handles are the font's glyph indices rather
// than its characters: TrueType only, and true at the first glyph whose
// handle equals its own character. A string without characters counts as
// glyph indices.
BOOL IsGlyphIndex(STROBJ* pstro, FONTOBJ* pfo);

// The PCL symbol-set value of a select string's first escape ("\e(19U"
// gives 629); 0 when the string holds no symbol set.
LONG GetSymbolSetValue(const char* selectString);

// The metrics' face name in the ANSI code page, at most 79 bytes and
// always terminated, read only inside the metrics record; empty for no
// metrics.
void AnsiFaceName(const IFIMETRICS* pifi, char (&name)[FACE_NAME_SIZE]);

}  // namespace vdra
