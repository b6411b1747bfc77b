// DrvTextOut of the PCL XL driver: the road of each string, the resident
// font's selection and the glyph runs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "../common/ddi.h"
#include "../common/device_fonts.h"
#include "../common/sprintf.h"
#include "../common/text_helpers.h"
#include "brushes.h"
#include "debug_trace.h"
#include "platform/engine.h"
#include "platform/objects.h"
#include "platform/system.h"
#include "state_cache.h"
#include "text.h"
#include "xl_device_fonts.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

constexpr ULONG BLACK = 0;
constexpr ULONG NO_SOLID_COLOR = 0xFFFFFFFF;
constexpr UINT CODE_PAGE_ANSI = 1252;
// Characters of the symbol range print as their low byte.
constexpr WCHAR SYMBOL_FIRST = 0xF000;
constexpr WCHAR SYMBOL_LAST = 0xF0FF;
constexpr WCHAR FIRST_CONVERTED = 0x100;

XL_STATE_CACHE& Cache(PDEV* pdev) { return pdev->dm.dmPrivate.XL_STATE_CACHE; }

ULONG SolidColor(const BRUSHOBJ* pbo) {
    if (pbo == nullptr || pbo->iSolidColor == NO_SOLID_COLOR) {
        return BLACK;
    }
    return pbo->iSolidColor;
}

bool FaceIsJapanese(const char* face) {
    for (int row = 0; row < NUM_JAPANESE_FONTS; ++row) {
        if (std::strcmp(face, JapaneseFontTable.ansi[row].name) == 0 ||
            std::strcmp(face, JapaneseFontTable.shiftJis[row].name) == 0) {
            return true;
        }
    }
    return false;
}

bool CharactersInRange(const STROBJ* pstro, const IFIMETRICS* pifi) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
        const WCHAR c = pstro->pwszOrg[i];
        if (c < pifi->wcFirstChar || c > pifi->wcLastChar) {
            return false;
        }
    }
    return true;
}

bool Vertical(const char* face) { return face != nullptr && face[0] == '@'; }

void SetWritingMode(PDEV* pdev, bool vertical) {
    XL_STATE_CACHE& cache = Cache(pdev);
    const BYTE mode = vertical ? 1 : 0;
    if (cache.bWritingMode != mode) {
        cache.bWritingMode = mode;
        XL_AttrUByte(pdev->pStream, mode, attr::WritingMode);
        XL_WriteOperator(pdev->pStream, op::SetCharAttributes);
    }
}

void SetBold(PDEV* pdev, bool bold) {
    XL_STATE_CACHE& cache = Cache(pdev);
    const BYTE value = bold ? 1 : 0;
    if (cache.bCharBold != value) {
        cache.bCharBold = value;
        XL_AttrReal32(pdev->pStream, bold ? TEXT_BOLD_VALUE : 0.0f, attr::CharBoldValue);
        XL_WriteOperator(pdev->pStream, op::SetCharBoldValue);
    }
}

void SetShear(PDEV* pdev, bool italic) {
    XL_STATE_CACHE& cache = Cache(pdev);
    const BYTE value = italic ? 1 : 0;
    if (cache.bCharShear != value) {
        cache.bCharShear = value;
        XL_AttrReal32XY(pdev->pStream, italic ? TEXT_ITALIC_SHEAR : 0.0f, 0.0f, attr::CharShear);
        XL_WriteOperator(pdev->pStream, op::SetCharShear);
    }
}

void SetAngle(PDEV* pdev, LONG angle) {
    XL_STATE_CACHE& cache = Cache(pdev);
    if (cache.iCharAngle != angle) {
        cache.iCharAngle = angle;
        XL_AttrSInt16(pdev->pStream, angle, attr::CharAngle);
        XL_WriteOperator(pdev->pStream, op::SetCharAngle);
    }
}

// A y moved onto the page by the band offset, kept in 32 bits.
LONG Moved(LONG y, LONG offset) {
    return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(y) + offset, INT32_MIN, INT32_MAX));
}

// A 16-bit field of the advance between two glyph origins.
SHORT Advance(LONG from, LONG to) { return static_cast<SHORT>(XL_Low16(static_cast<long long>(to) - from)); }

void FreeBlock(void* block) {
    if (block != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(block));
    }
}

// Walks the string's glyphs, the whole array or batch by batch, with the
// characters alongside; FALSE when the engine's enumeration fails or a run
// does.
template <typename RUN>
BOOL ForEachRun(STROBJ* pstro, RUN run) {
    const WCHAR* characters = pstro->pwszOrg;
    if (pstro->pgp != nullptr) {
        return run(pstro->cGlyphs, pstro->pgp, characters);
    }
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        more = STROBJ_bEnum(pstro, &count, &glyphs);
        if (more == static_cast<BOOL>(DDI_ERROR)) {
            return FALSE;
        }
        if (glyphs == nullptr) {
            count = 0;
        }
        if (count != 0 && !run(count, glyphs, characters)) {
            return FALSE;
        }
        if (characters != nullptr) {
            characters += count;
        }
    }
    return TRUE;
}

}  // namespace

const std::array<const char*, NUM_XL_DEVICE_FONTS> DeviceFontFaceNames = [] {
    std::array<const char*, NUM_XL_DEVICE_FONTS> names{};
    for (int row = 0; row < NUM_DEVICE_FONTS; ++row) {
        names[static_cast<std::size_t>(row)] = DeviceFontTypefaceTable[row].name;
    }
    for (int row = 0; row < NUM_JAPANESE_FONTS; ++row) {
        names[static_cast<std::size_t>(NUM_DEVICE_FONTS + row)] = JapaneseFontTable.ansi[row].name;
    }
    return names;
}();

void GetPointSize(PDEV* pdev, FONTOBJ* pfo) {
    DebugTrace("Entering GetPointSize.\n");
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) {
        DebugTrace("Fn FONTOBJ_pxoGetXform failed\n");
        pdev->iFontPointSize = -1;
        return;
    }
    XFORMOBJ_iGetXform(pxo, &pdev->xfFont);
    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    if (pifi == nullptr) {
        DebugTrace("Fn FONTOBJ_pifi failed\n");
        pdev->iFontPointSize = -1;
        return;
    }
    POINTL em{0, pifi->fwdUnitsPerEm};
    POINTFIX fx{};
    const LONG quality = pdev->dm.dmPublic.dmPrintQuality > 0 ? pdev->dm.dmPublic.dmPrintQuality : pdev->iResolution;
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &em, &fx) || quality <= 0) {
        pdev->iFontPointSize = -1;
        return;
    }
    const LONG length = GetVectorLength(fx.x, fx.y);
    pdev->iFontPointSize = length > INT32_MAX / 16 ? -1 : MulDiv(length * 16, 72, quality);
    DebugTrace("Exiting GetPointSize.\n");
}

USHORT ResidentCharCode(WCHAR c) {
    if (c < FIRST_CONVERTED) {
        return c;
    }
    if (c >= SYMBOL_FIRST && c <= SYMBOL_LAST) {
        return static_cast<USHORT>(c & 0xFF);
    }
    char out[2] = {0, 0};
    EngWideCharToMultiByte(CODE_PAGE_ANSI, &c, sizeof(WCHAR), out, 1);
    return static_cast<BYTE>(out[0]);
}

BOOL MakeDeviceFontEsc(PDEV* pdev, FONTOBJ* pfo, const FONTSELECTINFO& selection) {
    DebugTrace("Entering MakeDeviceFontEsc\n");
    const LONG p = pdev->iFontPointSize;
    const LONG points = (p >> 8) + ((p & 0xFF) >= 128 ? 1 : 0);
    // A resident face the tables do not hold has no name to select.
    LONG row = 0;
    if (selection.bSubstituted != 0) {
        row = selection.iTableIndex;
    } else if (pfo->iFace >= 1 && pfo->iFace <= static_cast<ULONG>(NUM_DEVICE_FONTS)) {
        row = static_cast<LONG>(pfo->iFace) - 1;
    } else {
        return FALSE;
    }
    if (row < 0 || row >= NUM_DEVICE_FONTS) {
        return FALSE;
    }
    char select[XL_SELECT_STRING_SIZE];
    GetDeviceFontSelectString(pdev, row + 1, select);
    const LONG symbolSet = GetSymbolSetValue(select);
    const FLOATL size = static_cast<FLOATL>(pdev->iResolution) * static_cast<FLOATL>(points) / 72.0f;
    const char* name = XLDeviceFontNames[row];
    if (XL_CheckFontCache(pdev, name, size, symbolSet) == 1) {
        XL_SetFont(pdev->pStream, name, XL_FONT_NAME_LENGTH, size, symbolSet);
    }
    SetBold(pdev, (pfo->flFontType & FO_SIM_BOLD) != 0);
    SetShear(pdev, (pfo->flFontType & FO_SIM_ITALIC) != 0);
    SetAngle(pdev, 0);
    DebugTrace("Exiting MakeDeviceFontEsc\n");
    return TRUE;
}

LONG TextAngle(const XFORML& xf) {
    if (xf.eM12 == 0.0f) {
        return xf.eM11 < 0.0f ? 180 : 0;
    }
    if (xf.eM11 == 0.0f) {
        return xf.eM12 > 0.0f ? 270 : 90;
    }
    auto d = static_cast<LONG>(std::atan(xf.eM12 / xf.eM11) * 180.0f / 3.14159265f);
    if (xf.eM11 < 0.0f) {
        d += 180;
    }
    LONG a = 360 - d;
    if (a > 360) {
        a -= 360;
    }
    return a;
}

BOOL XL_OutputText(PDEV* pdev, FONTOBJ* pfo, const BYTE* codes, const SHORT* xSpacing, const SHORT* ySpacing,
                   ULONG count, const GLYPHPOS* pgp, TEXT_FONT_KIND kind, DOWNLOAD_FORM form, BOOL oneByte,
                   const char* face) {
    XL_STREAM* stream = pdev->pStream;
    XL_STATE_CACHE& cache = Cache(pdev);
    const XFORML& xf = pdev->xfFont;
    FLOATL scale = 1.0f;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) {
        DebugTrace("FONTOBJ_pxoGetXform\n");
    } else {
        XFORML current{};
        const ULONG kindOfTransform = XFORMOBJ_iGetXform(pxo, &current);
        const bool scaled = kindOfTransform == GX_SCALE || kindOfTransform == GX_GENERAL;
        if (scaled && ((kind == TEXT_FONT_SOFT && form == DOWNLOAD_OUTLINE) || kind == TEXT_FONT_RESIDENT)) {
            const FLOATL num = Vertical(face) ? xf.eM12 : xf.eM11;
            const FLOATL den = Vertical(face) ? xf.eM21 : xf.eM22;
            if (den != 0.0f) {
                scale = std::fabs(num / den);
            }
        }
    }
    if (scale == 0.0f || !std::isfinite(scale)) {
        scale = 1.0f;
    }
    if (cache.fCharScaleX != scale || cache.fCharScaleY != 1.0f) {
        cache.fCharScaleX = scale;
        cache.fCharScaleY = 1.0f;
        XL_AttrReal32XY(stream, scale, 1.0f, attr::CharScale);
        XL_WriteOperator(stream, op::SetCharScale);
    }
    // Bitmap glyphs come already turned.
    const bool bitmapGlyphs = kind == TEXT_FONT_SOFT && form == DOWNLOAD_BITMAP;
    const LONG angle = bitmapGlyphs ? 0 : TextAngle(xf);
    if (count == 0) {
        return TRUE;
    }
    SetAngle(pdev, angle);
    XL_AttrSInt16XY(stream, XL_Low16(pgp[0].ptl.x), XL_Low16(Moved(pgp[0].ptl.y, XL_BandOffset(pdev))), attr::Point);
    XL_WriteOperator(stream, op::SetCursor);

    bool horizontal = angle == 0;
    bool smallAdvances = true;
    for (ULONG i = 0; i < count; ++i) {
        horizontal = horizontal && ySpacing[i] == 0;
        smallAdvances = smallAdvances && xSpacing[i] >= 0 && xSpacing[i] <= 0xFF;
    }
    if (oneByte) {
        XL_AttrUByteArray(stream, codes, count, attr::TextData);
    } else {
        XL_WriteUInt16Array(stream, reinterpret_cast<const USHORT*>(codes), count);
        XL_WriteAttributeId(stream, attr::TextData);
    }
    if (horizontal && smallAdvances) {
        XL_WriteUByteArrayFromWide(stream, reinterpret_cast<const USHORT*>(xSpacing), count);
        XL_WriteAttributeId(stream, attr::XSpacingData);
    } else {
        XL_AttrSInt16Array(stream, xSpacing, count, attr::XSpacingData);
    }
    if (!horizontal) {
        XL_AttrSInt16Array(stream, ySpacing, count, attr::YSpacingData);
    }
    XL_WriteOperator(stream, op::Text);
    return TRUE;
}

BOOL DrawGlyphs(PDEV* pdev, ULONG count, const GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, const WCHAR* pwsz,
                const FONTSELECTINFO& selection, const char* face, TEXT_FONT_KIND kind, DOWNLOAD_FORM form) {
    DebugTrace("Entering DrawGlyphs\n");
    if (count == 0) {
        return TRUE;
    }
    if (pgp == nullptr) {
        return FALSE;
    }
    // A run longer than an array can hold goes as several, each from its
    // own first glyph.
    if (count > XL_MAX_ARRAY_COUNT) {
        for (ULONG start = 0; start < count; start += static_cast<ULONG>(XL_MAX_ARRAY_COUNT)) {
            const auto n = static_cast<ULONG>(std::min<std::size_t>(XL_MAX_ARRAY_COUNT, count - start));
            if (!DrawGlyphs(pdev, n, pgp + start, pfo, pstro, pwsz != nullptr ? pwsz + start : nullptr, selection, face,
                            kind, form)) {
                return FALSE;
            }
        }
        return TRUE;
    }
    const std::size_t codeBytes = 2 * std::size_t{count} + 2;
    auto* codes = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, codeBytes));
    auto* wide = reinterpret_cast<USHORT*>(GlobalAlloc(GPTR, codeBytes));
    auto* xSpacing = reinterpret_cast<SHORT*>(GlobalAlloc(GPTR, sizeof(SHORT) * count));
    auto* ySpacing = reinterpret_cast<SHORT*>(GlobalAlloc(GPTR, sizeof(SHORT) * count));
    auto release = [&] {
        FreeBlock(codes);
        FreeBlock(wide);
        FreeBlock(xSpacing);
        FreeBlock(ySpacing);
    };
    if (codes == nullptr || wide == nullptr) {
        DebugTrace("DrawGlyphs MEMALLOC");
        release();
        return FALSE;
    }
    if (xSpacing == nullptr || ySpacing == nullptr) {
        DebugTrace(kind == TEXT_FONT_SOFT ? "TrueType Fonts: Unable to allocate HP_pXSpacingData / HP_pYSpacingData\n"
                                          : "Device Fonts: Unable to allocate HP_pXSpacingData\n");
        release();
        return FALSE;
    }
    bool oneByte = true;
    if (kind == TEXT_FONT_SOFT) {
        DebugTrace("DrawGlyphs - TrueType font\n");
        const DLFONT* font = FindDownloadedFont(pdev, pfo, form);
        if (font == nullptr) {
            release();
            return FALSE;
        }
        SetWritingMode(pdev, Vertical(font->szFaceName));
        oneByte = font->cFontGlyphs < 256;
        for (ULONG i = 0; i < count; ++i) {
            if (pgp[i].hg == XL_NO_GLYPH) {
                release();
                return FALSE;
            }
            wide[i] = static_cast<USHORT>(pgp[i].hg & 0xFFFF);
        }
    } else {
        DebugTrace("DrawGlyphs - Device font\n");
        SetWritingMode(pdev, Vertical(face));
        oneByte = selection.bSubstituted == 0 || pwsz == nullptr;
        for (ULONG i = 0; i < count; ++i) {
            wide[i] = oneByte ? static_cast<USHORT>(pgp[i].hg & 0xFF) : ResidentCharCode(pwsz[i]);
        }
    }
    for (ULONG i = 0; i < count; ++i) {
        if (oneByte) {
            codes[i] = static_cast<BYTE>(wide[i] & 0xFF);
        } else {
            std::memcpy(codes + 2 * i, &wide[i], sizeof(USHORT));
        }
        const bool last = i + 1 == count;
        xSpacing[i] = last ? 0 : Advance(pgp[i].ptl.x, pgp[i + 1].ptl.x);
        ySpacing[i] = last ? 0 : Advance(pgp[i].ptl.y, pgp[i + 1].ptl.y);
    }
    XL_OutputText(pdev, pfo, codes, xSpacing, ySpacing, count, pgp, kind,
                  kind == TEXT_FONT_RESIDENT ? DOWNLOAD_BITMAP : form, oneByte ? TRUE : FALSE, face);
    release();
    DebugTrace("Exiting DrawGlyphs\n");
    return TRUE;
}

BOOL DownloadTextAsGraphics(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, RECTL* /*prclOpaque*/, BRUSHOBJ* pboFore,
                            BRUSHOBJ* /*pboOpaque*/, POINTL* /*pptlOrg*/, MIX /*mix*/) {
    XL_STREAM* stream = pdev->pStream;
    const LONG offset = XL_BandOffset(pdev);
    bool sent = false;
    ForEachRun(pstro, [&](ULONG count, const GLYPHPOS* glyphs, const WCHAR*) -> BOOL {
        // Text with a pattern brush prints black, as on the other roads.
        PCL_SetRGBColor(pdev, SolidColor(pboFore));
        XL_SetROPCached(pdev, TEXT_GRAPHICS_ROP);
        for (ULONG i = 0; i < count; ++i) {
            HGLYPH hg = glyphs[i].hg;
            GLYPHDATA* pgd = nullptr;
            if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&pgd)) != 1 || pgd == nullptr ||
                pgd->gdf.pgb == nullptr) {
                DebugTrace("FONTOBJ_cGetGlyphs IN DownloadTextAsGraphics\n");
                return TRUE;
            }
            const GLYPHBITS* pgb = pgd->gdf.pgb;
            const LONG cx = pgb->sizlBitmap.cx;
            const LONG cy = pgb->sizlBitmap.cy;
            if (cx < 1 || cy < 1) {
                DebugTrace("Invalid GLYPHBITS!\n");
                return TRUE;
            }
            sent = true;
            if (cx > 0xFFFF || cy > 0xFFFF) {
                continue;
            }
            const std::size_t rowBytes = (static_cast<std::size_t>(cx) + 7) / 8;
            const std::size_t stride = (rowBytes + 3) / 4 * 4;
            const std::size_t size = stride * static_cast<std::size_t>(cy);
            auto* buffer = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, size));
            if (buffer == nullptr) {
                continue;
            }
            for (LONG row = 0; row < cy; ++row) {
                std::memcpy(buffer + stride * static_cast<std::size_t>(row),
                            pgb->aj + rowBytes * static_cast<std::size_t>(row), rowBytes);
            }
            const long long x = static_cast<long long>(glyphs[i].ptl.x) + pgb->ptlOrigin.x;
            const long long y = static_cast<long long>(offset) + glyphs[i].ptl.y + pgb->ptlOrigin.y;
            XL_AttrSInt16XY(stream, XL_Low16(x), XL_Low16(y), attr::Point);
            XL_WriteOperator(stream, op::SetCursor);
            XL_BeginImage(stream, enums::ColorMapping::eDirectPixel, enums::ColorDepth::e1Bit, cx, cy, cx, cy);
            XL_ReadImage(stream, cy, 0, 4, static_cast<std::int64_t>(size));
            XL_WriteEmbeddedData(stream, buffer, size);
            XL_WriteOperator(stream, op::EndImage);
            FreeBlock(buffer);
        }
        return TRUE;
    });
    DebugTrace("Exiting DownloadTextAsGraphics\n");
    return sent ? TRUE : FALSE;
}

}  // namespace vdra::pclxl

using namespace vdra;
using namespace vdra::pclxl;

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    DebugTrace("Entering DrvTextOut\n");
    if (pso == nullptr || pstro == nullptr || pfo == nullptr) {
        return FALSE;
    }
    PDEV* pdev = PdevOf(CoreOf(pso->dhpdev));
    if (!bValidatePDEV(pdev) || pdev->pStream == nullptr) {
        return FALSE;
    }
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;

    BOOL forced = FALSE;
    if (priv.TrueTypeMode != 0) {
        forced = TRUE;
    } else if (IsGlyphIndex(pstro, pfo)) {
        forced = TRUE;
        // Glyph-index text has no characters to substitute; from now on the
        // engine does the resident fonts' work.
        pdev->cDeviceFonts = 0;
    }
    const bool scaledPage =
        priv.iPagesPerSheet != 1 || priv.iZoom != 100 || (priv.bFitToPaper != 0 && priv.iFitMode != 0);
    DOWNLOAD_FORM form = DOWNLOAD_OUTLINE;
    if ((priv.TrueTypeMode == 2 || priv.TrueTypeMode == 3) && !scaledPage) {
        DebugTrace("TrueTypeMode - Bitmap\n");
        form = DOWNLOAD_BITMAP;
    } else {
        DebugTrace("TrueTypeMode - Outline\n");
    }
    TEXT_FONT_KIND kind = TEXT_FONT_OTHER;
    if ((pfo->flFontType & FO_TYPE_DEVICE) != 0 && priv.TrueTypeMode == 0) {
        DebugTrace("Device Font\n");
        kind = TEXT_FONT_RESIDENT;
    } else if ((pfo->flFontType & FO_TYPE_TRUETYPE) != 0) {
        DebugTrace("True Type Font\n");
        kind = TEXT_FONT_SOFT;
    } else {
        DebugTrace("Open Type Font or Raster Font\n");
        form = DOWNLOAD_BITMAP;
    }

    // Band coordinates go to the printer as page coordinates; the engine's
    // objects stay as they are.
    const LONG offset = XL_BandOffset(pdev);
    XL_SetROPCached(pdev, TEXT_ROP);
    const RECTL page{0, 0, static_cast<LONG>(std::min<ULONG>(pdev->ulHorzRes, INT32_MAX)),
                     static_cast<LONG>(std::min<ULONG>(pdev->ulVertRes, INT32_MAX))};
    if (!SetClip(pco, &page, pdev, pco != nullptr ? offset : 0)) {
        return FALSE;
    }

    if (form == DOWNLOAD_BITMAP) {
        kind = TEXT_FONT_SOFT;
        if (priv.TrueTypeMode == 3 &&
            DownloadTextAsGraphics(pdev, pstro, pfo, prclOpaque, pboFore, pboOpaque, pptlOrg, mix)) {
            return TRUE;
        }
    }
    if (prclOpaque != nullptr) {
        const RECTL opaque{prclOpaque->left, prclOpaque->top, prclOpaque->right - 1, prclOpaque->bottom - 1};
        XL_FillRectangle(pdev, pboOpaque, &opaque, TEXT_ROP, offset);
    }
    PCL_SetRGBColor(pdev, SolidColor(pboFore));

    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    if (pifi == nullptr) {
        DebugTrace("FONTOBJ_pifi\n");
        return FALSE;
    }
    char faceWithMark[FACE_NAME_SIZE];
    AnsiFaceName(pifi, faceWithMark);
    const char* face = faceWithMark[0] == '@' ? faceWithMark + 1 : faceWithMark;

    if (!forced && FaceIsJapanese(face)) {
        // Japanese faces always travel as soft fonts.
        kind = TEXT_FONT_SOFT;
        forced = TRUE;
    }
    FONTSELECTINFO selection{};
    // A string without characters is never substituted.
    if (priv.bFontSubstitution == 1 && !forced && pstro->pwszOrg != nullptr) {
        const bool charSetFits = pifi->jWinCharSet == 0 || pifi->jWinCharSet == 2 || pifi->jWinCharSet == 255;
        if (charSetFits && CharactersInRange(pstro, pifi)) {
            for (int row = 0; row < NUM_DEVICE_FONTS; ++row) {
                if (std::strcmp(face, DeviceFontFaceNames[static_cast<std::size_t>(row)]) == 0) {
                    selection.bSubstituted = 1;
                    selection.iTableIndex = row;
                    kind = TEXT_FONT_RESIDENT;
                    break;
                }
            }
        }
    }

    DebugTrace("Entering SelectFont\n");
    GetPointSize(pdev, pfo);
    if (kind == TEXT_FONT_RESIDENT) {
        DebugTrace("Select Font - Device font\n");
        if (!MakeDeviceFontEsc(pdev, pfo, selection)) {
            return FALSE;
        }
        DebugTrace("Select Font - Device font over \n");
    } else {
        DebugTrace("Select Font - TT font\n");
        if (!DownLoadFont(pdev, pfo, pstro, form)) {
            DebugTrace("Error DownloadFont");
            return FALSE;
        }
        DebugTrace("Exiting SelectFont\n");
    }

    const BOOL drawn = ForEachRun(pstro, [&](ULONG count, const GLYPHPOS* glyphs, const WCHAR* characters) -> BOOL {
        return DrawGlyphs(pdev, count, glyphs, pfo, pstro, characters, selection, faceWithMark, kind, form);
    });
    if (!drawn) {
        return FALSE;
    }

    if (prclExtra != nullptr) {
        for (const RECTL* r = prclExtra; r->left != 0 || r->top != 0 || r->right != 0 || r->bottom != 0; ++r) {
            XL_FillRectangle(pdev, pboFore, r, TEXT_ROP, offset);
        }
    }
    DebugTrace("Exiting DrvTextOut\n");
    return pdev->pStream->sError == XL_ERROR_NONE ? TRUE : FALSE;
}
