// The look-up of a downloaded soft font that both drivers share: their
// records differ, but each begins with DLFONT_HEAD.
#pragma once

#include <cstddef>

#include "pdev_core.h"

namespace vdra {

// flDLFont bit 0: the bitmap form.
inline constexpr FLONG DLFONT_BITMAP = 0x1;

// A slot left empty by a font that could not be made holds no font of the
// printer's (ids start at 1) and no arrays.
inline bool HoldsPrinterFont(const DLFONT_HEAD& font) { return font.iFontId != 0; }
inline bool IsEmptySlot(const DLFONT_HEAD& font) { return !HoldsPrinterFont(font) || font.DefinedGlyphs == nullptr; }

// The first of the cDLFontsUsed records (each recordSize bytes) that serves
// the font object in that form: an outline font serves its realisation and
// every size of its file with the same simulations; a bitmap font only its
// realisation. NULL when none does.
DLFONT_HEAD* FindDownloadedFontRecord(PDEV_CORE* pdev, FONTOBJ* pfo, bool bitmap, std::size_t recordSize);

}  // namespace vdra
