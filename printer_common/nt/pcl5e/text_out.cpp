// DrvTextOut: how each string reaches the printer, and the selection of
// resident fonts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../common/ddi.h"
#include "../common/device_fonts.h"
#include "../common/pfm.h"
#include "../common/sprintf.h"
#include "../common/text_helpers.h"
#include "brush.h"
#include "framing.h"
#include "hpgl_primitives.h"
#include "pcl_write.h"
#include "platform/engine.h"
#include "platform/objects.h"
#include "platform/system.h"
#include "state_cache.h"
#include "text.h"

namespace vdra::pcl5e {
namespace {

constexpr ULONG TEXT_ROP = 252;
constexpr std::size_t TEXT_FACE_SIZE = 80;
// The engine's face names are at most 31 characters; a longer name is cut
// there before it is converted.
constexpr std::size_t TEXT_FACE_CHARS = 31;
constexpr ULONG WHITE = 0x00FFFFFF;
constexpr ULONG BLACK = 0;

struct WEIGHT_ESCAPE {
    USHORT weight;
    const char* escape;
};
constexpr WEIGHT_ESCAPE kWeightEscapes[] = {
    {100, "\x1b(s-5B"}, {200, "\x1b(s-4B"}, {300, "\x1b(s-3B"}, {400, "\x1b(s0B"}, {500, "\x1b(s0B"},
    {600, "\x1b(s2B"},  {700, "\x1b(s3B"},  {800, "\x1b(s4B"},  {900, "\x1b(s5B"},
};

// Appends formatted text; FALSE (the text unchanged) when it does not fit.
template <std::size_t N, typename... Args>
BOOL Append(char (&text)[N], const char* format, const Args&... args) {
    char piece[N];
    const LONG length = DrvSprintf(piece, format, args...);
    const std::size_t used = std::strlen(text);
    if (length < 0 || used + static_cast<std::size_t>(length) >= N) {
        return FALSE;
    }
    std::memcpy(text + used, piece, static_cast<std::size_t>(length) + 1);
    return TRUE;
}

// The face name of the metrics in the ANSI code page, always terminated.
// The name is read within the record, unit by unit, wherever it sits.
void TextFaceName(const IFIMETRICS* pifi, char (&out)[TEXT_FACE_SIZE]) {
    std::memset(out, 0, sizeof(out));
    if (pifi->dpwszFaceName < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) ||
        static_cast<ULONG>(pifi->dpwszFaceName) >= pifi->cjThis) {
        return;
    }
    const BYTE* at = reinterpret_cast<const BYTE*>(pifi) + pifi->dpwszFaceName;
    const std::size_t room = (pifi->cjThis - static_cast<ULONG>(pifi->dpwszFaceName)) / sizeof(WCHAR);
    WCHAR face[TEXT_FACE_CHARS];
    std::size_t length = 0;
    while (length < room && length < TEXT_FACE_CHARS) {
        std::memcpy(&face[length], at + length * sizeof(WCHAR), sizeof(WCHAR));
        if (face[length] == 0) {
            break;
        }
        ++length;
    }
    ULONG written = 0;
    EngUnicodeToMultiByteN(out, TEXT_FACE_SIZE - 1, &written, face, static_cast<ULONG>(length * sizeof(WCHAR)));
    out[written < TEXT_FACE_SIZE ? written : TEXT_FACE_SIZE - 1] = 0;
}

// A character that code page 932 can only give as the default '?'; a real
// '?' looks the same.
bool NotInCodePage932(WCHAR c) {
    char out[3] = {0, 0, 0};
    EngWideCharToMultiByte(932, &c, sizeof(WCHAR), out, 2);
    return out[0] == '?' && out[1] == 0;
}

bool AnyNotInCodePage932(const STROBJ* pstro) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
        if (NotInCodePage932(pstro->pwszOrg[i])) {
            return true;
        }
    }
    return false;
}

bool FaceIsJapaneseRow(const char* face, int row) {
    return std::strcmp(face, JapaneseFontTable.ansi[row].name) == 0 ||
           std::strcmp(face, JapaneseFontTable.shiftJis[row].name) == 0;
}

bool CharactersInRange(const STROBJ* pstro, const IFIMETRICS* pifi) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
        const WCHAR c = pstro->pwszOrg[i];
        if (c < pifi->chFirstChar || c > pifi->chLastChar) {
            return false;
        }
    }
    return true;
}

// The background of the outline test: the transform scales x and y
// differently without turning.
bool UnevenlyScaled(FONTOBJ* pfo) {
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    XFORML xf{};
    if (pxo == nullptr || XFORMOBJ_iGetXform(pxo, &xf) == DDI_ERROR) {
        return false;
    }
    return xf.eM12 == 0.0f && xf.eM21 == 0.0f &&
           static_cast<long long>(std::fabs(static_cast<double>(xf.eM22)) * 100.0) !=
               static_cast<long long>(std::fabs(static_cast<double>(xf.eM11)) * 100.0);
}

void MoveByBands(RECTL& r, LONG offset) {
    r.top = static_cast<LONG>(std::min<long long>(static_cast<long long>(r.top) + offset, INT32_MAX));
    r.bottom = static_cast<LONG>(std::min<long long>(static_cast<long long>(r.bottom) + offset, INT32_MAX));
}

BOOL SendTextColor(PDEV* pdev, BRUSHOBJ* pboFore) {
    const ULONG color = pboFore->iSolidColor;
    if (color == WHITE) {
        PCL_WriteString(pdev, "\x1b*v1T");
        return TRUE;
    }
    if (color == BLACK) {
        PCL_WriteString(pdev, "\x1b*v0T");
        return TRUE;
    }
    const LONG result = PCL_SetBrushPattern(pdev, pboFore, FALSE);
    if (result == BRUSH_PATTERN_GREY_CACHED) {
        const ULONG r = color & 0xFF;
        const ULONG g = (color >> 8) & 0xFF;
        const ULONG b = (color >> 16) & 0xFF;
        PCL_WriteCommand(pdev, "\x1b*c%dG", pdev->GreyPatternIdCache[((3 * r + 6 * g + b) / 10) / 2]);
    }
    PCL_WriteString(pdev, "\x1b*v4T");
    return TRUE;
}

// One batch per call of the string's runs; FALSE when one fails or the
// engine's walk does.
BOOL WriteRuns(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, BRUSHOBJ* pboFore, CLIPOBJ* pco, DOWNLOAD_FORM form,
               FONTSELECTINFO& selection, TEXT_FONT_KIND kind) {
    const RECTL page{0, 0, static_cast<LONG>(std::min<ULONG>(pdev->ulHorzRes, INT32_MAX)),
                     static_cast<LONG>(std::min<ULONG>(pdev->ulVertRes, INT32_MAX))};
    if (pstro->pgp != nullptr) {
        return OutputTextBatch(pdev, pstro->cGlyphs, pstro->pgp, pfo, pstro, pstro->pwszOrg, pboFore, pco, page, form,
                               selection, kind);
    }
    STROBJ_vEnumStart(pstro);
    ULONG done = 0;
    BOOL more = TRUE;
    while (more == TRUE) {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(pstro, &count, &batch);
        if (more == -1) {
            return FALSE;
        }
        if (count == 0 || batch == nullptr) {
            continue;
        }
        // The characters go with the glyphs; a walk that gives more glyphs
        // than the string has is not followed past its characters.
        if (count > pstro->cGlyphs - done) {
            return FALSE;
        }
        const WCHAR* chars = pstro->pwszOrg != nullptr ? pstro->pwszOrg + done : nullptr;
        if (!OutputTextBatch(pdev, count, batch, pfo, pstro, chars, pboFore, pco, page, form, selection, kind)) {
            return FALSE;
        }
        done += count;
    }
    return TRUE;
}

}  // namespace

LONG WholeBandOffset(const PDEV* pdev) {
    if (pdev->dm.dmPrivate.iGraphicsMode == 0 || pdev->rclBand.top <= 0) {
        return 0;
    }
    return (pdev->rclBand.top / BAND_HEIGHT) * BAND_HEIGHT;
}

LONG TextBandOffset(const PDEV* pdev) {
    return pdev->dm.dmPrivate.iGraphicsMode != 0 && pdev->rclBand.top > 0 ? pdev->rclBand.top : 0;
}

RECTL TextBackground(const PDEV* pdev, const STROBJ* pstro) {
    RECTL r = pstro->rclBkGround;
    MoveByBands(r, WholeBandOffset(pdev));
    return r;
}

DOWNLOAD_FORM GetTrueTypeDownloadMode(PDEV* pdev, FONTOBJ* /*pfo*/, STROBJ* pstro) {
    const LONG mode = pdev->dm.dmPrivate.TrueTypeMode;
    if (mode == 0 || mode == 1) {
        return DOWNLOAD_OUTLINE;
    }
    if (pstro->pgp != nullptr || pstro->cGlyphs < 2) {
        return DOWNLOAD_BITMAP;
    }
    POINTL first[2];
    ULONG seen = 0;
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more == TRUE && seen < 2) {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(pstro, &count, &batch);
        if (more == -1 || batch == nullptr) {
            break;
        }
        for (ULONG i = 0; i < count && seen < 2; ++i) {
            first[seen++] = batch[i].ptl;
        }
    }
    if (seen == 2 && (first[0].y != first[1].y || first[1].x < first[0].x)) {
        return DOWNLOAD_OUTLINE;
    }
    return DOWNLOAD_BITMAP;
}

BOOL DrawGlyphOutlines(PDEV* pdev, FONTOBJ* pfo, SURFOBJ* pso, STROBJ* pstro, BRUSHOBJ* pboFore, CLIPOBJ* pco,
                       MIX mix) {
    LINEATTRS bold{};
    bold.fl = LA_ALTERNATE;
    bold.iJoin = 2;
    bold.elWidth.l = 3;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    POINTL brushOrigin{0, 0};
    const bool simulatedBold = (pfo->flFontType & FO_SIM_BOLD) != 0;
    BOOL delivered = TRUE;
    BOOL drawn = TRUE;
    auto drawBatch = [&](GLYPHPOS* glyphs, ULONG count) {
        for (ULONG i = 0; i < count; ++i) {
            // An origin held to what HP-GL/2 takes still lies far off the
            // page, and its outline's points stay within the parameters.
            pdev->ptlGlyphOrigin = POINTL{HPGL_ClampCoordinate(glyphs[i].ptl.x), HPGL_ClampCoordinate(glyphs[i].ptl.y)};
            HGLYPH hg = glyphs[i].hg;
            GLYPHDATA* pgd = nullptr;
            if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&pgd)) == 0 || pgd == nullptr ||
                pgd->gdf.ppo == nullptr) {
                delivered = FALSE;
                return;
            }
            PATHOBJ* ppo = pgd->gdf.ppo;
            if (ppo->cCurves == 0) {
                continue;
            }
            const BOOL ok = simulatedBold ? DrvStrokeAndFillPath(pso, ppo, pco, pxo, pboFore, &bold, pboFore,
                                                                 &brushOrigin, mix, FP_WINDINGMODE)
                                          : DrvFillPath(pso, ppo, pco, pboFore, &brushOrigin, mix, FP_WINDINGMODE);
            if (!ok) {
                drawn = FALSE;
            }
        }
    };
    if (pstro->pgp != nullptr) {
        drawBatch(pstro->pgp, pstro->cGlyphs);
    } else {
        STROBJ_vEnumStart(pstro);
        BOOL more = TRUE;
        while (more == TRUE) {
            ULONG count = 0;
            GLYPHPOS* batch = nullptr;
            more = STROBJ_bEnum(pstro, &count, &batch);
            if (more == -1) {
                delivered = FALSE;
                break;
            }
            if (batch != nullptr) {
                drawBatch(batch, count);
            }
        }
    }
    pdev->bGlyphPath = 0;
    pdev->ptlGlyphOrigin = POINTL{0, 0};
    // A glyph the printer did not get leaves the string to the other roads.
    return delivered && drawn ? TRUE : FALSE;
}

void GetPointSize(PDEV* pdev, FONTOBJ* pfo) {
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    if (pxo != nullptr) {
        XFORMOBJ_iGetXform(pxo, &pdev->xfFont);
    }
    if (pxo == nullptr || pifi == nullptr) {
        pdev->iFontPointSize = -1;
        return;
    }
    POINTL em{0, pifi->fwdUnitsPerEm};
    POINTFIX fx{};
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &em, &fx)) {
        pdev->iFontPointSize = -1;
        return;
    }
    const LONG length = GetVectorLength(fx.x, fx.y);
    if (length > INT32_MAX / 16) {
        pdev->iFontPointSize = -1;
        return;
    }
    pdev->iFontPointSize = MulDiv(length * 16, 72, pdev->dm.dmPublic.dmPrintQuality);
}

LONG TextPitch(PDEV* pdev, IFIMETRICS* pifi, XFORMOBJ* pxo) {
    POINTL average{pifi->fwdAveCharWidth, 0};
    POINTFIX fx{};
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &average, &fx)) {
        return 0;
    }
    const LONG w = (GetVectorLength(fx.x, fx.y) >> 4) * 4;
    if (w <= 0) {
        return 0;
    }
    return static_cast<LONG>(pdev->dm.dmPublic.dmPrintQuality) * 4 / w;
}

BOOL AppendFontPitch(PDEV* pdev, IFIMETRICS* pifi, char (&text)[FONT_ESCAPE_SIZE], XFORMOBJ* pxo) {
    POINTL average{pifi->fwdAveCharWidth, 0};
    POINTFIX fx{};
    LONG w = 0;
    if (XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &average, &fx)) {
        w = (GetVectorLength(fx.x, fx.y) >> 4) * 4;
    }
    w = std::max<LONG>(w, 1);
    const LONG pitch = std::min<LONG>(static_cast<LONG>(pdev->dm.dmPublic.dmPrintQuality) * 4 / w, TEXT_PITCH_LIMIT);
    return Append(text, "\x1b(s%lH", pitch);
}

BOOL GetDeviceFontSelectString(PDEV_CORE* pdev, ULONG font, char* out, std::size_t cbOut) {
    if (out == nullptr || cbOut == 0) {
        return FALSE;
    }
    out[0] = 0;
    if (pdev == nullptr || pdev->pDeviceFonts == nullptr || font < 1 || pdev->cFonts < 1 ||
        font > static_cast<ULONG>(pdev->cFonts) || font > static_cast<ULONG>(NUM_DEVICE_FONTS)) {
        return FALSE;
    }
    const DEVICE_FONT_ENTRY& entry = pdev->pDeviceFonts[font];
    PFM_VIEW view{};
    if (entry.pPfmResource == nullptr || !OpenPfmRecord(entry.pPfmResource, entry.cbPfmResource, view)) {
        return FALSE;
    }
    // The record's check made sure the string ends inside it.
    const char* select = reinterpret_cast<const char*>(view.pData + view.offSelectString);
    std::size_t length = 0;
    const char* t = std::strchr(select, 'T');
    length = t != nullptr ? static_cast<std::size_t>(t - select) + 1 : std::min(std::strlen(select), SELECT_STRING_CUT);
    if (length >= cbOut) {
        return FALSE;
    }
    std::memcpy(out, select, length);
    out[length] = 0;
    return TRUE;
}

BOOL MakeDeviceFontEsc(PDEV* pdev, FONTOBJ* pfo, char (&out)[FONT_ESCAPE_SIZE], FONTSELECTINFO& selection) {
    out[0] = 0;
    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    if (pifi == nullptr) {
        return FALSE;
    }
    if (selection.bSubstituted != 0 && selection.bJapanese != 0) {
        if (selection.iTableIndex < 0 || selection.iTableIndex >= NUM_JAPANESE_FONTS) {
            return FALSE;
        }
        const char* select = JapaneseFontSelectStrings[selection.iTableIndex];
        if (std::strlen(select) >= FONT_ESCAPE_SIZE) {
            return FALSE;
        }
        std::strcpy(out, select);
    } else if (selection.bSubstituted != 0) {
        if (selection.iTableIndex < 0 || selection.iTableIndex >= NUM_DEVICE_FONTS ||
            !GetDeviceFontSelectString(pdev, static_cast<ULONG>(selection.iTableIndex) + 1, out)) {
            return FALSE;
        }
    } else if (!GetDeviceFontSelectString(pdev, pfo->iFace, out)) {
        return FALSE;
    }
    selection.iSymbolSetValue = GetSymbolSetValue(out);

    BOOL ok = TRUE;
    if ((pifi->jWinPitchAndFamily & FIXED_PITCH) != 0) {
        ok = ok && Append(out, "\x1b(s0P");
    } else if ((pifi->jWinPitchAndFamily & VARIABLE_PITCH) != 0) {
        ok = ok && Append(out, "\x1b(s1P");
    }

    const float points = static_cast<float>(pdev->iFontPointSize) / 256.0f;
    LONG whole = static_cast<LONG>(points);
    const float fraction = points - static_cast<float>(whole);
    LONG hundredths = 0;
    if (fraction >= 0.875f) {
        whole += 1;
    } else if (fraction >= 0.625f) {
        hundredths = 75;
    } else if (fraction >= 0.375f) {
        hundredths = 50;
    } else if (fraction >= 0.125f) {
        hundredths = 25;
    }
    ok = ok && Append(out, "\x1b(s%l.%lV", whole, hundredths);

    const bool italic = (pifi->fsSelection & FM_SEL_ITALIC) != 0 || (pfo->flFontType & FO_SIM_ITALIC) != 0;
    ok = ok && Append(out, italic ? "\x1b(s1S" : "\x1b(s0S");

    if ((pfo->flFontType & FO_SIM_BOLD) != 0) {
        ok = ok && Append(out, "\x1b(s3B");
    } else {
        for (const WEIGHT_ESCAPE& row : kWeightEscapes) {
            if (row.weight == pifi->usWinWeight) {
                ok = ok && Append(out, row.escape);
                break;
            }
        }
    }

    if ((pifi->jWinPitchAndFamily & 3) == FIXED_PITCH && selection.bJapanese == 0) {
        XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
        if (pxo != nullptr) {
            ok = ok && AppendFontPitch(pdev, pifi, out, pxo);
        }
        pdev->bFixedPitch = 1;
    } else {
        pdev->bFixedPitch = 0;
    }
    if (!ok) {
        out[0] = 0;
    }
    return ok;
}

BOOL SelectFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, DOWNLOAD_FORM form, FONTSELECTINFO& selection,
                TEXT_FONT_KIND kind) {
    GetPointSize(pdev, pfo);
    if (kind == TEXT_FONT_RESIDENT || kind == TEXT_FONT_JAPANESE) {
        char escape[FONT_ESCAPE_SIZE];
        if (!MakeDeviceFontEsc(pdev, pfo, escape, selection)) {
            return FALSE;
        }
        char(&cached)[sizeof(PCL_STATE_CACHE::szFontSelect)] = pdev->StateCache.szFontSelect;
        if (std::strcmp(escape, cached) != 0 && PCL_WriteString(pdev, escape)) {
            // An escape too long for the cache is sent every time.
            if (std::strlen(escape) < sizeof(cached)) {
                std::strcpy(cached, escape);
            } else {
                cached[0] = 0;
            }
        }
        return TRUE;
    }
    pdev->StateCache.szFontSelect[0] = 0;
    if (kind == TEXT_FONT_SOFT) {
        return DownLoadFont(pdev, pfo, pstro, form);
    }
    return TRUE;
}

}  // namespace vdra::pcl5e

using namespace vdra;
using namespace vdra::pcl5e;

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* /*pptlOrg*/, MIX mix) {
    if (pso == nullptr || pstro == nullptr || pfo == nullptr) {
        return FALSE;
    }
    PDEV* pdev = PdevOf(pso->dhpdev);
    if (!bValidatePDEV(pdev)) {
        return FALSE;
    }
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    // Text without a colour is black.
    BRUSHOBJ black{BLACK, nullptr, 0};
    if (pboFore == nullptr) {
        pboFore = &black;
    }

    BOOL forced = FALSE;
    if (priv.TrueTypeMode != 0) {
        forced = TRUE;
    } else if (IsGlyphIndex(pstro, pfo)) {
        forced = TRUE;
        // Glyph-index text has no characters to substitute; from now on the
        // engine does the resident fonts' work.
        pdev->cDeviceFonts = 0;
    }
    DOWNLOAD_FORM form = GetTrueTypeDownloadMode(pdev, pfo, pstro);
    TEXT_FONT_KIND kind;
    if ((pfo->flFontType & FO_TYPE_DEVICE) != 0) {
        kind = TEXT_FONT_RESIDENT;
    } else if ((pfo->flFontType & FO_TYPE_TRUETYPE) != 0) {
        kind = TEXT_FONT_SOFT;
    } else {
        kind = TEXT_FONT_OTHER;
        form = DOWNLOAD_BITMAP;
    }

    const LONG bandOffset = WholeBandOffset(pdev);
    if (prclOpaque != nullptr && pboOpaque != nullptr) {
        RECTL opaque = *prclOpaque;
        // The fill takes the right and bottom edges in.
        opaque.right = static_cast<LONG>(std::max<long long>(static_cast<long long>(opaque.right) - 1, INT32_MIN));
        opaque.bottom = static_cast<LONG>(std::max<long long>(static_cast<long long>(opaque.bottom) - 1, INT32_MIN));
        MoveByBands(opaque, bandOffset);
        HPGL_FillRect(pdev, pboOpaque, opaque, FALSE, TEXT_ROP);
    }

    ExitHPGL2(pdev);
    PCL_SetSourceTransparency(pdev, 0);
    PCL_SetPatternTransparency(pdev);
    PCL_SetRop(pdev, TEXT_ROP);

    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    if (pifi == nullptr) {
        return FALSE;
    }
    char faceBuffer[TEXT_FACE_SIZE];
    TextFaceName(pifi, faceBuffer);
    static_assert(sizeof(pdev->szTextFaceName) == TEXT_FACE_SIZE);
    std::memcpy(pdev->szTextFaceName, faceBuffer, TEXT_FACE_SIZE);
    const char* face = faceBuffer;
    if (face[0] == '@') {
        form = DOWNLOAD_BITMAP;
        ++face;
    }
    if (form == DOWNLOAD_BITMAP && kind != TEXT_FONT_RESIDENT) {
        kind = TEXT_FONT_SOFT;
        forced = TRUE;
    }

    FONTSELECTINFO selection{};
    bool japaneseFace = false;
    // A string without characters is never substituted.
    const bool hasCharacters = pstro->pwszOrg != nullptr;
    if (!forced && kind == TEXT_FONT_SOFT && hasCharacters) {
        for (int row = 0; row < NUM_JAPANESE_FONTS && !japaneseFace; ++row) {
            japaneseFace = FaceIsJapaneseRow(face, row);
            // Every face but the first Japanese one is checked for
            // characters that code page 932 lacks; the answer is the same
            // each time, so once is enough.
            if (row == 0 && !japaneseFace && AnyNotInCodePage932(pstro)) {
                forced = TRUE;
                selection.bNotInCodePage932 = 1;
            }
        }
    }

    pdev->bGlyphPath = 0;
    if (FONTOBJ_cGetAllGlyphHandles(pfo, nullptr) == 0) {
        return FALSE;
    }
    pdev->ptlGlyphOrigin = POINTL{0, 0};

    // Raster mode draws no paths; its outline text takes the soft-font road.
    if (priv.iGraphicsMode == 0 && kind == TEXT_FONT_SOFT && form == DOWNLOAD_OUTLINE) {
        const FLONG simulations = pfo->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC);
        if ((pfo->flFontType & FO_SIM_BOLD) == 0 && UnevenlyScaled(pfo)) {
            pdev->bGlyphPath = 1;
            if (DrawGlyphOutlines(pdev, pfo, pso, pstro, pboFore, pco, mix)) {
                return TRUE;
            }
        }
        if (simulations != 0) {
            pdev->bGlyphPath = 1;
            if (DrawGlyphOutlines(pdev, pfo, pso, pstro, pboFore, pco, mix)) {
                return TRUE;
            }
        }
    }

    // Glyph outlines that failed part way leave the printer in HP-GL/2.
    ExitHPGL2(pdev);
    if (!PCL_WriteString(pdev, "\x1b*p0x0Y")) {
        return FALSE;
    }
    const ULONG dpi = pdev->iResolution > 0 ? static_cast<ULONG>(pdev->iResolution) : 1;
    if (!PCL_WriteCommand(pdev, "\x1b*c%ux%uy0T", pdev->ulHorzRes * 720u / dpi, pdev->ulVertRes * 720u / dpi)) {
        return FALSE;
    }
    SendTextColor(pdev, pboFore);

    if (priv.bFontSubstitution == 1 && !forced && hasCharacters) {
        const bool charSetFits = pifi->jWinCharSet == 0 || pifi->jWinCharSet == 2 || pifi->jWinCharSet == 255;
        if (charSetFits && CharactersInRange(pstro, pifi)) {
            for (int row = 0; row < NUM_DEVICE_FONTS; ++row) {
                if (std::strcmp(face, DeviceFontTypefaceTable[row].name) == 0) {
                    selection.bSubstituted = 1;
                    selection.iTableIndex = row;
                    selection.bJapanese = 0;
                    kind = TEXT_FONT_RESIDENT;
                    break;
                }
            }
        }
        if (japaneseFace) {
            for (int row = 0; row < NUM_JAPANESE_FONTS; ++row) {
                if (FaceIsJapaneseRow(face, row)) {
                    selection.bSubstituted = 1;
                    selection.iTableIndex = row;
                    selection.bJapanese = 1;
                    kind = TEXT_FONT_JAPANESE;
                    break;
                }
            }
        }
    }

    if (!SelectFont(pdev, pfo, pstro, form, selection, kind)) {
        return FALSE;
    }
    if (!WriteRuns(pdev, pfo, pstro, pboFore, pco, form, selection, kind)) {
        return FALSE;
    }

    if (prclExtra != nullptr) {
        for (const RECTL* r = prclExtra; r->left != 0 || r->top != 0 || r->right != 0 || r->bottom != 0; ++r) {
            RECTL extra = *r;
            MoveByBands(extra, bandOffset);
            HPGL_FillRect(pdev, pboFore, extra, FALSE, TEXT_ROP);
            ExitHPGL2(pdev);
        }
    }

    pdev->StateCache.iCursorX = PCL_CACHE_UNKNOWN;
    pdev->StateCache.iCursorY = PCL_CACHE_UNKNOWN;
    if (!InBookletOrReverse(pdev)) {
        FlushOutput(pdev);
    }
    return TRUE;
}
