// The resident fonts as the text and watermark code see them: the name
// tables matched against face names, and the records the font queries fill
// from the loaded metric records.
#pragma once

#include <cstddef>

#include "pdev_core.h"
#include "platform/fonts.h"
#include "platform/gdi.h"
#include "platform/types.h"

namespace vdra {

inline constexpr std::size_t DEVFONT_NAME_SIZE = 50;

struct DEVFONTTYPEFACE {
    char name[DEVFONT_NAME_SIZE];  // zero-padded ANSI face name
    LONG typeface;                 // PCL typeface number
};

struct DEVFONTTYPEFACEW {
    WCHAR name[DEVFONT_NAME_SIZE];
    LONG typeface;
};

// Row n - 1 is resident font n.
extern const DEVFONTTYPEFACE DeviceFontTypefaceTable[NUM_DEVICE_FONTS];

inline constexpr int NUM_JAPANESE_FONTS = 4;
inline constexpr std::size_t JAPANESE_SELECT_STRING_SIZE = 500;

// The four Japanese resident fonts, in the same order in every form. They
// have no metric records and are never offered to the engine.
struct JAPANESE_FONT_TABLE {
    DEVFONTTYPEFACE ansi[NUM_JAPANESE_FONTS];
    DEVFONTTYPEFACE shiftJis[NUM_JAPANESE_FONTS];
    DEVFONTTYPEFACEW japaneseScript[NUM_JAPANESE_FONTS];
    DEVFONTTYPEFACEW latinScript[NUM_JAPANESE_FONTS];
};

extern const JAPANESE_FONT_TABLE JapaneseFontTable;
extern const char JapaneseFontSelectStrings[NUM_JAPANESE_FONTS][JAPANESE_SELECT_STRING_SIZE];

// Glyph handles are the codes 0..255 of a resident font.
inline constexpr HGLYPH NUM_DEVICE_FONT_GLYPHS = 256;

// The advance widths of codes 0..255 in font units, or NULL for a font
// number that is not loaded.
const USHORT* GetAusCharWidths(PDEV_CORE* pdev, ULONG font);

// Refills the font's 256 widths from its record; does nothing for a font
// number that is not loaded.
void FillDeviceFontWidths(PDEV_CORE* pdev, ULONG font);

// Rebuilds the font's IFIMETRICS in its buffer from the record and the
// widths; NULL for a font number that is not loaded.
IFIMETRICS* FillupIFIMETRICSStruct(PDEV_CORE* pdev, ULONG font);

// The advance and ink extent of glyph hg of pfo in 28.4 device units. 0, or
// -1 (pgd untouched) when the engine gives no transform or no metrics, the
// font or glyph is outside the tables, or a value leaves 32 bits.
LONG FillupGLYPHDATAStruct(PDEV_CORE* pdev, FONTOBJ* pfo, HGLYPH hg, GLYPHDATA* pgd);

// The metrics of pfo's realisation, the record zeroed first. 0, or -1 (pdm
// untouched) as above.
LONG FillupDeviceMetricsStruct(PDEV_CORE* pdev, FONTOBJ* pfo, FD_DEVICEMETRICS* pdm);

}  // namespace vdra
