// TrueType and raster fonts sent to the printer as PCL XL soft fonts: the
// cache of five fonts per device, their font headers (TrueType outlines or
// bitmaps), SetFont with the simulation attributes, and the characters a
// string needs. A soft font is known by its name; a glyph's character code
// is its glyph handle.
#pragma once

#include <cstddef>

#include "../common/truetype_tables.h"
#include "pdev.h"
#include "platform/fonts.h"
#include "platform/gdi.h"

namespace vdra::pclxl {

// How a font travels.
enum DOWNLOAD_FORM : LONG {
    DOWNLOAD_BITMAP = 0,
    DOWNLOAD_OUTLINE = 1,
};

// flDLFont bit 0: the bitmap form.
inline constexpr FLONG DLFONT_BITMAP = 0x1;
// The most glyph handles a soft font keeps: character codes are 16-bit.
inline constexpr ULONG XL_MAX_FONT_GLYPHS = 0xFFFF;
// The handle that stands for "no glyph": a string holding it is refused.
inline constexpr HGLYPH XL_NO_GLYPH = 0xFFFF;
// A font-header block's data travels in a 16-bit length; table data goes in
// blocks of this size and one remainder block.
inline constexpr ULONG XL_FONT_BLOCK = 32768;

// Finds or creates the soft font of the font object in that form, makes it
// current with its attributes and downloads the string's glyphs the printer
// lacks. FALSE when the engine gives no metrics, transform or glyph
// handles, when a new font's arrays or header cannot be had (the printer
// then has no such font and nothing names it), or when the string holds
// the handle 0xFFFF.
BOOL DownLoadFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, DOWNLOAD_FORM form);

// The cached soft font of the font object in that form, or NULL. Only
// fonts whose header the printer has are found.
PDLFONT FindDownloadedFont(PDEV* pdev, FONTOBJ* pfo, DOWNLOAD_FORM form);

// The TrueType font header: FontName, FontFormat, BeginFontHeader, the
// blocks and EndFontHeader. FALSE, nothing sent, when the font file, its
// member or its tables cannot be had; FALSE too when the stream failed.
BOOL DumpTrueTypeGlobalData_XL(PDEV* pdev, IFIMETRICS* pifi, FONTOBJ* pfo, PDLFONT pdlf);
// The bitmap font header at the device's resolution.
BOOL DumpBitmapGlobalData_XL(PDEV* pdev, FONTOBJ* pfo, PDLFONT pdlf);

// Fills adwMappedIndex with the glyph index of each handle (the handle
// itself) and wCmapState (4 for a Unicode format-4 cmap). FALSE when the
// font file, the member, its records or a cmap are missing.
BOOL MapCharCodesToGlyphIndex(PDEV* pdev, FONTOBJ* pfo, PDLFONT pdlf);

// SetFont and the character attributes of the soft font, then the string's
// glyphs that are not yet downloaded between BeginChar and EndChar.
BOOL AddCharsToFont(PDEV* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, STROBJ* pstro, PDLFONT pdlf, DOWNLOAD_FORM form);

// One TrueType character under code h, and its composite components. FALSE
// when the font file is missing or the glyph cannot be sent.
BOOL DownloadType15Char(PDEV* pdev, FONTOBJ* pfo, PDLFONT pdlf, HGLYPH hg);

// The components of a composite glyph, each a character whose code and
// glyph index are both its glyph index, followed down to a bounded depth
// with cycles cut. FALSE when a component has no glyph data.
BOOL HandleCompositeGlyph(PDEV* pdev, const FONT_VIEW& file, const BYTE* glyph, ULONG length, const char* faceName);

// CharSize of a point size (24.8) at the device's resolution: whole points
// times dpi / 72.
FLOATL SoftFontCharSize(const PDEV* pdev, LONG pointSize);

// The blocks a table of that download length goes in: 2 x (length >> 16)
// of 32768 bytes, then the rest (0 bytes when the length is a multiple of
// 65536). Returns the number of blocks written to sizes (room for max).
std::size_t TableBlockSizes(ULONG downloadLength, ULONG* sizes, std::size_t max);

// Removes the font from the printer when it has it (FontName and
// RemoveFont) and frees its arrays; the entry is zeroed.
void RemoveSoftFont(PDEV* pdev, DLFONT& font);

// Frees the arrays of every entry without writing anything.
void ReleaseSoftFontArrays(PDEV* pdev);

}  // namespace vdra::pclxl
