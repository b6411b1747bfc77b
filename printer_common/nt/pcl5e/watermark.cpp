#include "watermark.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "../common/device_fonts.h"
#include "../common/helpers.h"
#include "../common/pfm.h"
#include "../common/text_helpers.h"
#include "brush.h"
#include "framing.h"
#include "pcl_write.h"
#include "platform/engine.h"
#include "state_cache.h"
#include "text.h"

namespace vdra::pcl5e {
namespace {

constexpr std::size_t kTextUnits = sizeof(PRIVATE_DEVMODE::wszWatermarkText) / sizeof(WCHAR);
constexpr std::size_t kFaceUnits = sizeof(PRIVATE_DEVMODE::wszWatermarkFont) / sizeof(WCHAR);
constexpr BYTE kEtx = 3;
// The largest font height HP-GL/2 takes, in points.
constexpr LONG kMaxPoints = 32767;
constexpr UINT kJapaneseCodePage = 932;
constexpr UINT kLatinCodePage = 1252;
constexpr LONG kPageOffsetMode = 2;

struct FaceAlias {
    const char* face;
    const char* font;
};

// Faces of the settings that name a resident font under another name.
constexpr FaceAlias kFaceAliases[] = {
    {"CourierPS", "Courier"},
    {"SymbolPS", "Symbol"},
};

struct WatermarkFont {
    bool japanese = false;
    LONG typeface = 0;
    LONG symbolSet = 0;
    bool hasMetrics = false;
    PFM_VIEW metrics{};
};

// A settings text copied within its field and always terminated.
template <std::size_t N>
void CopyField(WCHAR (&out)[N], const WCHAR (&field)[N]) {
    std::size_t i = 0;
    for (; i + 1 < N && field[i] != 0; ++i) {
        out[i] = field[i];
    }
    std::fill(out + i, out + N, WCHAR{0});
}

bool WideEquals(const WCHAR* a, const WCHAR* b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
        if (a[i] == 0) {
            return true;
        }
    }
    return false;
}

bool OpenMetrics(const PDEV* pdev, LONG font, PFM_VIEW& view) {
    if (pdev->pDeviceFonts == nullptr || font < 1 || font > pdev->cFonts) {
        return false;
    }
    const DEVICE_FONT_ENTRY& entry = pdev->pDeviceFonts[font];
    return entry.pPfmResource != nullptr && OpenPfmRecord(entry.pPfmResource, entry.cbPfmResource, view);
}

// The symbol set of a resident font's select string.
LONG ResidentFontSymbolSet(PDEV* pdev, LONG font) {
    char select[512] = {};
    GetDeviceFontSelectString(pdev, static_cast<ULONG>(font), select);
    return GetSymbolSetValue(select);
}

// The face's font: a resident font by its name (the low bytes of the face),
// else one of the Japanese fonts by either of its UTF-16 names.
bool FindWatermarkFont(PDEV* pdev, const WCHAR (&face)[kFaceUnits], WatermarkFont& font) {
    char name[kFaceUnits] = {};
    for (std::size_t i = 0; i + 1 < kFaceUnits; ++i) {
        const auto byte = static_cast<char>(face[i] & 0xFF);
        if (byte == 0) {
            break;
        }
        name[i] = byte;
    }
    const char* wanted = name;
    for (const FaceAlias& alias : kFaceAliases) {
        if (std::strcmp(name, alias.face) == 0) {
            wanted = alias.font;
        }
    }
    for (int row = 0; row < NUM_DEVICE_FONTS; ++row) {
        if (std::strcmp(wanted, DeviceFontTypefaceTable[row].name) != 0) {
            continue;
        }
        const LONG number = row + 1;
        font.japanese = false;
        font.typeface = DeviceFontTypefaceTable[row].typeface;
        font.symbolSet = ResidentFontSymbolSet(pdev, number);
        font.hasMetrics = OpenMetrics(pdev, number, font.metrics);
        return true;
    }
    for (int k = 0; k < NUM_JAPANESE_FONTS; ++k) {
        const DEVFONTTYPEFACEW& latin = JapaneseFontTable.latinScript[k];
        const DEVFONTTYPEFACEW& script = JapaneseFontTable.japaneseScript[k];
        if (WideEquals(face, latin.name, DEVFONT_NAME_SIZE) || WideEquals(face, script.name, DEVFONT_NAME_SIZE)) {
            font.japanese = true;
            font.typeface = latin.typeface;
            font.symbolSet = GetSymbolSetValue(JapaneseFontSelectStrings[k]);
            font.hasMetrics = false;
            return true;
        }
    }
    return false;
}

// The label of a resident font: the low byte of each character, up to the
// first whose low byte is 0. A byte outside the font's range prints as its
// default character; without metrics a control byte is left out, since it
// would act inside the label.
std::size_t LatinLabel(const WCHAR (&text)[kTextUnits], const WatermarkFont& font, BYTE* out) {
    const BYTE first = font.hasMetrics ? PfmByte(font.metrics, pfm::dfFirstChar) : 0;
    const BYTE last = font.hasMetrics ? PfmByte(font.metrics, pfm::dfLastChar) : 0xFF;
    const auto fallback = static_cast<BYTE>(first + (font.hasMetrics ? PfmByte(font.metrics, pfm::dfDefaultChar) : 0));
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < kTextUnits; ++i) {
        const auto byte = static_cast<BYTE>(text[i] & 0xFF);
        if (byte == 0) {
            break;
        }
        if (font.hasMetrics) {
            out[n++] = (byte < first || byte > last) ? fallback : byte;
        } else if (byte >= 0x20) {
            out[n++] = byte;
        }
    }
    return n;
}

// The label of a Japanese font: two bytes a character, its code page 932
// form, else its single byte of code page 1252 after a zero; a character of
// neither gives a pair that prints nothing. Control characters are left out.
std::size_t JapaneseLabel(const WCHAR (&text)[kTextUnits], BYTE* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < kTextUnits && text[i] != 0; ++i) {
        if (text[i] < 0x20) {
            continue;
        }
        char bytes[2] = {0, 0};
        INT written = EngWideCharToMultiByte(kJapaneseCodePage, &text[i], 2, bytes, 2);
        if (written == 2) {
            out[n++] = static_cast<BYTE>(bytes[0]);
            out[n++] = static_cast<BYTE>(bytes[1]);
            continue;
        }
        if (written != 1) {
            bytes[0] = 0;
            written = EngWideCharToMultiByte(kLatinCodePage, &text[i], 2, bytes, 2);
        }
        out[n++] = 0;
        out[n++] = written == 1 ? static_cast<BYTE>(bytes[0]) : BYTE{0};
    }
    return n;
}

LONG ClampToPcl(std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, -PCL_VALUE_LIMIT, PCL_VALUE_LIMIT));
}

// value x (float)(base / 200), single precision, truncated and saturated.
std::int64_t PercentOfHalf(LONG percent, std::int64_t base) {
    return SaturateToLong(static_cast<double>(static_cast<float>(percent) * static_cast<float>(base / 200)));
}

// The label origin from the registration origin, in dots.
void WritePosition(PDEV* pdev) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const bool offset = priv.iWatermarkPosition == kPageOffsetMode;
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (priv.iPagesPerSheet != 1) {
        const std::int64_t w = std::int64_t{pdev->rclPageBox.right} - pdev->rclPageBox.left;
        const std::int64_t h = std::int64_t{pdev->rclPageBox.bottom} - pdev->rclPageBox.top;
        x = w / 2;
        y = h / 2;
        if (offset) {
            x += PercentOfHalf(priv.iWatermarkX, w);
            y += SaturateToLong(
                static_cast<double>(static_cast<float>(priv.iWatermarkY) * static_cast<float>(h / -200)));
        }
    } else {
        PCL_WriteCommand(pdev, "\x1b&l%dU", 0);
        PCL_WriteCommand(pdev, "\x1b&l%dZ", 0);
        const std::int64_t w = pdev->ulHorzRes;
        const std::int64_t h = pdev->ulVertRes;
        const std::int64_t dx = offset ? PercentOfHalf(priv.iWatermarkX, w) : 0;
        const std::int64_t dy = offset ? -PercentOfHalf(priv.iWatermarkY, h) : 0;
        if (priv.bFitToPaper != 0) {
            int source = 0;
            int target = 0;
            FitToPaperRows(pdev, source, target);
            const PAPER_INFO& paper = PaperRow(pdev, target);
            std::int64_t cx = std::int64_t{paper.iPhysicalWidth} / 2 - paper.iLeftOffset;
            std::int64_t cy = std::int64_t{paper.iPhysicalHeight} / 2 - paper.iTopOffset;
            // The rows are in 600-dpi dots; the offsets are already in the
            // device's.
            if (pdev->iResolution == 300) {
                cx /= 2;
                cy /= 2;
            }
            x = cx + dx;
            y = cy + dy;
        } else {
            x = w / 2 + dx;
            y = h / 2 + dy;
        }
    }
    PCL_WriteCommand(pdev, "\x1b*p%dx%dY", ClampToPcl(x), ClampToPcl(y));
}

// The colour: the printer's solid black or white, or a grey cell. The grey
// level, or -1 for black and white.
LONG WriteColour(PDEV* pdev) {
    const LONG colour = pdev->dm.dmPrivate.iWatermarkColor & 0xFF;
    if (colour == 255) {
        PCL_WriteCommand(pdev, "\x1b*v%dT", 0);
        return -1;
    }
    if (colour == 0) {
        PCL_WriteCommand(pdev, "\x1b*v%dT", 1);
        return -1;
    }
    const LONG level = colour / 2;
    pdev->bWatermarkDone = 1;
    BRUSHOBJ brush{static_cast<ULONG>(level), nullptr, 0};
    if (PCL_SetBrushPattern(pdev, &brush, FALSE) == BRUSH_PATTERN_GREY_CACHED) {
        PCL_WriteCommand(pdev, "\x1b*c%dG", pdev->GreyPatternIdCache[level]);
    }
    PCL_WriteCommand(pdev, "\x1b*v%dT", 4);
    return level;
}

void WriteDirection(PDEV* pdev) {
    PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    double angle = priv.iWatermarkAngle;
    if (priv.bWatermarkAutoAngle != 0) {
        // Along the page's diagonal; a page of no width stands upright.
        double diagonal = 0.0;
        if (pdev->ulHorzRes != 0) {
            diagonal = std::atan(static_cast<double>(static_cast<float>(pdev->ulVertRes) /
                                                     static_cast<float>(pdev->ulHorzRes))) *
                       180.0 / 3.1415926535;
        } else if (pdev->ulVertRes != 0) {
            diagonal = 90.0;
        }
        priv.iWatermarkAngle = SaturateToLong(diagonal + 0.5);
        angle = diagonal;
    }
    const double radians = angle * 0.017453292519444445;
    PCL_WriteCommand(pdev, "DI%d,%d;", SaturateToLong(std::cos(radians) * 10000 + 0.5),
                     SaturateToLong(std::sin(radians) * 10000 + 0.5));
}

void WriteSelection(PDEV* pdev, const WatermarkFont& font, LONG points) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    bool italic = priv.bWatermarkItalic != 0;
    bool bold = priv.bWatermarkBold != 0;
    bool fixedPitch = false;
    if (font.hasMetrics) {
        italic = italic || PfmByte(font.metrics, pfm::dfItalic) != 0;
        bold = bold || PfmWord(font.metrics, pfm::dfWeight) >= 600;
        fixedPitch = (PfmByte(font.metrics, pfm::dfPitchAndFamily) & 0x01) == 0;
    }
    const LONG posture = italic ? 1 : 0;
    const LONG weight = bold ? 3 : 0;
    if (fixedPitch && points != 0) {
        // Characters per inch, to two decimals, rounded.
        const float pitch = 120.0f / static_cast<float>(points) + 0.005f;
        const auto whole = static_cast<LONG>(std::floor(pitch));
        const auto hundredths = static_cast<LONG>((pitch - static_cast<float>(whole)) * 100.0f);
        PCL_WriteCommand(pdev, "SD1,%d,2,0,3,%d.%d%d,4,%d,5,%d,6,%d,7,%d;SS;", font.symbolSet, whole, hundredths / 10,
                         hundredths % 10, points, posture, weight, font.typeface);
    } else {
        PCL_WriteCommand(pdev, "SD1,%d,2,1,4,%d,5,%d,6,%d,7,%d;SS;", font.symbolSet, points, posture, weight,
                         font.typeface);
    }
}

void WriteFillType(PDEV* pdev, LONG level) {
    char fill[sizeof(pdev->StateCache.szFillType)] = {};
    if (level < 0) {
        std::strcpy(fill, "FT;");
    } else if (pdev->GreyPatternIdCache[level] != 0) {
        DrvSprintf(fill, "FT22,%d;", pdev->GreyPatternIdCache[level]);
    } else {
        // The grey cell never reached the printer: no pattern to name.
        return;
    }
    const char* cached = pdev->StateCache.szFillType;
    if (cached[0] == 0 || std::strcmp(cached, fill) != 0) {
        HPGL_SetFillType(pdev, fill);
    }
}

void RestoreRegistration(PDEV* pdev) {
    const float resolution = static_cast<float>(pdev->iResolution > 0 ? pdev->iResolution : 600);
    PCL_WriteCommand(
        pdev, "\x1b&l%dU",
        SaturateToLong(static_cast<double>(static_cast<float>(pdev->ptlRegistration.x) * 720.0f / resolution)));
    PCL_WriteCommand(
        pdev, "\x1b&l%dZ",
        SaturateToLong(static_cast<double>(static_cast<float>(pdev->ptlRegistration.y) * 720.0f / resolution)));
}

}  // namespace

BOOL PrintWatermark(PDEV* pdev) {
    if (pdev == nullptr) {
        return FALSE;
    }
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    WCHAR face[kFaceUnits];
    WCHAR text[kTextUnits];
    CopyField(face, priv.wszWatermarkFont);
    CopyField(text, priv.wszWatermarkText);
    WatermarkFont font;
    const bool found = FindWatermarkFont(pdev, face, font);

    BYTE label[2 * kTextUnits];
    const std::size_t length = !found ? 0 : font.japanese ? JapaneseLabel(text, label) : LatinLabel(text, font, label);
    const LONG points = std::min(SaturateToLong(static_cast<double>((pdev->fScaleX + pdev->fScaleY) * 0.5f *
                                                                    static_cast<float>(priv.iWatermarkSize))),
                                 kMaxPoints);
    // Nothing to draw: no bytes at all.
    if (found && (length == 0 || points <= 0)) {
        return FALSE;
    }

    WritePosition(pdev);
    const LONG level = WriteColour(pdev);
    EnterHPGL2(pdev);
    PCL_WriteString(pdev, "LO5;");
    WriteDirection(pdev);
    if (!found) {
        ExitHPGL2(pdev);
        RestoreRegistration(pdev);
        return FALSE;
    }
    WriteSelection(pdev, font, points);
    PCL_WriteString(pdev, "MC1,168;");
    // The merge control is the PCL ROP: the cached one no longer holds.
    pdev->StateCache.iRop = PCL_CACHE_UNKNOWN;
    WriteFillType(pdev, level);
    PCL_WriteString(pdev, "CF2;");
    PCL_WriteCommand(pdev, "DT%c,1;", static_cast<LONG>(kEtx));
    HPGL_SetLabelMode(pdev, font.japanese ? "LM1;" : "LM0;");
    PCL_WriteString(pdev, "LB");
    PCL_Write(pdev, label, static_cast<DWORD>(length));
    // A two-byte label ends with a pair: the terminator after a zero byte.
    if (font.japanese) {
        const BYTE zero = 0;
        PCL_Write(pdev, &zero, 1);
    }
    PCL_WriteCommand(pdev, "%c;", static_cast<LONG>(kEtx));
    ExitHPGL2(pdev);
    RestoreRegistration(pdev);
    return TRUE;
}

}  // namespace vdra::pcl5e
