#include "brush.h"

#include <cstdint>
#include <cstring>

#include "../common/ddi.h"
#include "halftone.h"
#include "pcl_write.h"
#include "platform/bitmaps.h"
#include "platform/objects.h"
#include "platform/system.h"
#include "raster.h"

namespace vdra::pcl5e {
namespace {

// The printer's cross-hatch for each hatch style, HS_HORIZONTAL first.
constexpr LONG kHatchPatterns[HS_DDI_MAX] = {1, 2, 4, 3, 5, 6};
constexpr LONG kLastHatchPattern = 6;

// Pattern sides beyond this do not fit the signed 16-bit sizes the brush
// fields and the pattern header carry.
constexpr LONG kMaxPatternSide = 32767;

constexpr BYTE kGreyCellHeader[sizeof(PCLPATTERNHEADER)] = {20, 0, 1, 0, 0, 12, 0, 12, 0x02, 0x58, 0x02, 0x58};

struct PATTERN_FORMAT {
    ULONG iFormat;
    LONG bpp;
    LONG cPalette;
};

constexpr PATTERN_FORMAT kPatternFormats[] = {
    {BMF_1BPP, 1, 2}, {BMF_4BPP, 4, 16}, {BMF_8BPP, 8, 256}, {BMF_16BPP, 16, 0}, {BMF_24BPP, 24, 0}, {BMF_32BPP, 32, 0},
};

void PutBigEndian16(BYTE* at, LONG value) {
    at[0] = static_cast<BYTE>((value >> 8) & 0xFF);
    at[1] = static_cast<BYTE>(value & 0xFF);
}

bool IsSolid(const BRUSHOBJ* pbo) { return pbo->iSolidColor != SOLID_COLOR_NONE; }

// Takes the realisation already attached to the brush, or asks the engine, which may call
// DrvRealizeBrush for it. The block stays the engine's: callers read it and do not free it.
const DEVBRUSH* RealizationOf(BRUSHOBJ* pbo) {
    void* realization = pbo->pvRbrush != nullptr ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo);
    return static_cast<const DEVBRUSH*>(realization);
}

// Defines the grey cell of a level under its id; the cache entry is already
// set. BRUSH_PATTERN_FAILED or BRUSH_PATTERN_WRITE_FAILED when it did not
// go out whole.
LONG DownLoadGreyCell(PDEV* pdev, LONG level) {
    BuildDitherMatrix(pdev);
    auto* cell = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, GREY_CELL_BYTES));
    if (cell == nullptr) {
        return BRUSH_PATTERN_FAILED;
    }
    std::memcpy(cell, pdev->GreyPatterns[level], GREY_CELL_BYTES);
    LONG result = BRUSH_PATTERN_GREY_NEW;
    // The id comes first because the pattern data that follows is stored under the current id.
    // Level 127 takes id 137, well below the 501 of bitmap brushes.
    if (!PCL_WriteCommand(pdev, "\x1b*c%dG", level + GREY_PATTERN_ID_BASE)) {
        result = BRUSH_PATTERN_FAILED;
    } else if (!PCL_WriteCommand(pdev, "\x1b*c%dW", static_cast<LONG>(sizeof(kGreyCellHeader) + GREY_CELL_BYTES)) ||
               !PCL_Write(pdev, kGreyCellHeader, 8)) {
        result = BRUSH_PATTERN_WRITE_FAILED;
    } else {
        PCL_Write(pdev, kGreyCellHeader + 8, sizeof(kGreyCellHeader) - 8);
        if (!PCL_Write(pdev, cell, GREY_CELL_BYTES)) {
            result = BRUSH_PATTERN_WRITE_FAILED;
        }
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(cell));
    return result;
}

}  // namespace

// Weighs red, green and blue 3:6:1 and ignores the top byte. White sums to 10 * 255 = 2550, and
// 2550 / 20 gives level 127; pure red gives 765 / 20 = 38.
LONG GreyLevelOf(ULONG color) {
    const ULONG red = color & 0xFF;
    const ULONG green = (color >> 8) & 0xFF;
    const ULONG blue = (color >> 16) & 0xFF;
    return static_cast<LONG>((3 * red + 6 * green + blue) / 20);
}

// The result tells the caller what is left to do: a hatch, a bitmap or a new grey has had its id
// sent, a cached grey has not. Nothing is selected or drawn here. bEnlarge affects bitmap patterns
// alone.
LONG PCL_SetBrushPattern(PDEV* pdev, BRUSHOBJ* pbo, BOOL bEnlarge) {
    if (pdev == nullptr || pbo == nullptr) {
        return BRUSH_PATTERN_FAILED;
    }
    if (!IsSolid(pbo)) {
        const DEVBRUSH* pdb = RealizationOf(pbo);
        if (pdb == nullptr) {
            return BRUSH_PATTERN_FAILED;
        }
        if (!PCL_WriteCommand(pdev, "\x1b*c%dG", static_cast<SHORT>(pdb->iKind))) {
            return BRUSH_PATTERN_FAILED;
        }
        if (pdb->iKind <= kLastHatchPattern) {
            return BRUSH_PATTERN_HATCH;
        }
        // Bitmap brushes share one id, so the bits go out on each call and take the place of the
        // previous pattern.
        DownLoadBrushPattern(pdev, pdb, bEnlarge);
        return BRUSH_PATTERN_BITMAP;
    }
    LONG level;
    // A one-shot flag: it marks this brush's iSolidColor as a ready level, and clearing it makes
    // the next brush be read as a colour again.
    if (pdev->bWatermarkDone != 0) {
        pdev->bWatermarkDone = 0;
        // The watermark hands over a level; one outside the cells is clamped
        // rather than read past them.
        const ULONG value = pbo->iSolidColor;
        level = value > static_cast<ULONG>(GREY_LEVELS - 1) ? GREY_LEVELS - 1 : static_cast<LONG>(value);
    } else {
        level = GreyLevelOf(pbo->iSolidColor);
    }
    // Ids start at 10, so 0 in the cache can stand for a cell not yet downloaded.
    if (pdev->GreyPatternIdCache[level] != 0) {
        return BRUSH_PATTERN_GREY_CACHED;
    }
    pdev->GreyPatternIdCache[level] = level + GREY_PATTERN_ID_BASE;
    const LONG result = DownLoadGreyCell(pdev, level);
    if (result != BRUSH_PATTERN_GREY_NEW) {
        // A cell that did not go out whole is not remembered, so that no
        // later fill selects a pattern the printer was never given.
        pdev->GreyPatternIdCache[level] = 0;
    }
    return result;
}

BOOL DownLoadBrushPattern(PDEV* pdev, const DEVBRUSH* pdb, BOOL bEnlarge) {
    if (pdev == nullptr || pdb == nullptr || pdb->cx <= 0 || pdb->cy <= 0) {
        return FALSE;
    }
    const LONG factor = bEnlarge ? 3 : 1;
    const std::int64_t width = std::int64_t{pdb->cx} * factor;
    const std::int64_t height = std::int64_t{pdb->cy} * factor;
    if (width > 0xFFFF || height > 0xFFFF) {
        return FALSE;
    }
    const std::int64_t rowBytes = (width + 7) / 8;
    const std::int64_t length = rowBytes * height;
    // The byte count of a pattern travels as a PCL value, which stops at
    // 32767: a larger pattern cannot be sent whole, so it is refused rather
    // than sent with a count the printer would misread.
    if (length + static_cast<std::int64_t>(sizeof(PCLPATTERNHEADER)) > 32767) {
        return FALSE;
    }
    auto* data = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(length)));
    if (data == nullptr) {
        return FALSE;
    }
    const LONG cPalette = pdb->cPalette;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(
        GlobalAlloc(GPTR, sizeof(BITMAPINFOHEADER) + static_cast<SIZE_T>(cPalette) * sizeof(ULONG)));
    if (header == nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(data));
        return FALSE;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = pdb->cx;
    header->biHeight = -pdb->cy;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(pdb->iBitsPerPixel);
    const auto* bytes = reinterpret_cast<const BYTE*>(pdb);
    if (cPalette > 0) {
        std::memcpy(header + 1, bytes + pdb->dpPalette, static_cast<std::size_t>(cPalette) * sizeof(ULONG));
    }
    BITMAP bm{};
    bm.bmWidth = static_cast<LONG>(width);
    bm.bmHeight = static_cast<LONG>(height);
    bm.bmWidthBytes = static_cast<LONG>(rowBytes);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 1;
    BuildDitherMatrix(pdev);
    // The pattern's own origin is the phase: it halftones alike wherever it
    // is used.
    HalftoneStretchDIB(pdev, &bm, 0, 0, bm.bmWidth, bm.bmHeight, 0, 0, pdb->cx, pdb->cy, bytes + sizeof(DEVBRUSH),
                       header, data);
    PCLPATTERNHEADER pattern{};
    pattern.bFormat = 20;
    pattern.bPixelEncoding = 1;
    PutBigEndian16(pattern.abHeight, bm.bmHeight);
    PutBigEndian16(pattern.abWidth, bm.bmWidth);
    PutBigEndian16(pattern.abXResolution, 600);
    PutBigEndian16(pattern.abYResolution, 600);
    BOOL result = FALSE;
    if (PCL_WriteCommand(pdev, "\x1b*c%dW", static_cast<LONG>(length + static_cast<std::int64_t>(sizeof(pattern)))) &&
        PCL_Write(pdev, &pattern, sizeof(pattern))) {
        result = PCL_Write(pdev, data, static_cast<DWORD>(length));
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(header));
    GlobalFree(reinterpret_cast<HGLOBAL>(data));
    return result;
}

LONG SelectCurrentPattern(PDEV* pdev, BRUSHOBJ* pbo) {
    if (pdev == nullptr || pbo == nullptr) {
        return BRUSH_PATTERN_FAILED;
    }
    if (IsSolid(pbo)) {
        const ULONG rgb = pbo->iSolidColor & 0xFFFFFF;
        if (rgb == 0xFFFFFF || rgb == 0) {
            // The printer's own solid white or black.
            PCL_WriteCommand(pdev, "\x1b*v%dT", rgb == 0 ? 0 : 1);
            return 0;
        }
    }
    const LONG result = PCL_SetBrushPattern(pdev, pbo, FALSE);
    // A grey cell that did not go out whole is no pattern to select; its
    // result of 0 must not pass for the solid black or white above.
    if (result == BRUSH_PATTERN_FAILED || result == BRUSH_PATTERN_WRITE_FAILED) {
        return BRUSH_PATTERN_FAILED;
    }
    // A hatch returns 3 and a new grey cell 4, the very values of the PCL pattern type, so both
    // pass unchanged; the results 5 and 501 are mapped to 4 below.
    LONG type = result;
    if (result == BRUSH_PATTERN_GREY_CACHED) {
        // PCL_SetBrushPattern wrote nothing for a cached cell, and the current id may be another
        // pattern's by now.
        if (!PCL_WriteCommand(pdev, "\x1b*c%dG", pdev->GreyPatternIdCache[GreyLevelOf(pbo->iSolidColor)])) {
            return BRUSH_PATTERN_FAILED;
        }
        type = 4;
    } else if (result == BRUSH_PATTERN_BITMAP) {
        type = 4;
    }
    // Pattern type: 3 a cross-hatch, 4 a user-defined pattern.
    if (!PCL_WriteCommand(pdev, "\x1b*v%dT", type)) {
        return BRUSH_PATTERN_FAILED;
    }
    return result;
}

// Expects an ordered rectangle: the sides go out as right - left and bottom - top, without the
// swapping and the one-dot minimum of PCL_FillRectWithBrush. A colour other than 0 fills white.
BOOL PCL_FillRectBlackWhite(ULONG color, const RECTL* prcl, PDEV* pdev) {
    if (prcl == nullptr || pdev == nullptr) {
        return FALSE;
    }
    if (!PCL_WriteCommand(pdev, "\x1b*p%dx%dY", prcl->left, prcl->top)) {
        return FALSE;
    }
    PCL_WriteCommand(pdev, "\x1b*c%db%dA", prcl->bottom - prcl->top, prcl->right - prcl->left);
    PCL_WriteString(pdev, color == 0 ? "\x1b*c0P" : "\x1b*c1P");
    return TRUE;
}

// Accepts corners in either order: left 50 and right 20 give x 20 and a width of 30. Black and
// white do not touch pbo.
BOOL PCL_FillRectWithBrush(ULONG color, const RECTL* prcl, PDEV* pdev, BRUSHOBJ* pbo) {
    if (prcl == nullptr || pdev == nullptr) {
        return FALSE;
    }
    const LONG x = prcl->left < prcl->right ? prcl->left : prcl->right;
    const LONG y = prcl->top < prcl->bottom ? prcl->top : prcl->bottom;
    LONG w = prcl->right > prcl->left ? prcl->right - prcl->left : prcl->left - prcl->right;
    LONG h = prcl->bottom > prcl->top ? prcl->bottom - prcl->top : prcl->top - prcl->bottom;
    if (!PCL_WriteCommand(pdev, "\x1b*p%dx%dY", x, y)) {
        return FALSE;
    }
    // An empty side still prints one dot.
    PCL_WriteCommand(pdev, "\x1b*c%db%dA", h == 0 ? 1 : h, w == 0 ? 1 : w);
    if (color == 0) {
        PCL_WriteString(pdev, "\x1b*c0P");
    } else if (color == 0xFFFFFF) {
        PCL_WriteString(pdev, "\x1b*c1P");
    } else {
        const LONG result = PCL_SetBrushPattern(pdev, pbo, FALSE);
        if (result == BRUSH_PATTERN_GREY_CACHED) {
            PCL_WriteCommand(pdev, "\x1b*c%dG", pdev->GreyPatternIdCache[GreyLevelOf(pbo->iSolidColor)]);
            PCL_WriteString(pdev, "\x1b*v4T");
            PCL_WriteString(pdev, "\x1b*c5P");
        } else if (result == BRUSH_PATTERN_HATCH) {
            // The cross-hatch whose id went out becomes the current pattern.
            PCL_WriteCommand(pdev, "\x1b*v%dT", 3);
            PCL_WriteString(pdev, "\x1b*c5P");
        } else {
            // Fill with the user-defined pattern of the current id.
            PCL_WriteString(pdev, "\x1b*c4P");
        }
    }
    return TRUE;
}

}  // namespace vdra::pcl5e

using vdra::pcl5e::DEVBRUSH;

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* /*psoMask*/, XLATEOBJ* pxlo,
                     ULONG iHatch) {
    using namespace vdra::pcl5e;
    if (pbo == nullptr || psoTarget == nullptr || !vdra::bValidatePDEV(PdevOf(psoTarget->dhpdev))) {
        return FALSE;
    }
    if (IsSolid(pbo)) {
        // Nothing reads a solid brush's realisation; its colour says it all.
        return BRUSHOBJ_pvAllocRbrush(pbo, 0) != nullptr ? TRUE : FALSE;
    }
    if (iHatch < HS_DDI_MAX) {
        auto* pdb = static_cast<DEVBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(DEVBRUSH)));
        if (pdb == nullptr) {
            return FALSE;
        }
        pdb->iKind = kHatchPatterns[iHatch];
        pbo->pvRbrush = pdb;
        return TRUE;
    }
    const PATTERN_FORMAT* format = nullptr;
    if (psoPattern != nullptr) {
        for (const PATTERN_FORMAT& candidate : kPatternFormats) {
            if (candidate.iFormat == psoPattern->iBitmapFormat) {
                format = &candidate;
            }
        }
    }
    if (format == nullptr || psoPattern->pvScan0 == nullptr) {
        pbo->pvRbrush = nullptr;
        return FALSE;
    }
    const LONG cx = psoPattern->sizlBitmap.cx;
    const LONG cy = psoPattern->sizlBitmap.cy;
    if (cx <= 0 || cy <= 0 || cx > kMaxPatternSide || cy > kMaxPatternSide) {
        pbo->pvRbrush = nullptr;
        return FALSE;
    }
    const std::int64_t rowBytes = (std::int64_t{cx} * format->bpp + 7) / 8;
    const std::int64_t storedRow = (rowBytes + 3) / 4 * 4;
    const std::int64_t cjBits = storedRow * cy;
    const std::int64_t cjAll = std::int64_t{sizeof(DEVBRUSH)} + cjBits + std::int64_t{format->cPalette} * 4;
    if (cjAll > 0x7FFFFFFF) {
        pbo->pvRbrush = nullptr;
        return FALSE;
    }
    auto* pdb = static_cast<DEVBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(cjAll)));
    if (pdb == nullptr) {
        return FALSE;
    }
    pdb->iKind = BRUSH_PATTERN_ID;
    pdb->cx = cx;
    pdb->cy = cy;
    pdb->iBitsPerPixel = format->bpp;
    pdb->flBitmap = psoPattern->fjBitmap | BMF_TOPDOWN;
    pdb->cjBits = static_cast<LONG>(cjBits);
    pdb->cPalette = format->cPalette;
    pdb->dpPalette = static_cast<LONG>(static_cast<std::int64_t>(sizeof(DEVBRUSH)) + cjBits);
    auto* bits = reinterpret_cast<BYTE*>(pdb + 1);
    // Top row first, whatever the surface's storage order.
    const auto* source = static_cast<const BYTE*>(psoPattern->pvScan0);
    for (LONG y = 0; y < cy; ++y) {
        std::memcpy(bits + storedRow * y, source + static_cast<std::ptrdiff_t>(y) * psoPattern->lDelta,
                    static_cast<std::size_t>(rowBytes));
    }
    if (format->cPalette > 0) {
        FillSourceColorTable(pxlo, static_cast<ULONG>(format->bpp),
                             reinterpret_cast<ULONG*>(reinterpret_cast<BYTE*>(pdb) + pdb->dpPalette));
    }
    pbo->pvRbrush = pdb;
    return TRUE;
}
