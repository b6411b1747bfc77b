// The driver function table in the order the engine receives it. Both
// drivers build their table from this one list; the PCL XL driver has no
// dither query and leaves that entry out.
#pragma once

// Takes two macros, each called with an index and a function. No separators stand between the
// entries, so a macro passed in must bring its own comma, as VDRA_DDI_FN does. Passing
// VDRA_DDI_NONE as DITHER_ENTRY drops the dither query. A function added here reaches both tables.
#define VDRA_DDI_ENTRIES(ENTRY, DITHER_ENTRY)               \
    ENTRY(INDEX_DrvEnablePDEV, DrvEnablePDEV)               \
    ENTRY(INDEX_DrvResetPDEV, DrvResetPDEV)                 \
    ENTRY(INDEX_DrvCompletePDEV, DrvCompletePDEV)           \
    ENTRY(INDEX_DrvDisablePDEV, DrvDisablePDEV)             \
    ENTRY(INDEX_DrvEnableSurface, DrvEnableSurface)         \
    ENTRY(INDEX_DrvDisableSurface, DrvDisableSurface)       \
    ENTRY(INDEX_DrvTextOut, DrvTextOut)                     \
    ENTRY(INDEX_DrvQueryFont, DrvQueryFont)                 \
    ENTRY(INDEX_DrvQueryFontTree, DrvQueryFontTree)         \
    ENTRY(INDEX_DrvQueryFontData, DrvQueryFontData)         \
    ENTRY(INDEX_DrvGetGlyphMode, DrvGetGlyphMode)           \
    ENTRY(INDEX_DrvSendPage, DrvSendPage)                   \
    ENTRY(INDEX_DrvStartPage, DrvStartPage)                 \
    ENTRY(INDEX_DrvStartDoc, DrvStartDoc)                   \
    ENTRY(INDEX_DrvEndDoc, DrvEndDoc)                       \
    ENTRY(INDEX_DrvBitBlt, DrvBitBlt)                       \
    ENTRY(INDEX_DrvStretchBlt, DrvStretchBlt)               \
    ENTRY(INDEX_DrvCopyBits, DrvCopyBits)                   \
    ENTRY(INDEX_DrvLineTo, DrvLineTo)                       \
    ENTRY(INDEX_DrvStrokePath, DrvStrokePath)               \
    ENTRY(INDEX_DrvFillPath, DrvFillPath)                   \
    ENTRY(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath) \
    DITHER_ENTRY(INDEX_DrvDitherColor, DrvDitherColor)      \
    ENTRY(INDEX_DrvRealizeBrush, DrvRealizeBrush)           \
    ENTRY(INDEX_DrvStartBanding, DrvStartBanding)           \
    ENTRY(INDEX_DrvNextBand, DrvNextBand)

// The functions have different signatures, so each is cast to the generic PFN; the index beside it
// tells the engine how to call it, and a wrong pair would compile unnoticed.
#define VDRA_DDI_FN(index, function) DRVFN{index, reinterpret_cast<PFN>(&function)},
// Expands to nothing, comma included, so the table becomes one entry shorter and holds no null
// pointer.
#define VDRA_DDI_NONE(index, function)
