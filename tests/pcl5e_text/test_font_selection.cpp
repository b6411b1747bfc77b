// Which road a string takes to the printer and how its font is selected.
#include <gtest/gtest.h>

#include <cstring>

#include "common/text_helpers.h"
#include "pcl5e/softfont_cache.h"
#include "text_fixture.h"

namespace text {
namespace {

using vdra::pcl5e::DOWNLOAD_BITMAP;
using vdra::pcl5e::DOWNLOAD_OUTLINE;

const std::string kArialEscape = "\x1b(19U\x1b(s1p0s0b16602T\x1b(s1P\x1b(s12.0V\x1b(s0S\x1b(s0B";
const std::string kGothicEscape = "\x1b(19K\x1b(s1p0s0b28825T\x1b(s0P\x1b(s12.0V\x1b(s0S\x1b(s0B";
// The start of a soft font's header.
const std::string kSoftFontHeader = "\x1b)s";

TEST(SymbolSets, ValueOfTheFirstEscape) {
    struct Case {
        const char* select;
        LONG value;
    };
    const Case cases[] = {
        {"\x1b(19U", 629}, {"\x1b(19M", 621}, {"\x1b(579L\x1b(s1p12v0s0b4099T", 18540},
        {"\x1b(14L", 460}, {"\x1b(19K", 619}, {"", 0},
        {"\x1b(s1p", 0},   {"19U", 0},        {"\x1b(99999999999U", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vdra::GetSymbolSetValue(c.select), c.value) << c.select + 1;
    }
    EXPECT_EQ(vdra::GetSymbolSetValue(nullptr), 0);
}

using FontSelection = TextTest;

TEST_F(FontSelection, SelectStringOfAResidentFontEndsAtItsTypeface) {
    char out[vdra::pcl5e::SELECT_STRING_SIZE];
    ASSERT_TRUE(vdra::pcl5e::GetDeviceFontSelectString(pdev_, LINE_PRINTER, out));
    EXPECT_STREQ(out, "\x1b(19U\x1b(s1p1s0b4116T");
    for (ULONG bad : {0u, 79u, 1000u}) {
        EXPECT_FALSE(vdra::pcl5e::GetDeviceFontSelectString(pdev_, bad, out)) << bad;
        EXPECT_STREQ(out, "");
    }
    char tiny[4];
    EXPECT_FALSE(vdra::pcl5e::GetDeviceFontSelectString(pdev_, LINE_PRINTER, tiny));
}

TEST_F(FontSelection, ArialTextTakesTheResidentArial) {
    FONTOBJ* arial = TrueType(u"Arial");
    ASSERT_TRUE(Draw(Text(arial, u"Hello", POINTL{600, 600}), arial, PageClip()));
    const std::string out = Written();
    EXPECT_EQ(testsupport::Count(out, kArialEscape), 1) << out;
    EXPECT_EQ(out.find(kSoftFontHeader), std::string::npos);
    EXPECT_EQ(std::string(pdev_->szTextFaceName), "Arial");
    // The same font again needs no selection.
    ASSERT_TRUE(Draw(Text(arial, u"World", POINTL{600, 800}), arial, PageClip()));
    EXPECT_EQ(Written().find("\x1b(19U"), std::string::npos);
}

TEST_F(FontSelection, CharactersWithoutAJapaneseFormAreDownloaded) {
    // A question mark looks like a character code page 932 lacks.
    for (const std::u16string text : {u"Why?", u"Thai \u0E01", u"Hangul \uAC00"}) {
        FONTOBJ* arial = TrueType(u"Arial");
        ASSERT_TRUE(Draw(Text(arial, text, POINTL{600, 600}), arial, PageClip()));
        const std::string out = Written();
        EXPECT_EQ(out.find("\x1b(19U"), std::string::npos);
        EXPECT_NE(vdra::pcl5e::FindDownloadedFont(pdev_, arial, DOWNLOAD_OUTLINE), nullptr);
        EXPECT_STREQ(pdev_->StateCache.szFontSelect, "");
    }
}

TEST_F(FontSelection, ASoftFontBetweenTwoResidentStringsSendsTheSelectionAgain) {
    FONTOBJ* arial = TrueType(u"Arial");
    FONTOBJ* dejavu = TrueType(u"");
    ASSERT_TRUE(Draw(Text(arial, u"one", POINTL{600, 600}), arial, PageClip()));
    ASSERT_TRUE(Draw(Text(dejavu, u"two", POINTL{600, 700}), dejavu, PageClip()));
    ASSERT_TRUE(Draw(Text(arial, u"three", POINTL{600, 800}), arial, PageClip()));
    EXPECT_EQ(testsupport::Count(Written(), kArialEscape), 2);
}

TEST_F(FontSelection, JapaneseFacesTakeTheJapaneseResidentFonts) {
    TrueTypeOptions gothic;
    gothic.face = u"MS Gothic";
    gothic.path = testfonts::DejaVuSansMono();
    FONTOBJ* pfo = TrueType(gothic);
    pdev_->bFixedPitch = 1;
    ASSERT_TRUE(Draw(Text(pfo, u"ABC", POINTL{600, 600}), pfo, PageClip()));
    std::string out = Written();
    EXPECT_NE(out.find(kGothicEscape), std::string::npos) << out;
    // No pitch for a Japanese font.
    EXPECT_EQ(out.find("H", out.find(kGothicEscape) + kGothicEscape.size() - 1), std::string::npos);
    EXPECT_EQ(pdev_->bFixedPitch, 0);

    // A character without a code-page-932 form sends Gothic text to a soft font ...
    ASSERT_TRUE(Draw(Text(pfo, u"A\u0E01", POINTL{600, 700}), pfo, PageClip()));
    out = Written();
    EXPECT_EQ(out.find("\x1b(19K"), std::string::npos);
    EXPECT_NE(out.find(kSoftFontHeader), std::string::npos);

    // ... but Mincho text is never checked.
    gothic.face = u"MS Mincho";
    FONTOBJ* mincho = TrueType(gothic);
    ASSERT_TRUE(Draw(Text(mincho, u"A\u0E01", POINTL{600, 800}), mincho, PageClip()));
    EXPECT_NE(Written().find("\x1b(19K\x1b(s1p0s0b28752T\x1b(s0P\x1b(s12.0V"), std::string::npos);
}

TEST_F(FontSelection, ResidentCourierGetsItsPitch) {
    FONTOBJ* courier = Device(COURIER);
    ASSERT_TRUE(Draw(DeviceText("Courier", POINTL{600, 600}), courier, PageClip()));
    const std::string out = Written();
    const std::size_t at = out.find("\x1b(s12.0V");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string escape = out.substr(0, out.find("\x1b*p", at));
    EXPECT_EQ(escape.substr(escape.size() - 6), "\x1b(s10H") << escape;
    EXPECT_EQ(pdev_->bFixedPitch, 1);
}

TEST_F(FontSelection, HeightEscapeRoundsToQuarterPoints) {
    struct Case {
        double points;
        const char* height;
    };
    const Case cases[] = {{12.0, "\x1b(s12.0V"}, {10.5, "\x1b(s10.50V"}, {9.25, "\x1b(s9.25V"},
                          {8.75, "\x1b(s8.75V"}, {7.95, "\x1b(s8.0V"},   {11.1, "\x1b(s11.0V"}};
    for (const Case& c : cases) {
        FONTOBJ* arial = TrueType(u"Arial", c.points);
        ASSERT_TRUE(Draw(Text(arial, u"x", POINTL{600, 600}), arial, PageClip()));
        EXPECT_NE(Written().find(c.height), std::string::npos) << c.points;
    }
}

TEST_F(FontSelection, SimulationsAndWeightsInTheEscape) {
    FONTOBJ* courier = Device(COURIER);
    pdev_->iFontPointSize = 12 * 256;
    struct Case {
        FLONG simulations;
        USHORT weight;
        USHORT selection;
        const char* style;
        const char* stroke;
    };
    const Case cases[] = {
        {0, 400, 0, "\x1b(s0S", "\x1b(s0B"},
        {FO_SIM_BOLD, 400, 0, "\x1b(s0S", "\x1b(s3B"},
        {FO_SIM_ITALIC, 400, 0, "\x1b(s1S", "\x1b(s0B"},
        {0, 400, FM_SEL_ITALIC, "\x1b(s1S", "\x1b(s0B"},
        {0, 100, 0, "\x1b(s0S", "\x1b(s-5B"},
        {0, 600, 0, "\x1b(s0S", "\x1b(s2B"},
        {0, 900, 0, "\x1b(s0S", "\x1b(s5B"},
        {0, 450, 0, "\x1b(s0S", ""},
    };
    IFIMETRICS* pifi = FONTOBJ_pifi(courier);
    ASSERT_NE(pifi, nullptr);
    const FLONG type = courier->flFontType;
    for (const Case& c : cases) {
        courier->flFontType = type | c.simulations;
        pifi->usWinWeight = c.weight;
        pifi->fsSelection = c.selection;
        vdra::pcl5e::FONTSELECTINFO selection{};
        char out[vdra::pcl5e::FONT_ESCAPE_SIZE];
        ASSERT_TRUE(vdra::pcl5e::MakeDeviceFontEsc(pdev_, courier, out, selection));
        const std::string expected = std::string("\x1b(s12.0V") + c.style + c.stroke + "\x1b(s10H";
        EXPECT_NE(std::string(out).find(expected), std::string::npos) << c.weight << " " << c.simulations;
        EXPECT_EQ(selection.iSymbolSetValue, 629);
    }
}

TEST_F(FontSelection, AFontNumberOutsideTheLoadedFontsFailsTheString) {
    FONTOBJ* courier = Device(COURIER);
    // Without characters the face is not looked up by name.
    STROBJ* text = DeviceText("abc", POINTL{600, 600}, false);
    for (ULONG bad : {0u, 79u, 0xFFFFFFFFu}) {
        courier->iFace = bad;
        EXPECT_FALSE(Draw(text, courier, PageClip())) << bad;
    }
}

TEST_F(FontSelection, TextColours) {
    FONTOBJ* courier = Device(COURIER);
    STROBJ* text = DeviceText("a", POINTL{600, 600});
    ASSERT_TRUE(Draw(text, courier, PageClip(), Solid(0xFFFFFF)));
    EXPECT_NE(Written().find("\x1b*v1T"), std::string::npos);
    ASSERT_TRUE(Draw(text, courier, PageClip(), Solid(0)));
    EXPECT_NE(Written().find("\x1b*v0T"), std::string::npos);
    // Without a colour the text is black.
    ASSERT_TRUE(Draw(text, courier, PageClip(), nullptr));
    EXPECT_NE(Written().find("\x1b*v0T"), std::string::npos);
    // A grey: its pattern, then the pattern as the text's colour.
    ASSERT_TRUE(Draw(text, courier, PageClip(), Solid(0x808080)));
    std::string out = Written();
    EXPECT_NE(out.find("\x1b*v4T"), std::string::npos);
    EXPECT_NE(out.find("\x1b*c"), std::string::npos);
    ASSERT_TRUE(Draw(text, courier, PageClip(), Solid(0x808080)));
    out = Written();
    const LONG id = pdev_->GreyPatternIdCache[((3 * 128 + 6 * 128 + 128) / 10) / 2];
    EXPECT_NE(out.find("\x1b*c" + std::to_string(id) + "G\x1b*v4T"), std::string::npos) << out;
}

TEST_F(FontSelection, FrameAndStateBeforeTheText) {
    FONTOBJ* courier = Device(COURIER);
    ASSERT_TRUE(Draw(DeviceText("a", POINTL{600, 600}), courier, PageClip()));
    const std::string out = Written();
    const std::string frame = "\x1b*p0x0Y\x1b*c" + std::to_string(pdev_->ulHorzRes * 720 / 600) + "x" +
                              std::to_string(pdev_->ulVertRes * 720 / 600) + "y0T";
    EXPECT_NE(out.find("\x1b%1A"), std::string::npos);
    EXPECT_LT(out.find("\x1b*v1O"), out.find(frame));
    EXPECT_NE(out.find("\x1b*l252O"), std::string::npos);
    EXPECT_NE(out.find(frame), std::string::npos) << out;
    EXPECT_EQ(pdev_->StateCache.iCursorX, vdra::pcl5e::PCL_CACHE_UNKNOWN);
    EXPECT_EQ(pdev_->StateCache.iCursorY, vdra::pcl5e::PCL_CACHE_UNKNOWN);
}

TEST_F(FontSelection, ExtraRectanglesUpToTheEmptyOne) {
    FONTOBJ* courier = Device(COURIER);
    RECTL extra[] = {{600, 610, 900, 615}, {0, 0, 0, 0}, {1, 2, 3, 4}};
    ASSERT_TRUE(Draw(DeviceText("a", POINTL{600, 600}), courier, PageClip(), nullptr, extra));
    const std::string out = Written();
    EXPECT_EQ(testsupport::Count(out, "MC1,252;"), 1) << out;
    EXPECT_EQ(testsupport::Count(out, "RR"), 1) << out;
    EXPECT_NE(out.find("PU600,610;"), std::string::npos);
    // The stream is back in PCL after the fill.
    EXPECT_EQ(out.substr(out.size() - 4), "\x1b%1A");
}

TEST_F(FontSelection, DownloadFormByModeAndDirection) {
    FONTOBJ* upright = TrueType(u"");
    TrueTypeOptions turned;
    turned.angle = 90;
    FONTOBJ* rising = TrueType(turned);
    struct Case {
        LONG mode;
        FONTOBJ* font;
        bool whole;
        vdra::pcl5e::DOWNLOAD_FORM form;
    };
    const Case cases[] = {
        {0, upright, false, DOWNLOAD_OUTLINE},
        {1, rising, false, DOWNLOAD_OUTLINE},
        {2, upright, false, DOWNLOAD_BITMAP},
        {2, rising, false, DOWNLOAD_OUTLINE},
        {3, upright, false, DOWNLOAD_BITMAP},
        {3, rising, false, DOWNLOAD_OUTLINE},
        // With the positions at hand the engine does not ask.
        {2, rising, true, DOWNLOAD_BITMAP},
    };
    for (const Case& c : cases) {
        pdev_->dm.dmPrivate.TrueTypeMode = c.mode;
        STROBJ* pstro = Text(c.font, u"AB", POINTL{600, 600}, c.whole, 1);
        EXPECT_EQ(vdra::pcl5e::GetTrueTypeDownloadMode(pdev_, c.font, pstro), c.form) << c.mode;
    }
    pdev_->dm.dmPrivate.TrueTypeMode = 2;
    EXPECT_EQ(vdra::pcl5e::GetTrueTypeDownloadMode(pdev_, upright, Text(upright, u"A", POINTL{600, 600}, false)),
              DOWNLOAD_BITMAP);
}

TEST_F(FontSelection, VerticalFacesAreBitmapSoftFonts) {
    TrueTypeOptions vertical;
    vertical.vertical = true;
    vertical.face = u"Arial";
    FONTOBJ* pfo = TrueType(vertical);
    ASSERT_TRUE(Draw(Text(pfo, u"AB", POINTL{600, 600}), pfo, PageClip()));
    EXPECT_EQ(std::string(pdev_->szTextFaceName), "@Arial");
    EXPECT_NE(vdra::pcl5e::FindDownloadedFont(pdev_, pfo, DOWNLOAD_BITMAP), nullptr);
    EXPECT_EQ(Written().find("\x1b(19U"), std::string::npos);
    // Only glyph-index text gives up the resident fonts.
    EXPECT_EQ(pdev_->cDeviceFonts, vdra::NUM_DEVICE_FONTS);
}

TEST_F(FontSelection, GlyphIndexTextGivesUpTheResidentFonts) {
    FONTOBJ* courier = Device(COURIER);
    FONTOBJ* pfo = TrueType(u"Arial");
    STROBJ* text = Text(pfo, u"AB", POINTL{600, 600});
    EXPECT_FALSE(vdra::IsGlyphIndex(text, pfo));
    // A glyph whose handle equals its character.
    const HGLYPH a = standin::TrueTypeGlyphIndex(pfo, U'A');
    STROBJ* indices = Glyphs(pfo, {a, a}, POINTL{600, 600});
    EXPECT_TRUE(vdra::IsGlyphIndex(indices, pfo));
    ASSERT_TRUE(Draw(indices, pfo, PageClip()));
    EXPECT_EQ(pdev_->cDeviceFonts, 0);
    EXPECT_EQ(Written().find("\x1b(19U"), std::string::npos);
    // Resident fonts are no glyph indices.
    EXPECT_FALSE(vdra::IsGlyphIndex(DeviceText("ab", POINTL{0, 0}, false), courier));
}

TEST_F(FontSelection, SubstitutionFollowsTheSettings) {
    struct Case {
        LONG mode;
        LONG substitution;
        bool resident;
    };
    const Case cases[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}, {2, 1, false}, {3, 1, false}};
    for (const Case& c : cases) {
        pdev_->dm.dmPrivate.TrueTypeMode = c.mode;
        pdev_->dm.dmPrivate.bFontSubstitution = c.substitution;
        FONTOBJ* arial = TrueType(u"Arial");
        ASSERT_TRUE(Draw(Text(arial, u"Hello", POINTL{600, 600}), arial, PageClip()));
        const std::string out = Written();
        EXPECT_EQ(out.find(kArialEscape) != std::string::npos, c.resident) << c.mode << " " << c.substitution;
        const bool downloaded = vdra::pcl5e::FindDownloadedFont(pdev_, arial, DOWNLOAD_OUTLINE) != nullptr ||
                                vdra::pcl5e::FindDownloadedFont(pdev_, arial, DOWNLOAD_BITMAP) != nullptr;
        EXPECT_EQ(downloaded, !c.resident) << c.mode << " " << c.substitution;
        vdra::pcl5e::DeleteDownloadedFonts(pdev_);
        Written();
    }
}

// Counts the HP-GL/2 polygons a stream fills.
int Polygons(const std::string& out) { return testsupport::Count(out, "PM2"); }

TEST_F(FontSelection, SimulatedAndUnevenTextIsFilledAsGlyphOutlines) {
    TrueTypeOptions bold;
    bold.bold = true;
    FONTOBJ* pfo = TrueType(bold);
    ASSERT_TRUE(Draw(Text(pfo, u"AB", POINTL{600, 600}), pfo, PageClip()));
    std::string out = Written();
    EXPECT_EQ(Polygons(out), 2) << out;
    EXPECT_EQ(out.find(kSoftFontHeader), std::string::npos);
    EXPECT_EQ(pdev_->bGlyphPath, 0);

    TrueTypeOptions italic;
    italic.italic = true;
    pfo = TrueType(italic);
    ASSERT_TRUE(Draw(Text(pfo, u"AB", POINTL{600, 600}), pfo, PageClip()));
    EXPECT_EQ(Polygons(Written()), 2);

    // Plain upright text goes as a soft font.
    FONTOBJ* plain = TrueType(u"");
    ASSERT_TRUE(Draw(Text(plain, u"AB", POINTL{600, 600}), plain, PageClip()));
    out = Written();
    EXPECT_EQ(Polygons(out), 0);
    EXPECT_NE(out.find(kSoftFontHeader), std::string::npos);
}

class RasterText : public TextTest {
public:
    void SetUp() override {
        raster_ = true;
        TextTest::SetUp();
    }
};

TEST_F(RasterText, OutlineTextIsDownloadedInsteadOfLost) {
    TrueTypeOptions bold;
    bold.bold = true;
    FONTOBJ* pfo = TrueType(bold);
    ASSERT_TRUE(Draw(Text(pfo, u"AB", POINTL{600, 600}), pfo, PageClip()));
    const std::string out = Written();
    EXPECT_EQ(Polygons(out), 0);
    EXPECT_NE(out.find(kSoftFontHeader), std::string::npos);
    EXPECT_NE(vdra::pcl5e::FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE), nullptr);
}

TEST_F(RasterText, RectanglesAndGlyphsAreMovedToTheirBand) {
    FONTOBJ* courier = Device(COURIER);
    for (LONG top : {0, 1100, 2200}) {
        pdev_->rclBand = RECTL{0, top, static_cast<LONG>(pdev_->ulHorzRes), top + vdra::BAND_HEIGHT};
        CLIPOBJ* band = Clip(DC_TRIVIAL, RECTL{0, 0, static_cast<LONG>(pdev_->ulHorzRes), vdra::BAND_HEIGHT});
        STROBJ* text = DeviceText("ab", POINTL{600, 500});
        RECTL opaque{590, 450, 710, 520};
        RECTL extra[] = {{600, 510, 700, 515}, {0, 0, 0, 0}};
        ASSERT_TRUE(Draw(text, courier, band, nullptr, extra, &opaque, Solid(0xFFFFFF)));
        const std::string out = Written();
        // Both glyphs inside the band print as PCL text on the page's row.
        EXPECT_NE(out.find("\x1b*p600X\x1b*p" + std::to_string(500 + top) + "Y"), std::string::npos) << top;
        EXPECT_EQ(out.find("LB"), std::string::npos) << top;
        EXPECT_NE(out.find("PU590," + std::to_string(450 + top)), std::string::npos) << top;
        EXPECT_NE(out.find("PU600," + std::to_string(510 + top)), std::string::npos) << top;
        // The engine's string is left as it was given.
        EXPECT_EQ(text->rclBkGround.top, 460);
    }
}

}  // namespace
}  // namespace text

namespace text {
namespace {

TEST_F(FontSelection, AFailedSendAfterTheTextFailsTheDocument) {
    FONTOBJ* courier = Device(COURIER);
    Written();
    standin::ArmFault(standin::Fault::WritePrinter, 1);
    // The string itself is drawn; the send at its end fails and is noted.
    EXPECT_TRUE(Draw(DeviceText("a", POINTL{600, 600}), courier, PageClip()));
    standin::ClearFaults();
    EXPECT_EQ(pdev_->bOutputFailed, 1);
}

}  // namespace
}  // namespace text

namespace text {
namespace {

TEST_F(FontSelection, PitchOfTinyResidentFonts) {
    // An average character of one dot: 2400 characters an inch, sent as the
    // most the escape takes.
    FONTOBJ* tiny = Device(COURIER, 0.2);
    ASSERT_TRUE(Draw(DeviceText("a", POINTL{600, 600}), tiny, PageClip()));
    EXPECT_NE(Written().find("\x1b(s576H"), std::string::npos);
    // Narrower than a dot: no pitch for its characters, and the string fails.
    FONTOBJ* tinier = Device(COURIER, 0.1);
    EXPECT_FALSE(Draw(DeviceText("a", POINTL{600, 600}), tinier, PageClip()));
}

}  // namespace
}  // namespace text

namespace text {
namespace {

TEST_F(FontSelection, RasterFontsAreAlwaysBitmapSoftFonts) {
    TrueTypeOptions raster;
    raster.raster = true;
    raster.face = u"Arial";
    FONTOBJ* pfo = TrueType(raster);
    ASSERT_TRUE(Draw(Text(pfo, u"Hello", POINTL{600, 600}), pfo, PageClip()));
    const std::string out = Written();
    EXPECT_EQ(out.find("\x1b(19U"), std::string::npos);
    EXPECT_NE(vdra::pcl5e::FindDownloadedFont(pdev_, pfo, DOWNLOAD_BITMAP), nullptr);
    EXPECT_NE(out.find("\x1b*p600X\x1b*p600Y"), std::string::npos);
    EXPECT_EQ(out.find("LB"), std::string::npos);
}

}  // namespace
}  // namespace text

namespace text {
namespace {

TEST_F(FontSelection, AFaceNameIsCutAtTheEnginesLength) {
    FONTOBJ* pfo = TrueType(std::u16string(60, u'X'));
    ASSERT_TRUE(Draw(Text(pfo, u"a", POINTL{600, 600}), pfo, PageClip()));
    EXPECT_EQ(std::string(pdev_->szTextFaceName), std::string(31, 'X'));
}

}  // namespace
}  // namespace text

namespace text {
namespace {

TEST_F(FontSelection, AQuestionMarkAfterADoubleByteCharacterIsStillSeen) {
    TrueTypeOptions gothic;
    gothic.face = u"MS Gothic";
    gothic.path = testfonts::DejaVuSansMono();
    FONTOBJ* pfo = TrueType(gothic);
    ASSERT_TRUE(Draw(Text(pfo, u"\u65E5?", POINTL{600, 600}), pfo, PageClip()));
    EXPECT_EQ(Written().find("\x1b(19K"), std::string::npos);
    EXPECT_NE(vdra::pcl5e::FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE), nullptr);
    // Without the question mark it is Japanese text.
    ASSERT_TRUE(Draw(Text(pfo, u"\u65E5", POINTL{600, 700}), pfo, PageClip()));
    EXPECT_NE(Written().find("\x1b(19K"), std::string::npos);
}

}  // namespace
}  // namespace text

namespace text {
namespace {

TEST_F(FontSelection, EveryFontComesAsGlyphBitmaps) {
    for (FONTOBJ* pfo : {Device(COURIER), TrueType(u"Arial")}) {
        EXPECT_EQ(DrvGetGlyphMode(vdra::HandleOf(pdev_), pfo), FO_GLYPHBITS);
    }
}

}  // namespace
}  // namespace text
