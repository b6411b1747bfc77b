// The PCL5e watermark: one HP-GL/2 label in a resident font, placed,
// turned, coloured and sized from the settings, behind or on top of the page.
#include <gtest/gtest.h>

#include <string>

#include "common/helpers.h"
#include "pcl5e/pcl_write.h"
#include "pcl5e/state_cache.h"
#include "pcl5e/watermark.h"
#include "pcl5e_fixture.h"
#include "pcl_tokenizer.h"

namespace {

using testsupport::Count;
using testsupport::DefaultUserDevmode;

#define ESC "\x1b"

// The settings of a watermark on top of every page, black, centred.
vdra::DRIVER_DEVMODE Watermarked(const char16_t* face, const char16_t* text) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    vdra::PRIVATE_DEVMODE& priv = user.dmPrivate;
    priv.bWatermark = 1;
    priv.bWatermarkBehind = 0;
    priv.iWatermarkColor = 255;
    vdra::WStrCopyPad(priv.wszWatermarkFont, face, 52);
    vdra::WStrCopyPad(priv.wszWatermarkText, text, 50);
    return user;
}

class WatermarkTest : public testsupport::Pcl5eJobTest {
protected:
    // The bytes of a document of blank pages with these settings.
    std::string Print(const vdra::DRIVER_DEVMODE& user, int pages = 1) {
        pdev_ = Open(user);
        EXPECT_NE(pdev_, nullptr);
        if (pdev_ == nullptr) {
            return {};
        }
        return PrintBlankPages(pages);
    }

    // The watermark's bytes on a started page: PrintWatermark called alone.
    std::string Alone(const vdra::DRIVER_DEVMODE& user, BOOL* result = nullptr) {
        vdra::DRIVER_DEVMODE settings = user;
        settings.dmPrivate.bWatermark = 0;
        pdev_ = Open(settings);
        EXPECT_NE(pdev_, nullptr);
        if (pdev_ == nullptr) {
            return {};
        }
        std::u16string name = u"test";
        EXPECT_TRUE(DrvStartDoc(pso_, name.data(), 1));
        EXPECT_TRUE(DrvStartPage(pso_));
        vdra::pcl5e::FlushOutput(pdev_);
        const std::size_t before = Output().size();
        BOOL drawn = vdra::pcl5e::PrintWatermark(pdev_);
        if (result != nullptr) {
            *result = drawn;
        }
        vdra::pcl5e::FlushOutput(pdev_);
        return Output().substr(before);
    }

    // A fresh engine and driver, for the next case of a table.
    void Reset() {
        TearDown();
        pdevs_.clear();
        hsurf_ = nullptr;
        pso_ = nullptr;
        pdev_ = nullptr;
        SetUp();
    }

    vdra::pcl5e::PDEV* pdev_ = nullptr;
};

// The label text of the stream's LB commands.
std::vector<std::string> Labels(const std::string& bytes) {
    std::vector<std::string> labels;
    for (const pclreader::Token& token : pclreader::Tokenize(bytes).tokens) {
        if (token.kind == pclreader::TokenKind::HpglCommand && token.mnemonic == "LB") {
            labels.push_back(token.text);
        }
    }
    return labels;
}

TEST_F(WatermarkTest, CourierOnTopIsExactlyTheseBytes) {
    // Letter at 600 dpi: 4900 x 6400 dots, registration 40 dots (48
    // decipoints) from the left. CourierPS is Courier, font 28, fixed pitch:
    // 120 / 72 + 0.005 characters per inch.
    vdra::DRIVER_DEVMODE user = Watermarked(u"CourierPS", u"AB");
    const std::string out = Print(user);
    const std::string expected =
        ESC "&l0U" ESC "&l0Z" ESC "*p2450x3200Y" ESC "*v0T" ESC
            "%1B"
            "LO5;DI7071,7071;SD1,629,2,0,3,1.67,4,72,5,0,6,3,7,4099;SS;MC1,168;FT;CF2;DT\x03,1;"
            "LM0;LBAB\x03;" ESC "%1A" ESC "&l48U" ESC "&l0Z";
    const std::size_t at = out.find(expected);
    ASSERT_NE(at, std::string::npos) << out;
    // On top: after the input-window reset, before the sheet ends.
    EXPECT_LT(out.find(ESC "%1B"
                           "IW;" ESC "%1A"),
              at);
    EXPECT_GT(out.find(ESC "&l1X\f"), at);
    const pclreader::TokenStream tokens = pclreader::Tokenize(out);
    EXPECT_TRUE(tokens.ok()) << pclreader::Describe(tokens.errors);
}

TEST_F(WatermarkTest, SelectionFollowsTheFontAndTheStyle) {
    struct Case {
        const char16_t* face;
        LONG bold;
        BYTE italic;
        const char* selection;
    };
    const Case cases[] = {
        {u"Arial", 1, 0, "SD1,629,2,1,4,72,5,0,6,3,7,16602;SS;"},
        {u"Arial", 0, 0, "SD1,629,2,1,4,72,5,0,6,0,7,16602;SS;"},
        {u"Arial", 0, 1, "SD1,629,2,1,4,72,5,1,6,0,7,16602;SS;"},
        // The font's own weight and posture count without the settings.
        {u"Arial Bold Italic", 0, 0, "SD1,629,2,1,4,72,5,1,6,3,7,16602;SS;"},
        {u"Courier", 0, 0, "SD1,629,2,0,3,1.67,4,72,5,0,6,0,7,4099;SS;"},
        {u"SymbolPS", 0, 0, "SD1,621,2,1,4,72,5,0,6,0,7,16686;SS;"},
        {u"Albertus Medium", 0, 0, "7,4362;SS;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selection));
        vdra::DRIVER_DEVMODE user = Watermarked(c.face, u"Hello");
        user.dmPrivate.bWatermarkBold = c.bold;
        user.dmPrivate.bWatermarkItalic = c.italic;
        BOOL drawn = FALSE;
        const std::string out = Alone(user, &drawn);
        EXPECT_TRUE(drawn);
        EXPECT_NE(out.find(c.selection), std::string::npos) << out;
        Reset();
    }
}

TEST_F(WatermarkTest, UnknownFaceDrawsNothingAndRestoresTheRegistration) {
    // The default face is a name of the settings dialog that no resident
    // font has.
    for (const char16_t* face : {u"Albertus (WN)", u"Arial Black", u""}) {
        vdra::DRIVER_DEVMODE user = Watermarked(face, u"AB");
        BOOL drawn = TRUE;
        const std::string out = Alone(user, &drawn);
        EXPECT_FALSE(drawn);
        EXPECT_EQ(out, ESC "&l0U" ESC "&l0Z" ESC "*p2450x3200Y" ESC "*v0T" ESC
                           "%1B"
                           "LO5;DI7071,7071;" ESC "%1A" ESC "&l48U" ESC "&l0Z");
        Reset();
    }
}

TEST_F(WatermarkTest, DirectionFollowsTheAngle) {
    struct Case {
        LONG angle;
        LONG autoAngle;
        const char* direction;
        LONG stored;
    };
    // The automatic angle is the diagonal of Letter portrait, 52.56 degrees.
    for (const Case& c : {Case{45, 0, "DI7071,7071;", 45}, Case{0, 0, "DI10000,0;", 0}, Case{90, 0, "DI0,10000;", 90},
                          Case{10, 1, "DI6079,7940;", 53}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
        user.dmPrivate.iWatermarkAngle = c.angle;
        user.dmPrivate.bWatermarkAutoAngle = c.autoAngle;
        const std::string out = Alone(user);
        EXPECT_NE(out.find(c.direction), std::string::npos) << out;
        EXPECT_EQ(pdev_->dm.dmPrivate.iWatermarkAngle, c.stored);
        Reset();
    }
}

TEST_F(WatermarkTest, ColourIsBlackWhiteOrAGreyCell) {
    struct Case {
        LONG colour;
        const char* before;  // up to the HP-GL/2 part
        const char* fill;
    };
    // The colour is its low byte: 1000 is 232 (level 116), -2 is 254 (level
    // 127, the last cell); the cell ids start at 10.
    const Case cases[] = {
        {255, ESC "*v0T" ESC "%1B", "MC1,168;FT;CF2;"},
        {0, ESC "*v1T" ESC "%1B", "MC1,168;FT;CF2;"},
        {256, ESC "*v1T" ESC "%1B", "MC1,168;FT;CF2;"},
        {128, ESC "*c74G" ESC "*c36W", "MC1,168;FT22,74;CF2;"},
        {1000, ESC "*c126G" ESC "*c36W", "MC1,168;FT22,126;CF2;"},
        {-2, ESC "*c137G" ESC "*c36W", "MC1,168;FT22,137;CF2;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
        user.dmPrivate.iWatermarkColor = c.colour;
        const std::string out = Alone(user);
        EXPECT_NE(out.find(c.before), std::string::npos) << out;
        EXPECT_NE(out.find(c.fill), std::string::npos) << out;
        if (c.colour != 255 && c.colour != 0 && c.colour != 256) {
            EXPECT_NE(out.find(ESC "*v4T" ESC "%1B"), std::string::npos) << out;
        }
        Reset();
    }
}

TEST_F(WatermarkTest, AGreyCellAlreadySentIsSelectedByItsId) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
    user.dmPrivate.iWatermarkColor = 128;
    Alone(user);
    const std::size_t before = Output().size();
    vdra::pcl5e::UpdatePrinterStateCache(pdev_, vdra::pcl5e::CACHE_ALL);
    ASSERT_TRUE(vdra::pcl5e::PrintWatermark(pdev_));
    vdra::pcl5e::FlushOutput(pdev_);
    const std::string second = Output().substr(before);
    EXPECT_NE(second.find(ESC "*c74G" ESC "*v4T"), std::string::npos) << second;
    EXPECT_EQ(second.find(ESC "*c36W"), std::string::npos) << "the cell is not sent twice";
}

TEST_F(WatermarkTest, FillTypeAndLabelModeGoOutOnlyWhenTheyChange) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
    Alone(user);
    const std::size_t before = Output().size();
    ASSERT_TRUE(vdra::pcl5e::PrintWatermark(pdev_));
    vdra::pcl5e::FlushOutput(pdev_);
    const std::string second = Output().substr(before);
    EXPECT_NE(second.find("MC1,168;CF2;DT\x03,1;LB"), std::string::npos) << second;
}

TEST_F(WatermarkTest, MergeControlLeavesTheRopUnknown) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
    Alone(user);
    EXPECT_EQ(pdev_->StateCache.iRop, vdra::pcl5e::PCL_CACHE_UNKNOWN);
    // The next PCL ROP is sent again, since the printer now has 168.
    ASSERT_TRUE(vdra::pcl5e::PCL_SetRop(pdev_, 252));
    vdra::pcl5e::FlushOutput(pdev_);
    EXPECT_NE(Output().rfind(ESC "*l252O"), std::string::npos);
}

TEST_F(WatermarkTest, LabelBytesOfResidentFonts) {
    struct Case {
        std::u16string text;
        std::string label;
    };
    // The fonts' range is 32..255 with the default character 14 (the full
    // stop at 46); a unit whose low byte is 0 ends the text.
    const Case cases[] = {
        {u"Draft", "Draft"},   {u"A\u0001B\u001FC", "A.B.C"}, {u"\u00C8t\u00E9", "\xC8t\xE9"},
        {u"A\u0103B", "A.B"},  // the low byte of U+0103 is 3
        {u"AB\u0100CD", "AB"},
    };
    for (const Case& c : cases) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", c.text.c_str());
        const std::string out = Alone(user);
        EXPECT_NE(out.find("LM0;LB" + c.label + "\x03;"), std::string::npos) << out;
        Reset();
    }
}

TEST_F(WatermarkTest, AFontWithoutItsMetricsStillKeepsControlBytesOut) {
    // Without the font's record nothing bounds the bytes: the control bytes
    // are left out, the others go as they are, and the selection is the
    // proportional one with the settings' style.
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"A\u0003B\u00C8");
    user.dmPrivate.bWatermark = 0;
    pdev_ = Open(user);
    ASSERT_NE(pdev_, nullptr);
    std::u16string name = u"test";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    ASSERT_TRUE(DrvStartPage(pso_));
    vdra::DEVICE_FONT_ENTRY& arial = pdev_->pDeviceFonts[7];
    const BYTE* record = arial.pPfmResource;
    arial.pPfmResource = nullptr;
    vdra::pcl5e::FlushOutput(pdev_);
    const std::size_t before = Output().size();
    const BOOL drawn = vdra::pcl5e::PrintWatermark(pdev_);
    vdra::pcl5e::FlushOutput(pdev_);
    arial.pPfmResource = record;
    EXPECT_TRUE(drawn);
    const std::string out = Output().substr(before);
    EXPECT_NE(out.find(",2,1,4,72,5,0,6,3,7,16602;SS;"), std::string::npos) << out;
    EXPECT_NE(out.find("LM0;LBAB\xC8\x03;"), std::string::npos) << out;
}

TEST_F(WatermarkTest, JapaneseFacesSendTwoBytesACharacterAndEndWithAPair) {
    // Both names of a font select it; ASCII goes out after a zero byte, a
    // Japanese character in code page 932, control characters not at all.
    for (const char16_t* face : {u"MS Mincho", u"MS \u660E\u671D"}) {
        vdra::DRIVER_DEVMODE user = Watermarked(face, u"A\u660E\u0003B");
        const std::string out = Alone(user);
        EXPECT_NE(out.find("SD1,619,2,1,4,72,5,0,6,3,7,28752;SS;"), std::string::npos) << out;
        const std::string label = std::string("LM1;LB") + '\0' + "A\x96\xBE" + '\0' + "B" + '\0' + "\x03;" ESC "%1A";
        EXPECT_NE(out.find(label), std::string::npos) << out;
        Reset();
    }
    vdra::DRIVER_DEVMODE user = Watermarked(u"MS PGothic", u"X");
    EXPECT_NE(Alone(user).find("7,30873;SS;"), std::string::npos);
}

TEST_F(WatermarkTest, EmptyTextOrNoSizeWritesNothing) {
    struct Case {
        const char16_t* face;
        const char16_t* text;
        LONG size;
    };
    for (const Case& c : {Case{u"Arial", u"", 72}, Case{u"Arial", u"\u0100A", 72}, Case{u"MS Mincho", u"", 72},
                          Case{u"Arial", u"AB", 0}, Case{u"Arial", u"AB", -72}, Case{u"MS Gothic", u"AB", 0}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(c.face, c.text);
        user.dmPrivate.iWatermarkSize = c.size;
        BOOL drawn = TRUE;
        EXPECT_EQ(Alone(user, &drawn), "");
        EXPECT_FALSE(drawn);
        Reset();
    }
}

TEST_F(WatermarkTest, OutOfRangeSizesAndOffsetsAreHeldToTheLanguage) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
    user.dmPrivate.iWatermarkSize = 2000000000;
    user.dmPrivate.iWatermarkPosition = 2;
    user.dmPrivate.iWatermarkX = INT32_MAX;
    user.dmPrivate.iWatermarkY = INT32_MIN;
    const std::string out = Alone(user);
    EXPECT_NE(out.find(ESC "*p32767x32767Y"), std::string::npos) << out;
    EXPECT_NE(out.find("4,32767,"), std::string::npos) << out;
    const pclreader::TokenStream tokens = pclreader::Tokenize(out);
    EXPECT_TRUE(tokens.ok()) << pclreader::Describe(tokens.errors);
}

TEST_F(WatermarkTest, UnterminatedTextAndFaceAreReadWithinTheirFields) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"");
    for (WCHAR& unit : user.dmPrivate.wszWatermarkText) {
        unit = u'W';
    }
    std::vector<std::string> labels = Labels(Alone(user));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0], std::string(49, 'W'));
    Reset();

    vdra::DRIVER_DEVMODE face = Watermarked(u"", u"AB");
    for (WCHAR& unit : face.dmPrivate.wszWatermarkFont) {
        unit = u'A';
    }
    BOOL drawn = TRUE;
    Alone(face, &drawn);
    EXPECT_FALSE(drawn);
}

TEST_F(WatermarkTest, OffsetModeMovesByPercentOfHalfThePage) {
    struct Case {
        LONG x;
        LONG y;
        const char* position;
    };
    // 4900 / 200 = 24 dots a percent across, 6400 / 200 = 32 down; a
    // positive y moves up.
    for (const Case& c :
         {Case{100, 0, ESC "*p4850x3200Y"}, Case{0, 100, ESC "*p2450x0Y"}, Case{-50, -50, ESC "*p1250x4800Y"}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
        user.dmPrivate.iWatermarkPosition = 2;
        user.dmPrivate.iWatermarkX = c.x;
        user.dmPrivate.iWatermarkY = c.y;
        EXPECT_NE(Alone(user).find(c.position), std::string::npos) << c.position;
        Reset();
    }
    // Other modes centre.
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
    user.dmPrivate.iWatermarkPosition = 3;
    user.dmPrivate.iWatermarkX = 100;
    EXPECT_NE(Alone(user).find(ESC "*p2450x3200Y"), std::string::npos);
}

TEST_F(WatermarkTest, FitToPaperCentresOnTheTargetPaper) {
    // A4 is listed, so it is the target though the settings also carry a
    // user size: 4960 / 2 - 100 and 7014 / 2 - 100. At 300 dpi the paper's
    // centre is halved; the offset, already in 300-dpi dots, is not.
    struct Case {
        SHORT dpi;
        LONG x;
        const char* position;
    };
    for (const Case& c : {Case{600, 0, ESC "*p2380x3407Y"}, Case{300, 0, ESC "*p1190x1703Y"}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
        user.dmPublic.dmPrintQuality = c.dpi;
        user.dmPrivate.bFitToPaper = 1;
        user.dmPrivate.iFitMode = 1;
        user.dmPrivate.iFitPaperSize = 9;
        EXPECT_NE(Alone(user).find(c.position), std::string::npos) << c.position;
        Reset();
    }
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
    user.dmPublic.dmPrintQuality = 300;
    user.dmPrivate.bFitToPaper = 1;
    user.dmPrivate.iFitMode = 1;
    user.dmPrivate.iFitPaperSize = 9;
    user.dmPrivate.iWatermarkPosition = 2;
    user.dmPrivate.iWatermarkX = 100;
    const std::string out = Alone(user);
    const LONG dx = 100 * static_cast<LONG>(pdev_->ulHorzRes / 200);
    EXPECT_NE(out.find(ESC "*p" + std::to_string(1190 + dx) + "x1703Y"), std::string::npos) << out;
}

TEST_F(WatermarkTest, NupPlacesItInTheLogicalPageAndScalesTheSize) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
    user.dmPrivate.iPagesPerSheet = 2;
    const std::string out = Print(user, 1);
    const RECTL box = pdev_->rclPageBox;
    const std::string position =
        ESC "*p" + std::to_string((box.right - box.left) / 2) + "x" + std::to_string((box.bottom - box.top) / 2) + "Y";
    const std::size_t at = out.find(position + ESC "*v0T" ESC "%1BLO5;");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string zero = ESC "&l0U" ESC "&l0Z";
    EXPECT_NE(out.compare(at - zero.size(), zero.size(), zero), 0) << "no zero registration on a shared sheet";
    const LONG points = static_cast<LONG>((pdev_->fScaleX + pdev_->fScaleY) * 0.5f * 72.0f);
    EXPECT_LT(points, 72);
    EXPECT_NE(out.find(",4," + std::to_string(points) + ",5,"), std::string::npos) << out;
}

TEST_F(WatermarkTest, BehindOrOnTopOfThePage) {
    struct Case {
        LONG behind;
        bool drawn;
        bool beforeDrawing;
    };
    for (const Case& c : {Case{1, true, true}, Case{0, true, false}, Case{2, false, false}}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
        user.dmPrivate.bWatermarkBehind = c.behind;
        const std::string out = Print(user, 1);
        const std::size_t label = out.find("LBAB\x03;");
        ASSERT_EQ(label != std::string::npos, c.drawn) << c.behind;
        if (c.drawn) {
            // Behind: after the page's HP-GL/2 set-up, before its
            // transparency modes; on top: at the sheet's end.
            const std::size_t transparency = out.find(ESC "*v1N");
            EXPECT_EQ(label < transparency, c.beforeDrawing) << c.behind;
            EXPECT_LT(out.find("IR0,100,0,100PU0,0"), label);
        }
        Reset();
    }
}

TEST_F(WatermarkTest, FirstPageOnlyLeavesTheOtherPagesTheirWindowReset) {
    vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
    user.dmPrivate.bWatermarkBehind = 1;
    user.dmPrivate.bWatermarkFirstPage = 1;
    const std::string out = Print(user, 2);
    EXPECT_EQ(Count(out, "LBAB\x03;"), 1);
    const std::size_t secondPage = out.find(ESC "&l1X\f");
    ASSERT_NE(secondPage, std::string::npos);
    EXPECT_LT(out.find("LBAB"), secondPage);
    // Behind: each page resets the window at its start; at its end the
    // printer has it already.
    EXPECT_EQ(Count(out, ESC "%1B"
                             "IW;" ESC "%1A"),
              2);
    EXPECT_GT(out.rfind("IW;"), secondPage);

    Reset();
    user.dmPrivate.bWatermarkFirstPage = 0;
    EXPECT_EQ(Count(Print(user, 3), "LBAB\x03;"), 3);
}

TEST_F(WatermarkTest, BookletAndReverseOrderPrintItOnEveryPage) {
    for (const char* mode : {"booklet", "reverse"}) {
        vdra::DRIVER_DEVMODE user = Watermarked(u"Arial", u"AB");
        if (std::string(mode) == "booklet") {
            user.dmPrivate.bBooklet = 1;
        } else {
            user.dmPrivate.bReversePrint = 1;
        }
        const std::string out = Print(user, 4);
        EXPECT_EQ(Count(out, "LBAB\x03;"), 4) << mode;
        const pclreader::TokenStream tokens = pclreader::Tokenize(out);
        EXPECT_TRUE(tokens.ok()) << mode << pclreader::Describe(tokens.errors);
        Reset();
    }
}

}  // namespace
