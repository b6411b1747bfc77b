// Grey levels, palettes, brushes, pens, the realisation of pattern brushes
// and rectangle fills of the PCL XL driver.
#include "brushes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "debug_trace.h"
#include "platform/objects.h"
#include "state_cache.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

XL_STATE_CACHE& Cache(PDEV* pdev) { return pdev->dm.dmPrivate.XL_STATE_CACHE; }

// Entries of a palette for ColorDepth 0, 1 and 2; 0 for another depth.
ULONG PaletteEntriesForDepth(ULONG colorDepth) {
    switch (colorDepth) {
        case enums::ColorDepth::e1Bit:
            return 2;
        case enums::ColorDepth::e4Bit:
            return 16;
        case enums::ColorDepth::e8Bit:
            return 256;
        default:
            return 0;
    }
}

bool PaletteCountValid(ULONG cColors, const ULONG* palette) {
    return cColors != 0 && cColors <= MAX_PALETTE_SIZE && palette != nullptr;
}

void SendPalette(PDEV* pdev, const BYTE* greys, std::size_t count) {
    XL_SetPaletteColorSpace(pdev->pStream, greys, count);
    // A palette colour space replaces the plain grey one: a later solid grey
    // must send that again.
    pdev->bGraySpaceSet = 0;
}

void EnsureGraySpace(PDEV* pdev) {
    if (pdev->bGraySpaceSet != 1) {
        XL_SetGrayColorSpace(pdev->pStream);
        pdev->bGraySpaceSet = 1;
    }
}

// The box of a rectangle as the printer's sint16 fields take it, moved down
// by the band offset.
void WriteBox(XL_STREAM* s, const RECTL& r, LONG yOffset) {
    XL_AttrSInt16Box(s, XL_Low16(r.left), XL_Low16(static_cast<long long>(r.top) + yOffset), XL_Low16(r.right),
                     XL_Low16(static_cast<long long>(r.bottom) + yOffset), attr::BoundingBox);
}

void SendNullPen(XL_STREAM* s) {
    XL_AttrUByte(s, 0, attr::NullPen);
    XL_WriteOperator(s, op::SetPenSource);
}

// The realisation of a pattern brush, asked of the engine when the brush has
// none yet.
const DEVBRUSH* RealizedBrush(BRUSHOBJ* pbo) {
    if (pbo->pvRbrush == nullptr) {
        pbo->pvRbrush = BRUSHOBJ_pvGetRbrush(pbo);
    }
    return static_cast<const DEVBRUSH*>(pbo->pvRbrush);
}

LONG PatternIdOf(const BRUSHOBJ* pbo) {
    return static_cast<LONG>(static_cast<const DEVBRUSH*>(pbo->pvRbrush)->ulPatternId);
}

struct PatternFormat {
    ULONG bitsPerPixel;
    ULONG colorDepth;
};

bool FormatOf(ULONG iBitmapFormat, PatternFormat& format) {
    switch (iBitmapFormat) {
        case BMF_1BPP:
            format = {1, enums::ColorDepth::e1Bit};
            return true;
        case BMF_4BPP:
            format = {4, enums::ColorDepth::e4Bit};
            return true;
        case BMF_8BPP:
            format = {8, enums::ColorDepth::e8Bit};
            return true;
        case BMF_16BPP:
            format = {16, enums::ColorDepth::e8Bit};
            return true;
        case BMF_24BPP:
            format = {24, enums::ColorDepth::e8Bit};
            return true;
        case BMF_32BPP:
            format = {32, enums::ColorDepth::e8Bit};
            return true;
        default:
            return false;
    }
}

// The grey of one pixel of a 16-, 24- or 32-bit row.
BYTE PixelGray(const BYTE* pixel, ULONG bitsPerPixel, XLATEOBJ* pxlo) {
    if (bitsPerPixel == 16) {
        const ULONG value = static_cast<ULONG>(pixel[0]) | (static_cast<ULONG>(pixel[1]) << 8);
        return GetGray(pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, value) : value);
    }
    // Stored blue first.
    return static_cast<BYTE>((3 * static_cast<ULONG>(pixel[2]) + 6 * static_cast<ULONG>(pixel[1]) + pixel[0]) / 10);
}

// The pattern's rows can be read: each row's bytes lie within the row
// stride and every row within the bits the surface has.
bool PatternReadable(const SURFOBJ* pso, std::size_t rowBytes) {
    if (pso->pvScan0 == nullptr || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) {
        return false;
    }
    const auto stride = static_cast<std::size_t>(pso->lDelta < 0 ? -static_cast<long long>(pso->lDelta)
                                                                 : static_cast<long long>(pso->lDelta));
    if (rowBytes > stride && pso->sizlBitmap.cy > 1) {
        return false;
    }
    if (pso->cjBits != 0) {
        const auto rows = static_cast<unsigned long long>(pso->sizlBitmap.cy);
        const unsigned long long needed = (rows - 1) * stride + rowBytes;
        if (needed > pso->cjBits) {
            return false;
        }
    }
    return true;
}

}  // namespace

LONG XL_BandOffset(const PDEV* pdev) {
    if (pdev->dm.dmPrivate.iGraphicsMode == 0) {
        return 0;
    }
    return (pdev->rclBand.top / BAND_HEIGHT) * BAND_HEIGHT;
}

void XL_SetGrayBrushCached(PDEV* pdev, BYTE gray) {
    XL_STATE_CACHE& cache = Cache(pdev);
    if (cache.sGrayLevel != gray) {
        cache.sGrayLevel = gray;
        XL_AttrUByte(pdev->pStream, gray, attr::GrayLevel);
        XL_WriteOperator(pdev->pStream, op::SetBrushSource);
    }
}

BOOL PCL_SetRGBColor(PDEV* pdev, ULONG color) {
    EnsureGraySpace(pdev);
    XL_SetGrayBrushCached(pdev, GetGray(color));
    return TRUE;
}

BOOL PCL_SetPalette(PDEV* pdev, ULONG cColors, const ULONG* palette) {
    if (!PaletteCountValid(cColors, palette)) {
        DebugTrace("Exiting PCL_SetPalette. cColors > MAX_PALETTE_SIZE || cColors <=0. Return value FALSE\n");
        return FALSE;
    }
    BYTE greys[MAX_PALETTE_SIZE];
    for (ULONG i = 0; i < cColors; ++i) {
        greys[i] = GetGray(palette[i]);
    }
    SendPalette(pdev, greys, cColors);
    return TRUE;
}

BOOL PCL_SetPaletteForDepth(PDEV* pdev, ULONG cColors, const ULONG* palette, ULONG colorDepth) {
    const ULONG entries = PaletteEntriesForDepth(colorDepth);
    if (!PaletteCountValid(cColors, palette) || entries == 0) {
        DebugTrace("Exiting PCL_SetPalette. cColors > MAX_PALETTE_SIZE || cColors <=0. Return value FALSE\n");
        return FALSE;
    }
    BYTE greys[MAX_PALETTE_SIZE] = {};
    for (ULONG i = 0; i < cColors && i < entries; ++i) {
        greys[i] = GetGray(palette[i]);
    }
    SendPalette(pdev, greys, entries);
    return TRUE;
}

BOOL XL_DownLoadRastPattern(PDEV* pdev, BRUSHOBJ* pbo, LONG rop3) {
    const DEVBRUSH* brush = RealizedBrush(pbo);
    if (brush == nullptr) {
        DebugTrace("Exit XL_SetBrushSource : Null Realized Brush\n");
        return FALSE;
    }
    const LONG scale = rop3 == 0xF0 ? 3 : 1;
    const auto cx = static_cast<long long>(brush->cx);
    const auto cy = static_cast<long long>(brush->cy);
    // Sizes and destination travel as uint16.
    if (cx == 0 || cy == 0 || cx * scale > 0xFFFF || cy * scale > 0xFFFF) {
        DebugTrace("Exit XL_DownLoadRastPattern : pattern too large\n");
        return FALSE;
    }
    const BYTE* block = static_cast<const BYTE*>(pbo->pvRbrush);
    LONG mapping = enums::ColorMapping::eDirectPixel;
    if (brush->cPalette != 0) {
        ULONG palette[MAX_PALETTE_SIZE];
        const ULONG count = brush->cPalette <= MAX_PALETTE_SIZE ? brush->cPalette : 0;
        std::memcpy(palette, block + brush->ulPaletteOffset, sizeof(ULONG) * count);
        if (!PCL_SetPaletteForDepth(pdev, brush->cPalette, palette, brush->ulColorDepth)) {
            return FALSE;
        }
        mapping = enums::ColorMapping::eIndexedPixel;
    } else if (brush->ulColorDepth != enums::ColorDepth::e8Bit) {
        // Fewer than 8 bits without a colour table: the levels from black
        // to white.
        const ULONG entries = PaletteEntriesForDepth(brush->ulColorDepth);
        ULONG ramp[MAX_PALETTE_SIZE];
        for (ULONG i = 0; i < entries; ++i) {
            const ULONG grey = i * 255 / (entries - 1);
            ramp[i] = grey | (grey << 8) | (grey << 16);
        }
        if (!PCL_SetPaletteForDepth(pdev, entries, ramp, brush->ulColorDepth)) {
            return FALSE;
        }
        mapping = enums::ColorMapping::eIndexedPixel;
    } else {
        // Direct grey bytes need the plain grey colour space, not a palette
        // an earlier pattern or image left.
        EnsureGraySpace(pdev);
    }
    XL_STREAM* s = pdev->pStream;
    XL_BeginRastPattern(s, mapping, static_cast<LONG>(brush->ulColorDepth), static_cast<LONG>(cx),
                        static_cast<LONG>(cy), static_cast<LONG>(cx * scale), static_cast<LONG>(cy * scale),
                        static_cast<LONG>(brush->ulPatternId));
    XL_AttrUInt16(s, 0, attr::StartLine);
    XL_AttrUInt16(s, static_cast<LONG>(cy), attr::BlockHeight);
    XL_AttrUByte(s, enums::CompressMode::eNoCompression, attr::CompressMode);
    XL_AttrUByte(s, 1, attr::PadBytesMultiple);
    // The whole length: a pattern of 64 KiB or more is not cut to 16 bits.
    XL_AttrUInt32(s, brush->cjBits, attr::BlockByteLength);
    XL_WriteOperator(s, op::ReadRastPattern);
    XL_WriteEmbeddedData(s, block + DEVBRUSH_DATA_OFFSET, brush->cjBits);
    XL_WriteOperator(s, op::EndRastPattern);
    return TRUE;
}

BOOL XL_SetBrushSource(PDEV* pdev, BRUSHOBJ* pbo, LONG rop3) {
    if (pbo == nullptr) {
        XL_SetNullBrush(pdev->pStream);
        Cache(pdev).sGrayLevel = -1;
        return TRUE;
    }
    if (pbo->iSolidColor != XL_PATTERN_COLOR) {
        return PCL_SetRGBColor(pdev, pbo->iSolidColor);
    }
    if (!XL_DownLoadRastPattern(pdev, pbo, rop3)) {
        return FALSE;
    }
    XL_AttrSInt16(pdev->pStream, PatternIdOf(pbo), attr::PatternSelectID);
    XL_WriteOperator(pdev->pStream, op::SetBrushSource);
    Cache(pdev).sGrayLevel = -1;
    return TRUE;
}

BOOL XL_SetPenSource(PDEV* pdev, BRUSHOBJ* pbo, LONG rop3) {
    XL_STREAM* s = pdev->pStream;
    if (pbo == nullptr) {
        SendNullPen(s);
    } else if (pbo->iSolidColor != XL_PATTERN_COLOR) {
        // A grey under a palette colour space would be read as an index.
        EnsureGraySpace(pdev);
        XL_AttrUByte(s, GetGray(pbo->iSolidColor), attr::GrayLevel);
        XL_WriteOperator(s, op::SetPenSource);
    } else {
        if (!XL_DownLoadRastPattern(pdev, pbo, rop3)) {
            return FALSE;
        }
        XL_AttrSInt16(s, PatternIdOf(pbo), attr::PatternSelectID);
        XL_WriteOperator(s, op::SetPenSource);
    }
    return TRUE;
}

BOOL SELECTPEN(PDEV* pdev, BRUSHOBJ* pbo, LONG rop3) {
    DebugTrace("Entering SELECTPEN\n");
    const BOOL result = XL_SetPenSource(pdev, pbo, rop3);
    DebugTrace(result != FALSE ? "Exiting SELECTPEN. return value TRUE\n" : "Exiting SELECTPEN. return value FALSE\n");
    return result;
}

BOOL XL_FillRectangle(PDEV* pdev, BRUSHOBJ* pbo, const RECTL* rect, LONG rop3, LONG yOffset) {
    if (pdev == nullptr || rect == nullptr) {
        return FALSE;
    }
    XL_STREAM* s = pdev->pStream;
    SendNullPen(s);
    XL_AttrUInt16(s, 1, attr::PenWidth);
    XL_WriteOperator(s, op::SetPenWidth);
    if (!XL_SetBrushSource(pdev, pbo, rop3)) {
        return FALSE;
    }
    XL_WriteOperator(s, op::NewPath);
    WriteBox(s, *rect, yOffset);
    XL_WriteOperator(s, op::RectanglePath);
    XL_WriteOperator(s, op::PaintPath);
    return TRUE;
}

BOOL Fill90Rop(PDEV* pdev, const RECTL* rect, LONG /*rop3*/, LONG yOffset) {
    if (pdev == nullptr || rect == nullptr) {
        return FALSE;
    }
    SendNullPen(pdev->pStream);
    WriteBox(pdev->pStream, *rect, yOffset);
    XL_WriteOperator(pdev->pStream, op::Rectangle);
    return TRUE;
}

BOOL XL_FillSolidRect(ULONG color, ULONG /*reserved*/, const RECTL* rect, PDEV* pdev, LONG yOffset) {
    if (pdev == nullptr || rect == nullptr) {
        return FALSE;
    }
    XL_SetGrayColorSpace(pdev->pStream);
    pdev->bGraySpaceSet = 1;
    XL_SetGrayBrushCached(pdev, GetGray(color));
    WriteBox(pdev->pStream, *rect, yOffset);
    XL_WriteOperator(pdev->pStream, op::Rectangle);
    return TRUE;
}

}  // namespace vdra::pclxl

using namespace vdra;
using namespace vdra::pclxl;

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* /*psoMask*/, XLATEOBJ* pxlo,
                     ULONG /*iHatch*/) {
    DebugTrace("Entering DrvRealizeBrush\n");
    PDEV_CORE* core = psoTarget != nullptr && psoTarget->dhpdev != nullptr ? CoreOf(psoTarget->dhpdev) : nullptr;
    if (!bValidatePDEV(core)) {
        DebugTrace("Exiting DrvRealizeBrush. bValidatePDEV = FALSE\n");
        return FALSE;
    }
    if (pbo == nullptr) {
        return FALSE;
    }
    if (pbo->iSolidColor != XL_PATTERN_COLOR) {
        return TRUE;
    }
    PatternFormat format{};
    if (psoPattern == nullptr || !FormatOf(psoPattern->iBitmapFormat, format)) {
        pbo->pvRbrush = nullptr;
        return FALSE;
    }
    const auto cx = static_cast<std::size_t>(psoPattern->sizlBitmap.cx > 0 ? psoPattern->sizlBitmap.cx : 0);
    const auto cy = static_cast<std::size_t>(psoPattern->sizlBitmap.cy > 0 ? psoPattern->sizlBitmap.cy : 0);
    const bool packed = format.bitsPerPixel <= 8;
    // Source row bytes, and the bytes of one stored row.
    const std::size_t sourceRow = (cx * format.bitsPerPixel + 7) / 8;
    const std::size_t rowBytes = packed ? sourceRow : cx;
    // Its sizes go out as uint16, its length as uint32.
    if (cx == 0 || cy == 0 || cx > 0xFFFF || cy > 0xFFFF || !PatternReadable(psoPattern, sourceRow)) {
        DebugTrace("Exiting DrvRealizeBrush. pattern cannot be read\n");
        return FALSE;
    }
    ULONG paletteCount = 0;
    if (packed && pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0) {
        paletteCount = pxlo->cEntries;
        if (paletteCount > MAX_PALETTE_SIZE || (paletteCount != 0 && pxlo->pulXlate == nullptr)) {
            DebugTrace("Exiting DrvRealizeBrush. colour table unusable\n");
            return FALSE;
        }
    }
    const std::size_t bits = rowBytes * cy;
    const std::size_t size = DEVBRUSH_EXTRA + bits + sizeof(ULONG) * paletteCount;
    if (bits > 0xFFFFFFFFu - DEVBRUSH_EXTRA - sizeof(ULONG) * MAX_PALETTE_SIZE) {
        DebugTrace("Exiting DrvRealizeBrush. pattern too large\n");
        return FALSE;
    }
    auto* block = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(size)));
    if (block == nullptr) {
        DebugTrace("Exiting DrvRealizeBrush. pBrush == NULL\n");
        return FALSE;
    }
    BYTE* data = block + DEVBRUSH_DATA_OFFSET;
    const auto* top = static_cast<const BYTE*>(psoPattern->pvScan0);
    const std::size_t pixelBytes = format.bitsPerPixel / 8;
    for (std::size_t y = 0; y < cy; ++y) {
        // Top row first, whatever the storage order.
        const BYTE* row = top + static_cast<std::ptrdiff_t>(y) * psoPattern->lDelta;
        BYTE* out = data + y * rowBytes;
        if (packed) {
            std::memcpy(out, row, rowBytes);
        } else {
            for (std::size_t x = 0; x < cx; ++x) {
                out[x] = PixelGray(row + x * pixelBytes, format.bitsPerPixel, pxlo);
            }
        }
    }
    const std::size_t paletteOffset = DEVBRUSH_EXTRA + bits;
    if (paletteCount != 0) {
        std::memcpy(block + paletteOffset, pxlo->pulXlate, sizeof(ULONG) * paletteCount);
    }
    DEVBRUSH header{};
    header.cx = static_cast<ULONG>(cx);
    header.cy = static_cast<ULONG>(cy);
    header.ulColorDepth = format.colorDepth;
    header.cjBits = static_cast<ULONG>(bits);
    header.cPalette = paletteCount;
    header.ulPaletteOffset = static_cast<ULONG>(paletteOffset);
    header.ulPatternId = static_cast<ULONG>(XL_PATTERN_ID);
    std::memcpy(block, &header, sizeof(header));
    DebugTrace("Exiting DrvRealizeBrush\n");
    return TRUE;
}
