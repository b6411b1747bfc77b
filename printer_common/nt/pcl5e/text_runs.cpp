// The characters of a string: PCL text placed glyph by glyph with the
// cursor, or HP-GL/2 labels for rotated text and text the clip or the page
// cuts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../common/device_fonts.h"
#include "../common/heap_block.h"
#include "../common/sprintf.h"
#include "../common/wide_rect.h"
#include "clip_walk.h"
#include "framing.h"
#include "hpgl_primitives.h"
#include "pcl_write.h"
#include "platform/engine.h"
#include "platform/objects.h"
#include "state_cache.h"
#include "text.h"

namespace vdra::pcl5e {

const LONG TransparentCodeTable[TRANSPARENT_CODE_COUNT] = {
    0,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
    28, 29, 30, 31, 32, 33, 34, 35, 36, 39, 41, 44, 48, 49, 53, 54, 55, 61, 62, 63, 64, 65, 66, 67, 68, 70,
    71, 72, 73, 74, 75, 76, 77, 76, 78, 79, 80, 81, 82, 83, 85, 86, 87, 88, 89, 93, 94, 95, 96, 97,
};

namespace {

constexpr USHORT SPACE = 0x20;
constexpr WCHAR FIRST_LOW_BYTE_CODE = 0x2100;
constexpr BYTE LABEL_END = 3;
// The HP-GL/2 direction parameters are 16-bit.
constexpr LONG DIRECTION_LIMIT = 32767;

bool InTransparentTable(USHORT code) {
    for (LONG entry : TransparentCodeTable) {
        if (entry == code) {
            return true;
        }
    }
    return false;
}

LONG AddOffset(LONG v, LONG offset) {
    const long long sum = static_cast<long long>(v) + offset;
    return static_cast<LONG>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

BOOL WriteByte(PDEV* pdev, BYTE b) { return PCL_Write(pdev, &b, 1); }

// Up to two bytes of one code in a code page; 0 when it has no such form.
int ConvertCode(UINT codePage, USHORT code, BYTE (&out)[2]) {
    const WCHAR c = code;
    char bytes[2] = {0, 0};
    const INT n = EngWideCharToMultiByte(codePage, &c, sizeof(WCHAR), bytes, 2);
    if (n < 1 || n > 2) {
        return 0;
    }
    out[0] = static_cast<BYTE>(bytes[0]);
    out[1] = static_cast<BYTE>(bytes[1]);
    return n;
}

// Resident text as PCL: bytes below 0x20 are printed as characters, never
// obeyed as controls (a form feed would eject the sheet).
BOOL WriteResidentBytes(PDEV* pdev, const BYTE* bytes, std::size_t length) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && bytes[i] >= 0x20) {
            continue;
        }
        if (i > start && !PCL_Write(pdev, bytes + start, static_cast<DWORD>(i - start))) {
            return FALSE;
        }
        if (i < length) {
            if (!PCL_WriteString(pdev, "\x1b&p1X") || !WriteByte(pdev, bytes[i])) {
                return FALSE;
            }
        }
        start = i + 1;
    }
    return TRUE;
}

BOOL ResidentPclRun(PDEV* pdev, const USHORT* codes, ULONG count, const FONTSELECTINFO& selection, bool twoByte) {
    // Each code gives at most two bytes.
    HEAP_BLOCK<BYTE> bytesBlock;
    if (!bytesBlock.Allocate(static_cast<std::size_t>(count) * 2 + 1)) {
        return FALSE;
    }
    BYTE* bytes = bytesBlock.Get();
    std::size_t length = 0;
    if (selection.bJapanese != 0 || twoByte) {
        const UINT codePage = selection.bJapanese != 0 ? 932 : 1252;
        for (ULONG i = 0; i < count; ++i) {
            BYTE converted[2];
            const int n = ConvertCode(codePage, codes[i], converted);
            if (n == 0) {
                return FALSE;
            }
            for (int k = 0; k < n; ++k) {
                bytes[length++] = converted[k];
            }
        }
    } else {
        for (ULONG i = 0; i < count; ++i) {
            bytes[length++] = static_cast<BYTE>(codes[i]);
        }
    }
    PCL_SetTextParsing(pdev, length == 1 ? TEXT_PARSING_ONE_BYTE : TEXT_PARSING_TWO_BYTE);
    return WriteResidentBytes(pdev, bytes, length);
}

BOOL SoftPclRun(PDEV* pdev, const DLFONT* pdlf, const USHORT* codes, ULONG count) {
    const bool vertical = pdev->szTextFaceName[0] == '@';
    ULONG i = 0;
    while (i < count) {
        const bool transparent = InTransparentTable(codes[i]);
        ULONG end = i + 1;
        while (end < count && InTransparentTable(codes[end]) == transparent) {
            ++end;
        }
        if (transparent) {
            if (!vertical) {
                if (!PCL_WriteCommand(pdev, "\x1b&p%dX", static_cast<LONG>(end - i))) {
                    return FALSE;
                }
                pdev->StateCache.iTextParsing = PCL_CACHE_UNKNOWN;
            }
            for (ULONG k = i; k < end; ++k) {
                WriteByte(pdev, static_cast<BYTE>(codes[k]));
            }
        } else {
            for (ULONG k = i; k < end; ++k) {
                if (codes[k] < 256) {
                    PCL_SetTextParsing(pdev, TEXT_PARSING_ONE_BYTE);
                    WriteByte(pdev, static_cast<BYTE>(codes[k]));
                } else {
                    PCL_SetTextParsing(pdev, TEXT_PARSING_TWO_BYTE);
                    const USHORT wide = pdlf->pwCodeMap[codes[k]];
                    const BYTE pair[2] = {static_cast<BYTE>(wide >> 8), static_cast<BYTE>(wide & 0xFF)};
                    PCL_Write(pdev, pair, 2);
                }
            }
        }
        i = end;
    }
    return TRUE;
}

LONG RoundedPointSize(const PDEV* pdev) {
    const LONG size = pdev->iFontPointSize;
    return (size >> 8) + ((size & 0xFF) >= 128 ? 1 : 0);
}

LONG ColourLevelIndex(ULONG color) {
    const ULONG r = color & 0xFF;
    const ULONG g = (color >> 8) & 0xFF;
    const ULONG b = (color >> 16) & 0xFF;
    return static_cast<LONG>(((3 * r + 6 * g + b) / 10) / 2);
}

void SendLabelFillType(PDEV* pdev, BRUSHOBJ* pboFore) {
    char text[16];
    const ULONG color = pboFore->iSolidColor;
    if (color == 0x00FFFFFF) {
        DrvSprintf(text, "FT10,0;");
    } else if (color == 0) {
        DrvSprintf(text, "FT1,1;");
    } else {
        DrvSprintf(text, "FT22,%d;", pdev->GreyPatternIdCache[ColourLevelIndex(color)]);
    }
    if (std::strcmp(text, pdev->StateCache.szFillType) != 0) {
        HPGL_SetFillType(pdev, text);
    }
}

// A byte that a label without transparent data would obey: the font's
// default character instead.
BYTE PrintableLabelByte(BYTE b, const IFIMETRICS* pifi) {
    if (b >= 0x20) {
        return b;
    }
    return pifi->chDefaultChar >= 0x20 ? pifi->chDefaultChar : static_cast<BYTE>('?');
}

struct LABEL_RUN {
    PDEV* pdev;
    IFIMETRICS* pifi;
    const DLFONT* pdlf;
    const USHORT* codes;
    ULONG count;
    GLYPHPOS* pgp;
    bool softFont;
    const FONTSELECTINFO* selection;
};

void WriteLabels(const LABEL_RUN& run) {
    PDEV* pdev = run.pdev;
    const LONG band = TextBandOffset(pdev);
    const BYTE end[2] = {LABEL_END, ';'};
    for (ULONG i = 0; i < run.count; ++i) {
        const USHORT code = run.codes[i];
        // A place beyond what HP-GL/2 takes lies far outside the window.
        const LONG x = HPGL_ClampCoordinate(run.pgp[i].ptl.x);
        const LONG y = HPGL_ClampCoordinate(AddOffset(run.pgp[i].ptl.y, band));
        if (run.softFont) {
            PCL_WriteCommand(pdev, "PA%d,%d", x, y);
            if (code >= 256) {
                HPGL_SetLabelMode(pdev, "LM1;");
                const USHORT wide = run.pdlf->pwCodeMap[code];
                const BYTE label[5] = {'L', 'B', static_cast<BYTE>(wide >> 8), static_cast<BYTE>(wide & 0xFF), 0};
                PCL_Write(pdev, label, sizeof(label));
            } else {
                HPGL_SetLabelMode(pdev, "LM0;");
                const BYTE label[3] = {'L', 'B', static_cast<BYTE>(code)};
                PCL_Write(pdev, label, sizeof(label));
            }
            PCL_Write(pdev, end, sizeof(end));
            continue;
        }
        PCL_WriteCommand(pdev, "PA%d,%d;", x, y);
        BYTE bytes[2] = {static_cast<BYTE>(code), 0};
        int n = 1;
        if (run.selection->bJapanese != 0) {
            n = ConvertCode(932, code, bytes);
        } else if (code >= 256) {
            n = ConvertCode(1252, code, bytes);
        }
        if (n == 0) {
            bytes[0] = PrintableLabelByte(0, run.pifi);
            n = 1;
        }
        if (n == 1) {
            HPGL_SetLabelMode(pdev, "LM0;");
            const BYTE label[3] = {'L', 'B', PrintableLabelByte(bytes[0], run.pifi)};
            PCL_Write(pdev, label, sizeof(label));
        } else {
            HPGL_SetLabelMode(pdev, "LM1;");
            const BYTE label[5] = {'L', 'B', bytes[0], bytes[1], 0};
            PCL_Write(pdev, label, sizeof(label));
        }
        PCL_Write(pdev, end, sizeof(end));
    }
}

void SendLabelFont(PDEV* pdev, FONTOBJ* pfo, IFIMETRICS* pifi, const DLFONT* pdlf, bool softFont, LONG pitch,
                   const FONTSELECTINFO& selection) {
    const LONG points = RoundedPointSize(pdev);
    if (softFont) {
        if ((pifi->jWinPitchAndFamily & VARIABLE_PITCH) != 0 || selection.bNotInCodePage932 != 0) {
            PCL_WriteCommand(pdev, "SD4,%d;", points);
        } else {
            PCL_WriteCommand(pdev, "SD2,%d,3,%d,4,%d;", 0, pitch, points);
        }
        PCL_WriteCommand(pdev, "FI%u;", pdlf->iFontId);
        PCL_WriteString(pdev, "MC1,252;");
        pdev->StateCache.iRop = PCL_CACHE_UNKNOWN;
        PCL_WriteString(pdev, "DT;");
        PCL_WriteString(pdev, "TD 1;");
        return;
    }
    const LONG posture = pifi->fsSelection & 1;
    const LONG weight = (pifi->usWinWeight == 700 || (pfo->flFontType & FO_SIM_BOLD) != 0) ? 3 : 0;
    if (selection.bSubstituted != 0) {
        const LONG typeface = selection.bJapanese != 0 ? JapaneseFontTable.ansi[selection.iTableIndex].typeface
                                                       : DeviceFontTypefaceTable[selection.iTableIndex].typeface;
        PCL_WriteCommand(pdev, "SD1,%d,2,%d,3,%d,4,%d,5,%d,6,%d,7,%d;SS;", selection.iSymbolSetValue,
                         pdev->bFixedPitch != 0 ? 0 : 1, pitch, points, posture, weight, typeface);
    } else {
        PCL_WriteCommand(pdev, "SD1,%d,2,1,4,%d,5,%d,6,%d,7,%d;SS;", selection.iSymbolSetValue, points, posture, weight,
                         DeviceFontTypefaceTable[pfo->iFace - 1].typeface);
    }
    PCL_WriteString(pdev, "MC1,252;");
    pdev->StateCache.iRop = PCL_CACHE_UNKNOWN;
    PCL_WriteString(pdev, "DT;");
}

BOOL LabelRun(const LABEL_RUN& run, FONTOBJ* pfo, BRUSHOBJ* pboFore, CLIPOBJ* pco, const RECTL& page, STROBJ* pstro,
              BOOL rotated, LONG angle, LONG pitch) {
    PDEV* pdev = run.pdev;
    EnterHPGL2(pdev);
    PCL_WriteString(pdev, "LO21;");
    SendLabelFillType(pdev, pboFore);
    PCL_WriteString(pdev, "CF2;");
    if (rotated) {
        const float theta = static_cast<float>(angle) * 3.14159265f / 180.0f;
        const LONG run0 =
            std::clamp<LONG>(static_cast<LONG>(std::cos(theta) * 100.0f + 0.5f), -DIRECTION_LIMIT - 1, DIRECTION_LIMIT);
        const LONG rise =
            std::clamp<LONG>(static_cast<LONG>(std::sin(theta) * 100.0f + 0.5f), -DIRECTION_LIMIT - 1, DIRECTION_LIMIT);
        PCL_WriteCommand(pdev, "DI%d,%d;", run0, rise);
    } else {
        PCL_WriteString(pdev, "DI;");
    }
    bool fontSent = false;
    auto writeLabels = [&]() {
        if (!fontSent) {
            SendLabelFont(pdev, pfo, run.pifi, run.pdlf, run.softFont, pitch, *run.selection);
            fontSent = true;
        }
        WriteLabels(run);
    };
    if (pco == nullptr) {
        writeLabels();
    } else if (pco->iDComplexity == DC_TRIVIAL) {
        RECTL window = TextBackground(pdev, pstro);
        if (SetTextClipWindow(pdev, page, window, 0)) {
            writeLabels();
        }
    } else {
        ForEachClipRect(pco, CD_ANY, [&](const RECTL& rect) {
            RECTL window = rect;
            // A rectangle off the page shows none of these labels.
            if (SetTextClipWindow(pdev, page, window, 1)) {
                writeLabels();
            }
            return TRUE;
        });
    }
    ExitHPGL2(pdev);
    pdev->StateCache.iTextParsing = PCL_CACHE_UNKNOWN;
    return TRUE;
}

}  // namespace

LONG GetTextAngle(PDEV* pdev) {
    const float m11 = pdev->xfFont.eM11;
    const float m12 = pdev->xfFont.eM12;
    LONG angle;
    if (m12 == 0.0f) {
        angle = m11 < 0.0f ? 180 : 0;
    } else if (m11 == 0.0f) {
        angle = m12 > 0.0f ? 270 : 90;
    } else {
        const double ratio = static_cast<double>(m12) / static_cast<double>(m11);
        LONG d = static_cast<LONG>(static_cast<float>(std::atan(ratio) * 180.0) / 3.14159265f);
        if (m11 < 0.0f) {
            d += 180;
        }
        angle = 360 - d;
    }
    if (angle > 360) {
        angle = (angle - 1) % 360 + 1;
    } else if (angle < -360) {
        angle = -((-angle - 1) % 360 + 1);
    }
    return angle;
}

BOOL SetTextClipWindow(PDEV* pdev, const RECTL& page, RECTL& rect, LONG mode) {
    if (mode == 1) {
        const LONG offset = WholeBandOffset(pdev);
        rect.top = AddOffset(rect.top, offset);
        rect.bottom = AddOffset(rect.bottom, offset);
    }
    rect = IntersectRectl(rect, page);
    if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0 || IsEmptyRectl(rect)) {
        return FALSE;
    }
    char text[sizeof(PCL_STATE_CACHE::szInputWindow)];
    if (DrvSprintf(text, "IW%l,%l,%l,%l;", rect.left, rect.top, rect.right, rect.bottom) < 0) {
        return FALSE;
    }
    if (std::strcmp(text, pdev->StateCache.szInputWindow) != 0) {
        HPGL_SetInputWindow(pdev, text);
    }
    return TRUE;
}

BOOL IsGlyphInsideClip(PDEV* pdev, POINTL origin, CLIPOBJ* pco, const RECTL& page, STROBJ* pstro) {
    const PAPER_INFO& paperRow = PaperRow(pdev, CurrentPaperRow(pdev));
    const RECTL paper{0, 0, paperRow.iPhysicalWidth, paperRow.iPhysicalHeight};
    const RECTL background = TextBackground(pdev, pstro);
    const LONG offset = WholeBandOffset(pdev);
    origin.y = AddOffset(origin.y, TextBandOffset(pdev));
    auto inside = [&](RECTL clip, bool banded) -> int {
        if (banded) {
            clip.top = AddOffset(clip.top, offset);
            clip.bottom = AddOffset(clip.bottom, offset);
        }
        const RECTL p = IntersectRectl(IntersectRectl(clip, paper), page);
        if (p.left > background.left || p.top > background.top || p.bottom < background.bottom ||
            p.right < background.right) {
            return 0;
        }
        if (origin.x >= p.left && origin.x <= p.right && origin.y >= p.top && origin.y <= p.bottom) {
            return 1;
        }
        return -1;
    };
    // Without a clip, or with the trivial one, the page is the clip.
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
        return inside(page, false) == 1 ? TRUE : FALSE;
    }
    // The first rectangle that decides it answers.
    int decided = -1;
    ForEachClipRect(pco, CD_ANY, [&](const RECTL& rect) {
        decided = inside(rect, true);
        return decided < 0 ? TRUE : FALSE;
    });
    return decided == 1 ? TRUE : FALSE;
}

BOOL OutputTextRun(PDEV* pdev, FONTOBJ* pfo, ULONG /*fontId*/, const USHORT* codes, ULONG count, GLYPHPOS* pgp,
                   BOOL softFont, DOWNLOAD_FORM form, BRUSHOBJ* pboFore, CLIPOBJ* pco, const RECTL& page, STROBJ* pstro,
                   FONTSELECTINFO& selection, BOOL rotated, LONG angle) {
    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    const DLFONT* pdlf = softFont ? FindDownloadedFont(pdev, pfo, form) : nullptr;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pifi == nullptr || pxo == nullptr || count == 0 ||
        (softFont && (pdlf == nullptr || pdlf->pwCodeMap == nullptr))) {
        return FALSE;
    }
    if (!softFont && selection.bSubstituted == 0 && (pfo->iFace < 1 || pfo->iFace > NUM_DEVICE_FONTS)) {
        return FALSE;
    }
    const LONG pitch = TextPitch(pdev, pifi, pxo);
    if (pitch == 0) {
        return FALSE;
    }
    bool twoByte = false;
    for (ULONG i = 0; i < count; ++i) {
        twoByte = twoByte || codes[i] >= 256;
    }
    if (!rotated && selection.bUseHPGL == 0) {
        PCL_SetCursorX(pdev, pgp[0].ptl.x);
        PCL_SetCursorY(pdev, AddOffset(pgp[0].ptl.y, TextBandOffset(pdev)));
        if (softFont) {
            return SoftPclRun(pdev, pdlf, codes, count);
        }
        return ResidentPclRun(pdev, codes, count, selection, twoByte);
    }
    const LABEL_RUN run{pdev, pifi, pdlf, codes, count, pgp, softFont != FALSE, &selection};
    return LabelRun(run, pfo, pboFore, pco, page, pstro, rotated, angle, pitch);
}

BOOL OutputTextBatch(PDEV* pdev, ULONG count, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, const WCHAR* pwsz,
                     BRUSHOBJ* pboFore, CLIPOBJ* pco, const RECTL& page, DOWNLOAD_FORM form, FONTSELECTINFO& selection,
                     TEXT_FONT_KIND kind) {
    if (count == 0) {
        return TRUE;
    }
    if (pgp == nullptr) {
        return FALSE;
    }
    HEAP_BLOCK<USHORT> codesBlock;
    if (!codesBlock.Allocate(static_cast<std::size_t>(count) + 1)) {
        return FALSE;
    }
    USHORT* codes = codesBlock.Get();
    codes[count] = 0;
    if (FONTOBJ_pifi(pfo) == nullptr) {
        return FALSE;
    }
    LONG angle = 0;
    BOOL rotated = FALSE;
    if (form == DOWNLOAD_OUTLINE) {
        angle = GetTextAngle(pdev);
        rotated = angle % 360 != 0 ? TRUE : FALSE;
    }
    const bool softFont = kind == TEXT_FONT_SOFT;
    DOWNLOAD_FORM runForm = form;
    ULONG fontId = 0;
    if (softFont) {
        const DLFONT* pdlf = FindDownloadedFont(pdev, pfo, form);
        if (pdlf == nullptr) {
            return FALSE;
        }
        fontId = pdlf->iFontId;
        for (ULONG i = 0; i < count; ++i) {
            // A handle without a code cannot be printed from this font.
            if (pgp[i].hg > SOFTFONT_LAST_HANDLE) {
                return FALSE;
            }
            codes[i] = static_cast<USHORT>(pgp[i].hg + SOFTFONT_CODE_OFFSET);
        }
    } else {
        runForm = DOWNLOAD_OUTLINE;
        for (ULONG i = 0; i < count; ++i) {
            if (selection.bSubstituted != 0 && pwsz != nullptr) {
                const WCHAR c = pwsz[i];
                codes[i] = selection.bJapanese != 0 || c < FIRST_LOW_BYTE_CODE ? c : static_cast<USHORT>(c & 0xFF);
            } else {
                // A resident font's handles are its 256 codes.
                if (pgp[i].hg >= NUM_DEVICE_FONT_GLYPHS) {
                    return FALSE;
                }
                codes[i] = static_cast<USHORT>(pgp[i].hg);
            }
        }
    }
    const BOOL softFlag = softFont ? TRUE : FALSE;
    if (rotated) {
        return OutputTextRun(pdev, pfo, fontId, codes, count, pgp, softFlag, runForm, pboFore, pco, page, pstro,
                             selection, TRUE, angle);
    }
    if (selection.bUseHPGL == 0) {
        for (ULONG i = 0; i < count; ++i) {
            if (!IsGlyphInsideClip(pdev, pgp[i].ptl, pco, page, pstro)) {
                selection.bUseHPGL = 1;
                break;
            }
        }
    }
    if (selection.bUseHPGL != 0) {
        return OutputTextRun(pdev, pfo, fontId, codes, count, pgp, softFlag, runForm, pboFore, pco, page, pstro,
                             selection, FALSE, angle);
    }
    for (ULONG i = 0; i < count; ++i) {
        if (!softFont && codes[i] == SPACE) {
            continue;
        }
        if (!OutputTextRun(pdev, pfo, fontId, codes + i, 1, pgp + i, softFlag, runForm, pboFore, pco, page, pstro,
                           selection, FALSE, angle)) {
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace vdra::pcl5e
