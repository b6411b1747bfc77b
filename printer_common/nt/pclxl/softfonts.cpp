#include "softfonts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../common/text_helpers.h"
#include "debug_trace.h"
#include "platform/engine.h"
#include "platform/objects.h"
#include "platform/system.h"
#include "softfont_names.h"
#include "state_cache.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

constexpr FLONG kSimulations = FO_SIM_BOLD | FO_SIM_ITALIC;
// Symbol sets of a soft font's SetFont: the outline form's characters are
// glyph handles, the bitmap form's too.
constexpr LONG kOutlineSymbolSet = 1;
constexpr LONG kBitmapSymbolSet = 2;
constexpr FLOATL kItalicShear = 0.31623f;
constexpr FLOATL kBoldValue = 0.015f;
// Composite components are followed at most this deep.
constexpr int kComponentDepth = 8;

// ---- Font header blocks ----------------------------------------------------------------
constexpr BYTE kOutlineDescriptor[6] = {0, 0, 0, 1, 1, 0};
constexpr BYTE kBitmapDescriptor[6] = {0, 0, 0, 2, 0xFE, 0};
constexpr BYTE kNullSegment[6] = {0xFF, 0xFF, 0, 0, 0, 0};
constexpr ULONG kBitmapResolutionSize = 4;
// The offset table and the "gdir" entry ahead of the sent tables' entries.
constexpr ULONG kDirectoryBase = 28;
constexpr ULONG kTableEntrySize = 16;

// ---- Characters ------------------------------------------------------------------------
constexpr BYTE kTrueTypeCharFormat = 1;
constexpr ULONG kTrueTypeCharHeader = 6;
constexpr ULONG kBitmapCharHeader = 10;

DLFONT* Fonts(PDEV* pdev) { return static_cast<DLFONT*>(pdev->pDLFonts); }

LONG UsedSlots(const PDEV* pdev) { return std::clamp<LONG>(pdev->cDLFontsUsed, 0, DLFONT_SLOTS); }

void PutBe16(BYTE* p, ULONG value) {
    p[0] = static_cast<BYTE>(value >> 8);
    p[1] = static_cast<BYTE>(value);
}

void PutBe32(BYTE* p, ULONG value) {
    p[0] = static_cast<BYTE>(value >> 24);
    p[1] = static_cast<BYTE>(value >> 16);
    p[2] = static_cast<BYTE>(value >> 8);
    p[3] = static_cast<BYTE>(value);
}

bool IsDefined(const DLFONT& font, ULONG h) { return (font.DefinedGlyphs[h >> 3] & (1u << (h & 7))) != 0; }

void MarkDefined(DLFONT& font, ULONG h) {
    font.DefinedGlyphs[h >> 3] = static_cast<BYTE>(font.DefinedGlyphs[h >> 3] | (1u << (h & 7)));
}

// The face the font file's member is found by: a vertical face's leading
// '@' is not part of the font's names.
const char* MemberFace(const DLFONT& font) { return font.szFaceName[0] == '@' ? font.szFaceName + 1 : font.szFaceName; }

void SendName(PDEV* pdev, const DLFONT& font) {
    XL_AttrUByteArray(pdev->pStream, reinterpret_cast<const BYTE*>(font.szXLFontName), std::strlen(font.szXLFontName),
                      attr::FontName);
}

void SendHeaderBlock(PDEV* pdev, const BYTE* data, ULONG length) {
    XL_AttrUInt16(pdev->pStream, static_cast<LONG>(length), attr::FontHeaderLength);
    XL_WriteOperator(pdev->pStream, op::ReadFontHeader);
    XL_WriteEmbeddedData(pdev->pStream, data, length);
}

bool StreamHealthy(const PDEV* pdev) { return pdev->pStream != nullptr && pdev->pStream->sError == XL_ERROR_NONE; }

// A character's data travels behind a 16-bit size of L + 4.
bool FitsTrueTypeChar(ULONG length) { return length <= 0xFFFFu - 4; }

// One TrueType character: format 1, class 0, size, glyph index, the glyph.
void SendTrueTypeChar(PDEV* pdev, ULONG code, USHORT glyph, const BYTE* data, ULONG length) {
    BYTE header[kTrueTypeCharHeader] = {kTrueTypeCharFormat, 0};
    PutBe16(header + 2, length + 4);
    PutBe16(header + 4, glyph);
    XL_ReadChar(pdev->pStream, static_cast<LONG>(code), std::int64_t{length} + kTrueTypeCharHeader);
    XL_WriteEmbeddedDataLength(pdev->pStream, std::int64_t{length} + kTrueTypeCharHeader);
    XL_WriteRawBytes(pdev->pStream, header, sizeof(header));
    XL_WriteRawBytes(pdev->pStream, data, length);
}

// The components of one glyph at the level (1 for a top glyph's own);
// chain holds the composites above them, depth of them.
BOOL SendComponents(PDEV* pdev, DLFONT* font, const FONT_VIEW& file, const BYTE* glyph, ULONG length,
                    const char* faceName, USHORT* chain, int depth, int level, int limit) {
    ULONG position = GLYPH_HEADER_SIZE;
    GLYPH_COMPONENT component{};
    do {
        if (!NextGlyphComponent(glyph, length, position, component)) {
            return TRUE;
        }
        ULONG componentLength = 0;
        const BYTE* data = GetGlyfData(file, &componentLength, component.glyph, faceName);
        if (data == nullptr) {
            return FALSE;
        }
        // A component already on the chain would repeat it for ever.
        if (std::find(chain, chain + depth, component.glyph) != chain + depth || !FitsTrueTypeChar(componentLength)) {
            continue;
        }
        SendTrueTypeChar(pdev, component.glyph, component.glyph, data, componentLength);
        // The text path prints that glyph under the same code: it need not
        // come again.
        if (font != nullptr && component.glyph < font->cFontGlyphs) {
            MarkDefined(*font, component.glyph);
        }
        if (level < limit && IsCompositeGlyph(data, componentLength)) {
            chain[depth] = component.glyph;
            if (!SendComponents(pdev, font, file, data, componentLength, faceName, chain, depth + 1, level + 1,
                                limit)) {
                return FALSE;
            }
        }
    } while ((component.flags & COMPONENT_MORE) != 0);
    return TRUE;
}

BOOL SendComponentsOf(PDEV* pdev, DLFONT* font, const FONT_VIEW& file, const BYTE* glyph, ULONG length,
                      const char* faceName, const USHORT* top) {
    USHORT chain[kComponentDepth + 1] = {};
    int depth = 0;
    if (top != nullptr) {
        chain[depth++] = *top;
    }
    const USHORT maxDepth = MaxComponentDepth(file, faceName);
    const int limit = maxDepth != 0 && maxDepth < kComponentDepth ? maxDepth : kComponentDepth;
    return SendComponents(pdev, font, file, glyph, length, faceName, chain, depth, 1, limit);
}

void* AllocArray(PDEV* pdev, std::size_t bytes) {
    void* block = HEAPALLOC(pdev->hHeap, bytes);
    if (block != nullptr) {
        std::memset(block, 0, bytes);
    }
    return block;
}

void FreeArrays(PDEV* pdev, DLFONT& font) {
    HEAPFREE(pdev->hHeap, font.adwMappedIndex);
    HEAPFREE(pdev->hHeap, font.DefinedGlyphs);
    HEAPFREE(pdev->hHeap, font.phgVector);
    font.adwMappedIndex = nullptr;
    font.DefinedGlyphs = nullptr;
    font.phgVector = nullptr;
}

// The writer of a GT segment's data as font-header blocks: the directory
// in one block, then each sent table's data in its blocks, taken table by
// table from the dictionary.
struct TABLE_BLOCKS {
    PDEV* pdev;
    const TABLEDICT* dict;
    USHORT numTables;
    USHORT table;  // the dictionary entry whose data is coming
    ULONG block;   // blocks of that table begun
    ULONG blocks;  // its blocks
    ULONG left;    // bytes still to come of the open block
    bool inDirectory;
    ULONG directoryLeft;
};

ULONG BlockSize(ULONG downloadLength, ULONG block) {
    const ULONG full = 2 * (downloadLength >> 16);
    return block < full ? XL_FONT_BLOCK : (downloadLength & 0xFFFF);
}

// Moves to the next sent table that has blocks left; false at the end.
bool NextTable(TABLE_BLOCKS& t) {
    while (t.table < t.numTables) {
        const TABLEDICT& entry = t.dict[t.table];
        if (entry.send != 0 && t.block < t.blocks) {
            return true;
        }
        ++t.table;
        t.block = 0;
        t.blocks =
            t.table < t.numTables && t.dict[t.table].send != 0 ? 2 * (t.dict[t.table].downloadLength >> 16) + 1 : 0;
    }
    return false;
}

// Opens the next block of the current table: its header and length.
void OpenBlock(TABLE_BLOCKS& t) {
    const ULONG size = BlockSize(t.dict[t.table].downloadLength, t.block);
    ++t.block;
    XL_AttrUInt16(t.pdev->pStream, static_cast<LONG>(size), attr::FontHeaderLength);
    XL_WriteOperator(t.pdev->pStream, op::ReadFontHeader);
    XL_WriteEmbeddedDataLength(t.pdev->pStream, size);
    t.left = size;
}

BOOL TableSink(void* context, const BYTE* bytes, DWORD count) {
    auto& t = *static_cast<TABLE_BLOCKS*>(context);
    XL_STREAM* stream = t.pdev->pStream;
    if (t.inDirectory) {
        // The offset table and entries arrive first, in pieces; they make
        // one block whose header went out already.
        const DWORD take = std::min<DWORD>(count, t.directoryLeft);
        XL_WriteRawBytes(stream, bytes, take);
        t.directoryLeft -= take;
        bytes += take;
        count -= take;
        if (t.directoryLeft == 0) {
            t.inDirectory = false;
        }
    }
    while (count > 0) {
        while (t.left == 0) {
            if (!NextTable(t)) {
                return FALSE;
            }
            OpenBlock(t);
        }
        const DWORD take = std::min<DWORD>(count, t.left);
        XL_WriteRawBytes(stream, bytes, take);
        t.left -= take;
        bytes += take;
        count -= take;
    }
    return stream->sError == XL_ERROR_NONE ? TRUE : FALSE;
}

// Blocks of 0 bytes still owed once every byte has gone out: a table whose
// length is a multiple of 65536 ends with one. False when bytes are owed.
bool CloseTables(TABLE_BLOCKS& t) {
    if (t.inDirectory || t.left != 0) {
        return false;
    }
    while (NextTable(t)) {
        if (BlockSize(t.dict[t.table].downloadLength, t.block) != 0) {
            return false;
        }
        OpenBlock(t);
    }
    return true;
}

}  // namespace

std::size_t TableBlockSizes(ULONG downloadLength, ULONG* sizes, std::size_t max) {
    const ULONG blocks = 2 * (downloadLength >> 16) + 1;
    std::size_t n = 0;
    for (ULONG b = 0; b < blocks && n < max; ++b) {
        sizes[n++] = BlockSize(downloadLength, b);
    }
    return n;
}

FLOATL SoftFontCharSize(const PDEV* pdev, LONG pointSize) {
    const auto points = static_cast<LONG>(static_cast<FLOATL>(pointSize) / 256.0f + 0.5f);
    return static_cast<FLOATL>(points) * static_cast<FLOATL>(pdev->iResolution) / 72.0f;
}

PDLFONT FindDownloadedFont(PDEV* pdev, FONTOBJ* pfo, DOWNLOAD_FORM form) {
    if (pdev == nullptr || pfo == nullptr || Fonts(pdev) == nullptr) {
        return nullptr;
    }
    DLFONT* fonts = Fonts(pdev);
    const FLONG simulations = pfo->flFontType & kSimulations;
    for (LONG i = 0; i < UsedSlots(pdev); ++i) {
        DLFONT& font = fonts[i];
        const bool bitmap = (font.flDLFont & DLFONT_BITMAP) != 0;
        if (font.bHeaderSent == 0 || font.DefinedGlyphs == nullptr || bitmap != (form == DOWNLOAD_BITMAP)) {
            continue;
        }
        const bool sameSimulations = (font.flDLFont & kSimulations) == simulations;
        if (!bitmap && (font.iUniq == pfo->iUniq || (font.iTTUniq == pfo->iTTUniq && sameSimulations))) {
            return &font;
        }
        if (bitmap && font.iTTUniq == pfo->iTTUniq && font.iUniq == pfo->iUniq && sameSimulations) {
            return &font;
        }
    }
    return nullptr;
}

void RemoveSoftFont(PDEV* pdev, DLFONT& font) {
    if (font.bHeaderSent != 0) {
        ConstructTTFName(&font, (font.flDLFont & DLFONT_BITMAP) == 0 ? TRUE : FALSE);
        SendName(pdev, font);
        XL_WriteOperator(pdev->pStream, op::RemoveFont);
        // A font of the same name sent again must be selected again.
        const XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
        if (std::strncmp(cache.szFontName, font.szXLFontName, sizeof(cache.szFontName)) == 0) {
            XL_CheckFontCache(pdev, nullptr, 0.0f, 0);
        }
    }
    FreeArrays(pdev, font);
    std::memset(&font, 0, sizeof(font));
}

void ReleaseSoftFontArrays(PDEV* pdev) {
    DLFONT* fonts = Fonts(pdev);
    if (fonts == nullptr) {
        return;
    }
    for (LONG i = 0; i < DLFONT_SLOTS; ++i) {
        FreeArrays(pdev, fonts[i]);
    }
}

BOOL DumpTrueTypeGlobalData_XL(PDEV* pdev, IFIMETRICS* /*pifi*/, FONTOBJ* pfo, PDLFONT pdlf) {
    if (pdev == nullptr || pdlf == nullptr) {
        return FALSE;
    }
    const FONT_VIEW file = TrueTypeFontView(pfo);
    if (file.Empty()) {
        return FALSE;
    }
    GLOBAL_TRUETYPE_DATA data{};
    // The directory block's length and the table blocks' lengths travel in
    // 16 bits, the segment's size in 32.
    if (!PrepareGlobalTrueTypeData(file, pdlf->szFaceName, TRUE, 0, data)) {
        return FALSE;
    }
    const ULONG directorySize = kTableEntrySize * data.sentTables + kDirectoryBase;
    if (directorySize > 0xFFFF) {
        ReleaseGlobalTrueTypeData(data);
        return FALSE;
    }
    ConstructTTFName(pdlf, TRUE);
    SendName(pdev, *pdlf);
    XL_AttrUByte(pdev->pStream, 0, attr::FontFormat);
    XL_WriteOperator(pdev->pStream, op::BeginFontHeader);

    BYTE descriptor[8] = {};
    std::memcpy(descriptor, kOutlineDescriptor, sizeof(kOutlineDescriptor));
    PutBe16(descriptor + 6, pdlf->cFontGlyphs);
    SendHeaderBlock(pdev, descriptor, sizeof(descriptor));
    BYTE segment[6] = {'G', 'T'};
    PutBe32(segment + 2, data.size);
    SendHeaderBlock(pdev, segment, sizeof(segment));

    XL_AttrUInt16(pdev->pStream, static_cast<LONG>(directorySize), attr::FontHeaderLength);
    XL_WriteOperator(pdev->pStream, op::ReadFontHeader);
    XL_WriteEmbeddedDataLength(pdev->pStream, directorySize);
    TABLE_BLOCKS blocks{pdev, data.dict, data.numTables, 0, 0, 0, 0, true, directorySize};
    blocks.blocks = data.numTables > 0 && data.dict[0].send != 0 ? 2 * (data.dict[0].downloadLength >> 16) + 1 : 0;
    const bool written = WriteGlobalTrueTypeData(file, data, TableSink, &blocks) && CloseTables(blocks);
    ReleaseGlobalTrueTypeData(data);
    if (!written) {
        // The stream failed inside the header; nothing more can be sent.
        return FALSE;
    }
    SendHeaderBlock(pdev, kNullSegment, sizeof(kNullSegment));
    XL_WriteOperator(pdev->pStream, op::EndFontHeader);
    return StreamHealthy(pdev) ? TRUE : FALSE;
}

BOOL DumpBitmapGlobalData_XL(PDEV* pdev, FONTOBJ* /*pfo*/, PDLFONT pdlf) {
    if (pdev == nullptr || pdlf == nullptr) {
        return FALSE;
    }
    ConstructTTFName(pdlf, FALSE);
    SendName(pdev, *pdlf);
    XL_AttrUByte(pdev->pStream, 0, attr::FontFormat);
    XL_WriteOperator(pdev->pStream, op::BeginFontHeader);
    BYTE descriptor[8] = {};
    std::memcpy(descriptor, kBitmapDescriptor, sizeof(kBitmapDescriptor));
    PutBe16(descriptor + 6, pdlf->cFontGlyphs);
    SendHeaderBlock(pdev, descriptor, sizeof(descriptor));
    const ULONG dpi = static_cast<ULONG>(std::clamp<LONG>(pdev->iResolution, 0, 0xFFFF));
    BYTE resolution[10] = {'B', 'R'};
    PutBe32(resolution + 2, kBitmapResolutionSize);
    PutBe16(resolution + 6, dpi);
    PutBe16(resolution + 8, dpi);
    SendHeaderBlock(pdev, resolution, sizeof(resolution));
    SendHeaderBlock(pdev, kNullSegment, sizeof(kNullSegment));
    XL_WriteOperator(pdev->pStream, op::EndFontHeader);
    return StreamHealthy(pdev) ? TRUE : FALSE;
}

BOOL MapCharCodesToGlyphIndex(PDEV* /*pdev*/, FONTOBJ* pfo, PDLFONT pdlf) {
    if (pdlf == nullptr || pdlf->adwMappedIndex == nullptr) {
        return FALSE;
    }
    // The engine's TrueType handles are glyph indices already.
    for (ULONG i = 0; i < pdlf->cFontGlyphs; ++i) {
        pdlf->adwMappedIndex[i] = i;
    }
    pdlf->wCmapState = 0;
    const FONT_VIEW file = TrueTypeFontView(pfo);
    ULONG directory = 0;
    FONT_TABLE cmap{};
    if (file.Empty() || !FindMemberDirectory(file, pdlf->szFaceName, TRUE, directory) ||
        DirectoryTableCount(file, directory) == 0 || !FindTable(file, directory, "cmap", "CMAP", cmap, true)) {
        return FALSE;
    }
    pdlf->wCmapState = 0xFFFF;
    USHORT count = 0;
    if (cmap.length < 4 || !file.Be16(std::uint64_t{cmap.offset} + 2, count)) {
        return TRUE;
    }
    for (ULONG r = 0; r < count; ++r) {
        const std::uint64_t record = std::uint64_t{cmap.offset} + 4 + std::uint64_t{8} * r;
        USHORT platform = 0;
        ULONG offset = 0;
        USHORT format = 0;
        if (record + 8 > std::uint64_t{cmap.offset} + cmap.length) {
            return TRUE;
        }
        file.Be16(record, platform);
        file.Be32(record + 4, offset);
        if (platform == 3 && std::uint64_t{offset} + 2 <= cmap.length &&
            file.Be16(std::uint64_t{cmap.offset} + offset, format) && format == 4) {
            pdlf->wCmapState = 4;
            return TRUE;
        }
    }
    return TRUE;
}

BOOL DownloadType15Char(PDEV* pdev, FONTOBJ* pfo, PDLFONT pdlf, HGLYPH hg) {
    if (pdev == nullptr || pdlf == nullptr || pdlf->adwMappedIndex == nullptr || hg >= pdlf->cFontGlyphs) {
        return FALSE;
    }
    const FONT_VIEW file = TrueTypeFontView(pfo);
    if (file.Empty()) {
        return FALSE;
    }
    // The handle is the glyph index, whatever the cmap says.
    const auto glyph = static_cast<USHORT>(pdlf->adwMappedIndex[hg] & 0xFFFF);
    ULONG length = 0;
    const BYTE* data = GetGlyfData(file, &length, glyph, MemberFace(*pdlf));
    if (data == nullptr || !FitsTrueTypeChar(length)) {
        pdlf->adwMappedIndex[hg] = 0xFFFF;
        return FALSE;
    }
    SendTrueTypeChar(pdev, hg, glyph, data, length);
    if (IsCompositeGlyph(data, length)) {
        SendComponentsOf(pdev, pdlf, file, data, length, MemberFace(*pdlf), &glyph);
    }
    return TRUE;
}

BOOL HandleCompositeGlyph(PDEV* pdev, const FONT_VIEW& file, const BYTE* glyph, ULONG length, const char* faceName) {
    if (pdev == nullptr || glyph == nullptr) {
        return FALSE;
    }
    return SendComponentsOf(pdev, nullptr, file, glyph, length, faceName, nullptr);
}

BOOL AddCharsToFont(PDEV* pdev, FONTOBJ* pfo, XFORMOBJ* /*pxo*/, STROBJ* pstro, PDLFONT pdlf, DOWNLOAD_FORM form) {
    if (pdev == nullptr || pfo == nullptr || pstro == nullptr || pdlf == nullptr || pdlf->bHeaderSent == 0 ||
        pdlf->DefinedGlyphs == nullptr) {
        return FALSE;
    }
    XL_STREAM* stream = pdev->pStream;
    XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
    const bool bitmap = form == DOWNLOAD_BITMAP;
    if (pstro->pgp == nullptr) {
        STROBJ_vEnumStart(pstro);
    }
    const FLOATL size = SoftFontCharSize(pdev, pdev->iFontPointSize);
    ConstructTTFName(pdlf, bitmap ? FALSE : TRUE);
    const LONG symbolSet = bitmap ? kBitmapSymbolSet : kOutlineSymbolSet;
    if (XL_CheckFontCache(pdev, pdlf->szXLFontName, size, symbolSet) != 0) {
        XL_SetFont(stream, pdlf->szXLFontName, std::strlen(pdlf->szXLFontName), size, symbolSet);
    }
    // The bitmap form's glyphs are already slanted and emboldened by the
    // engine: its attributes are the plain ones.
    const BYTE italic = !bitmap && (pfo->flFontType & FO_SIM_ITALIC) != 0 ? 1 : 0;
    const BYTE bold = !bitmap && (pfo->flFontType & FO_SIM_BOLD) != 0 ? 1 : 0;
    if (cache.bCharShear != italic) {
        cache.bCharShear = italic;
        XL_AttrReal32XY(stream, italic != 0 ? kItalicShear : 0.0f, 0.0f, attr::CharShear);
        XL_WriteOperator(stream, op::SetCharShear);
    }
    if (cache.bCharBold != bold) {
        cache.bCharBold = bold;
        XL_AttrReal32(stream, bold != 0 ? kBoldValue : 0.0f, attr::CharBoldValue);
        XL_WriteOperator(stream, op::SetCharBoldValue);
    }
    if (cache.iCharAngle != 0) {
        cache.iCharAngle = 0;
        XL_AttrSInt16(stream, 0, attr::CharAngle);
        XL_WriteOperator(stream, op::SetCharAngle);
    }

    bool begun = false;
    BOOL result = TRUE;
    BOOL more = TRUE;
    const bool own = pstro->pgp != nullptr;
    while (more && result) {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        if (own) {
            count = pstro->cGlyphs;
            glyphs = pstro->pgp;
            more = FALSE;
        } else {
            more = STROBJ_bEnum(pstro, &count, &glyphs);
            if (more == static_cast<BOOL>(DDI_ERROR)) {
                result = FALSE;
                break;
            }
            if (glyphs == nullptr) {
                count = 0;
            }
        }
        for (ULONG i = 0; i < count; ++i) {
            const HGLYPH hg = glyphs[i].hg;
            if (hg == XL_NO_GLYPH) {
                result = FALSE;
                break;
            }
            // Handles past the font have no entry in its arrays.
            if (hg >= pdlf->cFontGlyphs || IsDefined(*pdlf, hg)) {
                continue;
            }
            if (!begun) {
                SendName(pdev, *pdlf);
                XL_WriteOperator(stream, op::BeginChar);
                begun = true;
            }
            if (!bitmap) {
                DownloadType15Char(pdev, pfo, pdlf, hg);
            } else {
                GLYPHDATA* pgd = nullptr;
                HGLYPH handle = hg;
                if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID*>(&pgd)) == 1 &&
                    pgd != nullptr && pgd->gdf.pgb != nullptr) {
                    const GLYPHBITS* pgb = pgd->gdf.pgb;
                    const LONG cx = pgb->sizlBitmap.cx;
                    const LONG cy = pgb->sizlBitmap.cy;
                    const std::int64_t left = pgb->ptlOrigin.x;
                    const std::int64_t top = -static_cast<std::int64_t>(pgb->ptlOrigin.y);
                    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(std::max<LONG>(cx, 0)) + 7) / 8;
                    const std::uint64_t bits = rowBytes * static_cast<std::uint64_t>(std::max<LONG>(cy, 0));
                    // Every header field must hold its value.
                    if (cx >= 1 && cy >= 1 && cx <= 0xFFFF && cy <= 0xFFFF && left >= -0x8000 && left <= 0x7FFF &&
                        top >= -0x8000 && top <= 0x7FFF && bits + kBitmapCharHeader <= 0xFFFFFFFFu) {
                        BYTE header[kBitmapCharHeader] = {0, 0};
                        PutBe16(header + 2, static_cast<USHORT>(static_cast<SHORT>(left)));
                        PutBe16(header + 4, static_cast<USHORT>(static_cast<SHORT>(top)));
                        PutBe16(header + 6, static_cast<ULONG>(cx));
                        PutBe16(header + 8, static_cast<ULONG>(cy));
                        XL_ReadChar(stream, static_cast<LONG>(hg), static_cast<std::int64_t>(bits + kBitmapCharHeader));
                        XL_WriteEmbeddedDataLength(stream, static_cast<std::int64_t>(bits + kBitmapCharHeader));
                        XL_WriteRawBytes(stream, header, sizeof(header));
                        XL_WriteRawBytes(stream, pgb->aj, static_cast<std::size_t>(bits));
                    }
                }
            }
            MarkDefined(*pdlf, hg);
        }
    }
    // A character download once begun is always closed.
    if (begun) {
        XL_WriteOperator(stream, op::EndChar);
    }
    return result != 0 && StreamHealthy(pdev) ? TRUE : FALSE;
}

BOOL DownLoadFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, DOWNLOAD_FORM form) {
    DebugTrace("Entering DownLoadFont\n");
    if (pdev == nullptr || pfo == nullptr || pstro == nullptr || Fonts(pdev) == nullptr) {
        return FALSE;
    }
    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    if (pifi == nullptr) {
        DebugTrace("FONTOBJ_pifi\n");
        return FALSE;
    }
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) {
        DebugTrace("FONTOBJ_pxoGetXform\n");
        return FALSE;
    }
    PDLFONT font = FindDownloadedFont(pdev, pfo, form);
    if (font != nullptr) {
        std::memcpy(pdev->szDLFaceName, font->szFaceName, sizeof(pdev->szDLFaceName));
        return AddCharsToFont(pdev, pfo, pxo, pstro, font, form);
    }

    char face[FACE_NAME_SIZE];
    AnsiFaceName(pifi, face);
    const ULONG handles = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
    if (handles == 0) {
        DebugTrace("FONTOBJ_cGetAllGlyphHandles");
        return FALSE;
    }
    // A font whose header cannot go out is not made at all: the cache keeps
    // its fonts, and nothing names a font the printer lacks.
    if (form == DOWNLOAD_OUTLINE) {
        const FONT_VIEW file = TrueTypeFontView(pfo);
        GLOBAL_TRUETYPE_DATA data{};
        if (file.Empty() || !PrepareGlobalTrueTypeData(file, face, TRUE, 0, data)) {
            return FALSE;
        }
        ReleaseGlobalTrueTypeData(data);
    }

    DLFONT* fonts = Fonts(pdev);
    pdev->iNextDLFontSlot = std::clamp<LONG>(pdev->iNextDLFontSlot, 0, DLFONT_SLOTS - 1) % DLFONT_SLOTS;
    DLFONT& entry = fonts[pdev->iNextDLFontSlot];
    if (pdev->cDLFontsUsed >= DLFONT_SLOTS) {
        RemoveSoftFont(pdev, entry);
    } else {
        ++pdev->cDLFontsUsed;
        FreeArrays(pdev, entry);
        std::memset(&entry, 0, sizeof(entry));
    }
    pdev->iNextDLFontSlot = (pdev->iNextDLFontSlot + 1) % DLFONT_SLOTS;
    entry.iUniq = pfo->iUniq;
    entry.iTTUniq = pfo->iTTUniq;
    entry.flDLFont = (pfo->flFontType & kSimulations) | (form == DOWNLOAD_BITMAP ? DLFONT_BITMAP : 0);
    entry.iPointSize = pdev->iFontPointSize;
    entry.iFontId = static_cast<ULONG>(pdev->iNextDLFontId--);

    auto* temporary = reinterpret_cast<HGLYPH*>(GlobalAlloc(GMEM_FIXED, std::uint64_t{handles} * sizeof(HGLYPH)));
    if (temporary == nullptr) {
        DebugTrace("MEMALLOC");
        return FALSE;
    }
    const ULONG fetched = std::min(FONTOBJ_cGetAllGlyphHandles(pfo, temporary), handles);
    entry.cFontGlyphs = std::min(fetched, XL_MAX_FONT_GLYPHS);
    const std::size_t glyphs = entry.cFontGlyphs;
    entry.adwMappedIndex = static_cast<DWORD*>(AllocArray(pdev, glyphs * sizeof(DWORD)));
    entry.DefinedGlyphs = static_cast<BYTE*>(AllocArray(pdev, glyphs));
    entry.phgVector = static_cast<HGLYPH*>(AllocArray(pdev, glyphs * sizeof(HGLYPH)));
    if (glyphs == 0 || entry.adwMappedIndex == nullptr || entry.DefinedGlyphs == nullptr ||
        entry.phgVector == nullptr) {
        DebugTrace("HEAPALLOC");
        GlobalFree(reinterpret_cast<HGLOBAL>(temporary));
        FreeArrays(pdev, entry);
        return FALSE;
    }
    std::memcpy(entry.phgVector, temporary, glyphs * sizeof(HGLYPH));
    GlobalFree(reinterpret_cast<HGLOBAL>(temporary));
    std::memcpy(entry.szFaceName, face, sizeof(entry.szFaceName));
    std::memcpy(pdev->szDLFaceName, face, sizeof(pdev->szDLFaceName));

    const BOOL sent = form == DOWNLOAD_BITMAP ? DumpBitmapGlobalData_XL(pdev, pfo, &entry)
                                              : DumpTrueTypeGlobalData_XL(pdev, pifi, pfo, &entry);
    if (!sent) {
        FreeArrays(pdev, entry);
        std::memset(&entry, 0, sizeof(entry));
        return FALSE;
    }
    entry.bHeaderSent = 1;
    if (!MapCharCodesToGlyphIndex(pdev, pfo, &entry)) {
        DebugTrace("Warning: MapCharCodesToGlyphIndex failed\n");
    }
    return AddCharsToFont(pdev, pfo, pxo, pstro, &entry, form);
}

}  // namespace vdra::pclxl
