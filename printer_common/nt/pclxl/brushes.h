// The graphics state every PCL XL drawing call sets up: grey levels and
// grey palettes, the brush and the pen (solid grey, none, or a downloaded
// raster pattern), rectangle fills and the clip.
//
// Band offsets: in raster mode the engine draws each band in band
// coordinates while the printer works in page coordinates. The functions
// that send coordinates take yOffset, added to every y they send; callers
// pass XL_BandOffset(pdev), which is 0 in vector mode.
#pragma once

#include <cstddef>

#include "../common/ddi.h"
#include "pdev.h"

namespace vdra::pclxl {

inline constexpr ULONG MAX_PALETTE_SIZE = 256;
inline constexpr LONG XL_PATTERN_ID = 10;
// The brush object's colour of a pattern (or hatch) brush.
inline constexpr ULONG XL_PATTERN_COLOR = 0xFFFFFFFF;

// The realised pattern brush, allocated with BRUSHOBJ_pvAllocRbrush. The
// data (rows top first, packed, no fill bytes) follow the header; the
// palette of device colours starts at ulPaletteOffset from the block's
// start, unaligned.
struct DEVBRUSH {
    ULONG cx;
    ULONG cy;
    // ColorDepth of the data: 0 (1 bit), 1 (4 bits), 2 (8 bits).
    ULONG ulColorDepth;
    ULONG cjBits;
    ULONG cPalette;
    ULONG ulPaletteOffset;
    ULONG ulPatternId;
};
// The data begin here; the palette one byte after the data.
inline constexpr std::size_t DEVBRUSH_DATA_OFFSET = 32;
inline constexpr std::size_t DEVBRUSH_EXTRA = 33;
static_assert(sizeof(DEVBRUSH) <= DEVBRUSH_DATA_OFFSET);

// (3 x red + 6 x green + blue) div 10 of a device colour 0x00BBGGRR.
constexpr BYTE GetGray(ULONG color) {
    return static_cast<BYTE>((3 * (color & 0xFF) + 6 * ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF)) / 10);
}

// The y offset of the band being drawn: (band top div 1100) x 1100 in
// raster mode, 0 in vector mode.
LONG XL_BandOffset(const PDEV* pdev);

// The low 16 bits of a coordinate, as the printer's sint16 fields take it.
constexpr LONG XL_Low16(long long value) {
    return static_cast<SHORT>(static_cast<USHORT>(static_cast<unsigned long long>(value) & 0xFFFF));
}

// Sends GrayLevel g with SetBrushSource unless the printer has that grey.
void XL_SetGrayBrushCached(PDEV* pdev, BYTE gray);

// The brush becomes the grey of a colour; the grey colour space is sent
// first when this sheet's is not known to be in force. TRUE.
BOOL PCL_SetRGBColor(PDEV* pdev, ULONG color);

// A grey palette colour space of cColors entries (the greys of the device
// colours of palette). FALSE, nothing written, for 0 or more than
// MAX_PALETTE_SIZE colours. The plain grey colour space is no longer in
// force afterwards.
BOOL PCL_SetPalette(PDEV* pdev, ULONG cColors, const ULONG* palette);
// The same, with exactly 2^ColorDepth entries (2, 16 or 256), as an indexed
// image or pattern of that depth needs: entries past cColors are black (what
// the engine gives for an index past its table), entries past 2^depth are
// dropped. FALSE also for a depth other than 0, 1 or 2.
BOOL PCL_SetPaletteForDepth(PDEV* pdev, ULONG cColors, const ULONG* palette, ULONG colorDepth);

// The brush of an engine brush object: NULL no brush, a solid colour its
// grey, a pattern brush its downloaded pattern (rop3 0xF0 draws patterns at
// three times their size). FALSE when a pattern cannot be had.
BOOL XL_SetBrushSource(PDEV* pdev, BRUSHOBJ* pbo, LONG rop3);
// The pen likewise, without the grey cache.
BOOL XL_SetPenSource(PDEV* pdev, BRUSHOBJ* pbo, LONG rop3);
BOOL SELECTPEN(PDEV* pdev, BRUSHOBJ* pbo, LONG rop3);
// Defines the brush's pattern as pattern XL_PATTERN_ID for the session.
BOOL XL_DownLoadRastPattern(PDEV* pdev, BRUSHOBJ* pbo, LONG rop3);

// Fills a rectangle with the brush, no outline. FALSE, and nothing drawn,
// when the brush cannot be set.
BOOL XL_FillRectangle(PDEV* pdev, BRUSHOBJ* pbo, const RECTL* rect, LONG rop3, LONG yOffset = 0);
// Fills a rectangle with the brush and ROP in force. FALSE for NULL.
BOOL Fill90Rop(PDEV* pdev, const RECTL* rect, LONG rop3, LONG yOffset = 0);
// A rectangle in the grey of a colour, pen and ROP untouched. The corners
// go out as given (not sorted). FALSE only for a NULL rectangle or PDEV.
BOOL XL_FillSolidRect(ULONG color, ULONG reserved, const RECTL* rect, PDEV* pdev, LONG yOffset = 0);

// Makes the printer's clip that of the clip object: the page for
// DC_TRIVIAL, its bounds for DC_RECT, its path for DC_COMPLEX; the
// rectangle without a clip object (and the page when there is neither).
// FALSE only when a complex clip's path cannot be had or written; the clip
// cache is then invalid. After a complex clip the pen is black and one
// pixel wide and the brush is null.
BOOL SetClip(CLIPOBJ* pco, const RECTL* rect, PDEV* pdev, LONG yOffset = 0);

}  // namespace vdra::pclxl
