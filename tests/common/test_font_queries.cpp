// The resident-font queries (DrvQueryFont, DrvQueryFontTree, DrvQueryFontData)
// against the metric records, read here with a reader of the test's own; the
// name tables by their bytes; and the stand-in's font and transform objects
// that the queries read.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/device_fonts.h"
#include "common/font_metric_resources.h"
#include "common/variant.h"
#include "font_query_fixture.h"
#include "platform/fonts.h"
#include "platform/module_image.h"
#include "platform/objects.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

using testsupport::DefaultUserDevmode;

// Fonts are numbered from 1, so loops run 1 to kFonts and a table that starts at font 1 is read at
// n - 1. The number 78 is also written out in the offered-fonts cases, and 79 is used there as the
// first refused face, so a change here must be carried to those literals.
constexpr int kFonts = 78;
// Together with the font number and kEnglish this forms the key of the resource entries that
// PatchedRecords registers, both for the changed copies and when the library's own records are put
// back.
constexpr ULONG kMetricsType = 258;
constexpr USHORT kEnglish = 1033;

// ---- The records, read independently of the driver's view --------------------------

// Offsets of the PFM layout.
enum HeaderOffset : std::size_t {
    // These are byte offsets from the start of the record. Several fields lie at odd addresses,
    // for example the weight at 83 and the average width at 91, which is why Record puts words
    // together byte by byte instead of casting a pointer.
    kVertRes = 70,
    kHorizRes = 72,
    kAscent = 74,
    kInternalLeading = 76,
    kExternalLeading = 78,
    kItalic = 80,
    kUnderline = 81,
    kStrikeOut = 82,
    kWeight = 83,
    kCharSet = 85,
    kPixWidth = 86,
    kPixHeight = 88,
    kPitchAndFamily = 90,
    kAvgWidth = 91,
    kMaxWidth = 93,
    kFirstChar = 95,
    kLastChar = 96,
    kDefaultChar = 97,
    kBreakChar = 98,
    kFaceOffset = 105,
};

// Word index within EXTTEXTMETRIC.
enum EtmField : std::size_t {
    // Etm doubles the index to get a byte offset. kMasterUnits = 6 is therefore byte 12 and
    // kKernPairs = 24 is byte 48, the two places that the spoiled records further down write to
    // directly.
    kMinScale = 4,
    kMasterUnits = 6,
    kCapHeight = 7,
    kXHeight = 8,
    kLowerCaseAscent = 9,
    kSuperScript = 12,
    kSubScript = 13,
    kSuperScriptSize = 14,
    kSubScriptSize = 15,
    kUnderlineOffset = 16,
    kUnderlineWidth = 17,
    kStrikeOutWidth = 23,
    kKernPairs = 24,
};

// A view that owns nothing: the bytes must outlive it, and a vector behind it must not be resized
// while it is in use. Offsets are not checked against the span, so it suits records whose layout
// is known to be sound.
struct Record {
    std::span<const std::uint8_t> bytes;

    int Byte(std::size_t at) const { return bytes[at]; }
    // Little-endian and unsigned, 0 to 65535, with no alignment needed. Fields that may be
    // negative have to go through Short instead.
    int Word(std::size_t at) const { return bytes[at] | (bytes[at + 1] << 8); }
    // The cast brings back the sign: bytes FB FF read as 65531 through Word and as -5 here.
    int Short(std::size_t at) const { return static_cast<std::int16_t>(Word(at)); }
    std::size_t Dword(std::size_t at) const {
        return static_cast<std::size_t>(Word(at)) | (static_cast<std::size_t>(Word(at + 2)) << 16);
    }
    int First() const { return Byte(kFirstChar); }
    int Last() const { return Byte(kLastChar); }
    bool Fixed() const { return Word(kPixWidth) != 0; }
    // A proportional record carries a table of two-byte entries after its 117 fixed bytes, one
    // more entry than the range has codes plus none for fonts of fixed pitch. With first 32 and
    // last 255 that is 225 entries, so the extension starts at 117 + 450 = 567.
    std::size_t Extension() const { return Fixed() ? 117 : 117 + 2 * (Last() - First() + 2); }
    // Two steps: the extension holds, at +2, the offset of the text metrics counted from the start
    // of the record, and the field is then a signed word inside that block. Extent does the same
    // through the offset at +6, with k counted from the first character.
    int Etm(EtmField field) const { return Short(Dword(Extension() + 2) + 2 * field); }
    int Extent(int k) const { return Short(Dword(Extension() + 6) + 2 * k); }
    std::string Face() const { return reinterpret_cast<const char*>(bytes.data() + Dword(kFaceOffset)); }
    std::string Select() const {
        // The select string is one step further away than the face: the extension leads to the
        // driver info, and the driver info holds at +8 the string's own offset, again counted from
        // the start of the record. Both strings are read up to their zero byte.
        std::size_t driverInfo = Dword(Extension() + 22);
        return reinterpret_cast<const char*>(bytes.data() + Dword(driverInfo + 8));
    }
    // The advance of a code as the widths table must hold it.
    int Width(int code) const {
        // Negative widths count as zero, so the expected advance cannot run backwards. The record
        // with extents of -40 and -1 further down relies on the driver doing the same.
        auto positive = [](int v) { return v < 0 ? 0 : v; };
        // A fixed-pitch font gives its one width for any code, even one outside its range: Courier
        // answers 5291 for code 5 just as for 'A'.
        if (Fixed()) {
            return positive(Short(kMaxWidth));
        }
        if (code < First() || code > Last()) {
            // The default character is stored relative to the first one, so it is already an index
            // into the extents and First() must not be subtracted again. For Arial it is 14, which
            // is code 32 + 14 = 46, the full stop.
            return positive(Extent(Byte(kDefaultChar)));
        }
        // The extents start at the first character: with first 32, 'A' (65) is entry 33.
        return positive(Extent(code - First()));
    }
};

Record RecordOf(int font) {
    // Takes the font number from 1. The view is of the library's own records, not of copies
    // registered by PatchedRecords, so a test that changes a record still sees the original values
    // here.
    const vdra::FONT_METRIC_RESOURCE& r = vdra::gFontMetricResources[font - 1];
    return Record{std::span<const std::uint8_t>(r.pData, r.cbData)};
}

// Copies each char to one UTF-16 unit without any code page, which is right for plain ASCII faces
// and would go wrong for bytes above 0x7F.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string NameAt(const IFIMETRICS* ifi, LONG offset) {
    // The offset is in bytes from the start of the structure, so the pointer is moved as BYTE*
    // before it is read as UTF-16. The read runs to the first zero unit.
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset);
}

// Puts a 28.4 value into the upper half of a 64-bit number and leaves the lower half zero.
// Multiplying instead of joining two halves keeps negative vectors right: -1072 becomes -1072 x
// 2^32.
std::int64_t High(std::int64_t v) { return v * (std::int64_t{1} << 32); }

XFORML PointSize(double points, double dpi, double unitsPerEm, double angle = 0.0) {
    // Points become pixels per em, then pixels per font unit: 12 points at 600 dpi are 100 pixels,
    // and 100 / 2048 is about 0.0488 for a 2048-unit font. The wrong unitsPerEm would scale all
    // results of the query.
    return standin::FontTransform(points * dpi / 72.0 / unitsPerEm, angle);
}

// ---- The fixture ----------------------------------------------------------------------

class FontQueryTest : public testsupport::FontQueryFixture {};

using testsupport::Untouched;

// Compares the raw bytes, padding included, and is stricter than == on floats: 0.0 and -0.0 are
// equal numbers but different bytes.
bool SameBytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// ---- IFIMETRICS ---------------------------------------------------------------------------

// Every field of every font's metrics from its record, by the rules of the
// record-to-metrics mapping.
TEST_F(FontQueryTest, MetricsOfEveryFontFollowItsRecord) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    for (int n = 1; n <= kFonts; ++n) {
        SCOPED_TRACE("font " + std::to_string(n));
        // The expected values come from this test's own reading of the record, so a misread offset
        // in the driver is not repeated on both sides of the comparison.
        const Record rec = RecordOf(n);
        ULONG_PTR id = 0;
        const IFIMETRICS* ifi = DrvQueryFont(pdev, 0, static_cast<ULONG>(n), &id);
        ASSERT_NE(ifi, nullptr);
        const std::string face = rec.Face();
        const int units = rec.Etm(kMasterUnits);
        // What is left of the em below the ascender, plus the internal leading. Arial has 2048 -
        // 1466 + 0 = 582. With a leading of 100 it would be 682.
        const int descent = units - rec.Short(kAscent) + rec.Short(kInternalLeading);
        // In the record a low nibble of zero means fixed pitch. The metrics turn this round into 1
        // for fixed and 2 for variable, so a Courier with family 0x30 comes out as 0x31 and an
        // Arial with family 0x20 as 0x22.
        const bool fixed = (rec.Byte(kPitchAndFamily) & 0x0F) == 0;
        const int family = rec.Byte(kPitchAndFamily) & 0xF0;

        // The face name follows the 192-byte structure as two-byte units with its terminator: a
        // face of five letters gives 192 + 2 x 6 = 204.
        EXPECT_EQ(ifi->cjThis, 192 + 2 * (face.size() + 1));
        EXPECT_EQ(ifi->cjIfiExtra, 0u);
        EXPECT_EQ(ifi->dpwszFamilyName, 192);
        EXPECT_EQ(ifi->dpwszFaceName, 192);
        // Style and unique name share the last two bytes of the structure. They are zero and so
        // serve as an empty string, which costs no room behind the face name.
        EXPECT_EQ(ifi->dpwszStyleName, 190);
        EXPECT_EQ(ifi->dpwszUniqueName, 190);
        EXPECT_EQ(NameAt(ifi, ifi->dpwszFaceName), Widen(face));
        EXPECT_EQ(NameAt(ifi, ifi->dpwszStyleName), u"");
        EXPECT_EQ(ifi->dpFontSim, 0);
        EXPECT_EQ(ifi->dpCharSets, 0);
        EXPECT_EQ(ifi->jWinCharSet, rec.Byte(kCharSet));
        EXPECT_EQ(ifi->jWinPitchAndFamily, family | (fixed ? 1 : 2));
        EXPECT_EQ(ifi->usWinWeight, rec.Word(kWeight));
        EXPECT_EQ(ifi->flInfo, fixed ? 0x483018u : 0x82018u);
        // Italic sets bit 0 and a weight above 400 sets 0x20. A weight of exactly 400 is not bold,
        // and a bold italic has 0x21.
        EXPECT_EQ(ifi->fsSelection, (rec.Byte(kItalic) ? 1 : 0) | (rec.Word(kWeight) > 400 ? 0x20 : 0));
        EXPECT_EQ(ifi->fsType, 2);
        EXPECT_EQ(ifi->fwdUnitsPerEm, units);
        EXPECT_EQ(ifi->fwdLowestPPEm, rec.Etm(kMinScale));
        EXPECT_EQ(ifi->fwdWinAscender, rec.Short(kAscent));
        EXPECT_EQ(ifi->fwdMacAscender, rec.Short(kAscent));
        EXPECT_EQ(ifi->fwdTypoAscender, rec.Short(kAscent));
        // The Win descender is a positive distance, while the Mac and Typo ones are coordinates
        // below the baseline and carry a minus sign. For Arial the three are 582, -582 and -582.
        EXPECT_EQ(ifi->fwdWinDescender, descent);
        EXPECT_EQ(ifi->fwdMacDescender, -descent);
        EXPECT_EQ(ifi->fwdTypoDescender, -descent);
        EXPECT_EQ(ifi->fwdMacLineGap, rec.Short(kExternalLeading));
        EXPECT_EQ(ifi->fwdTypoLineGap, rec.Short(kExternalLeading));
        EXPECT_EQ(ifi->fwdAveCharWidth, rec.Short(kAvgWidth));
        // The widest advance is raised to the average width where the record states a smaller one,
        // so the maximum cannot fall below the mean. The right edge of the font box further down
        // must be the same raised value.
        EXPECT_EQ(ifi->fwdMaxCharInc, std::max(rec.Short(kMaxWidth), rec.Short(kAvgWidth)));
        EXPECT_EQ(ifi->fwdCapHeight, rec.Etm(kCapHeight));
        EXPECT_EQ(ifi->fwdXHeight, rec.Etm(kXHeight));
        EXPECT_EQ(ifi->fwdSubscriptXSize, 0);
        EXPECT_EQ(ifi->fwdSubscriptXOffset, 0);
        // The mapping fills just the vertical sizes and offsets of subscripts and superscripts.
        // The horizontal ones stay zero.
        EXPECT_EQ(ifi->fwdSubscriptYSize, rec.Etm(kSubScriptSize));
        EXPECT_EQ(ifi->fwdSubscriptYOffset, rec.Etm(kSubScript));
        EXPECT_EQ(ifi->fwdSuperscriptXSize, 0);
        EXPECT_EQ(ifi->fwdSuperscriptXOffset, 0);
        EXPECT_EQ(ifi->fwdSuperscriptYSize, rec.Etm(kSuperScriptSize));
        EXPECT_EQ(ifi->fwdSuperscriptYOffset, rec.Etm(kSuperScript));
        EXPECT_EQ(ifi->fwdUnderscoreSize, rec.Etm(kUnderlineWidth));
        EXPECT_EQ(ifi->fwdUnderscorePosition, rec.Etm(kUnderlineOffset));
        EXPECT_EQ(ifi->fwdStrikeoutSize, rec.Etm(kStrikeOutWidth));
        // Half the lower-case ascent, by integer division that drops the remainder, so an odd
        // ascent loses its half unit.
        EXPECT_EQ(ifi->fwdStrikeoutPosition, rec.Etm(kLowerCaseAscent) / 2);
        EXPECT_EQ(ifi->chFirstChar, rec.First());
        EXPECT_EQ(ifi->chLastChar, rec.Last());
        // The record holds default and break characters relative to the first one, the metrics
        // hold real codes. A default of 14 with first 32 gives 46, which agrees with the wide
        // default '.' expected two lines on.
        EXPECT_EQ(ifi->chDefaultChar, rec.First() + rec.Byte(kDefaultChar));
        EXPECT_EQ(ifi->chBreakChar, rec.First() + rec.Byte(kBreakChar));
        EXPECT_EQ(ifi->wcDefaultChar, u'.');
        EXPECT_EQ(ifi->wcBreakChar, u' ');
        // Code page 1252 converts all 256 bytes.
        EXPECT_EQ(ifi->wcFirstChar, 0x0000);
        // U+2122, the trade mark sign, is the highest code point that page 1252 reaches, so the
        // range in Unicode is wider than the byte range 0 to 255.
        EXPECT_EQ(ifi->wcLastChar, 0x2122);
        EXPECT_EQ(ifi->ptlBaseline.x, 1);
        EXPECT_EQ(ifi->ptlBaseline.y, 0);
        // Horizontal resolution goes to x and vertical to y. The record stores them the other way
        // round, vertical first.
        EXPECT_EQ(ifi->ptlAspect.x, rec.Word(kHorizRes));
        EXPECT_EQ(ifi->ptlAspect.y, rec.Word(kVertRes));
        EXPECT_EQ(ifi->ptlCaret.x, 0);
        EXPECT_EQ(ifi->ptlCaret.y, 1);
        EXPECT_EQ(ifi->rclFontBox.left, 0);
        EXPECT_EQ(ifi->rclFontBox.top, rec.Short(kAscent));
        EXPECT_EQ(ifi->rclFontBox.right, ifi->fwdMaxCharInc);
        EXPECT_EQ(ifi->rclFontBox.bottom, -descent);
        // The vendor id is four characters with no terminator, so the length is given. Reading it
        // as a C string would run on into the next field.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ifi->achVendId), 4), "Unkn");
        EXPECT_EQ(ifi->cKerningPairs, static_cast<ULONG>(rec.Etm(kKernPairs)));
        EXPECT_EQ(ifi->ulPanoseCulture, 0u);
        EXPECT_EQ(ifi->panose.bFamilyType, 0);
        EXPECT_EQ(ifi->panose.bSerifStyle, family == 0x20 ? 11 : 0);
        // Maps hundreds of weight to the PANOSE scale by integer division: 400 gives 5 and 700
        // gives 8.
        EXPECT_EQ(ifi->panose.bWeight, rec.Word(kWeight) / 100 + 1);
        EXPECT_EQ(ifi->panose.bProportion, fixed ? 9 : 0);
        // Gathers the PANOSE members that have no rule of their own, so that one comparison with
        // an all-zero array covers the six of them.
        const std::array<BYTE, 6> otherPanose{ifi->panose.bContrast, ifi->panose.bStrokeVariation,
                                              ifi->panose.bArmStyle, ifi->panose.bLetterform,
                                              ifi->panose.bMidline,  ifi->panose.bXHeight};
        EXPECT_EQ(otherPanose, (std::array<BYTE, 6>{}));
    }
}

// Values fixed for the fonts that stand for their kind: fixed and
// proportional, the three metric groups, the symbol character sets.
struct TellingFont {
    // The values in these rows are typed in, not read from a record. They would therefore catch a
    // misreading that the record-based test and the driver had in common. A field of -1 in the
    // four columns from ascender to strikeoutPosition skips its check, except where noted in the
    // test.
    int font;
    int pitchAndFamily;
    FLONG flInfo;
    int fsSelection;
    int charSet;
    int unitsPerEm;
    // One number for both directions, compared with ptlAspect.x and ptlAspect.y alike.
    int aspect;
    int ascender;
    int aveCharWidth;
    int maxCharInc;
    int strikeoutPosition;
    int serifStyle;
    int weight;
    int proportion;
};

// Found by GoogleTest through argument-dependent lookup. Without it a failing row would be shown
// as a dump of the struct's bytes.
void PrintTo(const TellingFont& f, std::ostream* os) { *os << "font " << f.font; }

constexpr TellingFont kTellingFonts[] = {
    // font pf    flInfo    sel   cs units  asp  asc   ave   max  strike serif wt prop
    {1, 0x52, 0x82018, 0x00, 0, 8782, 2540, 6330, 2445, 8782, 3333, 0, 5, 0},    // Coronet
    {7, 0x22, 0x82018, 0x00, 0, 2048, 2048, 1466, 986, 2079, 749, 11, 5, 0},     // Arial
    {9, 0x22, 0x82018, 0x21, 0, 2048, 2048, -1, -1, -1, -1, 11, 8, 0},           // Arial Bold Italic
    {28, 0x31, 0x483018, 0x00, 0, 8782, 2540, 5020, 5291, 5291, 2752, 0, 5, 9},  // Courier
    {32, 0x31, 0x483018, 0x20, 0, 1000, 1000, -1, -1, 602, -1, 0, 8, 9},         // Courier-Bold
    {39, 0x22, 0x82018, 0x00, 0, 1000, 1000, 718, 481, 1015, 364, 11, 5, 0},     // Helvetica
    {50, 0x42, 0x82018, 0x00, 0, 8782, 2540, -1, -1, -1, -1, 0, 5, 0},           // Marigold
    {59, 0x12, 0x82018, 0x00, 2, 2048, 2048, -1, -1, -1, -1, 0, 5, 0},           // Symbol
    {76, 0x52, 0x82018, 0x00, 2, 2048, 2048, -1, -1, -1, -1, 0, 5, 0},           // Wingdings
    {77, 0x22, 0x82018, 0x01, 0, 1000, 1000, -1, -1, -1, -1, 11, 5, 0},          // ZapfChancery
    {78, 0x52, 0x82018, 0x00, 2, 1000, 1000, -1, -1, -1, -1, 0, 5, 0},           // ZapfDingbats
};

// Takes the pdev helpers from the fixture and the row from WithParamInterface. TestWithParam alone
// would bring its own test base and leave out EnableFonts.
class TellingFontTest : public FontQueryTest, public ::testing::WithParamInterface<TellingFont> {};

TEST_P(TellingFontTest, MetricsHoldTheKnownValues) {
    const TellingFont& f = GetParam();
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    ULONG_PTR id = 0;
    const IFIMETRICS* ifi = DrvQueryFont(pdev, 0, static_cast<ULONG>(f.font), &id);
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(ifi->jWinPitchAndFamily, f.pitchAndFamily);
    EXPECT_EQ(ifi->flInfo, f.flInfo);
    EXPECT_EQ(ifi->fsSelection, f.fsSelection);
    EXPECT_EQ(ifi->jWinCharSet, f.charSet);
    EXPECT_EQ(ifi->fwdUnitsPerEm, f.unitsPerEm);
    EXPECT_EQ(ifi->ptlAspect.x, f.aspect);
    EXPECT_EQ(ifi->ptlAspect.y, f.aspect);
    EXPECT_EQ(ifi->panose.bSerifStyle, f.serifStyle);
    EXPECT_EQ(ifi->panose.bWeight, f.weight);
    EXPECT_EQ(ifi->panose.bProportion, f.proportion);
    // -1: not one of the font's stated values.
    if (f.ascender >= 0) {
        EXPECT_EQ(ifi->fwdTypoAscender, f.ascender);
        // Subtracting the ascender alone is enough for rows that state one, because those fonts
        // have no internal leading: Arial gives 2048 - 1466 = 582.
        EXPECT_EQ(ifi->fwdWinDescender, f.unitsPerEm - f.ascender);
    }
    if (f.aveCharWidth >= 0) {
        EXPECT_EQ(ifi->fwdAveCharWidth, f.aveCharWidth);
    }
    if (f.maxCharInc >= 0) {
        EXPECT_EQ(ifi->fwdMaxCharInc, f.maxCharInc);
        // The right edge of the font box repeats the widest advance, so one stated number checks
        // two fields.
        EXPECT_EQ(ifi->rclFontBox.right, f.maxCharInc);
    }
    if (f.strikeoutPosition >= 0) {
        EXPECT_EQ(ifi->fwdStrikeoutPosition, f.strikeoutPosition);
    }
}

// Makes one test out of each row, so a wrong font is reported by itself and the other rows still
// run.
INSTANTIATE_TEST_SUITE_P(Fonts, TellingFontTest, ::testing::ValuesIn(kTellingFonts));

// The buffer the engine keeps: the record, the empty name in its padding,
// the face name, and nothing left from before in the rest.
TEST_F(FontQueryTest, MetricsAreRebuiltInPlaceFromZero) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    // This table is indexed by the face number itself, entry 42 for face 42, unlike
    // gFontMetricResources, which is read at font - 1.
    const vdra::DEVICE_FONT_ENTRY& entry = vdra::CoreOf(pdev)->pDeviceFonts[42];
    ULONG_PTR id = 0;
    IFIMETRICS* first = DrvQueryFont(pdev, 0, 42, &id);
    // The query hands out the entry's own buffer and no copy. A later query of the same face
    // rewrites what an earlier pointer shows, which is why the contents are copied into a vector
    // before going on.
    ASSERT_EQ(reinterpret_cast<BYTE*>(first), entry.pIfiMetrics);
    ASSERT_LE(first->cjThis, entry.cbIfiMetrics);
    const std::vector<BYTE> built(entry.pIfiMetrics, entry.pIfiMetrics + entry.cbIfiMetrics);
    // Bytes 190 and 191 are where the style and unique names point, so the whole empty string
    // depends on these two being zero.
    EXPECT_EQ(built[190], 0);
    EXPECT_EQ(built[191], 0);
    // The buffer may be larger than the metrics need. The tail behind cjThis has to be zero as
    // well.
    for (std::size_t i = first->cjThis; i < built.size(); ++i) {
        EXPECT_EQ(built[i], 0) << "byte " << i;
    }

    // Fills the buffer with a pattern that no cleared byte can match. If the second query wrote
    // its fields without clearing first, padding and tail would still hold 0xA5 and the comparison
    // of the full buffer would fail.
    std::memset(entry.pIfiMetrics, 0xA5, entry.cbIfiMetrics);
    IFIMETRICS* again = DrvQueryFont(pdev, 0, 42, &id);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(SameBytes(entry.pIfiMetrics, built.data(), built.size()));
}

// ---- Glyph metrics ---------------------------------------------------------------------

// At one device unit per font unit the advance is 16 x the width: every code
// of every font against its record.
TEST_F(FontQueryTest, AdvancesAreTheRecordWidths) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    for (int n = 1; n <= kFonts; ++n) {
        SCOPED_TRACE("font " + std::to_string(n));
        const Record rec = RecordOf(n);
        // One font object serves the 256 codes of its font. The scale of 1.0 leaves font units as
        // pixels, so no rounding can hide a width that is off by one.
        FONTOBJ* pfo = QueriedFont(pdev, static_cast<ULONG>(n), standin::FontTransform(1.0, 0.0));
        for (HGLYPH hg = 0; hg < 256; ++hg) {
            // A new structure for each code, so that a field the query failed to write cannot pass
            // with the value from the code before.
            GLYPHDATA gd = Untouched();
            ASSERT_EQ(DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0), 0);
            const int width = rec.Width(static_cast<int>(hg));
            // An ASSERT here ends the test at the first wrong advance. A shifted width table would
            // otherwise report thousands of codes.
            ASSERT_EQ(gd.fxD, 16 * width) << "code " << hg;
            EXPECT_EQ(gd.fxAB, gd.fxD);
            EXPECT_EQ(gd.fxA, 0);
            EXPECT_EQ(gd.hg, hg);
            // The advance vector repeats fxD in the upper 32 bits of each 64-bit coordinate. With
            // an unturned baseline it lies wholly in x.
            EXPECT_EQ(gd.ptqD.x, High(16 * width));
            EXPECT_EQ(gd.ptqD.y, 0);
        }
    }
}

struct KnownWidth {
    int font;
    // A char, which may be signed, so codes above 0x7F need a cast to BYTE before they are widened
    // to a glyph handle.
    char code;
    int width;
};

TEST_F(FontQueryTest, AdvancesOfTheKnownWidths) {
    // The rows include codes outside a font's range or at its end, such as 0x05 and 0xFF in
    // fixed-pitch fonts, and others that test the plain path through the extents, such as 'A' and
    // the space.
    constexpr KnownWidth kWidths[] = {
        {1, 'A', 7806},     {1, ' ', 1789},  {7, 'A', 1366},  {7, ' ', 569},  {28, 'A', 5291},
        {28, '\x05', 5291}, {39, 'A', 667},  {39, ' ', 278},  {32, 'i', 602}, {33, 'W', 602},
        {34, '\xFF', 602},  {47, 'm', 4409}, {49, '.', 4409},
    };
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    for (const KnownWidth& k : kWidths) {
        FONTOBJ* pfo = QueriedFont(pdev, static_cast<ULONG>(k.font), standin::FontTransform(1.0, 0.0));
        GLYPHDATA gd = Untouched();
        // Without the cast to BYTE, '\xFF' could widen to 0xFFFFFFFF, which is no glyph handle and
        // is refused, instead of 255.
        ASSERT_EQ(DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, static_cast<BYTE>(k.code), &gd, nullptr, 0), 0);
        // int{...} prints the code as a number. A BYTE sent to the stream would appear as a raw
        // character.
        EXPECT_EQ(gd.fxD, 16 * k.width) << "font " << k.font << " code " << int{static_cast<BYTE>(k.code)};
    }
}

// Arial "A" (1366 of 2048 units) at 12 points and 600 dpi, 100 pixels per
// em, on baselines turned by quarter turns: the advance is 1366 x 100 / 2048
// = 66.7 pixels, 1072 in 28.4 after rounding; the vector turns with the
// baseline, and the shift rounds towards minus infinity.
struct TurnedGlyph {
    // Degrees, counter-clockwise as seen on the page. Device y grows downwards, so at 90 degrees
    // the text runs up and dy is -1072. The two vector parts are in 28.4.
    double angle;
    std::int64_t dx;
    std::int64_t dy;
};

TEST_F(FontQueryTest, GlyphDataAtTwelvePoints) {
    constexpr TurnedGlyph kTurns[] = {{0, 1072, 0}, {90, 0, -1072}, {180, -1072, 0}, {270, 0, 1072}};
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    for (const TurnedGlyph& t : kTurns) {
        SCOPED_TRACE("angle " + std::to_string(t.angle));
        const XFORML xform = PointSize(12, 600, 2048, t.angle);
        FONTOBJ* pfo = QueriedFont(pdev, 7, xform);
        GLYPHDATA gd = Untouched();
        // Kept so that the members the driver must leave alone can be compared afterwards.
        const GLYPHDATA before = gd;
        ASSERT_EQ(DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), 0);
        // fxD and fxAB are lengths along the baseline and stay 1072 at all four angles. The turn
        // shows up in ptqD alone. 1072 is 67 x 16: the 66.7 pixels are rounded to whole pixels
        // before they become 28.4.
        EXPECT_EQ(gd.fxD, 1072);
        EXPECT_EQ(gd.fxAB, 1072);
        EXPECT_EQ(gd.fxA, 0);
        // Ascender 1466 units: 1145.3 in 28.4; descender 582 units: 454.7,
        // negative below the baseline.
        EXPECT_EQ(gd.fxInkTop, 1152);
        EXPECT_EQ(gd.fxInkBottom, -448);
        EXPECT_EQ(gd.ptqD.x, High(t.dx));
        EXPECT_EQ(gd.ptqD.y, High(t.dy));
        EXPECT_EQ(gd.hg, HGLYPH{'A'});
        EXPECT_TRUE(SameBytes(&gd.gdf, &before.gdf, sizeof(gd.gdf))) << "gdf is the engine's";
        EXPECT_TRUE(SameBytes(&gd.rclInk, &before.rclInk, sizeof(gd.rclInk))) << "rclInk is the engine's";
        // The glyph query leaves the font's transform in the pdev, byte for byte as the font
        // object gave it. The size-only query in a later test must not do so.
        const XFORML& kept = vdra::CoreOf(pdev)->xfFont;
        EXPECT_TRUE(SameBytes(&kept, &xform, sizeof(xform))) << "xfFont holds the queried transform";
    }
}

// Sizes where the products of advance and width no longer fit 32 bits,
// though the results do; and sizes where the results themselves do not.
struct LargeSize {
    double scale;  // device pixels per font unit
    // The limit is a signed 32-bit fxD: 16 x 25000 x 5291 = 2116400000 still fits under
    // 2147483647, while 16 x 30000 x 5291 = 2539680000 does not.
    bool answered;
};

TEST_F(FontQueryTest, LargeSizesDoNotOverflow) {
    constexpr LargeSize kSizes[] = {{1000, true}, {25000, true}, {30000, false}, {40000, false}};
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    for (const LargeSize& s : kSizes) {
        SCOPED_TRACE("scale " + std::to_string(s.scale));
        FONTOBJ* pfo = QueriedFont(pdev, 28, standin::FontTransform(s.scale, 0.0));
        GLYPHDATA gd = Untouched();
        // A copy of the structure before the call, needed to show that a refused size leaves it
        // whole and not half filled.
        const GLYPHDATA before = gd;
        const LONG result = DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, 'M', &gd, nullptr, 0);
        if (s.answered) {
            ASSERT_EQ(result, 0);
            // At a whole scale k the 4096-unit vector is 65536 k long, so
            // the advance is exactly 16 k x 5291.
            const auto k = static_cast<std::int64_t>(s.scale);
            // k is 64 bits wide so that the expected product itself cannot overflow.
            EXPECT_EQ(gd.fxD, 16 * k * 5291);
            EXPECT_EQ(gd.ptqD.x, High(16 * k * 5291));
        } else {
            EXPECT_EQ(result, FD_ERROR);
            EXPECT_TRUE(SameBytes(&gd, &before, sizeof(gd))) << "a refused query writes nothing";
        }
    }
}

// ---- Device metrics ---------------------------------------------------------------------

// Worked by hand from the font's units: the em in pixels, its size in
// points, the printer's line gap for the family, the leadings in 28.4.
struct RealisedSize {
    const char* name;
    int font;
    // The em in pixels is points x dpi / 72, from which the pixel values of a row are scaled: 12
    // points at 600 dpi make 100.
    double points;
    SHORT dpi;
    // Given to the font object as an input and expected back unchanged. It also sets the row width
    // of the largest glyph bitmap.
    ULONG cxMax;
    // The gap is taken in whole points, then turned into pixels, then into 28.4: 2 points at 600
    // dpi are 16.7, so 17 x 16. Marigold shows the rounding to points: at 24 points 196 / 8782
    // gives 0.54, which becomes 1 point or 8 pixels, while at 12 points 0.27 becomes 0.
    LONG extLeading;
    LONG intLeading;
    LONG lD;
    // In these rows the height equals the ascender in pixels: 72 x 16 = 1152 for Arial at 12
    // points.
    ULONG cyMax;
    // Bytes per row, rounded up, times cyMax: a cxMax of 104 needs 13 bytes and gives 13 x 72,
    // while 52 needs 6.5 and is rounded up to 7.
    ULONG cjGlyphMax;
    FIX ascender;
    FIX descender;
    POINTL underline;
    POINTL strikeOut;
    POINTL underlineThickness;
    POINTL strikeOutThickness;
};

void PrintTo(const RealisedSize& r, std::ostream* os) { *os << r.name; }

// Arial: gap 2 points up to 12, 3 at 13, 4 from 14 (swiss); Times New
// Roman: 2 at every size (roman); Marigold: 196/8782 of the size (script,
// under half a point at 12); Courier (fixed pitch): no leadings, lD = cxMax.
const RealisedSize kRealisedSizes[] = {
    {"Arial12", 7, 12, 600, 104, 17 * 16, 0, 0, 72, 13 * 72, 1152, 448, {0, -11}, {0, -37}, {0, -7}, {0, -13}},
    {"Arial13", 7, 13, 600, 104, 25 * 16, 0, 0, 78, 13 * 78, 1248, 496, {0, -11}, {0, -40}, {0, -8}, {0, -14}},
    {"Arial14", 7, 14, 600, 104, 33 * 16, 0, 0, 84, 13 * 84, 1344, 528, {0, -12}, {0, -43}, {0, -9}, {0, -15}},
    {"Arial12At300", 7, 12, 300, 52, 8 * 16, 0, 0, 36, 7 * 36, 576, 224, {0, -5}, {0, -18}, {0, -4}, {0, -6}},
    {"TimesNewRoman14", 60, 14, 600, 120, 17 * 16, 0, 0, 76, 15 * 76, 1216, 640, {0, -10}, {0, -40}, {0, -6}, {0, -6}},
    {"Marigold24", 50, 24, 600, 200, 8 * 16, 0, 0, 136, 25 * 136, 2176, 1024, {0, -24}, {0, -68}, {0, -10}, {0, -10}},
    {"Marigold12", 50, 12, 600, 100, 0, 0, 0, 68, 13 * 68, 1088, 512, {0, -12}, {0, -34}, {0, -5}, {0, -5}},
    {"Courier12", 28, 12, 600, 60, 0, 0, 60, 57, 8 * 57, 912, 688, {0, -20}, {0, -31}, {0, -5}, {0, -11}},
};

class RealisedSizeTest : public FontQueryTest, public ::testing::WithParamInterface<RealisedSize> {};

TEST_P(RealisedSizeTest, DeviceMetricsFollowTheSize) {
    const RealisedSize& r = GetParam();
    // The resolution goes to the printer as well as into the transform below. The line gap is
    // worked out from the printer's dpi, so the two must agree.
    DHPDEV pdev = EnableFonts(0, 0, r.dpi);
    ASSERT_NE(pdev, nullptr);
    // Needed to turn a point size into a transform: fonts differ in their em, 2048 units for Arial
    // and 8782 for Courier.
    const int units = RecordOf(r.font).Etm(kMasterUnits);
    FONTOBJ* pfo = QueriedFont(pdev, static_cast<ULONG>(r.font), PointSize(r.points, r.dpi, units), r.cxMax);
    FD_DEVICEMETRICS dm;
    // A non-zero fill, so that the zero checks at the end prove that the driver cleared the
    // structure and did not merely find it clear.
    std::memset(&dm, 0xA5, sizeof(dm));
    // A successful answer is the size of the structure, 124 bytes, the same number that a query
    // without a buffer returns.
    ASSERT_EQ(DrvQueryFontData(pdev, pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), 124);
    EXPECT_EQ(dm.flRealizedType, 0u);
    EXPECT_EQ(dm.pteBase.x, 1.0f);
    EXPECT_EQ(dm.pteBase.y, 0.0f);
    EXPECT_EQ(dm.pteSide.x, 0.0f);
    // Base and side are unit vectors in device space, where y grows downwards: the unturned side
    // is (0, 1).
    EXPECT_EQ(dm.pteSide.y, 1.0f);
    EXPECT_EQ(dm.lNonLinearExtLeading, r.extLeading);
    EXPECT_EQ(dm.lNonLinearIntLeading, r.intLeading);
    EXPECT_EQ(dm.cxMax, r.cxMax);
    EXPECT_EQ(dm.lD, r.lD);
    EXPECT_EQ(dm.cyMax, r.cyMax);
    EXPECT_EQ(dm.cjGlyphMax, r.cjGlyphMax);
    EXPECT_EQ(dm.fxMaxAscender, r.ascender);
    EXPECT_EQ(dm.fxMaxDescender, r.descender);
    EXPECT_EQ(dm.ptlUnderline1.x, r.underline.x);
    EXPECT_EQ(dm.ptlUnderline1.y, r.underline.y);
    EXPECT_EQ(dm.ptlStrikeOut.y, r.strikeOut.y);
    EXPECT_EQ(dm.ptlULThickness.y, r.underlineThickness.y);
    EXPECT_EQ(dm.ptlSOThickness.y, r.strikeOutThickness.y);
    // Fields the driver leaves are zero, not what was in the caller's buffer.
    EXPECT_EQ(dm.fdxQuantized.eXX, 0.0f);
    EXPECT_EQ(dm.lNonLinearMaxCharWidth, 0);
    EXPECT_EQ(dm.lMinD, 0);
    EXPECT_EQ(dm.alReserved[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealisedSizeTest, ::testing::ValuesIn(kRealisedSizes),
                         [](const ::testing::TestParamInfo<RealisedSize>& param) {
                             // The name becomes part of the test's name, which may hold letters,
                             // digits and underscores. This is why the rows say Arial12At300
                             // without blanks.
                             return std::string(param.param.name);
                         });

TEST_F(FontQueryTest, DeviceMetricsTurnWithTheBaseline) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    FONTOBJ* pfo = QueriedFont(pdev, 7, PointSize(12, 600, 2048, 90), 104);
    FD_DEVICEMETRICS dm{};
    ASSERT_EQ(DrvQueryFontData(pdev, pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), 124);
    EXPECT_EQ(dm.pteBase.x, 0.0f);
    // Text turned by 90 degrees runs up the page, so the base is (0, -1) and the side becomes (1,
    // 0).
    EXPECT_EQ(dm.pteBase.y, -1.0f);
    EXPECT_EQ(dm.pteSide.x, 1.0f);
    EXPECT_EQ(dm.pteSide.y, 0.0f);
    // Sizes are measured along the font's own axes and keep the values of the unturned Arial row,
    // 72 and 1152.
    EXPECT_EQ(dm.cyMax, 72u);
    EXPECT_EQ(dm.fxMaxAscender, 1152);
    // The underline is -11 along the side vector: (0, 1) gave (0, -11) in the unturned row, (1, 0)
    // gives (-11, 0) here.
    EXPECT_EQ(dm.ptlUnderline1.x, -11);
    EXPECT_EQ(dm.ptlUnderline1.y, 0);
}

// ---- What is offered, and what is refused -------------------------------------------------------

struct OfferCase {
    // With mode 0 the fonts are offered and measured whatever the watermark says. With modes 1 to
    // 3 they are loaded just when there is a watermark, and even then DrvQueryFont does not offer
    // them.
    LONG trueTypeMode;
    LONG watermark;
    ULONG fonts;    // reported in DEVINFO
    bool offered;   // DrvQueryFont answers
    bool measured;  // DrvQueryFontTree and DrvQueryFontData answer
};

TEST_F(FontQueryTest, TrueTypeModeAndWatermarkDecideWhatIsOffered) {
    constexpr OfferCase kCases[] = {
        {0, 0, 78, true, true},  {0, 1, 78, true, true},  {1, 0, 0, false, false}, {1, 1, 78, false, true},
        {2, 0, 0, false, false}, {2, 1, 78, false, true}, {3, 0, 0, false, false}, {3, 1, 78, false, true},
    };
    for (const OfferCase& c : kCases) {
        SCOPED_TRACE("TrueTypeMode " + std::to_string(c.trueTypeMode) + ", watermark " + std::to_string(c.watermark));
        DHPDEV pdev = EnableFonts(c.trueTypeMode, c.watermark);
        ASSERT_NE(pdev, nullptr);
        // The count in DEVINFO follows the loaded fonts, not the offered ones: mode 1 with a
        // watermark reports 78 while DrvQueryFont answers null.
        EXPECT_EQ(devinfo_.cFonts, c.fonts);
        ULONG_PTR id = 0;
        for (ULONG face : {1u, 28u, 78u}) {
            EXPECT_EQ(DrvQueryFont(pdev, 0, face, &id) != nullptr, c.offered) << "face " << face;
            EXPECT_EQ(DrvQueryFontTree(pdev, 0, face, QFT_GLYPHSET, &id) != nullptr, c.measured) << "face " << face;
        }
        // The engine has no metrics from DrvQueryFont when only the
        // watermark uses the fonts; the widths must still be there.
        IFIMETRICS* ifi = vdra::FillupIFIMETRICSStruct(vdra::CoreOf(pdev), 7);
        ASSERT_EQ(ifi != nullptr, c.fonts != 0);
        FONTOBJ* pfo = DeviceFont(7, standin::FontTransform(1.0, 0.0), ifi);
        GLYPHDATA gd = Untouched();
        const LONG result = DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0);
        if (c.measured) {
            EXPECT_EQ(result, 0);
            // The width of Arial 'A', 1366, at one pixel per unit in 28.4. The measured path must
            // give the same advance with or without an offer.
            EXPECT_EQ(gd.fxD, 16 * 1366);
        } else {
            EXPECT_EQ(result, FD_ERROR);
        }
        // Each pass enables a pdev of its own, so it is closed before the next case starts.
        Disable(pdev);
    }
}

TEST_F(FontQueryTest, FacesOutsideTheTableAreRefusedByEveryQuery) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    ULONG_PTR id = 0;
    // 0 and 79 lie just outside the range 1 to 78. 0x80000001 has the top bit set and would look
    // like face 1 if the upper half were dropped, and either of the last two is negative when
    // taken as signed.
    for (ULONG face : {0u, 79u, 0x80000001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("face " + std::to_string(face));
        EXPECT_EQ(DrvQueryFont(pdev, 0, face, &id), nullptr);
        EXPECT_EQ(DrvQueryFontTree(pdev, 0, face, QFT_GLYPHSET, &id), nullptr);
        // The font object gets good metrics from font 7, so the face number is the one thing wrong
        // with it and a refusal cannot come from missing metrics.
        FONTOBJ* pfo = DeviceFont(face, standin::FontTransform(1.0, 0.0), DrvQueryFont(pdev, 0, 7, &id));
        GLYPHDATA gd = Untouched();
        FD_DEVICEMETRICS dm{};
        EXPECT_EQ(DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), FD_ERROR);
        EXPECT_EQ(DrvQueryFontData(pdev, pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), FD_ERROR);
        // Even the size-only query, which needs nothing from the font, checks the face.
        EXPECT_EQ(DrvQueryFontData(pdev, pfo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), FD_ERROR);
    }
    // The two ends of the range must still be answered, to show that the bounds are not drawn too
    // tight.
    EXPECT_NE(DrvQueryFont(pdev, 0, 1, &id), nullptr);
    EXPECT_NE(DrvQueryFont(pdev, 0, 78, &id), nullptr);
}

TEST_F(FontQueryTest, GlyphHandlesOutsideTheTableAreRefused) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    FONTOBJ* pfo = QueriedFont(pdev, 7, standin::FontTransform(1.0, 0.0));
    // 256 is the first handle past the table. The low 16 bits of 0x10041 are 0x41, so a handle cut
    // to a word would pass as 'A' and be answered.
    for (HGLYPH hg : {256u, 0x10041u, 0xFFFFFFFFu}) {
        GLYPHDATA gd = Untouched();
        const GLYPHDATA before = gd;
        EXPECT_EQ(DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0), FD_ERROR) << hg;
        EXPECT_TRUE(SameBytes(&gd, &before, sizeof(gd))) << hg;
    }
    GLYPHDATA gd = Untouched();
    EXPECT_EQ(DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, 255, &gd, nullptr, 0), 0);
}

TEST_F(FontQueryTest, QueriesOnAnInvalidPdevFail) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    // Made while the pdev is still good, since the helper needs metrics from a working
    // DrvQueryFont.
    FONTOBJ* pfo = QueriedFont(pdev, 7, standin::FontTransform(1.0, 0.0));
    vdra::PDEV_CORE* core = vdra::CoreOf(pdev);
    const DWORD signature = core->dwSignature2;
    ULONG_PTR id = 0;
    for (DHPDEV bad : {DHPDEV{nullptr}, pdev}) {
        // The null pass leaves the real pdev whole. The second pass clears the signature, so a
        // pointer that is not null but leads to an unmarked structure has to be refused too.
        core->dwSignature2 = bad == nullptr ? signature : 0;
        GLYPHDATA gd = Untouched();
        EXPECT_EQ(DrvQueryFont(bad, 0, 7, &id), nullptr);
        EXPECT_EQ(DrvQueryFontTree(bad, 0, 7, QFT_GLYPHSET, &id), nullptr);
        EXPECT_EQ(DrvQueryFontData(bad, pfo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), FD_ERROR);
        EXPECT_EQ(DrvQueryFontData(bad, pfo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), FD_ERROR);
    }
    // Put back so that the pdev counts as valid again, which the next line confirms with a
    // successful query.
    core->dwSignature2 = signature;
    EXPECT_NE(DrvQueryFont(pdev, 0, 7, &id), nullptr);
}

// ---- The answers by mode -------------------------------------------------------------------

TEST_F(FontQueryTest, FontTreeGivesTheGlyphSetAndNoKerningPairs) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    ULONG_PTR id = 0;
    auto* set = static_cast<FD_GLYPHSET*>(DrvQueryFontTree(pdev, 0, 28, QFT_GLYPHSET, &id));
    ASSERT_NE(set, nullptr);
    // The answer is the driver's one shared glyph set, not a copy per face, so face 78 must return
    // the same pointer.
    EXPECT_EQ(set, vdra::gpGlyphSet);
    EXPECT_EQ(set->cGlyphsSupported, 256u);
    EXPECT_EQ(DrvQueryFontTree(pdev, 0, 78, QFT_GLYPHSET, &id), set) << "one set serves every face";
    // Ligatures and kerning pairs are real modes without an answer, 0 and 4 are the numbers next
    // to the known modes. The result is null for each of them.
    for (ULONG mode : {0u, QFT_LIGATURES, QFT_KERNPAIRS, 4u}) {
        EXPECT_EQ(DrvQueryFontTree(pdev, 0, 28, mode, &id), nullptr) << "mode " << mode;
    }
}

TEST_F(FontQueryTest, FontDataAnswersByMode) {
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    FONTOBJ* pfo = QueriedFont(pdev, 7, PointSize(12, 600, 2048), 104);
    vdra::PDEV_CORE* core = vdra::CoreOf(pdev);
    BYTE bitmap[64] = {};

    // Metrics only: with a buffer for the bitmap or outline the glyph's
    // metrics are filled and the call still fails; without one it succeeds.
    for (ULONG mode : {QFD_GLYPHANDBITMAP, QFD_GLYPHANDOUTLINE}) {
        GLYPHDATA gd = Untouched();
        // Failure does not mean that nothing was written here: the metrics in gd are filled before
        // the request for a bitmap is turned down, which the next line checks through fxD.
        EXPECT_EQ(DrvQueryFontData(pdev, pfo, mode, 'A', &gd, bitmap, sizeof(bitmap)), FD_ERROR);
        EXPECT_EQ(gd.fxD, 1072) << "mode " << mode;
        // With neither structure nor buffer there is nothing to fill, and the call still succeeds.
        EXPECT_EQ(DrvQueryFontData(pdev, pfo, mode, 'A', nullptr, nullptr, 0), 0);
        EXPECT_EQ(DrvQueryFontData(pdev, pfo, mode, 'A', nullptr, bitmap, sizeof(bitmap)), FD_ERROR);
    }
    // The buffer started as zeros and must still be zeros after the failed calls.
    EXPECT_EQ(std::vector<BYTE>(std::begin(bitmap), std::end(bitmap)), std::vector<BYTE>(sizeof(bitmap)));

    // The size alone touches nothing, not even the kept transform.
    std::memset(&core->xfFont, 0x77, sizeof(core->xfFont));
    const XFORML kept = core->xfFont;
    EXPECT_EQ(DrvQueryFontData(pdev, pfo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
    EXPECT_TRUE(SameBytes(&core->xfFont, &kept, sizeof(kept)));

    FD_DEVICEMETRICS dm;
    std::memset(&dm, 0xA5, sizeof(dm));
    const FD_DEVICEMETRICS before = dm;
    GLYPHDATA gd = Untouched();
    // The glyph structure is not allowed in the extents mode, and its presence alone makes the
    // query fail, even with a good buffer for the device metrics.
    EXPECT_EQ(DrvQueryFontData(pdev, pfo, QFD_MAXEXTENTS, 0, &gd, &dm, sizeof(dm)), FD_ERROR);
    // One byte too few is refused outright. The buffer is not filled in part, as the comparison
    // with the copy shows.
    EXPECT_EQ(DrvQueryFontData(pdev, pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm) - 1), FD_ERROR);
    EXPECT_TRUE(SameBytes(&dm, &before, sizeof(dm)));
    for (ULONG mode : {0u, 4u, 0xFFFFFFFFu}) {
        EXPECT_EQ(DrvQueryFontData(pdev, pfo, mode, 'A', &gd, &dm, sizeof(dm)), FD_ERROR) << "mode " << mode;
    }
    EXPECT_EQ(DrvQueryFontData(pdev, nullptr, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), FD_ERROR);
}

// What the engine may fail to give: the face's metrics or its transform.
struct EngineGap {
    const char* name;
    // Not used in the row with noMetrics, which holds Fault::Count as a filler and must not be
    // armed.
    standin::Fault fault;
    bool noMetrics;  // a font object made without any
};

TEST_F(FontQueryTest, MissingMetricsOrTransformFailTheGlyphQueries) {
    constexpr EngineGap kGaps[] = {
        {"pifi fault", standin::Fault::FontPifi, false},
        {"transform fault", standin::Fault::FontTransform, false},
        {"no metrics", standin::Fault::Count, true},
    };
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    ULONG_PTR id = 0;
    IFIMETRICS* ifi = DrvQueryFont(pdev, 0, 7, &id);
    for (const EngineGap& gap : kGaps) {
        SCOPED_TRACE(gap.name);
        FONTOBJ* pfo = DeviceFont(7, PointSize(12, 600, 2048), gap.noMetrics ? nullptr : ifi, 104);
        for (ULONG mode : {QFD_GLYPHANDBITMAP, QFD_MAXEXTENTS}) {
            if (!gap.noMetrics) {
                // Armed again for each mode, because a fault with a count of 1 is used up by one
                // failing call.
                standin::ArmFault(gap.fault, 1);
            }
            GLYPHDATA gd = Untouched();
            const GLYPHDATA gdBefore = gd;
            FD_DEVICEMETRICS dm;
            std::memset(&dm, 0xA5, sizeof(dm));
            // Both structures are copied whichever one the mode uses, so a failing query is also
            // caught if it writes to the wrong one.
            const FD_DEVICEMETRICS dmBefore = dm;
            const LONG result = mode == QFD_MAXEXTENTS ? DrvQueryFontData(pdev, pfo, mode, 0, nullptr, &dm, sizeof(dm))
                                                       : DrvQueryFontData(pdev, pfo, mode, 'A', &gd, nullptr, 0);
            EXPECT_EQ(result, FD_ERROR) << "mode " << mode;
            EXPECT_TRUE(SameBytes(&gd, &gdBefore, sizeof(gd)));
            EXPECT_TRUE(SameBytes(&dm, &dmBefore, sizeof(dm)));
        }
        // Takes away a fault that a query may not have reached, so it cannot fail something in the
        // next pass.
        standin::ClearFaults();
    }
    // Once the engine has them again, the same font object is answered.
    GLYPHDATA gd = Untouched();
    EXPECT_EQ(DrvQueryFontData(pdev, fonts_.front(), QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), 0);
}

// ---- Records the load checks, and the rules the real records never reach -----------------------

// The module's records replaced for one test by copies the test may change.
class PatchedRecords {
public:
    // Only copies the records. The module goes on serving the library's own until Register is
    // called, so a test changes its copy first, registers next and enables the pdev last.
    PatchedRecords() {
        for (int n = 1; n <= kFonts; ++n) {
            const vdra::FONT_METRIC_RESOURCE& r = vdra::gFontMetricResources[n - 1];
            records_[n - 1].assign(r.pData, r.pData + r.cbData);
        }
    }

    // Runs before the vectors are destroyed, so the module's entries no longer lead into them when
    // their memory goes. Tests disable their pdev before this point.
    ~PatchedRecords() {
        // Back to the library's own records.
        std::array<standin::ResourceEntry, kFonts> original{};
        for (int n = 1; n <= kFonts; ++n) {
            const vdra::FONT_METRIC_RESOURCE& r = vdra::gFontMetricResources[n - 1];
            original[n - 1] = standin::ResourceEntry{kMetricsType, static_cast<ULONG>(n), kEnglish, r.pData, r.cbData};
        }
        standin::RegisterModule(vdra::gVariant.pwszModuleName, original.data(), original.size());
    }

    // Numbered from 1 like the fonts. The vector may grow or shrink, but not after Register, whose
    // entries hold its address and size.
    std::vector<std::uint8_t>& operator[](int font) { return records_[font - 1]; }

    // Builds the entries from the vectors as they stand now. Records that were not changed are
    // registered as plain copies, so the module still has the full set of 78.
    void Register() {
        for (int n = 1; n <= kFonts; ++n) {
            entries_[n - 1] =
                standin::ResourceEntry{kMetricsType, static_cast<ULONG>(n), kEnglish, records_[n - 1].data(),
                                       static_cast<DWORD>(records_[n - 1].size())};
        }
        standin::RegisterModule(vdra::gVariant.pwszModuleName, entries_.data(), entries_.size());
    }

    static void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, int value) {
        bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        // The mask after the shift also serves negative values: -5 is stored as FB FF, which Short
        // reads back as -5.
        bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }

    static void PutDword(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
        // Low word first, to match Record::Dword.
        PutWord(bytes, at, static_cast<int>(value & 0xFFFF));
        PutWord(bytes, at + 2, static_cast<int>((value >> 16) & 0xFFFF));
    }

private:
    std::array<std::vector<std::uint8_t>, kFonts> records_;
    std::array<standin::ResourceEntry, kFonts> entries_{};
};

// Made anew in each change below, because a push_back or resize may move the vector's bytes and
// leave an earlier view behind.
Record View(const std::vector<std::uint8_t>& bytes) { return Record{std::span<const std::uint8_t>(bytes)}; }

// Moves the face name to the end of the record, with the given length.
void LongFace(std::vector<std::uint8_t>& bytes, std::size_t length) {
    // The new name goes behind the existing data, so other offsets in the record stay right and
    // the length of the face is the one thing that changes. length does not count the terminator.
    const std::size_t at = bytes.size();
    bytes.insert(bytes.end(), length, 'x');
    bytes.push_back(0);
    PatchedRecords::PutDword(bytes, kFaceOffset, at);
}

struct BadRecord {
    const char* name;
    // Works on the record in place. It may change the length, since Register has not yet been
    // called.
    std::function<void(std::vector<std::uint8_t>&)> spoil;
};

TEST_F(FontQueryTest, BadRecordsFailTheEnable) {
    // Each row breaks one rule by as little as it can. 116 bytes is one short of the fixed header.
    // Size - 51 leaves 51 bytes for metrics of 52, size - 447 leaves one byte less than 224 widths
    // of two bytes, and size - 23 leaves one less than 24. An index of 224 is one past the 224
    // characters of the range 32 to 255.
    const BadRecord kBad[] = {
        {"too short", [](auto& b) { b.resize(116); }},
        {"extension cut off", [](auto& b) { b.resize(View(b).Extension() + 20); }},
        {"face outside", [](auto& b) { PatchedRecords::PutDword(b, kFaceOffset, b.size()); }},
        {"face not ended",
         [](auto& b) {
             // The new last byte is an 'x' and the face starts on it. The offset lies inside the
             // record, but no zero follows before the end.
             b.push_back('x');
             PatchedRecords::PutDword(b, kFaceOffset, b.size() - 1);
         }},
        {"face of 112 characters", [](auto& b) { LongFace(b, 112); }},
        {"metrics outside", [](auto& b) { PatchedRecords::PutDword(b, View(b).Extension() + 2, b.size() - 51); }},
        {"extents outside", [](auto& b) { PatchedRecords::PutDword(b, View(b).Extension() + 6, b.size() - 447); }},
        {"driver info outside", [](auto& b) { PatchedRecords::PutDword(b, View(b).Extension() + 22, b.size() - 23); }},
        {"select string outside",
         [](auto& b) { PatchedRecords::PutDword(b, View(b).Dword(View(b).Extension() + 22) + 8, b.size()); }},
        {"last before first", [](auto& b) { b[kLastChar] = 31; }},
        {"default past the range", [](auto& b) { b[kDefaultChar] = 224; }},
        {"break past the range", [](auto& b) { b[kBreakChar] = 255; }},
        {"no units per em",
         [](auto& b) { PatchedRecords::PutWord(b, View(b).Dword(View(b).Extension() + 2) + 12, 0); }},
        {"kerning pairs", [](auto& b) { PatchedRecords::PutWord(b, View(b).Dword(View(b).Extension() + 2) + 48, 3); }},
    };
    for (const BadRecord& bad : kBad) {
        SCOPED_TRACE(bad.name);
        // Taken before the records are replaced and compared after the inner block, where the
        // destructor has put the originals back. What remains different is then due to the failed
        // enable, which must give back what it took.
        const standin::AccountSnapshot before = standin::TakeSnapshot();
        {
            PatchedRecords records;
            bad.spoil(records[39]);
            records.Register();
            // One bad record among 78 is enough: the enable fails as a whole and does not go on
            // with the others.
            EXPECT_EQ(EnableFonts(), nullptr);
        }
        EXPECT_EQ(before, standin::TakeSnapshot()) << standin::DescribeDifference(before, standin::TakeSnapshot());
    }
    // The longest face the buffer is sized for still loads.
    PatchedRecords records;
    // 111 characters and the terminator fill 112 units. The row with 112 characters above is one
    // more and is refused, so the two together fix the limit.
    LongFace(records[39], 111);
    records.Register();
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    ULONG_PTR id = 0;
    const IFIMETRICS* ifi = DrvQueryFont(pdev, 0, 39, &id);
    ASSERT_NE(ifi, nullptr);
    // 192 + 224 = 416 bytes, which has to stay within the entry's buffer.
    EXPECT_EQ(ifi->cjThis, 192u + 2 * 112);
    EXPECT_LE(ifi->cjThis, vdra::CoreOf(pdev)->pDeviceFonts[39].cbIfiMetrics);
    EXPECT_EQ(NameAt(ifi, 192), std::u16string(111, u'x'));
    Disable(pdev);
}

// The mapping's rules for values no real record holds.
struct OddRecord {
    const char* name;
    // Applied to a copy of font 7, Arial, before the pdev is enabled.
    std::function<void(std::vector<std::uint8_t>&)> change;
    // Gets the finished metrics and three advances: 0x1F lies one below the first character and
    // takes the default width, the other two are in the range.
    std::function<void(const IFIMETRICS&, const std::array<LONG, 3>&)> check;  // widths of 0x1F, ' ', 'A'
};

TEST_F(FontQueryTest, RulesForValuesTheRecordsDoNotHold) {
    const OddRecord kOdd[] = {
        {"charset 200", [](auto& b) { b[kCharSet] = 200; },
         [](const IFIMETRICS& ifi, auto&) { EXPECT_EQ(ifi.jWinCharSet, 0); }},
        {"weight 0", [](auto& b) { PatchedRecords::PutWord(b, kWeight, 0); },
         [](const IFIMETRICS& ifi, auto&) {
             // Zero counts as no weight and becomes 400, and since 0 is not above 400 the bold bit
             // stays clear.
             EXPECT_EQ(ifi.usWinWeight, 400);
             EXPECT_EQ(ifi.fsSelection & FM_SEL_BOLD, 0);
         }},
        {"weight 1200", [](auto& b) { PatchedRecords::PutWord(b, kWeight, 1200); },
         [](const IFIMETRICS& ifi, auto&) {
             // A weight out of range is reported as 400, and PANOSE follows that value: 400 / 100
             // + 1 = 5. The bold bit is still decided by the record's own 1200, so it is set.
             EXPECT_EQ(ifi.usWinWeight, 400);
             EXPECT_EQ(ifi.panose.bWeight, 5);
             EXPECT_NE(ifi.fsSelection & FM_SEL_BOLD, 0);
         }},
        {"underlined, struck out, italic",
         [](auto& b) {
             b[kUnderline] = 1;
             b[kStrikeOut] = 1;
             b[kItalic] = 1;
         },
         [](const IFIMETRICS& ifi, auto&) {
             // The whole field is compared, so no bit beyond the three may be set. Arial's weight
             // adds no bold.
             EXPECT_EQ(ifi.fsSelection, FM_SEL_ITALIC | FM_SEL_UNDERSCORE | FM_SEL_STRIKEOUT);
         }},
        {"bitmap height", [](auto& b) { PatchedRecords::PutWord(b, kPixHeight, 12); },
         [](const IFIMETRICS& ifi, auto&) { EXPECT_EQ(ifi.flInfo, 0x82018u | FM_INFO_TECH_BITMAP); }},
        {"negative line gap", [](auto& b) { PatchedRecords::PutWord(b, kExternalLeading, -5); },
         [](const IFIMETRICS& ifi, auto&) {
             // A gap below zero is cut to 0 in both fields, not passed on as -5.
             EXPECT_EQ(ifi.fwdMacLineGap, 0);
             EXPECT_EQ(ifi.fwdTypoLineGap, 0);
         }},
        {"internal leading", [](auto& b) { PatchedRecords::PutWord(b, kInternalLeading, 100); },
         [](const IFIMETRICS& ifi, auto&) {
             // The leading enlarges the descender: 582 + 100 = 682, and the font box reaches down
             // equally far.
             EXPECT_EQ(ifi.fwdWinDescender, 2048 - 1466 + 100);
             EXPECT_EQ(ifi.rclFontBox.bottom, -(2048 - 1466 + 100));
         }},
        // The mean of the 224 widths, rounded; and the widest advance
        // raised to it.
        {"no average width",
         [](auto& b) {
             // An average of 0 makes the driver work it out from the widths. The maximum is set to
             // 10 so that it lies under the mean and the raising can be seen.
             PatchedRecords::PutWord(b, kAvgWidth, 0);
             PatchedRecords::PutWord(b, kMaxWidth, 10);
         },
         [](const IFIMETRICS& ifi, auto&) {
             // The unchanged library record can be used here, because the patch touches the
             // average and maximum fields and leaves the extents alone.
             const Record rec = RecordOf(7);
             long sum = 0;
             for (int k = 0; k < 224; ++k) {
                 sum += rec.Extent(k);
             }
             // 112 is half of the 224 entries, so the integer division rounds to the nearest unit
             // instead of cutting off.
             EXPECT_EQ(ifi.fwdAveCharWidth, (sum + 112) / 224);
             EXPECT_EQ(ifi.fwdMaxCharInc, ifi.fwdAveCharWidth);
         }},
        {"negative extents",
         [](auto& b) {
             const Record rec = View(b);
             // The offset is read from the changed copy, and entry k of the extents belongs to
             // code 32 + k.
             const std::size_t extents = rec.Dword(rec.Extension() + 6);
             PatchedRecords::PutWord(b, extents + 2 * ('A' - 32), -40);
             // Entry 14 is code 46, the default character. Code 0x1F is outside the range and
             // borrows this width, so it shows how a negative default is treated.
             PatchedRecords::PutWord(b, extents + 2 * 14, -1);  // the default character
         },
         [](const IFIMETRICS&, const std::array<LONG, 3>& advances) {
             // 0x1F takes the default's -1 and 'A' its own -40, and both become 0. The space keeps
             // 569 and gives 16 x 569 = 9104.
             EXPECT_EQ(advances, (std::array<LONG, 3>{0, 16 * 569, 0}));
         }},
    };
    for (const OddRecord& odd : kOdd) {
        SCOPED_TRACE(odd.name);
        PatchedRecords records;
        odd.change(records[7]);
        // Has to come after the change and before EnableFonts, which reads the records from the
        // module.
        records.Register();
        DHPDEV pdev = EnableFonts();
        ASSERT_NE(pdev, nullptr);
        ULONG_PTR id = 0;
        const IFIMETRICS* ifi = DrvQueryFont(pdev, 0, 7, &id);
        ASSERT_NE(ifi, nullptr);
        FONTOBJ* pfo = DeviceFont(7, standin::FontTransform(1.0, 0.0), ifi);
        std::array<LONG, 3> advances{};
        const HGLYPH codes[] = {0x1F, ' ', 'A'};
        for (std::size_t i = 0; i < advances.size(); ++i) {
            GLYPHDATA gd = Untouched();
            ASSERT_EQ(DrvQueryFontData(pdev, pfo, QFD_GLYPHANDBITMAP, codes[i], &gd, nullptr, 0), 0);
            advances[i] = gd.fxD;
        }
        // The metrics lie in the pdev's buffer, so the check has to run before Disable.
        odd.check(*ifi, advances);
        Disable(pdev);
    }
}

// Internal leading (100 units over the em) reaches the realised metrics:
// 100 x 100 / 2048 = 5 pixels, taken from the 17-pixel line gap.
TEST_F(FontQueryTest, InternalLeadingTakesFromTheLineGap) {
    PatchedRecords records;
    PatchedRecords::PutWord(records[7], kInternalLeading, 100);
    records.Register();
    DHPDEV pdev = EnableFonts();
    ASSERT_NE(pdev, nullptr);
    FONTOBJ* pfo = QueriedFont(pdev, 7, PointSize(12, 600, 2048), 104);
    // The 100 units are 100 x 100 / 2048 = 4.88 pixels, rounded to 5.
    FD_DEVICEMETRICS dm{};
    ASSERT_EQ(DrvQueryFontData(pdev, pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), 124);
    EXPECT_EQ(dm.lNonLinearIntLeading, 5);
    // The internal leading is reported as 5, and the external one is what remains of the 17
    // pixels, in 28.4: 12 x 16 = 192.
    EXPECT_EQ(dm.lNonLinearExtLeading, (17 - 5) * 16);
    Disable(pdev);
}

// The tables and the stand-in's objects are the same whichever driver is
// linked, so only one build tests them.
#ifndef VDRA_FONT_QUERIES_ONLY

// ---- The name tables -----------------------------------------------------------------------

TEST(DeviceFontTables, EveryFaceNameMatchesItsRecord) {
    for (int n = 1; n <= kFonts; ++n) {
        SCOPED_TRACE("font " + std::to_string(n));
        // Rows start at font 1, hence n - 1.
        const vdra::DEVFONTTYPEFACE& row = vdra::DeviceFontTypefaceTable[n - 1];
        const Record rec = RecordOf(n);
        const std::string face = rec.Face();
        // Strictly less, so that at least one zero remains behind the name in its field.
        ASSERT_LT(face.size(), sizeof(row.name));
        // A zero-filled array of the field's size. Comparing the whole field also catches stray
        // bytes behind the terminator, which a string comparison would miss.
        std::array<char, sizeof(row.name)> padded{};
        std::memcpy(padded.data(), face.data(), face.size());
        EXPECT_TRUE(SameBytes(row.name, padded.data(), padded.size())) << row.name;
        // The typeface the select string sends, "...b<typeface>T"; fonts 32
        // to 34 select another one than the row holds.
        const std::string select = rec.Select();
        const std::size_t t = select.find('T');
        // The search runs backwards from the 'T', so it finds the 'b' next to the number even if
        // another one stands earlier. For "...b28752T" the text between the two is 28752.
        const std::size_t b = select.rfind('b', t);
        ASSERT_NE(t, std::string::npos);
        ASSERT_NE(b, std::string::npos);
        const long selected = std::stol(select.substr(b + 1, t - b - 1));
        if (n >= 32 && n <= 34) {
            EXPECT_EQ(selected, 24579);
            // The row gives 4099 although the select string sends 24579. Both numbers are held
            // fast, so a change to either one is noticed.
            EXPECT_EQ(row.typeface, 4099);
        } else {
            EXPECT_EQ(row.typeface, selected);
        }
    }
}

template <typename Char, std::size_t N>
std::vector<Char> Padded(std::initializer_list<Char> units) {
    std::vector<Char> out(units);
    // Fills up with zeros to N. N has to be at least the number of units given, as a smaller one
    // would cut the name.
    out.resize(N, 0);
    return out;
}

template <typename Char, std::size_t N>
std::vector<Char> Field(const Char (&name)[N]) {
    // Copies the whole array with its padding, not just up to the first zero.
    return std::vector<Char>(name, name + N);
}

TEST(DeviceFontTables, JapaneseFontsByTheirBytes) {
    using C = char;
    using W = char16_t;
    constexpr std::size_t kN = vdra::DEVFONT_NAME_SIZE;
    // Row order is Mincho, Gothic, PMincho, PGothic, and the arrays below follow it. One index i
    // therefore picks the same font from each.
    const std::vector<C> ansi[] = {
        Padded<C, kN>({'M', 'S', ' ', 'M', 'i', 'n', 'c', 'h', 'o'}),
        Padded<C, kN>({'M', 'S', ' ', 'G', 'o', 't', 'h', 'i', 'c'}),
        Padded<C, kN>({'M', 'S', ' ', 'P', 'M', 'i', 'n', 'c', 'h', 'o'}),
        Padded<C, kN>({'M', 'S', ' ', 'P', 'G', 'o', 't', 'h', 'i', 'c'}),
    };
    // The cast is needed because values above 0x7F do not fit a signed char, and an initializer
    // list does not allow narrowing.
    auto b = [](int v) { return static_cast<C>(v); };
    // The Latin letters are double-byte codes, 0x82 0x6C for M and 0x82 0x72 for S, while the
    // blank is the single byte 0x20.
    const std::vector<C> shiftJis[] = {
        Padded<C, kN>({b(0x82), b(0x6C), b(0x82), b(0x72), b(0x20), b(0x96), b(0xBE), b(0x92), b(0xA9)}),
        Padded<C, kN>({b(0x82), b(0x6C), b(0x82), b(0x72), b(0x20), b(0x83), b(0x53), b(0x83), b(0x56), b(0x83),
                       b(0x62), b(0x83), b(0x4E)}),
        Padded<C, kN>(
            {b(0x82), b(0x6C), b(0x82), b(0x72), b(0x20), b(0x82), b(0x6F), b(0x96), b(0xBE), b(0x92), b(0xA9)}),
        Padded<C, kN>({b(0x82), b(0x6C), b(0x82), b(0x72), b(0x20), b(0x82), b(0x6F), b(0x83), b(0x53), b(0x83),
                       b(0x56), b(0x83), b(0x62), b(0x83), b(0x4E)}),
    };
    // Here the Latin letters are ordinary ones, 0x004D and 0x0053, followed by kanji or katakana.
    // The full-width letters exist in the Shift-JIS names alone, a difference that the next test
    // allows for.
    const std::vector<W> japanese[] = {
        Padded<W, kN>({0x004D, 0x0053, 0x0020, 0x660E, 0x671D}),
        Padded<W, kN>({0x004D, 0x0053, 0x0020, 0x30B4, 0x30B7, 0x30C3, 0x30AF}),
        Padded<W, kN>({0x004D, 0x0053, 0x0020, 0x0050, 0x660E, 0x671D}),
        Padded<W, kN>({0x004D, 0x0053, 0x0020, 0x0050, 0x30B4, 0x30B7, 0x30C3, 0x30AF}),
    };
    const LONG typefaces[] = {28752, 28825, 30800, 30873};
    const char* selects[] = {"\x1b(19K\x1b(s1p0s0b28752T", "\x1b(19K\x1b(s1p0s0b28825T", "\x1b(19K\x1b(s1p0s0b30800T",
                             "\x1b(19K\x1b(s1p0s0b30873T"};
    const vdra::JAPANESE_FONT_TABLE& table = vdra::JapaneseFontTable;
    for (int i = 0; i < vdra::NUM_JAPANESE_FONTS; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(Field(table.ansi[i].name), ansi[i]);
        EXPECT_EQ(Field(table.shiftJis[i].name), shiftJis[i]);
        EXPECT_EQ(Field(table.japaneseScript[i].name), japanese[i]);
        // The Latin-script name is the ANSI one widened unit by unit. The padding is already in
        // the source, so the lengths agree.
        std::vector<W> latin(ansi[i].begin(), ansi[i].end());
        EXPECT_EQ(Field(table.latinScript[i].name), latin);
        EXPECT_EQ(table.ansi[i].typeface, typefaces[i]);
        EXPECT_EQ(table.shiftJis[i].typeface, typefaces[i]);
        EXPECT_EQ(table.japaneseScript[i].typeface, typefaces[i]);
        EXPECT_EQ(table.latinScript[i].typeface, typefaces[i]);
        std::vector<C> select(selects[i], selects[i] + std::strlen(selects[i]));
        // The select strings lie in fields of fixed size as well, and their padding is compared
        // too.
        select.resize(vdra::JAPANESE_SELECT_STRING_SIZE, 0);
        EXPECT_EQ(Field(vdra::JapaneseFontSelectStrings[i]), select);
    }
}

// The Shift-JIS names read through code page 932 are the Japanese-script
// names with their Latin letters full-width.
TEST(DeviceFontTables, ShiftJisNamesDecodeToTheJapaneseScript) {
    standin::ResetForTest();
    // The conversion below follows the current code page, so it is set to 932 first. The closing
    // reset keeps this setting from reaching other tests.
    standin::SetCodePages(932, 932);
    for (int i = 0; i < vdra::NUM_JAPANESE_FONTS; ++i) {
        const char* sjis = vdra::JapaneseFontTable.shiftJis[i].name;
        WCHAR wide[vdra::DEVFONT_NAME_SIZE] = {};
        ULONG written = 0;
        // Both lengths on the wide side are in bytes: the buffer is given as sizeof(wide), and
        // written has to be divided by sizeof(WCHAR) to get characters.
        EngMultiByteToUnicodeN(wide, sizeof(wide), &written, sjis, static_cast<ULONG>(std::strlen(sjis)));
        std::u16string expected = vdra::JapaneseFontTable.japaneseScript[i].name;
        for (char16_t& c : expected) {
            if (c >= u'A' && c <= u'Z') {
                // Moves a capital to the full-width block: M is 12 past A, so it becomes 0xFF21 +
                // 12 = 0xFF2D. The blank is left alone, since it is one plain byte in the
                // Shift-JIS name too.
                c = static_cast<char16_t>(c - u'A' + 0xFF21);
            }
        }
        EXPECT_EQ(std::u16string(wide, written / sizeof(WCHAR)), expected) << "row " << i;
    }
    standin::ResetForTest();
}

// ---- The stand-in's transform and font objects ------------------------------------------------

struct XformClass {
    XFORML m;
    ULONG expected;
};

TEST(XformObjects, ClassOfTheMatrix) {
    // An offset with an otherwise plain matrix is GX_OFFSET. A changed diagonal is GX_SCALE, even
    // for a mere mirror and with an offset added. Anything off the diagonal makes it GX_GENERAL,
    // also for a quarter turn.
    const XformClass kClasses[] = {
        {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},   {{1, 0, 0, 1, 5, 0}, GX_OFFSET}, {{1, 0, 0, 1, 0, -2}, GX_OFFSET},
        {{2, 0, 0, -2, 0, 0}, GX_SCALE},     {{1, 0, 0, -1, 3, 4}, GX_SCALE}, {{0, -1, -1, 0, 0, 0}, GX_GENERAL},
        {{1, 0.5f, 0, 1, 0, 0}, GX_GENERAL},
    };
    for (const XformClass& c : kClasses) {
        XFORMOBJ* pxo = standin::CreateXformObject(c.m);
        // Filled with nines so that a member left unwritten cannot look like a 0 or 1 from the
        // matrix.
        XFORML copy{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(XFORMOBJ_iGetXform(pxo, &copy), c.expected);
        EXPECT_TRUE(SameBytes(&copy, &c.m, sizeof(copy)));
        // The class can be asked for by itself, with no place for the matrix.
        EXPECT_EQ(XFORMOBJ_iGetXform(pxo, nullptr), c.expected);
        EXPECT_TRUE(standin::DeleteXformObject(pxo));
    }
    XFORML untouched{9, 9, 9, 9, 9, 9};
    // A null object gives DDI_ERROR and the caller's matrix stays as it was.
    EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, &untouched), DDI_ERROR);
    EXPECT_EQ(untouched.eM11, 9.0f);
}

struct Application {
    const char* name;
    XFORML m;
    // XF_LTOL gives whole units, XF_LTOFX gives 28.4, which is 16 times as large before rounding:
    // 1 x 0.03125 x 16 = 0.5 and becomes 1.
    ULONG mode;
    POINTL in;
    POINTL out;
};

void PrintTo(const Application& a, std::ostream* os) { *os << a.name; }

// Rounded half away from zero, in both directions and both modes.
const Application kApplications[] = {
    {"half up", {0.5f, 0, 0, 0.5f, 0, 0}, XF_LTOL, {5, 3}, {3, 2}},
    {"half down", {0.5f, 0, 0, 0.5f, 0, 0}, XF_LTOL, {-5, -3}, {-3, -2}},
    {"offset half", {1, 0, 0, 1, 0.5f, -0.5f}, XF_LTOL, {0, 0}, {1, -1}},
    {"below half", {0.25f, 0, 0, 0.25f, 0, 0}, XF_LTOL, {1, -1}, {0, 0}},
    {"cross terms", {1, 2, 3, 4, 10, 20}, XF_LTOL, {1, 1}, {14, 26}},
    {"28.4 half", {0.03125f, 0, 0, 0.03125f, 0, 0}, XF_LTOFX, {1, -1}, {1, -1}},
    {"28.4 one and a half", {0.03125f, 0, 0, 0.03125f, 0, 0}, XF_LTOFX, {3, -3}, {2, -2}},
    // 12 points at 600 dpi in a 2048-unit font: the em is 100 pixels, up.
    {"em of 12 points", {100.0f / 2048, 0, 0, -100.0f / 2048, 0, 0}, XF_LTOFX, {0, 2048}, {0, -1600}},
    {"largest 28.4", {1, 0, 0, 1, 0, 0}, XF_LTOFX, {134217727, -134217728}, {2147483632, -2147483647 - 1}},
};

class XformApplication : public ::testing::TestWithParam<Application> {};

TEST_P(XformApplication, RoundsHalfAwayFromZero) {
    const Application& a = GetParam();
    XFORMOBJ* pxo = standin::CreateXformObject(a.m);
    // In the cross-terms row x is 1 x 1 + 1 x 3 + 10 = 14 and y is 1 x 2 + 1 x 4 + 20 = 26, so
    // swapping the two off-diagonal members would be noticed. The starting value 7 is no result of
    // any row.
    POINTL out{7, 7};
    // The input parameter is not const in the interface, hence the cast. The parameter row itself
    // must not be changed by the call.
    ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, a.mode, 1, const_cast<POINTL*>(&a.in), &out));
    EXPECT_EQ(out.x, a.out.x);
    EXPECT_EQ(out.y, a.out.y);
    // In place, as the input array.
    POINTL inPlace = a.in;
    // Input and output are the same point. Writing x before y is worked out would spoil y in the
    // row with cross terms.
    ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, a.mode, 1, &inPlace, &inPlace));
    EXPECT_EQ(inPlace.x, a.out.x);
    EXPECT_EQ(inPlace.y, a.out.y);
    EXPECT_TRUE(standin::DeleteXformObject(pxo));
}

INSTANTIATE_TEST_SUITE_P(Cases, XformApplication, ::testing::ValuesIn(kApplications));

TEST(XformObjects, ResultsOutside32BitsWriteNothing) {
    XFORMOBJ* identity = standin::CreateXformObject(XFORML{1, 0, 0, 1, 0, 0});
    XFORMOBJ* shifted = standin::CreateXformObject(XFORML{1, 0, 0, 1, -1, 0});
    // 134217728 x 16 is 2^31, one more than a signed 32-bit value can hold. The first point would
    // fit.
    POINTL in[2] = {{1, 1}, {134217728, 0}};  // the second leaves 28.4
    POINTL out[2] = {{7, 7}, {7, 7}};
    EXPECT_FALSE(XFORMOBJ_bApplyXform(identity, XF_LTOFX, 2, in, out));
    EXPECT_EQ(out[0].x, 7) << "nothing is written, not even the points that fit";
    // Written as a subtraction because 2147483648 is too large for an int literal, so its negation
    // would not be an int expression.
    POINTL lowest{-2147483647 - 1, 0};
    POINTL result{7, 7};
    EXPECT_TRUE(XFORMOBJ_bApplyXform(identity, XF_LTOL, 1, &lowest, &result));
    // The lowest value itself passes through unchanged. It takes the extra shift of -1 in the next
    // call to leave the range.
    EXPECT_EQ(result.x, -2147483647 - 1);
    EXPECT_FALSE(XFORMOBJ_bApplyXform(shifted, XF_LTOL, 1, &lowest, &result));
    EXPECT_FALSE(XFORMOBJ_bApplyXform(nullptr, XF_LTOL, 1, in, out));
    EXPECT_FALSE(XFORMOBJ_bApplyXform(identity, XF_INV_LTOL, 1, in, out));
    // A count of zero succeeds and does not look at the arrays, so they may be null.
    EXPECT_TRUE(XFORMOBJ_bApplyXform(identity, XF_LTOL, 0, nullptr, nullptr));
    EXPECT_EQ(out[1].x, 7);
    EXPECT_TRUE(standin::DeleteXformObject(identity));
    EXPECT_TRUE(standin::DeleteXformObject(shifted));
    // Deleting an object a second time is reported as false, not taken as success.
    EXPECT_FALSE(standin::DeleteXformObject(identity));
}

TEST(XformObjects, FontTransformIsExactAtQuarterTurns) {
    // 0.25 is exact in binary, so the expected matrices can be written down to the last bit.
    const float s = 0.25f;
    // The vertical members have the opposite sign because font y grows upwards and device y
    // downwards. -90 has to give the same matrix as 270, and 450 the same as 90.
    const std::pair<double, XFORML> kTurns[] = {
        {0, {s, 0, 0, -s, 0, 0}},  {90, {0, -s, -s, 0, 0, 0}}, {180, {-s, 0, 0, s, 0, 0}},
        {270, {0, s, s, 0, 0, 0}}, {-90, {0, s, s, 0, 0, 0}},  {450, {0, -s, -s, 0, 0, 0}},
    };
    for (const auto& [angle, expected] : kTurns) {
        const XFORML m = standin::FontTransform(s, angle);
        // The bytes are compared, so a tiny remainder from a sine or cosine fails, and so does a
        // -0.0 where a plain zero is expected.
        EXPECT_TRUE(SameBytes(&m, &expected, sizeof(m))) << "angle " << angle;
    }
    const XFORML thirty = standin::FontTransform(2.0, 30);
    // 2 x cos 30 is the square root of 3 and 2 x sin 30 is 1. At this angle rounding is
    // unavoidable, so the comparison allows a few units in the last place.
    EXPECT_FLOAT_EQ(thirty.eM11, static_cast<float>(std::sqrt(3.0)));
    EXPECT_FLOAT_EQ(thirty.eM12, -1.0f);
    EXPECT_FLOAT_EQ(thirty.eM21, -1.0f);
    EXPECT_FLOAT_EQ(thirty.eM22, -static_cast<float>(std::sqrt(3.0)));
}

TEST(FontObjects, ServeTheirMetricsAndTransform) {
    standin::ResetForTest();
    IFIMETRICS ifi{};
    ifi.cjThis = sizeof(ifi);
    ifi.fwdUnitsPerEm = 2048;
    standin::FontObjectConfig config;
    config.iFace = 7;
    config.cxMax = 33;
    config.xform = standin::FontTransform(0.5, 0);
    config.pifi = &ifi;
    FONTOBJ* first = standin::CreateFontObject(config);
    // The same configuration without metrics makes the second font, which is then able to answer
    // for its transform but not for its metrics.
    config.pifi = nullptr;
    FONTOBJ* second = standin::CreateFontObject(config);
    // Font objects get consecutive unique numbers, even for the same face and size.
    EXPECT_EQ(second->iUniq, first->iUniq + 1);
    EXPECT_EQ(first->iFace, 7u);
    EXPECT_EQ(first->cxMax, 33u);
    EXPECT_EQ(first->flFontType, FO_TYPE_DEVICE);

    IFIMETRICS* served = FONTOBJ_pifi(first);
    ASSERT_NE(served, nullptr);
    EXPECT_NE(served, &ifi) << "a copy that lives with the font object";
    EXPECT_TRUE(SameBytes(served, &ifi, sizeof(ifi)));
    EXPECT_EQ(FONTOBJ_pifi(second), nullptr);
    XFORML m{};
    // A scale of 0.5 at angle 0 is diagonal and so GX_SCALE, with eM22 negative because of the
    // flipped y axis.
    EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(first), &m), GX_SCALE);
    EXPECT_EQ(m.eM22, -0.5f);

    standin::ArmFault(standin::Fault::FontPifi, 1);
    // With a count of 1 the fault takes one call. The next one returns the very pointer served
    // before, so the failure did not disturb the object.
    EXPECT_EQ(FONTOBJ_pifi(first), nullptr);
    EXPECT_EQ(FONTOBJ_pifi(first), served);
    standin::ArmFault(standin::Fault::FontTransform, 1);
    EXPECT_EQ(FONTOBJ_pxoGetXform(first), nullptr);
    EXPECT_NE(FONTOBJ_pxoGetXform(first), nullptr);

    // A FONTOBJ that CreateFontObject did not make gets null from both calls, even though the
    // pointer is good.
    FONTOBJ stranger{};
    EXPECT_EQ(FONTOBJ_pifi(&stranger), nullptr);
    EXPECT_EQ(FONTOBJ_pxoGetXform(&stranger), nullptr);
    EXPECT_EQ(FONTOBJ_pifi(nullptr), nullptr);

    // The live counts are taken before the deletes and compared as differences, so objects left
    // from elsewhere do not matter.
    const long fonts = standin::LiveFontObjects();
    const long xforms = standin::LiveXformObjects();
    EXPECT_TRUE(standin::DeleteFontObject(first));
    EXPECT_TRUE(standin::DeleteFontObject(second));
    // The refused second delete must not lower the count again, which is why the difference below
    // is 2 and not 3.
    EXPECT_FALSE(standin::DeleteFontObject(second));
    EXPECT_EQ(standin::LiveFontObjects(), fonts - 2);
    EXPECT_EQ(standin::LiveXformObjects(), xforms - 2) << "each font's transform goes with it";
    standin::ResetForTest();
}

#endif  // VDRA_FONT_QUERIES_ONLY

}  // namespace
