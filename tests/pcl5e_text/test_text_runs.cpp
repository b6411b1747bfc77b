// The characters of a string: PCL text placed with the cursor, or HP-GL/2
// labels where the text is turned or cut by the clip or the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pcl5e/softfont_cache.h"
#include "pcl5e/state_cache.h"
#include "pcl_tokenizer.h"
#include "text_fixture.h"

namespace text {
namespace {

using vdra::pcl5e::DOWNLOAD_BITMAP;
using vdra::pcl5e::DOWNLOAD_OUTLINE;

// The labels of a stream as the printer reads them.
std::vector<std::string> Labels(const std::string& out) {
    pclreader::TokenStream stream = pclreader::Tokenize(out);
    EXPECT_TRUE(stream.ok()) << (stream.errors.empty() ? "" : stream.errors[0].message);
    std::vector<std::string> labels;
    for (const pclreader::Token& token : stream.tokens) {
        if (token.kind == pclreader::TokenKind::HpglCommand && token.mnemonic == "LB") {
            labels.push_back(token.text);
        }
    }
    return labels;
}

TEST(TransparentCodes, TheTableAsListed) {
    const LONG* table = vdra::pcl5e::TransparentCodeTable;
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 3);
    EXPECT_EQ(table[34], 36);
    EXPECT_EQ(std::count(table, table + vdra::pcl5e::TRANSPARENT_CODE_COUNT, 76), 2);
    EXPECT_EQ(table[vdra::pcl5e::TRANSPARENT_CODE_COUNT - 1], 97);
    for (LONG absent : {1, 2, 37, 38, 40, 69, 84, 90, 98, 255}) {
        EXPECT_EQ(std::count(table, table + vdra::pcl5e::TRANSPARENT_CODE_COUNT, absent), 0) << absent;
    }
}

using TextRuns = TextTest;

TEST_F(TextRuns, AnglesOfTheBaseline) {
    struct Case {
        XFORML xf;
        LONG angle;
    };
    const Case cases[] = {
        {{1, 0, 0, -1, 0, 0}, 0},   {{-1, 0, 0, 1, 0, 0}, 180},  {{0, -1, -1, 0, 0, 0}, 90},
        {{0, 1, 1, 0, 0, 0}, 270},  {{1, -1, -1, -1, 0, 0}, 45}, {{-1, -1, -1, 1, 0, 0}, 135},
        {{1, 1, 1, -1, 0, 0}, 315},
    };
    for (const Case& c : cases) {
        pdev_->xfFont = c.xf;
        EXPECT_EQ(vdra::pcl5e::GetTextAngle(pdev_), c.angle) << c.xf.eM11 << " " << c.xf.eM12;
    }
}

TEST_F(TextRuns, ResidentTextInsideTheClipGoesGlyphByGlyph) {
    FONTOBJ* courier = Device(COURIER);
    CLIPOBJ* clip = Clip(DC_RECT, RECTL{0, 0, 3000, 3000});
    ASSERT_TRUE(Draw(DeviceText("a b", POINTL{600, 600}), courier, clip));
    const std::string out = Written();
    const std::size_t start = out.find("\x1b*p600X");
    ASSERT_NE(start, std::string::npos) << out;
    EXPECT_EQ(out.substr(start), "\x1b*p600X\x1b*p600Y\x1b&t1Pa\x1b*p700Xb");
}

TEST_F(TextRuns, AGlyphOutsideTheClipTurnsTheStringIntoLabels) {
    FONTOBJ* courier = Device(COURIER);
    CLIPOBJ* clip = Clip(DC_RECT, RECTL{0, 0, 680, 3000});
    // Without characters the device font itself is selected.
    ASSERT_TRUE(Draw(DeviceText("a b", POINTL{600, 600}, false), courier, clip));
    std::string out = Written();
    const std::size_t start = out.find("\x1b%1BLO21;");
    ASSERT_NE(start, std::string::npos) << out;
    const std::string expected =
        "\x1b%1BLO21;FT1,1;CF2;DI;IW0,0,680,3000;SD1,629,2,1,4,12,5,0,6,0,7,4099;SS;MC1,252;DT;"
        "PA600,600;LM0;LBa\x03;PA650,600;LB \x03;PA700,600;LBb\x03;\x1b%1A";
    EXPECT_EQ(out.substr(start), expected);
    EXPECT_EQ(Labels(out), (std::vector<std::string>{"a", " ", "b"}));
    EXPECT_EQ(pdev_->StateCache.iTextParsing, vdra::pcl5e::PCL_CACHE_UNKNOWN);
    EXPECT_EQ(pdev_->StateCache.iRop, vdra::pcl5e::PCL_CACHE_UNKNOWN);

    // Courier text with its characters stands for the resident Courier: the
    // selection gives the spacing and pitch.
    ASSERT_TRUE(Draw(DeviceText("a b", POINTL{600, 600}), courier, clip));
    out = Written();
    EXPECT_NE(out.find("SD1,629,2,0,3,10,4,12,5,0,6,0,7,4099;SS;"), std::string::npos) << out;
}

TEST_F(TextRuns, TextOffThePageOrWithoutAClip) {
    FONTOBJ* courier = Device(COURIER);
    // No clip object: the page decides.
    ASSERT_TRUE(Draw(DeviceText("ab", POINTL{600, 600}), courier, nullptr));
    std::string out = Written();
    EXPECT_EQ(out.find("LB"), std::string::npos);
    ASSERT_TRUE(Draw(DeviceText("ab", POINTL{600, 20}), courier, nullptr));
    out = Written();
    EXPECT_EQ(Labels(out).size(), 2u);
    // Without a clip object the input window stays as it was.
    EXPECT_EQ(out.find("IW"), std::string::npos);
    ASSERT_TRUE(Draw(DeviceText("ab", POINTL{600, 20}), courier, PageClip()));
    out = Written();
    EXPECT_NE(out.find("IW600,0,700,30;"), std::string::npos) << out;
}

TEST_F(TextRuns, EveryRectangleOfAComplexClipGetsTheLabels) {
    FONTOBJ* courier = Device(COURIER);
    CLIPOBJ* clip = Clip(DC_COMPLEX, RECTL{}, {{0, 0, 630, 700}, {630, 0, 660, 700}, {660, 0, 3000, 700}});
    ASSERT_TRUE(Draw(DeviceText("ab", POINTL{600, 600}), courier, clip));
    const std::string out = Written();
    EXPECT_EQ(testsupport::Count(out, "IW"), 3);
    EXPECT_NE(out.find("IW630,0,660,700;"), std::string::npos);
    EXPECT_EQ(Labels(out).size(), 6u);
    EXPECT_EQ(testsupport::Count(out, "SS;"), 1);
}

TEST_F(TextRuns, AClipRectangleOffThePageShowsNoLabels) {
    FONTOBJ* courier = Device(COURIER);
    const LONG right = static_cast<LONG>(pdev_->ulHorzRes);
    CLIPOBJ* clip = Clip(DC_COMPLEX, RECTL{}, {{0, 0, 630, 700}, {right + 10, 0, right + 100, 700}});
    ASSERT_TRUE(Draw(DeviceText("ab", POINTL{600, 600}), courier, clip));
    const std::string out = Written();
    EXPECT_EQ(testsupport::Count(out, "IW"), 1);
    EXPECT_EQ(out.find("IW0,0,0,0;"), std::string::npos);
    EXPECT_EQ(Labels(out).size(), 2u);
}

TEST_F(TextRuns, ControlBytesNeverActAsControls) {
    FONTOBJ* courier = Device(COURIER);
    ASSERT_TRUE(Draw(DeviceText("a\x0c\x03", POINTL{600, 600}), courier, PageClip()));
    std::string out = Written();
    EXPECT_NE(out.find("\x1b*p650X\x1b&p1X\x0c"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b*p700X\x1b&p1X\x03"), std::string::npos) << out;
    pclreader::TokenStream stream = pclreader::Tokenize(out);
    for (const pclreader::Token& token : stream.tokens) {
        EXPECT_NE(token.kind, pclreader::TokenKind::Control) << token.offset;
    }
    // In labels the font's default character stands for them.
    ASSERT_TRUE(Draw(DeviceText("a\x0c\x03", POINTL{600, 20}), courier, PageClip()));
    out = Written();
    const char fallback = static_cast<char>(FONTOBJ_pifi(courier)->chDefaultChar);
    EXPECT_EQ(Labels(out), (std::vector<std::string>{"a", std::string(1, fallback), std::string(1, fallback)}));
}

TEST_F(TextRuns, ResidentTextWithoutCharactersPrintsItsHandles) {
    FONTOBJ* courier = Device(COURIER);
    ASSERT_TRUE(Draw(DeviceText("xy", POINTL{600, 600}, false), courier, PageClip()));
    EXPECT_NE(Written().find("\x1b&t1Px\x1b*p650Xy"), std::string::npos);
}

TEST_F(TextRuns, TurnedSoftFontTextIsLabelled) {
    TrueTypeOptions options;
    options.angle = 90;
    FONTOBJ* pfo = TrueType(options);
    ASSERT_TRUE(Draw(Text(pfo, u"AB", POINTL{600, 1600}), pfo, PageClip()));
    const std::string out = Written();
    EXPECT_NE(out.find("DI0,100;"), std::string::npos) << out;
    EXPECT_NE(out.find("SD4,12;"), std::string::npos);
    const vdra::pcl5e::DLFONT* font = vdra::pcl5e::FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(out.find("FI" + std::to_string(font->iFontId) + ";MC1,252;DT;TD 1;"), std::string::npos);
    const HGLYPH a = standin::TrueTypeGlyphIndex(pfo, U'A');
    const HGLYPH b = standin::TrueTypeGlyphIndex(pfo, U'B');
    EXPECT_EQ(Labels(out), (std::vector<std::string>{std::string(1, static_cast<char>(a + 29)),
                                                     std::string(1, static_cast<char>(b + 29))}));
}

TEST_F(TextRuns, SoftFontCodesInTheTransparentTableGoAsTransparentData) {
    pdev_->dm.dmPrivate.TrueTypeMode = 1;
    FONTOBJ* pfo = TrueType(u"");
    ASSERT_TRUE(Draw(Glyphs(pfo, {36}, POINTL{600, 600}), pfo, PageClip()));
    std::string out = Written();
    EXPECT_NE(out.find("\x1b*p600X\x1b*p600Y\x1b&p1XA"), std::string::npos) << out;
    EXPECT_EQ(pdev_->StateCache.iTextParsing, vdra::pcl5e::PCL_CACHE_UNKNOWN);
    ASSERT_TRUE(Draw(Glyphs(pfo, {40}, POINTL{600, 600}), pfo, PageClip()));
    out = Written();
    EXPECT_NE(out.find("\x1b*p600X\x1b*p600Y\x1b&t1PE"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b&p"), std::string::npos);
}

TEST_F(TextRuns, WideSoftFontCodes) {
    pdev_->dm.dmPrivate.TrueTypeMode = 1;
    FONTOBJ* pfo = TrueType(u"");
    const HGLYPH wide = 300;
    ASSERT_TRUE(Draw(Glyphs(pfo, {wide}, POINTL{600, 600}), pfo, PageClip()));
    std::string out = Written();
    const vdra::pcl5e::DLFONT* font = vdra::pcl5e::FindDownloadedFont(pdev_, pfo, DOWNLOAD_OUTLINE);
    ASSERT_NE(font, nullptr);
    const USHORT code = font->pwCodeMap[wide + 29];
    const std::string pair{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    EXPECT_NE(out.find("\x1b&t38P" + pair), std::string::npos) << out;
    // As a label: 16-bit mode, the pair, and a 16-bit terminator.
    ASSERT_TRUE(Draw(Glyphs(pfo, {wide}, POINTL{600, 10}), pfo, PageClip()));
    out = Written();
    EXPECT_NE(out.find("LM1;LB" + pair + std::string(1, '\0') + "\x03;"), std::string::npos);
}

TEST_F(TextRuns, VerticalFacesSendNoTransparentData) {
    TrueTypeOptions vertical;
    vertical.vertical = true;
    FONTOBJ* pfo = TrueType(vertical);
    // Code 65 is in the transparent table.
    ASSERT_TRUE(Draw(Glyphs(pfo, {36}, POINTL{600, 600}), pfo, PageClip()));
    const std::string out = Written();
    EXPECT_EQ(out.find("\x1b&p"), std::string::npos);
    EXPECT_NE(out.find("\x1b*p600Y"), std::string::npos);
}

TEST_F(TextRuns, AFailingBatchFailsTheString) {
    pdev_->dm.dmPrivate.TrueTypeMode = 1;
    FONTOBJ* pfo = TrueType(u"");
    EXPECT_FALSE(Draw(Glyphs(pfo, {0xFFFF}, POINTL{600, 600}), pfo, PageClip()));
    // A walk of the glyphs that breaks down.
    STROBJ* text = Text(pfo, u"AB", POINTL{600, 600}, false);
    standin::ArmFault(standin::Fault::StringEnumError, 1, true);
    EXPECT_FALSE(Draw(text, pfo, PageClip()));
    standin::ClearFaults();
}

TEST_F(TextRuns, BatchesOfOneGlyph) {
    FONTOBJ* arial = TrueType(u"Arial");
    ASSERT_TRUE(Draw(Text(arial, u"abc", POINTL{600, 600}, false, 1), arial, PageClip()));
    const std::string out = Written();
    EXPECT_NE(out.find("\x1b&t1Pa"), std::string::npos) << out;
    EXPECT_NE(out.find("Xb"), std::string::npos);
    EXPECT_NE(out.find("Xc"), std::string::npos);
}

}  // namespace
}  // namespace text

namespace text {
namespace {

TEST_F(TextRuns, JapaneseTextGoesInCodePage932) {
    TrueTypeOptions mincho;
    mincho.face = u"MS Mincho";
    mincho.path = testfonts::DejaVuSansMono();
    FONTOBJ* pfo = TrueType(mincho);
    // Two characters of code page 932's double-byte part and one of its
    // single bytes.
    ASSERT_TRUE(Draw(Text(pfo, u"\u65E5\u672CA", POINTL{600, 600}), pfo, PageClip()));
    std::string out = Written();
    EXPECT_NE(out.find("\x1b&t38P\x93\xFA"), std::string::npos) << testing::PrintToString(out);
    EXPECT_NE(out.find("\x96\x7B"), std::string::npos);
    EXPECT_NE(out.find("\x1b&t1PA"), std::string::npos);
    // As labels: the pair in 16-bit mode, the single byte in 8-bit mode.
    ASSERT_TRUE(Draw(Text(pfo, u"\u65E5A", POINTL{600, 10}), pfo, PageClip()));
    out = Written();
    EXPECT_NE(out.find("LM1;LB\x93\xFA" + std::string(1, '\0') + "\x03;"), std::string::npos);
    EXPECT_NE(out.find("LM0;LBA\x03;"), std::string::npos);
    EXPECT_NE(out.find("SD1,619,2,1,3,"), std::string::npos) << out;
    EXPECT_NE(out.find(",7,28752;SS;"), std::string::npos);
}

TEST_F(TextRuns, SubstitutedCodesBeyondALatinByteGoInCodePage1252) {
    FONTOBJ* courier = Device(COURIER);
    vdra::pcl5e::FONTSELECTINFO selection{};
    selection.bSubstituted = 1;
    selection.iTableIndex = static_cast<LONG>(COURIER) - 1;
    const USHORT codes[] = {0x20AC, 'a', 0};
    GLYPHPOS glyphs[2] = {{0, nullptr, POINTL{600, 600}}, {0, nullptr, POINTL{650, 600}}};
    const RECTL page{0, 0, 4000, 6000};
    ASSERT_TRUE(vdra::pcl5e::OutputTextRun(pdev_, courier, 0, codes, 2, glyphs, FALSE, DOWNLOAD_OUTLINE, Solid(0),
                                           PageClip(), page, DeviceText("xx", POINTL{600, 600}), selection, FALSE, 0));
    EXPECT_NE(Written().find("\x1b&t38P\x80"
                             "a"),
              std::string::npos);
}

TEST_F(TextRuns, ASoftFontTheCacheDoesNotHoldFailsTheBatch) {
    FONTOBJ* pfo = TrueType(u"");
    STROBJ* text = Text(pfo, u"AB", POINTL{600, 600});
    vdra::pcl5e::FONTSELECTINFO selection{};
    const RECTL page{0, 0, 4000, 6000};
    EXPECT_FALSE(vdra::pcl5e::OutputTextBatch(pdev_, text->cGlyphs, text->pgp, pfo, text, text->pwszOrg, Solid(0),
                                              PageClip(), page, DOWNLOAD_OUTLINE, selection,
                                              vdra::pcl5e::TEXT_FONT_SOFT));
    EXPECT_EQ(Written(), "");
}

}  // namespace
}  // namespace text

namespace text {
namespace {

TEST_F(TextRuns, TurnedResidentTextIsLabelledInItsDirection) {
    FONTOBJ* courier = Device(COURIER, 12, 90);
    ASSERT_TRUE(Draw(DeviceText("ab", POINTL{600, 1600}, false), courier, PageClip()));
    const std::string out = Written();
    EXPECT_NE(out.find("DI0,100;"), std::string::npos) << out;
    EXPECT_EQ(Labels(out), (std::vector<std::string>{"a", "b"}));
    FONTOBJ* upside = Device(COURIER, 12, 180);
    ASSERT_TRUE(Draw(DeviceText("ab", POINTL{1600, 1600}, false), upside, PageClip()));
    // Rounded by adding a half and truncating: -99.5 gives -99, the same
    // direction.
    EXPECT_NE(Written().find("DI-99,0;"), std::string::npos);
}

TEST_F(TextRuns, ShiftJisFaceNamesUnderTheJapaneseCodePage) {
    standin::SetCodePages(932, 932);
    TrueTypeOptions mincho;
    mincho.face = u"\uFF2D\uFF33 \u660E\u671D";
    mincho.path = testfonts::DejaVuSansMono();
    FONTOBJ* pfo = TrueType(mincho);
    ASSERT_TRUE(Draw(Text(pfo, u"AB", POINTL{600, 600}), pfo, PageClip()));
    const std::string out = Written();
    standin::SetCodePages(437, 1252);
    EXPECT_NE(out.find("\x1b(19K\x1b(s1p0s0b28752T"), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(std::string(pdev_->szTextFaceName), "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9");
}

}  // namespace
}  // namespace text
