#include "softfont_cache.h"

#include <algorithm>
#include <cstring>

#include "../common/softfont_lookup.h"
#include "../common/text_helpers.h"
#include "pcl_write.h"
#include "platform/engine.h"
#include "platform/objects.h"
#include "platform/system.h"

namespace vdra::pcl5e {
namespace {

constexpr FLONG kSimulations = FO_SIM_BOLD | FO_SIM_ITALIC;
constexpr SIZE_T kDefinedGlyphsBytes = 65536;
// Soft-font ids run down from the first one; past the last they start
// again, skipping the ids still in the cache.
constexpr LONG kLastSoftFontId = 1;
constexpr LONG kMaxPitch = 576;
// Composite components are followed at most this deep.
constexpr int kComponentDepth = 8;

// ---- Character descriptors --------------------------------------------------------------
constexpr BYTE kFormatTrueType = 15;
constexpr BYTE kClassTrueType = 15;
constexpr BYTE kTrueTypeDescriptorSize = 2;
constexpr ULONG kTrueTypeHeaderBytes = 8;
// The header, the reserved byte and the checksum around the glyph's bytes.
constexpr ULONG kTrueTypeOverhead = kTrueTypeHeaderBytes + 2;
constexpr BYTE kFormatBitmap = 4;
constexpr BYTE kClassBitmap = 1;
constexpr BYTE kBitmapDescriptorSize = 14;
constexpr ULONG kBitmapHeaderBytes = 16;
constexpr ULONG kContinuationHeaderBytes = 2;

DLFONT* Fonts(PDEV* pdev) { return static_cast<DLFONT*>(pdev->pDLFonts); }

LONG UsedSlots(const PDEV* pdev) { return std::clamp<LONG>(pdev->cDLFontsUsed, 0, DLFONT_SLOTS); }

void FreeArray(void* block) {
    if (block != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(block));
    }
}

void FreeSlot(DLFONT& font) {
    FreeArray(font.phgVector);
    FreeArray(font.DefinedGlyphs);
    FreeArray(font.adwMappedIndex);
    FreeArray(font.pwCodeMap);
    std::memset(&font, 0, sizeof(font));
}

void PutBe16(BYTE* p, ULONG value) {
    p[0] = static_cast<BYTE>(value >> 8);
    p[1] = static_cast<BYTE>(value);
}

bool IsDefined(const DLFONT& font, ULONG code) { return (font.DefinedGlyphs[code >> 3] & (1u << (code & 7))) != 0; }

void MarkDefined(DLFONT& font, ULONG code) {
    font.DefinedGlyphs[code >> 3] = static_cast<BYTE>(font.DefinedGlyphs[code >> 3] | (1u << (code & 7)));
}

// The code a character is downloaded under: c itself below 256, else the
// next 16-bit code, which pwCodeMap remembers. False when the 16-bit codes
// are used up.
bool TakeDownloadCode(DLFONT& font, ULONG code, ULONG& sent) {
    if (code < 256) {
        sent = code;
        return true;
    }
    if (font.wNextCode < SOFTFONT_FIRST_WIDE_CODE || font.wNextCode > SOFTFONT_LAST_WIDE_CODE) {
        return false;
    }
    sent = font.wNextCode;
    font.pwCodeMap[code] = font.wNextCode;
    ++font.wNextCode;
    return true;
}

LONG NextSoftFontId(PDEV* pdev) {
    const DLFONT* fonts = Fonts(pdev);
    for (int tries = 0; tries <= FIRST_SOFTFONT_ID; ++tries) {
        if (pdev->iNextDLFontId < kLastSoftFontId || pdev->iNextDLFontId > FIRST_SOFTFONT_ID) {
            pdev->iNextDLFontId = FIRST_SOFTFONT_ID;
        }
        const LONG id = pdev->iNextDLFontId--;
        bool inUse = false;
        for (LONG i = 0; i < UsedSlots(pdev); ++i) {
            inUse = inUse || (HoldsPrinterFont(fonts[i]) && fonts[i].iFontId == static_cast<ULONG>(id));
        }
        if (!inUse) {
            return id;
        }
    }
    return FIRST_SOFTFONT_ID;
}

// The length in dots of a font-unit vector at the font's transform.
LONG TransformedDots(XFORMOBJ* pxo, LONG x, LONG y) {
    POINTL in{x, y};
    POINTFIX out{};
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &out)) {
        return 0;
    }
    return GetVectorLength(out.x, out.y) >> 4;
}

USHORT Field16(LONG value) { return static_cast<USHORT>(std::clamp<LONG>(value, 0, 0xFFFF)); }

// Sends one class-15 character: the glyph's bytes under the code.
BOOL SendTrueTypeChar(PDEV* pdev, ULONG code, USHORT glyph, const BYTE* data, ULONG length) {
    BYTE header[kTrueTypeHeaderBytes] = {kFormatTrueType, 0, kTrueTypeDescriptorSize, kClassTrueType};
    PutBe16(header + 4, length + 4);
    PutBe16(header + 6, glyph);
    const BYTE trailer[2] = {0, GetCharDataChecksum(data, length, glyph)};
    return PCL_WriteCommand(pdev, "\x1b*c%dE", code) &&
                   PCL_WriteCommand(pdev, "\x1b(s%uW", length + kTrueTypeOverhead) &&
                   PCL_Write(pdev, header, sizeof(header)) && (length == 0 || PCL_Write(pdev, data, length)) &&
                   PCL_Write(pdev, trailer, sizeof(trailer))
               ? TRUE
               : FALSE;
}

// A glyph fits a class-15 character when its size field holds L + 4.
bool FitsTrueTypeChar(ULONG length) { return length <= 0xFFFFu - 4; }

// The components of one glyph, at the level (1 for a top glyph's own);
// chain holds the composites above them, depth of them.
BOOL SendComponents(PDEV* pdev, const FONT_VIEW& file, const BYTE* glyph, ULONG length, const char* faceName,
                    USHORT* chain, int depth, int level, int limit) {
    ULONG position = GLYPH_HEADER_SIZE;
    GLYPH_COMPONENT component{};
    do {
        if (!NextGlyphComponent(glyph, length, position, component)) {
            return TRUE;
        }
        ULONG componentLength = 0;
        const BYTE* data = GetGlyfData(file, &componentLength, component.glyph, faceName);
        if (data == nullptr) {
            return TRUE;
        }
        // A component already on the chain would repeat it for ever.
        const bool onChain = std::find(chain, chain + depth, component.glyph) != chain + depth;
        if (onChain || !FitsTrueTypeChar(componentLength)) {
            continue;
        }
        if (!SendTrueTypeChar(pdev, SOFTFONT_COMPONENT_CODE, component.glyph, data, componentLength)) {
            return FALSE;
        }
        if (level < limit && IsCompositeGlyph(data, componentLength)) {
            chain[depth] = component.glyph;
            if (!SendComponents(pdev, file, data, componentLength, faceName, chain, depth + 1, level + 1, limit)) {
                return FALSE;
            }
        }
    } while ((component.flags & COMPONENT_MORE) != 0);
    return TRUE;
}

int ComponentDepthLimit(const FONT_VIEW& file, const char* faceName) {
    const USHORT depth = MaxComponentDepth(file, faceName);
    return depth != 0 && depth < kComponentDepth ? depth : kComponentDepth;
}

BOOL SendComponentsOf(PDEV* pdev, const FONT_VIEW& file, const BYTE* glyph, ULONG length, const char* faceName,
                      const USHORT* top) {
    USHORT chain[kComponentDepth + 1] = {};
    int depth = 0;
    if (top != nullptr) {
        chain[depth++] = *top;
    }
    return SendComponents(pdev, file, glyph, length, faceName, chain, depth, 1, ComponentDepthLimit(file, faceName));
}

// One bitmap character: the first block with the descriptor, and
// continuation blocks for what one command cannot carry.
BOOL SendBitmapChar(PDEV* pdev, DLFONT& font, FONTOBJ* pfo, ULONG code, HGLYPH hg, LONG deltaX) {
    GLYPHDATA* pgd = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&pgd)) != 1 || pgd == nullptr ||
        pgd->gdf.pgb == nullptr) {
        return TRUE;
    }
    const GLYPHBITS* pgb = pgd->gdf.pgb;
    const LONG cx = pgb->sizlBitmap.cx;
    const LONG cy = pgb->sizlBitmap.cy;
    const std::int64_t left = pgb->ptlOrigin.x;
    const std::int64_t top = -static_cast<std::int64_t>(pgb->ptlOrigin.y);
    // Every descriptor field must hold its value.
    if (cx < 1 || cy < 1 || cx > 0xFFFF || cy > 0xFFFF || left < -0x8000 || left > 0x7FFF || top < -0x8000 ||
        top > 0x7FFF) {
        return TRUE;
    }
    if (deltaX == 0) {
        deltaX = static_cast<LONG>(4 * (2 * left + cx));
    }
    deltaX = std::clamp<LONG>(deltaX, -0x8000, 0x7FFF);
    ULONG sent = 0;
    if (!TakeDownloadCode(font, code, sent)) {
        return TRUE;
    }
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(cx) + 7) / 8;
    const std::uint64_t total = rowBytes * static_cast<std::uint64_t>(cy);
    BYTE descriptor[kBitmapHeaderBytes] = {kFormatBitmap, 0, kBitmapDescriptorSize, kClassBitmap};
    PutBe16(descriptor + 6, static_cast<USHORT>(static_cast<SHORT>(left)));
    PutBe16(descriptor + 8, static_cast<USHORT>(static_cast<SHORT>(top)));
    PutBe16(descriptor + 10, static_cast<ULONG>(cx));
    PutBe16(descriptor + 12, static_cast<ULONG>(cy));
    PutBe16(descriptor + 14, static_cast<USHORT>(static_cast<SHORT>(deltaX)));
    const BYTE* bits = pgb->aj;
    std::uint64_t first = std::min<std::uint64_t>(total, SOFTFONT_BLOCK_LIMIT - kBitmapHeaderBytes);
    if (!PCL_WriteCommand(pdev, "\x1b*c%dE", sent) ||
        !PCL_WriteCommand(pdev, "\x1b(s%uW", static_cast<ULONG>(first + kBitmapHeaderBytes)) ||
        !PCL_Write(pdev, descriptor, sizeof(descriptor)) || !PCL_Write(pdev, bits, static_cast<DWORD>(first))) {
        return FALSE;
    }
    const BYTE continuation[kContinuationHeaderBytes] = {kFormatBitmap, 1};
    for (std::uint64_t done = first; done < total;) {
        const std::uint64_t piece =
            std::min<std::uint64_t>(total - done, SOFTFONT_BLOCK_LIMIT - kContinuationHeaderBytes);
        if (!PCL_WriteCommand(pdev, "\x1b(s%uW", static_cast<ULONG>(piece + kContinuationHeaderBytes)) ||
            !PCL_Write(pdev, continuation, sizeof(continuation)) ||
            !PCL_Write(pdev, bits + done, static_cast<DWORD>(piece))) {
            return FALSE;
        }
        done += piece;
    }
    return TRUE;
}

// The height escape's whole points and hundredths, in quarters.
void PointSizeParts(LONG pointSize, ULONG& whole, ULONG& fraction) {
    const float x = static_cast<float>(std::max<LONG>(pointSize, 0)) / 256.0f;
    whole = static_cast<ULONG>(x);
    const float f = x - static_cast<float>(whole);
    fraction = 0;
    if (f >= 0.875f) {
        ++whole;
    } else if (f >= 0.625f) {
        fraction = 75;
    } else if (f >= 0.375f) {
        fraction = 50;
    } else if (f >= 0.125f) {
        fraction = 25;
    }
}

// Makes a new soft font in the next slot; NULL (the slot left empty but
// counted) when its arrays cannot be had.
PDLFONT CreateFont(PDEV* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, IFIMETRICS* pifi, DOWNLOAD_FORM form, BOOL& ok) {
    ok = TRUE;
    DLFONT* fonts = Fonts(pdev);
    pdev->iNextDLFontSlot = std::clamp<LONG>(pdev->iNextDLFontSlot, 0, DLFONT_SLOTS - 1) % DLFONT_SLOTS;
    DLFONT& font = fonts[pdev->iNextDLFontSlot];
    if (pdev->cDLFontsUsed >= DLFONT_SLOTS) {
        if (HoldsPrinterFont(font)) {
            ok = PCL_WriteCommand(pdev, "\x1b*c%ud%uF", font.iFontId, 2);
        }
    } else {
        ++pdev->cDLFontsUsed;
    }
    FreeSlot(font);

    const ULONG count = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
    if (count == 0) {
        return nullptr;
    }
    auto* handles = reinterpret_cast<HGLYPH*>(GlobalAlloc(GMEM_FIXED, std::uint64_t{count} * sizeof(HGLYPH)));
    if (handles == nullptr) {
        return nullptr;
    }
    font.phgVector = reinterpret_cast<HGLYPH*>(GlobalAlloc(GMEM_FIXED, std::uint64_t{count} * sizeof(HGLYPH)));
    font.DefinedGlyphs =
        font.phgVector != nullptr ? reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, kDefinedGlyphsBytes)) : nullptr;
    font.adwMappedIndex = font.DefinedGlyphs != nullptr
                              ? reinterpret_cast<DWORD*>(GlobalAlloc(GPTR, SOFTFONT_CODE_COUNT * sizeof(DWORD)))
                              : nullptr;
    font.pwCodeMap = font.adwMappedIndex != nullptr
                         ? reinterpret_cast<USHORT*>(GlobalAlloc(GMEM_FIXED, SOFTFONT_CODE_COUNT * sizeof(USHORT)))
                         : nullptr;
    if (font.pwCodeMap == nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(handles));
        FreeSlot(font);
        return nullptr;
    }
    const ULONG fetched = FONTOBJ_cGetAllGlyphHandles(pfo, handles);
    std::memcpy(font.phgVector, handles, std::uint64_t{std::min(fetched, count)} * sizeof(HGLYPH));

    pdev->iNextDLFontSlot = (pdev->iNextDLFontSlot + 1) % DLFONT_SLOTS;
    font.iUniq = pfo->iUniq;
    font.iTTUniq = pfo->iTTUniq;
    font.flDLFont = (pfo->flFontType & kSimulations) | (form == DOWNLOAD_BITMAP ? DLFONT_BITMAP : 0);
    font.cFontGlyphs = std::min(fetched, count);
    font.iPointSize = pdev->iFontPointSize;
    font.iFontId = static_cast<ULONG>(NextSoftFontId(pdev));
    font.wNextCode = SOFTFONT_FIRST_WIDE_CODE;
    std::fill_n(font.pwCodeMap, SOFTFONT_CODE_COUNT, SOFTFONT_NO_CODE);
    AnsiFaceName(pifi, font.szFaceName);
    std::memcpy(pdev->szDLFaceName, font.szFaceName, sizeof(pdev->szDLFaceName));
    ok = PCL_WriteCommand(pdev, "\x1b*c%uD", font.iFontId) && ok;
    if (form == DOWNLOAD_OUTLINE) {
        // A font whose header cannot go out whole sends none of its glyphs
        // either, as if it had no file.
        if (!SendTrueTypeFontHeader(pdev, pfo, pifi, font.szFaceName)) {
            font.bNoFontFile = 1;
        }
        MapCharCodesToGlyphIndex(pdev, pfo, &font);
    } else {
        ok = SendBitmapFontHeader(pdev, pfo, pxo, pifi) && ok;
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(handles));
    ok = ok && pdev->bOutputFailed == 0;
    return &font;
}

}  // namespace

PDLFONT FindDownloadedFont(PDEV* pdev, FONTOBJ* pfo, DOWNLOAD_FORM form) {
    return static_cast<PDLFONT>(FindDownloadedFontRecord(pdev, pfo, form == DOWNLOAD_BITMAP, sizeof(DLFONT)));
}

BOOL DownLoadFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, DOWNLOAD_FORM form) {
    if (pdev == nullptr || pfo == nullptr || pstro == nullptr || Fonts(pdev) == nullptr) {
        return FALSE;
    }
    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pifi == nullptr || pxo == nullptr) {
        return FALSE;
    }
    BOOL ok = TRUE;
    BOOL newFont = FALSE;
    PDLFONT font = FindDownloadedFont(pdev, pfo, form);
    if (font != nullptr) {
        std::memcpy(pdev->szDLFaceName, font->szFaceName, sizeof(pdev->szDLFaceName));
    } else {
        font = CreateFont(pdev, pfo, pxo, pifi, form, ok);
        if (font == nullptr) {
            return FALSE;
        }
        newFont = TRUE;
    }
    if (form == DOWNLOAD_OUTLINE) {
        LONG w = TransformedDots(pxo, pifi->fwdAveCharWidth, 0);
        if (pdev->dm.dmPrivate.iPagesPerSheet != 1) {
            w = static_cast<LONG>((pdev->fScaleX + pdev->fScaleY) * 0.5f * static_cast<float>(w));
        }
        if ((pifi->jWinPitchAndFamily & 3) == FIXED_PITCH) {
            const LONG pitch = std::min<LONG>(pdev->iResolution / std::max<LONG>(w, 1), kMaxPitch);
            ok = PCL_WriteCommand(pdev, "\x1b(s%uH", std::max<LONG>(pitch, 0)) && ok;
        }
        ULONG whole = 0;
        ULONG fraction = 0;
        PointSizeParts(pdev->iFontPointSize, whole, fraction);
        ok = PCL_WriteCommand(pdev, "\x1b(s%u.%uV", whole, fraction) && ok;
        ok = PCL_WriteCommand(pdev, "\x1b*c%uD", font->iFontId) && PCL_WriteCommand(pdev, "\x1b(%uX", font->iFontId) &&
             ok;
    }
    return AddCharsToFont(pdev, pfo, pxo, pstro, font, form, newFont) && ok ? TRUE : FALSE;
}

BOOL AddCharsToFont(PDEV* pdev, FONTOBJ* pfo, XFORMOBJ* /*pxo*/, STROBJ* pstro, PDLFONT pdlf, DOWNLOAD_FORM form,
                    BOOL bNewFont) {
    if (pdev == nullptr || pfo == nullptr || pstro == nullptr || pdlf == nullptr || IsEmptySlot(*pdlf)) {
        return FALSE;
    }
    const bool bitmap = form == DOWNLOAD_BITMAP;
    BOOL ok = TRUE;
    if (pstro->pgp == nullptr) {
        STROBJ_vEnumStart(pstro);
    }
    if (bNewFont) {
        ok = PCL_WriteCommand(pdev, "\x1b(%uX", pdlf->iFontId);
    }
    // The bitmap form selects the font once for the glyphs it has and once
    // before the first glyph it gets.
    bool selectedForOld = false;
    bool selectedForNew = false;
    BOOL more = TRUE;
    bool own = pstro->pgp != nullptr;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        if (own) {
            count = pstro->cGlyphs;
            glyphs = pstro->pgp;
            more = FALSE;
        } else {
            more = STROBJ_bEnum(pstro, &count, &glyphs);
            if (more == -1) {
                return FALSE;
            }
            if (glyphs == nullptr) {
                count = 0;
            }
        }
        for (ULONG i = 0; i < count; ++i) {
            const HGLYPH hg = glyphs[i].hg;
            if (hg == 0xFFFF) {
                return FALSE;
            }
            // Handles past the font or past the code space are not
            // downloadable.
            if (hg >= pdlf->cFontGlyphs || hg > SOFTFONT_LAST_HANDLE) {
                continue;
            }
            const ULONG code = hg + SOFTFONT_CODE_OFFSET;
            if (IsDefined(*pdlf, code)) {
                if (bitmap && !selectedForOld) {
                    ok = PCL_WriteCommand(pdev, "\x1b(%uX", pdlf->iFontId) && ok;
                    selectedForOld = true;
                }
                continue;
            }
            if (bitmap) {
                if (!bNewFont && !selectedForNew) {
                    ok = PCL_WriteCommand(pdev, "\x1b*c%uD", pdlf->iFontId) &&
                         PCL_WriteCommand(pdev, "\x1b(%uX", pdlf->iFontId) && ok;
                    selectedForNew = true;
                }
                LONG deltaX = 0;
                if (i + 1 < count) {
                    const std::int64_t step = std::int64_t{glyphs[i + 1].ptl.x} - glyphs[i].ptl.x;
                    deltaX = 4 * static_cast<SHORT>(static_cast<USHORT>(step & 0xFFFF));
                }
                ok = SendBitmapChar(pdev, *pdlf, pfo, code, hg, deltaX) && ok;
            } else {
                DownloadType15Char(pdev, pfo, pdlf, code, hg);
            }
            MarkDefined(*pdlf, code);
        }
    }
    return ok && pdev->bOutputFailed == 0 ? TRUE : FALSE;
}

BOOL SendBitmapFontHeader(PDEV* pdev, FONTOBJ* pfo, XFORMOBJ* pxo, IFIMETRICS* pifi) {
    if (pdev == nullptr || pxo == nullptr || pifi == nullptr) {
        return FALSE;
    }
    // Cell width from the face's 'hhea' (the chosen member of a collection);
    // a font without one, or without a file, takes its font box.
    LONG cellUnits = pifi->rclFontBox.right - pifi->rclFontBox.left;
    const FONT_VIEW file = TrueTypeFontView(pfo);
    ULONG directory = 0;
    FONT_TABLE hhea{};
    if (FindMemberDirectory(file, pdev->szDLFaceName, FALSE, directory) &&
        FindTable(file, directory, "hhea", "HHEA", hhea) && hhea.length >= 16) {
        USHORT advanceMax = 0;
        USHORT minLeft = 0;
        USHORT minRight = 0;
        file.Be16(std::uint64_t{hhea.offset} + 10, advanceMax);
        file.Be16(std::uint64_t{hhea.offset} + 12, minLeft);
        file.Be16(std::uint64_t{hhea.offset} + 14, minRight);
        cellUnits = static_cast<SHORT>(static_cast<USHORT>(advanceMax - minLeft - minRight));
    }
    BYTE h[BITMAP_FONT_HEADER_SIZE] = {};
    PutBe16(h + 0, BITMAP_FONT_HEADER_SIZE);
    h[2] = 20;
    h[3] = 2;
    PutBe16(h + 6, Field16(TransformedDots(pxo, 0, pifi->fwdWinAscender)));
    PutBe16(h + 8, Field16(TransformedDots(pxo, cellUnits, 0)));
    PutBe16(h + 10, Field16(TransformedDots(pxo, 0, 2723)));
    h[13] = (pifi->jWinPitchAndFamily & FIXED_PITCH) != 0 ? 0 : 1;
    PutBe16(h + 14, 341);
    PutBe16(h + 16, Field16(4 * TransformedDots(pxo, pifi->fwdAveCharWidth, 0)));
    PutBe16(h + 18, Field16(4 * TransformedDots(pxo, 0, 2754)));
    PutBe16(h + 20, Field16(4 * TransformedDots(pxo, 0, 744)));
    h[23] = 1;
    h[30] = 0xFF;
    h[31] = 3;
    PutBe16(h + 32, Field16(4 * TransformedDots(pxo, 0, pifi->fwdUnitsPerEm)));
    PutBe16(h + 34, Field16(4 * TransformedDots(pxo, pifi->fwdAveCharWidth, 0)));
    std::memcpy(h + 48, "Cache 16534", 11);
    PutBe16(h + 64, Field16(pdev->iResolution));
    PutBe16(h + 66, Field16(pdev->iResolution));
    return PCL_WriteCommand(pdev, "\x1b)s%uW", BITMAP_FONT_HEADER_SIZE) && PCL_Write(pdev, h, sizeof(h)) ? TRUE : FALSE;
}

void MapCharCodesToGlyphIndex(PDEV* /*pdev*/, FONTOBJ* pfo, PDLFONT pdlf) {
    if (pdlf == nullptr || pdlf->adwMappedIndex == nullptr) {
        return;
    }
    const ULONG mapped = std::min<ULONG>(pdlf->cFontGlyphs, SOFTFONT_CODE_COUNT);
    for (ULONG i = 0; i < mapped; ++i) {
        pdlf->adwMappedIndex[i] = i;
    }
    pdlf->wCmapState = 0;
    const FONT_VIEW file = TrueTypeFontView(pfo);
    ULONG directory = 0;
    FONT_TABLE cmap{};
    if (!FindMemberDirectory(file, pdlf->szFaceName, FALSE, directory) ||
        !FindTable(file, directory, "cmap", "CMAP", cmap, true)) {
        return;
    }
    pdlf->wCmapState = 0xFFFF;
    USHORT count = 0;
    if (cmap.length < 4 || !file.Be16(std::uint64_t{cmap.offset} + 2, count)) {
        return;
    }
    for (ULONG r = 0; r < count; ++r) {
        const std::uint64_t record = std::uint64_t{cmap.offset} + 4 + std::uint64_t{8} * r;
        USHORT platform = 0;
        ULONG offset = 0;
        USHORT format = 0;
        if (record + 8 > std::uint64_t{cmap.offset} + cmap.length) {
            return;
        }
        file.Be16(record, platform);
        file.Be32(record + 4, offset);
        if (platform == 3 && std::uint64_t{offset} + 2 <= cmap.length &&
            file.Be16(std::uint64_t{cmap.offset} + offset, format) && format == 4) {
            pdlf->wCmapState = 4;
            return;
        }
    }
}

BOOL DownloadType15Char(PDEV* pdev, FONTOBJ* pfo, PDLFONT pdlf, ULONG code, HGLYPH hg) {
    if (pdev == nullptr || pdlf == nullptr || IsEmptySlot(*pdlf) || hg > SOFTFONT_LAST_HANDLE ||
        code >= SOFTFONT_CODE_COUNT) {
        return FALSE;
    }
    const FONT_VIEW file = TrueTypeFontView(pfo);
    if (file.Empty() || pdlf->bNoFontFile != 0) {
        return FALSE;
    }
    // The handle is the glyph index, whatever the cmap says.
    const USHORT glyph = static_cast<USHORT>(pdlf->adwMappedIndex[hg] & 0xFFFF);
    ULONG length = 0;
    const BYTE* data = GetGlyfData(file, &length, glyph, pdlf->szFaceName);
    if (data == nullptr || !FitsTrueTypeChar(length)) {
        pdlf->adwMappedIndex[hg] = 0xFFFF;
        return FALSE;
    }
    ULONG sent = 0;
    if (!TakeDownloadCode(*pdlf, code, sent)) {
        return FALSE;
    }
    if (!SendTrueTypeChar(pdev, sent, glyph, data, length)) {
        return FALSE;
    }
    if (IsCompositeGlyph(data, length)) {
        return SendComponentsOf(pdev, file, data, length, pdlf->szFaceName, &glyph);
    }
    return TRUE;
}

BOOL HandleCompositeGlyph(PDEV* pdev, const FONT_VIEW& file, const BYTE* glyph, ULONG length, const char* faceName) {
    if (pdev == nullptr || glyph == nullptr) {
        return FALSE;
    }
    return SendComponentsOf(pdev, file, glyph, length, faceName, nullptr);
}

BYTE GetCharDataChecksum(const BYTE* data, ULONG length, USHORT glyphId) {
    const ULONG counted = length & 0xFFFF;
    ULONG sum = 0;
    for (ULONG i = 0; data != nullptr && i < counted; ++i) {
        sum += data[i];
    }
    const ULONG size = (counted + 4) & 0xFFFF;
    sum += (size & 0xFF) + (size >> 8) + (glyphId >> 8) + (glyphId & 0xFF);
    return static_cast<BYTE>((256 - sum % 256) % 256);
}

void ReleaseDownloadedFonts(PDEV* pdev) {
    DLFONT* fonts = Fonts(pdev);
    if (fonts == nullptr) {
        return;
    }
    for (LONG i = 0; i < DLFONT_SLOTS; ++i) {
        FreeSlot(fonts[i]);
    }
    pdev->cDLFontsUsed = 0;
    pdev->iNextDLFontSlot = 0;
}

void DeleteDownloadedFonts(PDEV* pdev) {
    DLFONT* fonts = Fonts(pdev);
    if (fonts == nullptr) {
        return;
    }
    for (LONG i = 0; i < UsedSlots(pdev); ++i) {
        if (HoldsPrinterFont(fonts[i])) {
            PCL_WriteCommand(pdev, "\x1b*c%ud%uF", fonts[i].iFontId, 2);
        }
    }
    ReleaseDownloadedFonts(pdev);
}

bool SoftFontCode(const DLFONT* pdlf, HGLYPH hg, USHORT& code, bool& twoBytes) {
    if (pdlf == nullptr || pdlf->pwCodeMap == nullptr || hg >= pdlf->cFontGlyphs || hg > SOFTFONT_LAST_HANDLE) {
        return false;
    }
    const ULONG c = hg + SOFTFONT_CODE_OFFSET;
    twoBytes = c >= 256;
    code = twoBytes ? pdlf->pwCodeMap[c] : static_cast<USHORT>(c);
    return true;
}

}  // namespace vdra::pcl5e
