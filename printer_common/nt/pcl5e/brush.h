// Brushes as PCL patterns: realisation of the engine's brushes, the grey
// cells and brush bitmaps downloaded as user-defined patterns, the printer's
// cross-hatches, and PCL rectangle fills.
#pragma once

#include "pdev.h"
#include "platform/gdi.h"

namespace vdra::pcl5e {

inline constexpr LONG GREY_PATTERN_ID_BASE = 10;
inline constexpr LONG BRUSH_PATTERN_ID = 501;
inline constexpr ULONG SOLID_COLOR_NONE = 0xFFFFFFFF;

// A realised brush, in engine memory. The pattern bits follow the fields
// (rows top first, each padded to 4 bytes), the palette (0x00BBGGRR) sits at
// its offset from the record's start. A hatch has the fields only.
struct DEVBRUSH {
    LONG cx;
    LONG cy;
    LONG iBitsPerPixel;
    LONG flBitmap;
    LONG cjBits;
    LONG cPalette;
    LONG dpPalette;
    LONG iKind;  // 1 ... 6: the PCL cross-hatch; BRUSH_PATTERN_ID: a pattern bitmap
};
static_assert(sizeof(DEVBRUSH) == 32);

// The header of a user-defined pattern as this driver sends it; multi-byte
// fields big-endian.
struct PCLPATTERNHEADER {
    BYTE bFormat;  // 20: with resolution
    BYTE bContinuation;
    BYTE bPixelEncoding;  // 1 bit per pixel
    BYTE bReserved;
    BYTE abHeight[2];
    BYTE abWidth[2];
    BYTE abXResolution[2];
    BYTE abYResolution[2];
};
static_assert(sizeof(PCLPATTERNHEADER) == 12);

// Results of PCL_SetBrushPattern.
enum BRUSH_PATTERN_RESULT : LONG {
    BRUSH_PATTERN_FAILED = -1,       // no brush or realisation, or the id write failed
    BRUSH_PATTERN_WRITE_FAILED = 0,  // a grey cell's download failed after its id
    BRUSH_PATTERN_HATCH = 3,         // the cross-hatch id was written
    BRUSH_PATTERN_GREY_NEW = 4,      // the grey cell was downloaded now; its id is current
    BRUSH_PATTERN_GREY_CACHED = 5,   // downloaded before; nothing written
    BRUSH_PATTERN_BITMAP = BRUSH_PATTERN_ID,
};

// The grey level (0 ... 127) of a device colour.
LONG GreyLevelOf(ULONG color);

// Defines or identifies the brush's pattern and sends its id.
LONG PCL_SetBrushPattern(PDEV* pdev, BRUSHOBJ* pbo, BOOL bEnlarge);

// Halftones a pattern brush (three times its size with bEnlarge) and sends
// it as the data of the current pattern id.
BOOL DownLoadBrushPattern(PDEV* pdev, const DEVBRUSH* pdb, BOOL bEnlarge);

// Makes the brush the current pattern: 0 for solid black or white, -1 on
// failure, otherwise the PCL_SetBrushPattern result.
LONG SelectCurrentPattern(PDEV* pdev, BRUSHOBJ* pbo);

// Rectangle fills in page dots: solid black (0) or white (0xFFFFFF), or with
// a brush (color its iSolidColor).
BOOL PCL_FillRectBlackWhite(ULONG color, const RECTL* prcl, PDEV* pdev);
BOOL PCL_FillRectWithBrush(ULONG color, const RECTL* prcl, PDEV* pdev, BRUSHOBJ* pbo);

}  // namespace vdra::pcl5e
