#include "watermark.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "../common/helpers.h"
#include "../common/paper.h"
#include "../common/pfm.h"
#include "../common/text_helpers.h"
#include "brushes.h"
#include "debug_trace.h"
#include "platform/engine.h"
#include "platform/system.h"
#include "state_cache.h"
#include "xl_device_fonts.h"
#include "xl_writers.h"

namespace vdra::pclxl {

const WATERMARK_FONT WatermarkFontTable[NUM_WATERMARK_FONTS] = {
    {u"Albertus Extra Bold", XLDeviceFontNames[3 - 1], 3},
    {u"Albertus Medium", XLDeviceFontNames[4 - 1], 4},
    {u"Antique Olive", XLDeviceFontNames[2 - 1], 2},
    {u"Antique Olive Bold", XLDeviceFontNames[5 - 1], 5},
    {u"Antique Olive Italic", XLDeviceFontNames[6 - 1], 6},
    {u"Arial", XLDeviceFontNames[7 - 1], 7},
    {u"Arial Bold", XLDeviceFontNames[8 - 1], 8},
    {u"Arial Bold Italic", XLDeviceFontNames[9 - 1], 9},
    {u"Arial Italic", XLDeviceFontNames[10 - 1], 10},
    {u"AvantGarde-Book", XLDeviceFontNames[11 - 1], 11},
    {u"AvantGarde-BookOblique", XLDeviceFontNames[12 - 1], 12},
    {u"AvantGarde-Demi", XLDeviceFontNames[13 - 1], 13},
    {u"AvantGarde-DemiOblique", XLDeviceFontNames[14 - 1], 14},
    {u"Bookman-Demi", XLDeviceFontNames[15 - 1], 15},
    {u"Bookman-DemiItalic", XLDeviceFontNames[16 - 1], 16},
    {u"Bookman-Light", XLDeviceFontNames[17 - 1], 17},
    {u"Bookman-LightItalic", XLDeviceFontNames[18 - 1], 18},
    {u"CG Omega", XLDeviceFontNames[19 - 1], 19},
    {u"CG Omega Bold", XLDeviceFontNames[20 - 1], 20},
    {u"CG Omega Bold Italic", XLDeviceFontNames[21 - 1], 21},
    {u"CG Omega Italic", XLDeviceFontNames[22 - 1], 22},
    {u"CG Times", XLDeviceFontNames[23 - 1], 23},
    {u"CG Times Bold", XLDeviceFontNames[24 - 1], 24},
    {u"CG Times Bold Italic", XLDeviceFontNames[25 - 1], 25},
    {u"CG Times Italic", XLDeviceFontNames[26 - 1], 26},
    {u"Clarendon Condensed Bold", XLDeviceFontNames[27 - 1], 27},
    {u"Coronet", XLDeviceFontNames[1 - 1], 1},
    {u"Courier", XLDeviceFontNames[28 - 1], 28},
    {u"CourierPS", XLDeviceFontNames[28 - 1], 28},
    {u"Courier Bold", XLDeviceFontNames[29 - 1], 29},
    {u"Courier Bold Italic", XLDeviceFontNames[30 - 1], 30},
    {u"Courier Italic", XLDeviceFontNames[31 - 1], 31},
    {u"Courier-Bold", XLDeviceFontNames[32 - 1], 32},
    {u"Courier-BoldOblique", XLDeviceFontNames[33 - 1], 33},
    {u"Courier-Oblique", XLDeviceFontNames[34 - 1], 34},
    {u"Garamond Antiqua", XLDeviceFontNames[35 - 1], 35},
    {u"Garamond Halbfett", XLDeviceFontNames[36 - 1], 36},
    {u"Garamond Kursiv", XLDeviceFontNames[37 - 1], 37},
    {u"Garamond Kursiv Halbfett", XLDeviceFontNames[38 - 1], 38},
    {u"Helvetica", XLDeviceFontNames[39 - 1], 39},
    {u"Helvetica-Bold", XLDeviceFontNames[40 - 1], 40},
    {u"Helvetica-BoldOblique", XLDeviceFontNames[41 - 1], 41},
    {u"Helvetica-Narrow", XLDeviceFontNames[42 - 1], 42},
    {u"Helvetica-Narrow-Bold", XLDeviceFontNames[43 - 1], 43},
    {u"Helvetica-Narrow-BoldOblique", XLDeviceFontNames[44 - 1], 44},
    {u"Helvetica-Narrow-Oblique", XLDeviceFontNames[45 - 1], 45},
    {u"Helvetica-Oblique", XLDeviceFontNames[46 - 1], 46},
    {u"Letter Gothic", XLDeviceFontNames[47 - 1], 47},
    {u"Letter Gothic Bold", XLDeviceFontNames[48 - 1], 48},
    {u"Letter Gothic Italic", XLDeviceFontNames[49 - 1], 49},
    {u"Marigold", XLDeviceFontNames[50 - 1], 50},
    {u"NewCenturySchlbk-Bold", XLDeviceFontNames[51 - 1], 51},
    {u"NewCenturySchlbk-BoldItalic", XLDeviceFontNames[52 - 1], 52},
    {u"NewCenturySchlbk-Italic", XLDeviceFontNames[53 - 1], 53},
    {u"NewCenturySchlbk-Roman", XLDeviceFontNames[54 - 1], 54},
    {u"Palatino-Bold", XLDeviceFontNames[55 - 1], 55},
    {u"Palatino-BoldItalic", XLDeviceFontNames[56 - 1], 56},
    {u"Palatino-Italic", XLDeviceFontNames[57 - 1], 57},
    {u"Palatino-Roman", XLDeviceFontNames[58 - 1], 58},
    {u"Symbol", XLDeviceFontNames[59 - 1], 59},
    {u"SymbolPS", XLDeviceFontNames[59 - 1], 59},
    {u"Times New Roman", XLDeviceFontNames[60 - 1], 60},
    {u"Times New Roman Bold", XLDeviceFontNames[61 - 1], 61},
    {u"Times New Roman Bold Italic", XLDeviceFontNames[62 - 1], 62},
    {u"Times New Roman Italic", XLDeviceFontNames[63 - 1], 63},
    {u"Times-Bold", XLDeviceFontNames[64 - 1], 64},
    {u"Times-BoldItalic", XLDeviceFontNames[65 - 1], 65},
    {u"Times-Italic", XLDeviceFontNames[66 - 1], 66},
    {u"Times-Roman", XLDeviceFontNames[67 - 1], 67},
    {u"Univers Bold", XLDeviceFontNames[68 - 1], 68},
    {u"Univers Bold Italic", XLDeviceFontNames[69 - 1], 69},
    {u"Univers Condensed Bold", XLDeviceFontNames[70 - 1], 70},
    {u"Univers Condensed Bold Italic", XLDeviceFontNames[71 - 1], 71},
    {u"Univers Condensed Medium", XLDeviceFontNames[72 - 1], 72},
    {u"Univers Condensed Medium Italic", XLDeviceFontNames[73 - 1], 73},
    {u"Univers Medium", XLDeviceFontNames[74 - 1], 74},
    {u"Univers Medium Italic", XLDeviceFontNames[75 - 1], 75},
    {u"Wingdings", XLDeviceFontNames[76 - 1], 76},
    {u"ZapfChancery-MediumItalic", XLDeviceFontNames[77 - 1], 77},
    {u"ZapfDingbats", XLDeviceFontNames[78 - 1], 78},
};

const WATERMARK_JAPANESE_FONT WatermarkJapaneseFonts[NUM_JAPANESE_FONTS] = {
    {u"MS Mincho", u"MS \u660E\u671D", XLDeviceFontNames[78], JapaneseFontSelectStrings[0]},
    {u"MS Gothic", u"MS \u30B4\u30B7\u30C3\u30AF", XLDeviceFontNames[79], JapaneseFontSelectStrings[1]},
    {u"MS PMincho", u"MS P\u660E\u671D", XLDeviceFontNames[80], JapaneseFontSelectStrings[2]},
    {u"MS PGothic", u"MS P\u30B4\u30B7\u30C3\u30AF", XLDeviceFontNames[81], JapaneseFontSelectStrings[3]},
};

namespace {

constexpr FLOATL kBoldValue = 0.015f;
constexpr FLOATL kShearX = 0.1583f;
constexpr LONG kCentred = 1;
constexpr LONG kBoldWeight = 600;
constexpr UINT kJapaneseCodePage = 932;
constexpr LONG kNoTextSwitch = 1;
// After an angle of -1 the cache is left unknown: the angle is sent again
// every time.
constexpr LONG kAngleMinusOne = -500;

struct DEV_FONT_INFO {
    LONG iOne;
    LONG iFont;  // 0 for a Japanese font
    BYTE abReserved[4];
};
static_assert(sizeof(DEV_FONT_INFO) == 12);

// Global blocks, freed on every way out.
template <typename T>
class GlobalBlock {
public:
    explicit GlobalBlock(std::size_t count)
        : p_(reinterpret_cast<T*>(GlobalAlloc(GPTR, std::max<std::size_t>(count, 1) * sizeof(T)))) {}
    ~GlobalBlock() {
        if (p_ != nullptr) {
            GlobalFree(reinterpret_cast<HGLOBAL>(p_));
        }
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    T* get() const { return p_; }

private:
    T* p_;
};

bool SameFace(const WCHAR* face, const WCHAR* name) {
    std::size_t i = 0;
    for (; i + 1 < XL_WATERMARK_FACE_UNITS && name[i] != 0; ++i) {
        if (face[i] != name[i]) {
            return false;
        }
    }
    return name[i] == 0 && face[i] == 0;
}

SHORT SaturateToSInt16(double value) { return SaturateToShort(SaturateToLong(value)); }

LONG Clamp16(std::int64_t value) { return static_cast<LONG>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX)); }

LONG Low16(LONG value) { return static_cast<SHORT>(static_cast<USHORT>(static_cast<ULONG>(value) & 0xFFFF)); }

// The printable page in 600-dpi dots, turned with the page.
void PageSize(const PDEV* pdev, LONG& w, LONG& h) {
    const int found = FindPaperRow(pdev->dm.dmPublic.dmPaperSize);
    const PAPER_INFO& row = PaperRow(pdev, found >= 0 ? found : PAPER_ROW_CUSTOM);
    w = Low16(row.iPrintableWidth);
    h = Low16(row.iPrintableHeight);
    if (pdev->dm.dmPublic.dmOrientation == DMORIENT_LANDSCAPE) {
        std::swap(w, h);
    }
}

// An advance of the Japanese fonts: the settings dialog measures the first
// characters; the ones past them are as wide as the size.
LONG JapaneseAdvance(const PRIVATE_DEVMODE& priv, std::size_t j, FLOATL size) {
    constexpr std::size_t held = sizeof(priv.aiWatermarkAdvances) / sizeof(priv.aiWatermarkAdvances[0]);
    return j < held ? priv.aiWatermarkAdvances[j] : SaturateToLong(static_cast<double>(size));
}

// The character code of a Japanese font; 0 when the character has none.
USHORT JapaneseCode(WCHAR c) {
    char bytes[2] = {0, 0};
    const INT written = EngWideCharToMultiByte(kJapaneseCodePage, &c, 2, bytes, 2);
    if (written == 2) {
        return static_cast<USHORT>((static_cast<BYTE>(bytes[0]) << 8) | static_cast<BYTE>(bytes[1]));
    }
    if (written == 1) {
        return static_cast<BYTE>(bytes[0]);
    }
    return 0;
}

void SendBold(PDEV* pdev, bool bold) {
    XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
    const BYTE wanted = bold ? 1 : 0;
    if (cache.bCharBold != wanted) {
        cache.bCharBold = wanted;
        XL_AttrReal32(pdev->pStream, bold ? kBoldValue : 0.0f, attr::CharBoldValue);
        XL_WriteOperator(pdev->pStream, op::SetCharBoldValue);
    }
}

void SendItalic(PDEV* pdev, bool italic) {
    XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
    if (italic && cache.bCharShear != 1) {
        cache.bCharShear = 1;
        XL_AttrReal32XY(pdev->pStream, kShearX, 0.0f, attr::CharShear);
        XL_WriteOperator(pdev->pStream, op::SetCharShear);
    }
}

}  // namespace

void PrintWatermark(PDEV* pdev, SHORT angle, BYTE grey, const WCHAR (&face)[XL_WATERMARK_FACE_UNITS], FLOATL size,
                    WCHAR (&text)[XL_WATERMARK_TEXT_UNITS]) {
    if (pdev == nullptr || pdev->pStream == nullptr) {
        return;
    }
    XL_STREAM* s = pdev->pStream;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
    GlobalBlock<DEV_FONT_INFO> devFontInfo(1);
    if (devFontInfo.get() == nullptr) {
        DebugTrace("MEMALLOC failed for pDevFontInfo\n");
        return;
    }
    std::size_t n = 0;
    while (n + 1 < XL_WATERMARK_TEXT_UNITS && text[n] != 0) {
        ++n;
    }
    GlobalBlock<LONG> advances(n);
    GlobalBlock<SHORT> xSpacing(n);
    GlobalBlock<SHORT> ySpacing(n);
    GlobalBlock<USHORT> codes(n);
    if (advances.get() == nullptr || xSpacing.get() == nullptr || ySpacing.get() == nullptr || codes.get() == nullptr) {
        return;
    }

    LONG w = 0;
    LONG h = 0;
    PageSize(pdev, w, h);
    LONG a = angle;
    if (priv.bWatermarkAutoAngle != 0) {
        // Along the page's diagonal; a page of no width stands upright.
        double diagonal = h != 0 ? 90.0 : 0.0;
        if (w != 0) {
            diagonal =
                std::atan(static_cast<double>(static_cast<float>(h) / static_cast<float>(w))) * 180.0 / 3.1415926535;
        }
        a = SaturateToLong(diagonal + 0.5);
    }
    // The printer takes angles within a turn either way; one beyond is
    // the same direction within it.
    const LONG turn = Low16(a) % 360;
    const double radians = turn * 3.142857 / 180.0;
    const auto c = static_cast<float>(std::cos(radians));
    const auto sn = static_cast<float>(std::sin(radians));
    if (pdev->iResolution == 300) {
        w >>= 1;
        h >>= 1;
    }

    XL_CheckClipCache(pdev, XL_CLIP_INVALID, nullptr);
    XL_WriteOperator(s, op::SetClipToPage);
    XL_AttrSInt16XY(s, w / 2, h / 2, attr::Point);
    XL_WriteOperator(s, op::SetCursor);
    if (priv.bUiNoXlWatermarkText == kNoTextSwitch) {
        return;
    }
    // A size of no dots or a text of no characters draws nothing.
    if (n == 0 || !(size > 0.0f)) {
        return;
    }

    // The font, and each character's code and advance.
    const char* xlName = nullptr;
    const char* select = nullptr;
    char residentSelect[XL_SELECT_STRING_SIZE] = {};
    bool japanese = false;
    bool bold = priv.bWatermarkBold != 0;
    bool italic = priv.bWatermarkItalic != 0;
    std::size_t kept = 0;
    for (const WATERMARK_JAPANESE_FONT& font : WatermarkJapaneseFonts) {
        if (SameFace(face, font.latinName) || SameFace(face, font.japaneseName)) {
            japanese = true;
            xlName = font.xlName;
            select = font.selectString;
            break;
        }
    }
    if (japanese) {
        devFontInfo.get()->iOne = 1;
        devFontInfo.get()->iFont = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const USHORT code = text[j] < 0x20 ? USHORT{0} : JapaneseCode(text[j]);
            // Control characters and characters without a code draw
            // nothing, and take no room.
            if (code == 0) {
                continue;
            }
            codes.get()[kept] = code;
            advances.get()[kept] = JapaneseAdvance(priv, j, size);
            ++kept;
        }
    } else {
        const WATERMARK_FONT* found = nullptr;
        for (const WATERMARK_FONT& row : WatermarkFontTable) {
            if (SameFace(face, row.face)) {
                found = &row;
                break;
            }
        }
        if (found == nullptr || pdev->pDeviceFonts == nullptr || found->font > pdev->cFonts) {
            return;
        }
        const DEVICE_FONT_ENTRY& entry = pdev->pDeviceFonts[found->font];
        PFM_VIEW view;
        if (entry.pPfmResource == nullptr || !OpenPfmRecord(entry.pPfmResource, entry.cbPfmResource, view)) {
            return;
        }
        const LONG units = PfmExtTextMetric(view).etmMasterUnits;
        if (units <= 0) {
            return;
        }
        devFontInfo.get()->iOne = 1;
        devFontInfo.get()->iFont = found->font;
        GetDeviceFontSelectString(pdev, found->font, residentSelect);
        select = residentSelect;
        xlName = found->xlName;
        const BYTE first = PfmByte(view, pfm::dfFirstChar);
        const BYTE last = PfmByte(view, pfm::dfLastChar);
        const auto fallback = static_cast<WCHAR>(first + PfmByte(view, pfm::dfDefaultChar));
        for (std::size_t j = 0; j < n; ++j) {
            FillDeviceFontWidths(pdev, static_cast<ULONG>(found->font));
            if (text[j] < first || text[j] > last) {
                text[j] = fallback;
            }
            const USHORT width = entry.ausCharWidths[text[j] & 0xFF];
            const std::int64_t advance = std::int64_t{pdev->iResolution} * priv.iWatermarkSize * width / units / 72;
            codes.get()[kept] = text[j];
            advances.get()[kept] = static_cast<LONG>(std::clamp<std::int64_t>(advance, 0, INT16_MAX));
            ++kept;
        }
        bold = bold && PfmWord(view, pfm::dfWeight) < kBoldWeight;
        italic = italic && PfmByte(view, pfm::dfItalic) == 0;
    }
    if (kept == 0) {
        return;
    }
    std::int64_t total = 0;
    for (std::size_t j = 0; j < kept; ++j) {
        const LONG advance = advances.get()[j];
        xSpacing.get()[j] = SaturateToSInt16(static_cast<double>(static_cast<float>(advance) * c));
        ySpacing.get()[j] = SaturateToSInt16(-static_cast<double>(static_cast<float>(advance) * sn));
        total += advance;
    }
    const LONG symbolSet = GetSymbolSetValue(select);

    const RECTL& area = pdev->rclPageArea;
    const std::int64_t centreX = std::int64_t{area.left} + (std::int64_t{area.right} - area.left) / 2;
    const std::int64_t centreY = std::int64_t{area.top} + (std::int64_t{area.bottom} - area.top) / 2;
    XL_WriteOperator(s, op::SetPageDefaultCTM);
    XL_AttrSInt16XY(s, Clamp16(centreX), Clamp16(centreY), attr::PageOrigin);
    XL_WriteOperator(s, op::SetPageOrigin);
    if (cache.bCharShear != 0) {
        cache.bCharShear = 0;
        XL_AttrSInt16XY(s, 0, 0, attr::CharShear);
        XL_WriteOperator(s, op::SetCharShear);
    }
    XL_AttrReal32XY(s, pdev->fScaleX, pdev->fScaleY, attr::PageScale);
    XL_WriteOperator(s, op::SetPageScale);
    SendBold(pdev, bold);
    SendItalic(pdev, italic);

    if (turn == -1) {
        cache.iCharAngle = kAngleMinusOne;
        XL_AttrSInt16(s, -1, attr::CharAngle);
        XL_WriteOperator(s, op::SetCharAngle);
    } else if (turn != cache.iCharAngle) {
        cache.iCharAngle = turn;
        XL_AttrSInt16(s, turn, attr::CharAngle);
        XL_WriteOperator(s, op::SetCharAngle);
    }
    XL_SetGrayColorSpace(s);
    pdev->bGraySpaceSet = 1;
    XL_SetGrayBrushCached(pdev, grey);
    char name[XL_FONT_NAME_LENGTH + 1] = {};
    std::memcpy(name, xlName, XL_FONT_NAME_LENGTH);
    if (XL_CheckFontCache(pdev, name, size, symbolSet) == 1) {
        XL_SetFont(s, name, XL_FONT_NAME_LENGTH, size, symbolSet);
    }
    if (cache.bWritingMode != 0) {
        cache.bWritingMode = 0;
        XL_AttrUByte(s, 0, attr::WritingMode);  // horizontal
        XL_WriteOperator(s, op::SetCharAttributes);
    }
    if (cache.fCharScaleX != 1.0f || cache.fCharScaleY != 1.0f) {
        cache.fCharScaleX = 1.0f;
        cache.fCharScaleY = 1.0f;
        XL_AttrReal32XY(s, 1.0f, 1.0f, attr::CharScale);
        XL_WriteOperator(s, op::SetCharScale);
    }

    // The text starts half its length back along the baseline and half the
    // size across it, so that it is centred on the current point.
    const auto length = static_cast<float>(total);
    const std::int64_t along = SaturateToLong(static_cast<double>(length * c - size * sn));
    const std::int64_t across = SaturateToLong(static_cast<double>(length * sn + size * c));
    std::int64_t x = -(along / 2);
    std::int64_t y = across / 2;
    if (priv.iWatermarkPosition != kCentred) {
        x = SaturateToLong(w / 200.0 * priv.iWatermarkX) - along / 2;
        y = across / 2 - SaturateToLong(h / 200.0 * priv.iWatermarkY);
    }
    XL_AttrSInt16XY(s, Clamp16(x), Clamp16(y), attr::Point);
    XL_WriteOperator(s, op::SetCursorRel);
    XL_Text(s, codes.get(), kept, xSpacing.get(), kept, ySpacing.get(), kept);
    XL_WriteOperator(s, op::SetPageDefaultCTM);
    XL_AttrSInt16XY(s, Clamp16(area.left), Clamp16(area.top), attr::PageOrigin);
    XL_WriteOperator(s, op::SetPageOrigin);
}

}  // namespace vdra::pclxl
