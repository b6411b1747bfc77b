// The name tables of the resident fonts and the records the font queries
// fill from the loaded metric records.
#include "device_fonts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "helpers.h"
#include "pfm.h"
#include "platform/engine.h"
#include "platform/objects.h"
#include "platform/system.h"
#include "sprintf.h"

namespace vdra {

// Holds the name tables of the resident fonts and turns loaded metric records into the widths,
// font metrics and glyph metrics that the engine asks for. FillDeviceFontWidths fills the width
// array of a font entry, and FillupIFIMETRICSStruct and FillupGLYPHDATAStruct read it later, so
// the widths have to be in place first. FillupGLYPHDATAStruct and FillupDeviceMetricsStruct start
// instead from a FONTOBJ: they fetch its transform and its IFIMETRICS from the engine and scale
// font units to device units. Helpers check the range at each conversion, so a value too large for
// 32 bits ends the query instead of wrapping.
const DEVFONTTYPEFACE DeviceFontTypefaceTable[NUM_DEVICE_FONTS] = {
    /*  1 */ {"Coronet", 4116},
    /*  2 */ {"Antique Olive", 4168},
    /*  3 */ {"Albertus Extra Bold", 4362},
    /*  4 */ {"Albertus Medium", 4362},
    /*  5 */ {"Antique Olive Bold", 4168},
    /*  6 */ {"Antique Olive Italic", 4168},
    /*  7 */ {"Arial", 16602},
    /*  8 */ {"Arial Bold", 16602},
    /*  9 */ {"Arial Bold Italic", 16602},
    /* 10 */ {"Arial Italic", 16602},
    /* 11 */ {"AvantGarde-Book", 24607},
    /* 12 */ {"AvantGarde-BookOblique", 24607},
    /* 13 */ {"AvantGarde-Demi", 24607},
    /* 14 */ {"AvantGarde-DemiOblique", 24607},
    /* 15 */ {"Bookman-Demi", 24623},
    /* 16 */ {"Bookman-DemiItalic", 24623},
    /* 17 */ {"Bookman-Light", 24623},
    /* 18 */ {"Bookman-LightItalic", 24623},
    /* 19 */ {"CG Omega", 4113},
    /* 20 */ {"CG Omega Bold", 4113},
    /* 21 */ {"CG Omega Bold Italic", 4113},
    /* 22 */ {"CG Omega Italic", 4113},
    /* 23 */ {"CG Times", 4101},
    /* 24 */ {"CG Times Bold", 4101},
    /* 25 */ {"CG Times Bold Italic", 4101},
    /* 26 */ {"CG Times Italic", 4101},
    /* 27 */ {"Clarendon Condensed Bold", 4140},
    /* 28 */ {"Courier", 4099},
    /* 29 */ {"Courier Bold", 4099},
    /* 30 */ {"Courier Bold Italic", 4099},
    /* 31 */ {"Courier Italic", 4099},
    /* 32 */ {"Courier-Bold", 4099},
    /* 33 */ {"Courier-BoldOblique", 4099},
    /* 34 */ {"Courier-Oblique", 4099},
    /* 35 */ {"Garamond Antiqua", 4197},
    /* 36 */ {"Garamond Halbfett", 4197},
    /* 37 */ {"Garamond Kursiv", 4197},
    /* 38 */ {"Garamond Kursiv Halbfett", 4197},
    /* 39 */ {"Helvetica", 24580},
    /* 40 */ {"Helvetica-Bold", 24580},
    /* 41 */ {"Helvetica-BoldOblique", 24580},
    /* 42 */ {"Helvetica-Narrow", 24580},
    /* 43 */ {"Helvetica-Narrow-Bold", 24580},
    /* 44 */ {"Helvetica-Narrow-BoldOblique", 24580},
    /* 45 */ {"Helvetica-Narrow-Oblique", 24580},
    /* 46 */ {"Helvetica-Oblique", 24580},
    /* 47 */ {"Letter Gothic", 4102},
    /* 48 */ {"Letter Gothic Bold", 4102},
    /* 49 */ {"Letter Gothic Italic", 4102},
    /* 50 */ {"Marigold", 4297},
    /* 51 */ {"NewCenturySchlbk-Bold", 24703},
    /* 52 */ {"NewCenturySchlbk-BoldItalic", 24703},
    /* 53 */ {"NewCenturySchlbk-Italic", 24703},
    /* 54 */ {"NewCenturySchlbk-Roman", 24703},
    /* 55 */ {"Palatino-Bold", 24591},
    /* 56 */ {"Palatino-BoldItalic", 24591},
    /* 57 */ {"Palatino-Italic", 24591},
    /* 58 */ {"Palatino-Roman", 24591},
    /* 59 */ {"Symbol", 16686},
    /* 60 */ {"Times New Roman", 16901},
    /* 61 */ {"Times New Roman Bold", 16901},
    /* 62 */ {"Times New Roman Bold Italic", 16901},
    /* 63 */ {"Times New Roman Italic", 16901},
    /* 64 */ {"Times-Bold", 25093},
    /* 65 */ {"Times-BoldItalic", 25093},
    /* 66 */ {"Times-Italic", 25093},
    /* 67 */ {"Times-Roman", 25093},
    /* 68 */ {"Univers Bold", 4148},
    /* 69 */ {"Univers Bold Italic", 4148},
    /* 70 */ {"Univers Condensed Bold", 4148},
    /* 71 */ {"Univers Condensed Bold Italic", 4148},
    /* 72 */ {"Univers Condensed Medium", 4148},
    /* 73 */ {"Univers Condensed Medium Italic", 4148},
    /* 74 */ {"Univers Medium", 4148},
    /* 75 */ {"Univers Medium Italic", 4148},
    /* 76 */ {"Wingdings", 31402},
    /* 77 */ {"ZapfChancery-MediumItalic", 45099},
    /* 78 */ {"ZapfDingbats", 45101},
};

// The Shift-JIS names start with the full-width letters M and S, the
// Japanese-script UTF-16 names with the ASCII ones.
const JAPANESE_FONT_TABLE JapaneseFontTable = {
    .ansi =
        {
            {"MS Mincho", 28752},
            {"MS Gothic", 28825},
            {"MS PMincho", 30800},
            {"MS PGothic", 30873},
        },
    .shiftJis =
        {
            {"\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", 28752},
            {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", 28825},
            {"\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9", 30800},
            {"\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", 30873},
        },
    .japaneseScript =
        {
            {u"MS \u660E\u671D", 28752},
            {u"MS \u30B4\u30B7\u30C3\u30AF", 28825},
            {u"MS P\u660E\u671D", 30800},
            {u"MS P\u30B4\u30B7\u30C3\u30AF", 30873},
        },
    .latinScript =
        {
            {u"MS Mincho", 28752},
            {u"MS Gothic", 28825},
            {u"MS PMincho", 30800},
            {u"MS PGothic", 30873},
        },
};

// Rows follow the order of JapaneseFontTable, and the number before the final T repeats the
// typeface of that row, so the two must change together. In PCL terms each string selects symbol
// set 19K, then a proportional, upright, medium-weight face by typeface number.
const char JapaneseFontSelectStrings[NUM_JAPANESE_FONTS][JAPANESE_SELECT_STRING_SIZE] = {
    "\x1b(19K\x1b(s1p0s0b28752T",
    "\x1b(19K\x1b(s1p0s0b28825T",
    "\x1b(19K\x1b(s1p0s0b30800T",
    "\x1b(19K\x1b(s1p0s0b30873T",
};

namespace {

// The face name is written directly behind the fixed structure, and the name offsets in it count
// from its start.
constexpr LONG IFIMETRICS_FACE_OFFSET = static_cast<LONG>(sizeof(IFIMETRICS));
// A glyph's advance is computed from the transform of this many font units
// and scaled back by a shift.
constexpr LONG ADVANCE_BASE_UNITS = 4096;
// The shift must stay the base-two logarithm of the base units, or every advance is scaled
// wrongly; the assertion ties the two together.
constexpr int ADVANCE_BASE_SHIFT = 12;
static_assert(LONG{1} << ADVANCE_BASE_SHIFT == ADVANCE_BASE_UNITS);

// Gives the entry of a font number, or null when there is no usable one. The count is tested for
// being at least 1 before it is cast, because a negative count would turn into a huge unsigned
// limit and let any font number through.
DEVICE_FONT_ENTRY* LoadedFont(PDEV_CORE* pdev, ULONG font) {
    if (pdev == nullptr || pdev->pDeviceFonts == nullptr || pdev->cFonts < 1 || font < 1 ||
        font > static_cast<ULONG>(pdev->cFonts)) {
        return nullptr;
    }
    // The array is indexed by the 1-based font number itself, so font 78 is element 78 and element
    // 0 is never handed out. DeviceFontTypefaceTable differs: there font 78 is row 77.
    DEVICE_FONT_ENTRY* entry = &pdev->pDeviceFonts[font];
    // An entry without a metric record counts as not loaded, which spares the callers a separate
    // test.
    return entry->pPfmResource != nullptr ? entry : nullptr;
}

bool OpenFont(const DEVICE_FONT_ENTRY& entry, PFM_VIEW& view) {
    return OpenPfmRecord(entry.pPfmResource, entry.cbPfmResource, view);
}

// A negative extent becomes 0; a plain cast would turn -1 into a width of 65535.
USHORT WidthOf(SHORT extent) { return extent < 0 ? USHORT{0} : static_cast<USHORT>(extent); }

// One byte of the ANSI code page as UTF-16; false when it gives nothing.
bool AnsiCharToWide(BYTE byte, WCHAR& wide) {
    const char narrow = static_cast<char>(byte);
    WCHAR out = 0;
    ULONG written = 0;
    EngMultiByteToUnicodeN(&out, sizeof(out), &written, &narrow, 1);
    // Stored before the result is judged, so callers that ignore the return value still get the
    // converted value.
    wide = out;
    // The engine reports the output size in bytes, so success means exactly one 16-bit unit was
    // written.
    return written == sizeof(out);
}

// R: a 28.4 value rounded to a whole pixel, (v + 8) with the fraction
// cleared; false when it leaves 32 bits.
bool RoundToPixel(std::int64_t value, FIX& out) {
    // With 16 steps to a pixel, 23 becomes 31 and then 16, while 24 becomes 32: a half rounds up.
    // For negative values a half also goes towards plus infinity, so -8 gives 0 and -9 gives -16.
    const std::int64_t rounded = (value + 8) & ~std::int64_t{15};
    if (rounded < INT32_MIN || rounded > INT32_MAX) {
        return false;
    }
    out = static_cast<FIX>(rounded);
    return true;
}

bool Transform(XFORMOBJ* pxo, ULONG mode, std::int64_t x, std::int64_t y, POINTL& out) {
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
        return false;
    }
    POINTL in{static_cast<LONG>(x), static_cast<LONG>(y)};
    return XFORMOBJ_bApplyXform(pxo, mode, 1, &in, &out) != FALSE;
}

// The length of a transformed vector. GetVectorLength saturates, so its
// largest value may stand for a longer vector and is refused.
bool Length(const POINTL& v, LONG& out) {
    out = GetVectorLength(v.x, v.y);
    return out != INT32_MAX;
}

// The device length in 28.4 of (0, units), signed like units, rounded to a
// pixel.
bool VerticalExtent(XFORMOBJ* pxo, LONG units, FIX& out) {
    POINTL v;
    LONG length = 0;
    if (!Transform(pxo, XF_LTOFX, 0, units, v) || !Length(v, length)) {
        return false;
    }
    // The length has lost the direction, so the sign is put back from units. A length of 37 for
    // negative units becomes -37 and rounds to -32, which keeps a font box bottom below the
    // baseline negative.
    return RoundToPixel(units < 0 ? -std::int64_t{length} : std::int64_t{length}, out);
}

// A width in font units carried by the device vector of the base units:
// R((v x width) >> 12), in 64 bits so that no point size overflows.
bool ScaleWidth(LONG v, USHORT width, FIX& out) {
    // If 4096 units map to v = 800, which is 50 pixels, a width of 1000 gives 800000 >> 12 = 195,
    // rounded to 192, or 12 pixels. A negative component shifts arithmetically and keeps its sign.
    return RoundToPixel((std::int64_t{v} * width) >> ADVANCE_BASE_SHIFT, out);
}

// Expects the GDI encoding, where the low two bits hold the pitch. The raw byte of a metric record
// uses another encoding and must be converted first.
bool IsFixedPitch(BYTE pitchAndFamily) { return (pitchAndFamily & 0x03) == FIXED_PITCH; }

// Reads pfo's transform into xfFont and its metrics; false when the engine
// has either missing.
bool FontTransformAndMetrics(PDEV_CORE* pdev, FONTOBJ* pfo, XFORMOBJ*& pxo, IFIMETRICS*& pifi) {
    pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) {
        return false;
    }
    // Side effect on the shared PDEV: xfFont is replaced even when the metrics then turn out to be
    // missing. Both pdev and pfo must already be known to be non-null.
    XFORMOBJ_iGetXform(pxo, &pdev->xfFont);
    pifi = FONTOBJ_pifi(pfo);
    return pifi != nullptr;
}

// Line spacing in points that the printer adds to a face of this family.
LONG LineGapPoints(BYTE pitchAndFamily, LONG points, LONG unitsPerEm) {
    // Bit 0x10 is tested first, so a family value that has both bits set gets 2 points whatever
    // its size.
    if ((pitchAndFamily & 0x10) != 0) {
        return 2;
    }
    if ((pitchAndFamily & 0x20) != 0) {
        if (points <= 12) {
            return 2;
        }
        return points == 13 ? 3 : 4;
    }
    // The remaining families grow with the size: 20 points at 1000 units per em give 3.92, which
    // MulDiv rounds to 4.
    return MulDiv(points, 196, unitsPerEm);
}

}  // namespace

// The pointer leads into the font entry itself, so a later FillDeviceFontWidths changes what its
// holder sees. It is returned whether or not the widths have been filled yet.
const USHORT* GetAusCharWidths(PDEV_CORE* pdev, ULONG font) {
    const DEVICE_FONT_ENTRY* entry = LoadedFont(pdev, font);
    return entry != nullptr ? entry->ausCharWidths : nullptr;
}

// Writes all 256 slots on success, so no stale width survives a refill. If the record does not
// open, the old widths stay as they were.
void FillDeviceFontWidths(PDEV_CORE* pdev, ULONG font) {
    DEVICE_FONT_ENTRY* entry = LoadedFont(pdev, font);
    PFM_VIEW view;
    if (entry == nullptr || !OpenFont(*entry, view)) {
        return;
    }
    USHORT* widths = entry->ausCharWidths;
    constexpr std::size_t count = sizeof(entry->ausCharWidths) / sizeof(entry->ausCharWidths[0]);
    // In the PFM format a nonzero dfPixWidth marks a font whose characters all share one width, so
    // the extent table is not consulted and codes outside the range get that width too.
    if (PfmWord(view, pfm::dfPixWidth) != 0) {
        std::fill_n(widths, count, WidthOf(PfmShort(view, pfm::dfMaxWidth)));
        return;
    }
    // Codes outside the record's range carry the default character's width.
    std::fill_n(widths, count, WidthOf(PfmExtent(view, PfmByte(view, pfm::dfDefaultChar))));
    // Extents are numbered from the first character: with chFirst 32 and chLast 126, k runs from 0
    // to 94 and k = 0 fills widths[32]. The loop relies on chFirst not exceeding chLast, since a
    // negative difference would turn into a huge unsigned bound.
    for (std::size_t k = 0; k <= static_cast<std::size_t>(view.chLast - view.chFirst); ++k) {
        widths[view.chFirst + k] = WidthOf(PfmExtent(view, k));
    }
}

// Null is returned before the first write to the buffer, so a failed call leaves an earlier result
// intact. The widths must have been filled beforehand, because the average width may be computed
// from them. The result points into the font entry, which keeps ownership.
IFIMETRICS* FillupIFIMETRICSStruct(PDEV_CORE* pdev, ULONG font) {
    DEVICE_FONT_ENTRY* entry = LoadedFont(pdev, font);
    PFM_VIEW view;
    if (entry == nullptr || entry->pIfiMetrics == nullptr || !OpenFont(*entry, view)) {
        return nullptr;
    }
    const char* face = PfmFaceName(view);
    const std::size_t faceBytes = std::strlen(face) + 1;
    // The byte count includes the terminator, and two output bytes are reserved for each input
    // byte: "Courier" takes 8 bytes and reserves 16.
    const std::size_t nameBytes = 2 * faceBytes;
    if (entry->cbIfiMetrics < sizeof(IFIMETRICS) + nameBytes) {
        return nullptr;
    }
    // The engine keeps the pointer from an earlier query: rebuilt in place,
    // every byte from zero.
    std::memset(entry->pIfiMetrics, 0, entry->cbIfiMetrics);
    auto* ifi = reinterpret_cast<IFIMETRICS*>(entry->pIfiMetrics);
    const EXTTEXTMETRIC etm = PfmExtTextMetric(view);

    ifi->cjThis = static_cast<ULONG>(sizeof(IFIMETRICS) + nameBytes);
    // Family and face name share the one string stored behind the structure.
    ifi->dpwszFamilyName = IFIMETRICS_FACE_OFFSET;
    ifi->dpwszFaceName = IFIMETRICS_FACE_OFFSET;
    ifi->dpwszStyleName = static_cast<PTRDIFF>(IFIMETRICS_EMPTY_NAME_OFFSET);
    ifi->dpwszUniqueName = static_cast<PTRDIFF>(IFIMETRICS_EMPTY_NAME_OFFSET);

    const BYTE charSet = PfmByte(view, pfm::dfCharSet);
    ifi->jWinCharSet = charSet == 200 ? BYTE{0} : charSet;
    const BYTE pitchAndFamily = PfmByte(view, pfm::dfPitchAndFamily);
    const BYTE family = static_cast<BYTE>(pitchAndFamily & 0xF0);
    // A PFM record sets the low bit for variable pitch, whereas FIXED_PITCH in GDI is 1, so the
    // nibble is translated and not copied. A record byte of 0x11 becomes 0x12, and 0x30 becomes
    // 0x31. The fixed-pitch test below must therefore use the translated byte.
    ifi->jWinPitchAndFamily = static_cast<BYTE>(family | ((pitchAndFamily & 0x0F) != 0 ? VARIABLE_PITCH : FIXED_PITCH));
    const bool fixedPitch = IsFixedPitch(ifi->jWinPitchAndFamily);
    const USHORT weight = PfmWord(view, pfm::dfWeight);
    // Only 1 to 1000 is accepted as a weight; anything else is reported as 400. This also bounds
    // the PANOSE weight derived from it further down.
    ifi->usWinWeight = (weight == 0 || weight > 1000) ? USHORT{400} : weight;

    ifi->flInfo =
        FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
    if (PfmWord(view, pfm::dfPixHeight) != 0) {
        ifi->flInfo |= FM_INFO_TECH_BITMAP;
    }
    if (fixedPitch) {
        ifi->flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
    }
    USHORT selection = 0;
    if (PfmByte(view, pfm::dfItalic) != 0) {
        selection |= FM_SEL_ITALIC;
    }
    if (PfmByte(view, pfm::dfUnderline) != 0) {
        selection |= FM_SEL_UNDERSCORE;
    }
    if (PfmByte(view, pfm::dfStrikeOut) != 0) {
        selection |= FM_SEL_STRIKEOUT;
    }
    if (weight > 400) {
        selection |= FM_SEL_BOLD;
    }
    ifi->fsSelection = selection;
    ifi->fsType = FM_NO_EMBEDDING;

    const LONG ascent = PfmShort(view, pfm::dfAscent);
    // The cell is the em plus the internal leading, and the descent is what the ascent leaves of
    // it. With 1000 units, an ascent of 900 and an internal leading of 130 it is 230.
    const LONG descent = LONG{etm.etmMasterUnits} - ascent + PfmShort(view, pfm::dfInternalLeading);
    const LONG lineGap = std::max<LONG>(PfmShort(view, pfm::dfExternalLeading), 0);
    ifi->fwdUnitsPerEm = etm.etmMasterUnits;
    ifi->fwdLowestPPEm = etm.etmMinScale;
    ifi->fwdWinAscender = static_cast<FWORD>(ascent);
    ifi->fwdMacAscender = static_cast<FWORD>(ascent);
    ifi->fwdTypoAscender = static_cast<FWORD>(ascent);
    // The Windows descender is a positive distance, the Mac and typographic ones are negative
    // coordinates: a descent of 230 is stored as 230, -230 and -230. The value was computed in 32
    // bits, so it is saturated on its way into 16.
    ifi->fwdWinDescender = SaturateToShort(descent);
    ifi->fwdMacDescender = SaturateToShort(-descent);
    ifi->fwdTypoDescender = SaturateToShort(-descent);
    ifi->fwdMacLineGap = static_cast<FWORD>(lineGap);
    ifi->fwdTypoLineGap = static_cast<FWORD>(lineGap);

    LONG average = PfmShort(view, pfm::dfAvgWidth);
    // A record without an average gets the rounded mean of its range. Adding half the count does
    // the rounding: three widths that sum to 1001 give (1001 + 1) / 3 = 334. The count is at least
    // 1 because the range is inclusive.
    if (average == 0) {
        const LONG n = LONG{view.chLast} - view.chFirst + 1;
        LONG sum = 0;  // at most 256 widths below 2^15
        for (LONG c = view.chFirst; c <= view.chLast; ++c) {
            sum += entry->ausCharWidths[c];
        }
        average = (sum + n / 2) / n;
    }
    ifi->fwdAveCharWidth = static_cast<FWORD>(average);
    // The maximum is never reported below the average, even when the record's own maximum is
    // missing or smaller.
    ifi->fwdMaxCharInc = static_cast<FWORD>(std::max<LONG>(PfmShort(view, pfm::dfMaxWidth), average));
    ifi->fwdCapHeight = etm.etmCapHeight;
    ifi->fwdXHeight = etm.etmXHeight;
    ifi->fwdSubscriptYSize = etm.etmSubScriptSize;
    ifi->fwdSubscriptYOffset = etm.etmSubScript;
    ifi->fwdSuperscriptYSize = etm.etmSuperScriptSize;
    ifi->fwdSuperscriptYOffset = etm.etmSuperScript;
    ifi->fwdUnderscoreSize = etm.etmUnderlineWidth;
    ifi->fwdUnderscorePosition = etm.etmUnderlineOffset;
    ifi->fwdStrikeoutSize = etm.etmStrikeOutWidth;
    ifi->fwdStrikeoutPosition = static_cast<FWORD>(etm.etmLowerCaseAscent / 2);

    // The record was checked: the default and break characters lie in the range.
    ifi->chFirstChar = view.chFirst;
    ifi->chLastChar = view.chLast;
    // The record stores both characters relative to the first one: with chFirst 32, a stored 0
    // means code 32.
    ifi->chDefaultChar = static_cast<BYTE>(view.chFirst + PfmByte(view, pfm::dfDefaultChar));
    ifi->chBreakChar = static_cast<BYTE>(view.chFirst + PfmByte(view, pfm::dfBreakChar));
    AnsiCharToWide(ifi->chDefaultChar, ifi->wcDefaultChar);
    AnsiCharToWide(ifi->chBreakChar, ifi->wcBreakChar);
    // The limits start crossed over, so the first character that converts sets both. The scan
    // covers the whole code page and not only chFirst to chLast.
    WCHAR first = 0xFFFE;
    WCHAR last = 0;
    for (int b = 0; b < 256; ++b) {
        WCHAR wide = 0;
        if (AnsiCharToWide(static_cast<BYTE>(b), wide)) {
            first = std::min(first, wide);
            last = std::max(last, wide);
        }
    }
    ifi->wcFirstChar = first;
    ifi->wcLastChar = last;

    ifi->ptlBaseline = POINTL{1, 0};
    ifi->ptlAspect = POINTL{PfmWord(view, pfm::dfHorizRes), PfmWord(view, pfm::dfVertRes)};
    ifi->ptlCaret = POINTL{0, 1};
    // The top is the positive ascender and the bottom the negative descender.
    // FillupGLYPHDATAStruct and FillupDeviceMetricsStruct take their vertical extents from a box
    // of this form.
    ifi->rclFontBox = RECTL{0, ifi->fwdTypoAscender, ifi->fwdMaxCharInc, ifi->fwdTypoDescender};
    std::memcpy(ifi->achVendId, "Unkn", sizeof(ifi->achVendId));
    ifi->cKerningPairs = static_cast<ULONG>(std::max<SHORT>(etm.etmKernPairs, 0));
    ifi->ulPanoseCulture = 0;
    ifi->panose.bFamilyType = PAN_ANY;
    ifi->panose.bSerifStyle = family == FF_SWISS ? PAN_SERIF_NORMAL_SANS : PAN_ANY;
    // A weight of 400 gives 5 and 700 gives 8; the cap of 1000 keeps the result at 11 or less.
    ifi->panose.bWeight = static_cast<BYTE>(ifi->usWinWeight / 100 + 1);
    ifi->panose.bProportion = fixedPitch ? PAN_PROP_MONOSPACED : PAN_ANY;

    auto* name = reinterpret_cast<WCHAR*>(entry->pIfiMetrics + IFIMETRICS_FACE_OFFSET);
    // The input length covers the terminator, so it is converted along with the name. If fewer
    // characters come out than bytes went in, the rest of the space is still zero from the
    // clearing above.
    EngMultiByteToUnicodeN(name, static_cast<ULONG>(nameBytes), nullptr, face, static_cast<ULONG>(faceBytes));
    return ifi;
}

// Everything is computed into locals first, and pgd is written only once no step can fail any
// more. Fields not assigned here keep what the caller put in them.
LONG FillupGLYPHDATAStruct(PDEV_CORE* pdev, FONTOBJ* pfo, HGLYPH hg, GLYPHDATA* pgd) {
    if (pfo == nullptr || pgd == nullptr) {
        return -1;
    }
    const USHORT* widths = GetAusCharWidths(pdev, pfo->iFace);
    // The width lookup also rejects a null pdev, which the transform step below would dereference.
    if (widths == nullptr || hg >= NUM_DEVICE_FONT_GLYPHS) {
        return -1;
    }
    XFORMOBJ* pxo = nullptr;
    IFIMETRICS* pifi = nullptr;
    if (!FontTransformAndMetrics(pdev, pfo, pxo, pifi)) {
        return -1;
    }
    const USHORT width = widths[hg];
    FIX inkTop = 0;
    FIX inkBottom = 0;
    if (!VerticalExtent(pxo, pifi->rclFontBox.bottom, inkBottom) ||
        !VerticalExtent(pxo, pifi->rclFontBox.top, inkTop)) {
        return -1;
    }
    // The horizontal vector of 4096 units is transformed once and scaled by the width afterwards.
    // Transforming a narrow width directly would round it to 1/16 pixel before scaling and lose
    // precision.
    POINTL base;
    LONG baseLength = 0;
    if (!Transform(pxo, XF_LTOFX, ADVANCE_BASE_UNITS, 0, base) || !Length(base, baseLength)) {
        return -1;
    }
    FIX advance = 0;
    FIX dx = 0;
    FIX dy = 0;
    // The length and the two components are rounded separately, so for slanted baselines the
    // advance need not equal the length of (dx, dy) exactly.
    if (!ScaleWidth(baseLength, width, advance) || !ScaleWidth(base.x, width, dx) || !ScaleWidth(base.y, width, dy)) {
        return -1;
    }
    pgd->hg = hg;
    pgd->fxD = advance;
    // No side bearings are reported: the black box starts at the origin and spans the full
    // advance.
    pgd->fxA = 0;
    pgd->fxAB = advance;
    pgd->fxInkTop = inkTop;
    pgd->fxInkBottom = inkBottom;
    // 32.32 with the 28.4 value in the integer half.
    pgd->ptqD.x = std::int64_t{dx} * (std::int64_t{1} << 32);
    pgd->ptqD.y = std::int64_t{dy} * (std::int64_t{1} << 32);
    return 0;
}

// Builds the result in a local record and copies it out as the last step. Unlike the glyph query
// it looks up no widths, so it has to test pdev itself.
LONG FillupDeviceMetricsStruct(PDEV_CORE* pdev, FONTOBJ* pfo, FD_DEVICEMETRICS* pdm) {
    if (pdev == nullptr || pfo == nullptr || pdm == nullptr) {
        return -1;
    }
    XFORMOBJ* pxo = nullptr;
    IFIMETRICS* pifi = nullptr;
    if (!FontTransformAndMetrics(pdev, pfo, pxo, pifi)) {
        return -1;
    }
    const LONG units = pifi->fwdUnitsPerEm;
    const LONG dpi = pdev->dm.dmPublic.dmPrintQuality;
    // Both values serve as divisors below. dmPrintQuality can also hold a negative quality code
    // instead of a resolution, and that is refused here as well.
    if (units <= 0 || dpi <= 0) {
        return -1;
    }
    const bool fixedPitch = IsFixedPitch(pifi->jWinPitchAndFamily);
    const RECTL& box = pifi->rclFontBox;
    FD_DEVICEMETRICS dm;
    std::memset(&dm, 0, sizeof(dm));
    dm.flRealizedType = 0;

    POINTL base;
    POINTL side;
    LONG baseLength = 0;
    LONG sideLength = 0;
    // One em is carried along the baseline and one at right angles to it. A transform that
    // collapses either to zero length is refused, because the unit vectors are formed by dividing
    // by these lengths.
    if (!Transform(pxo, XF_LTOFX, units, 0, base) || !Length(base, baseLength) ||
        !Transform(pxo, XF_LTOFX, 0, -units, side) || !Length(side, sideLength) || baseLength == 0 || sideLength == 0) {
        return -1;
    }
    dm.pteBase = POINTE{static_cast<FLOATL>(static_cast<double>(base.x) / baseLength),
                        static_cast<FLOATL>(static_cast<double>(base.y) / baseLength)};
    dm.pteSide = POINTE{static_cast<FLOATL>(static_cast<double>(side.x) / sideLength),
                        static_cast<FLOATL>(static_cast<double>(side.y) / sideLength)};

    // Dropping the four fraction bits turns a side length of 1600 into 100 pixels, which at 600
    // dpi is 12 points.
    const LONG emPixels = sideLength >> 4;
    const LONG points = MulDiv(emPixels, 72, dpi);
    if (!fixedPitch) {
        const LONG gap = LineGapPoints(pifi->jWinPitchAndFamily, points, units);
        // The part of the font box that exceeds the em: top 900, bottom -230 and 1000 units give
        // 130, which at 100 pixels per em is 13 pixels of internal leading.
        const std::int64_t overhang = std::int64_t{box.top} - box.bottom - units;
        if (overhang < INT32_MIN || overhang > INT32_MAX) {
            return -1;
        }
        const std::int64_t internalLeading = std::max(MulDiv(static_cast<LONG>(overhang), emPixels, units), 0);
        // The internal leading already supplies part of the gap, so only the rest is added, in
        // 28.4. A gap of 2 points at 600 dpi is 17 pixels; less 13 that leaves 4, stored as 64. If
        // the internal leading exceeds the gap, the result is 0.
        const std::int64_t externalLeading =
            std::max<std::int64_t>((std::int64_t{MulDiv(gap, dpi, 72)} - internalLeading) * 16, 0);
        if (externalLeading > INT32_MAX) {
            return -1;
        }
        dm.lNonLinearExtLeading = static_cast<LONG>(externalLeading);
        dm.lNonLinearIntLeading = static_cast<LONG>(internalLeading);
    }

    POINTL cap;
    LONG capLength = 0;
    if (!Transform(pxo, XF_LTOL, 0, pifi->fwdCapHeight, cap) || !Length(cap, capLength)) {
        return -1;
    }
    // Size of a one-bit-per-pixel glyph with rows padded to whole bytes: 50 pixels need 7 bytes,
    // and 70 rows make 490. The product is formed in 64 bits so that the test below can see an
    // overflow.
    const std::uint64_t glyphBytes = ((std::uint64_t{pfo->cxMax} + 7) >> 3) * static_cast<std::uint64_t>(capLength);
    if (glyphBytes > UINT32_MAX || (fixedPitch && pfo->cxMax > INT32_MAX)) {
        return -1;
    }
    dm.cxMax = pfo->cxMax;
    dm.cyMax = static_cast<ULONG>(capLength);
    dm.cjGlyphMax = static_cast<ULONG>(glyphBytes);
    // A nonzero value states one advance for all glyphs, so variable-pitch fonts must report 0.
    // The field is signed, hence the extra limit on cxMax above.
    dm.lD = fixedPitch ? static_cast<LONG>(pfo->cxMax) : 0;

    std::int64_t descender = box.bottom < 0 ? -std::int64_t{box.bottom} : std::int64_t{box.bottom};
    if (fixedPitch) {
        // With a negative bottom this reduces to units minus top, so ascender and descender
        // together make exactly one em. For bottom -230, top 900 and 1000 units the descender is
        // 100 instead of 230; a top above the em gives 0.
        descender = std::max<std::int64_t>(descender + units - box.top + box.bottom, 0);
    }
    POINTL ascent;
    POINTL descent;
    LONG ascentLength = 0;
    LONG descentLength = 0;
    // Both extremes are stored as lengths, so the descender is a positive distance here, while the
    // ink bottom of a glyph keeps its sign.
    if (!Transform(pxo, XF_LTOFX, 0, box.top, ascent) || !Length(ascent, ascentLength) ||
        !RoundToPixel(ascentLength, dm.fxMaxAscender) || !Transform(pxo, XF_LTOFX, 0, descender, descent) ||
        !Length(descent, descentLength) || !RoundToPixel(descentLength, dm.fxMaxDescender)) {
        return -1;
    }

    // Widened before the sign is turned, so -32768 has a valid positive counterpart.
    auto magnitude = [](FWORD v) { return v < 0 ? -std::int64_t{v} : std::int64_t{v}; };
    if (!Transform(pxo, XF_LTOL, 0, magnitude(pifi->fwdUnderscorePosition), dm.ptlUnderline1) ||
        !Transform(pxo, XF_LTOL, 0, magnitude(pifi->fwdStrikeoutPosition), dm.ptlStrikeOut) ||
        !Transform(pxo, XF_LTOL, 0, pifi->fwdUnderscoreSize, dm.ptlULThickness) ||
        !Transform(pxo, XF_LTOL, 0, pifi->fwdStrikeoutSize, dm.ptlSOThickness)) {
        return -1;
    }
    *pdm = dm;
    return 0;
}

}  // namespace vdra
