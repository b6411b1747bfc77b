// TrueType fonts sent to the printer as PCL soft fonts: the cache of five
// downloaded fonts per device, their headers (scalable and bitmap), the
// character downloads, and the codes the text path prints them under.
#pragma once

#include "../common/softfont_lookup.h"
#include "../common/truetype_tables.h"
#include "pdev.h"
#include "platform/fonts.h"

namespace vdra::pcl5e {

// How a TrueType font travels.
enum DOWNLOAD_FORM : LONG {
    DOWNLOAD_BITMAP = 0,
    DOWNLOAD_OUTLINE = 1,
};

// Glyph handle h is downloaded under code h + 29.
inline constexpr ULONG SOFTFONT_CODE_OFFSET = 29;
// The highest handle whose code fits the 65536 codes.
inline constexpr ULONG SOFTFONT_LAST_HANDLE = 0xFFFF - SOFTFONT_CODE_OFFSET;
// Codes of 256 and up are given 16-bit codes from 0x8000 to 0xFFFE; 0xFFFF
// is the code of composite components.
inline constexpr USHORT SOFTFONT_FIRST_WIDE_CODE = 0x8000;
inline constexpr USHORT SOFTFONT_LAST_WIDE_CODE = 0xFFFE;
inline constexpr USHORT SOFTFONT_COMPONENT_CODE = 0xFFFF;
// pwCodeMap's entry for a code not given a 16-bit code.
inline constexpr USHORT SOFTFONT_NO_CODE = 0x20;
// The largest value field of one character download; larger bitmaps go on
// in continuation blocks.
inline constexpr ULONG SOFTFONT_BLOCK_LIMIT = 32767;
inline constexpr ULONG SOFTFONT_CODE_COUNT = 65536;

// Finds or creates the soft font of the font object, makes it current,
// downloads the string's glyphs the printer lacks and leaves the font
// selected. FALSE when the engine gives no metrics or transform, when a new
// font cannot be had, or when the string holds the handle 0xFFFF.
BOOL DownLoadFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, DOWNLOAD_FORM form);

// The cached soft font of the font object in that form, or NULL.
PDLFONT FindDownloadedFont(PDEV* pdev, FONTOBJ* pfo, DOWNLOAD_FORM form);

BOOL AddCharsToFont(PDEV* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, STROBJ* pstro, PDLFONT pdlf, DOWNLOAD_FORM form,
                    BOOL bNewFont);

// "\e)s68W" and the 68-byte bitmap font header.
BOOL SendBitmapFontHeader(PDEV* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, IFIMETRICS* pifi);

// Fills adwMappedIndex (the handle itself) and wCmapState.
void MapCharCodesToGlyphIndex(PDEV* pdev, FONTOBJ* pfo, PDLFONT pdlf);

// One glyph as a class-15 character under code (h + 29), and its composite
// components. FALSE when the font file is missing or the glyph is not
// downloadable.
BOOL DownloadType15Char(PDEV* pdev, FONTOBJ* pfo, PDLFONT pdlf, ULONG code, HGLYPH hg);

// The components of a composite glyph, each a class-15 character under the
// component code, followed down to a bounded depth with cycles cut.
BOOL HandleCompositeGlyph(PDEV* pdev, const FONT_VIEW& file, const BYTE* glyph, ULONG length, const char* faceName);

// The byte that makes the character data from its size field through the
// checksum add up to a multiple of 256.
BYTE GetCharDataChecksum(const BYTE* data, ULONG length, USHORT glyphId);

// Removes every soft font from the printer and empties the cache.
void DeleteDownloadedFonts(PDEV* pdev);
// Frees the cache's arrays without writing anything.
void ReleaseDownloadedFonts(PDEV* pdev);

// What the text path prints for a glyph of a downloaded font: true with the
// code and whether it takes two bytes (high byte first); false when the
// handle has no code in the font (past the code space), so the character
// is printed as one that cannot be mapped.
bool SoftFontCode(const DLFONT* pdlf, HGLYPH hg, USHORT& code, bool& twoBytes);

// ---- The scalable font header ----------------------------------------------------

// The PCL style, stroke weight and width codes of a TrueType face.
USHORT TrueTypeStyle(USHORT fsSelection, bool hasWidthClass, USHORT usWidthClass);
BYTE TrueTypeStrokeWeight(USHORT usWinWeight);

// Builds the 72-byte format-16 descriptor and sends the whole header;
// sends nothing when the font file or its member is missing or unusable.
// TRUE when a header went out whole.
BOOL SendTrueTypeFontHeader(PDEV* pdev, FONTOBJ* pfo, IFIMETRICS* pifi, const char* faceName);
BOOL SendTrueTypeGlobalData(PDEV* pdev, IFIMETRICS* pifi, FONTOBJ* pfo, const BYTE* descriptor, const char* faceName);

inline constexpr ULONG TRUETYPE_DESCRIPTOR_SIZE = 72;
inline constexpr ULONG BITMAP_FONT_HEADER_SIZE = 68;

}  // namespace vdra::pcl5e
