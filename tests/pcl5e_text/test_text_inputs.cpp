// DrvTextOut under outside input: strings of any glyph handles (the invalid
// ones included), places at the extremes, clips, batches, colours, extra
// rectangles and settings, from a fixed seed, in vector and raster mode, at
// band tops 0, 1100 and 2200. No call may crash, read or write out of bounds
// or hang (the sanitizer build sees to it); what the calls wrote still reads
// as well-formed PCL and HP-GL/2, every label ended.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pcl_tokenizer.h"
#include "text_fixture.h"

namespace text {
namespace {

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

class TextInputs : public TextTest, public ::testing::WithParamInterface<bool> {
public:
    void SetUp() override {
        raster_ = GetParam();
        TextTest::SetUp();
    }

    LONG Coordinate(std::mt19937& random) {
        const LONG extremes[] = {kMin, kMin + 1, -100000, -1, 0, 1, 1099, 1100, 4999, 100000, kMax - 1, kMax};
        return random() % 4 == 0 ? extremes[random() % std::size(extremes)] : static_cast<LONG>(random() % 7000) - 500;
    }

    // A string of any handles and characters at any places.
    STROBJ* AnyString(std::mt19937& random, bool device) {
        standin::StringObjectConfig config;
        const ULONG count = random() % 6;
        for (ULONG i = 0; i < count; ++i) {
            GLYPHPOS gp{};
            const HGLYPH handles[] = {0, 3, 36, 40, 255, 256, 300, 0xFFFE, 0xFFFF, 0x10000, 0xFFFFFFFF};
            gp.hg = random() % 2 == 0 ? handles[random() % std::size(handles)] : random() % (device ? 256 : 3000);
            gp.ptl = POINTL{Coordinate(random), Coordinate(random)};
            config.glyphs.push_back(gp);
            const char16_t chars[] = {0, 3, 0x0C, u' ', u'?', u'A', 0xE9, 0x20AC, 0x3042, 0x65E5, 0xD800, 0xFFFF};
            config.text.push_back(chars[random() % std::size(chars)]);
        }
        if (random() % 4 == 0) {
            config.text.clear();
        }
        config.whole = random() % 2 == 0;
        config.batch = random() % 3;
        config.rclBkGround = RECTL{Coordinate(random), Coordinate(random), Coordinate(random), Coordinate(random)};
        STROBJ* pstro = standin::CreateStringObject(config);
        EXPECT_NE(pstro, nullptr);
        return pstro;
    }

    CLIPOBJ* AnyClip(std::mt19937& random) {
        switch (random() % 4) {
            case 0:
                return nullptr;
            case 1:
                return PageClip();
            case 2:
                return Clip(DC_RECT, RECTL{0, 0, 1 + static_cast<LONG>(random() % 5000),
                                           1 + static_cast<LONG>(random() % 7000)});
            default:
                return Clip(DC_COMPLEX, RECTL{}, {{0, 0, 700, 700}, {800, 0, 9000, 400}, {-50, 900, 3000, 1000}});
        }
    }
};

TEST_P(TextInputs, AnyStringGivesAnAnswerAndAWellFormedStream) {
    std::mt19937 random(0x7E47);
    FONTOBJ* fonts[] = {Device(COURIER),    Device(ARIAL, 9.5),     Device(COURIER, 30, 45),
                        TrueType(u"Arial"), TrueType(u"MS Gothic"), TrueType(u"")};
    TrueTypeOptions turned;
    turned.angle = 135;
    turned.bold = true;
    FONTOBJ* other = TrueType(turned);
    std::vector<STROBJ*> made;
    std::string all;
    for (int i = 0; i < 400; ++i) {
        pdev_->dm.dmPrivate.TrueTypeMode = static_cast<LONG>(random() % 4);
        pdev_->dm.dmPrivate.bFontSubstitution = static_cast<LONG>(random() % 2);
        const LONG top = static_cast<LONG>(random() % 3) * vdra::BAND_HEIGHT;
        pdev_->rclBand = RECTL{0, top, static_cast<LONG>(pdev_->ulHorzRes), top + vdra::BAND_HEIGHT};
        const std::size_t which = random() % (std::size(fonts) + 1);
        FONTOBJ* pfo = which < std::size(fonts) ? fonts[which] : other;
        const bool device = which < 3;
        STROBJ* pstro = AnyString(random, device);
        if (pstro == nullptr) {
            continue;
        }
        made.push_back(pstro);
        RECTL extra[] = {{Coordinate(random), Coordinate(random), Coordinate(random), Coordinate(random)},
                         {0, 0, 0, 0}};
        RECTL opaque{Coordinate(random), Coordinate(random), Coordinate(random), Coordinate(random)};
        const ULONG colours[] = {0, 0xFFFFFF, 0x808080, 0x123456};
        BRUSHOBJ* fore = random() % 5 == 0 ? nullptr : Solid(colours[random() % std::size(colours)]);
        const BOOL result = Draw(pstro, pfo, AnyClip(random), fore, random() % 2 ? extra : nullptr,
                                 random() % 3 == 0 ? &opaque : nullptr, Solid(0xFFFFFF));
        EXPECT_TRUE(result == TRUE || result == FALSE);
        all += Written();
    }
    for (STROBJ* pstro : made) {
        EXPECT_TRUE(standin::DeleteStringObject(pstro));
    }
    const pclreader::TokenStream stream = pclreader::Tokenize(all);
    EXPECT_TRUE(stream.ok()) << (stream.errors.empty()
                                     ? ""
                                     : stream.errors[0].message +
                                           testing::PrintToString(all.substr(
                                               stream.errors[0].offset > 300 ? stream.errors[0].offset - 300 : 0,
                                               400)));
    // Text never ejects a sheet or shifts fonts: a control byte is only ever
    // the second byte of a two-byte code (which this reader does not pair).
    for (const pclreader::Token& token : stream.tokens) {
        if (token.kind == pclreader::TokenKind::Control) {
            ASSERT_GT(token.offset, 0u);
            EXPECT_GE(static_cast<unsigned char>(all[token.offset - 1]), 0x80) << token.offset;
        }
    }
}

// The inputs of the faults found, pinned.
TEST_P(TextInputs, RectanglesAndPlacesAtTheLimits) {
    FONTOBJ* courier = Device(COURIER);
    TrueTypeOptions bold;
    bold.bold = true;
    FONTOBJ* outlined = TrueType(bold);
    standin::StringObjectConfig config;
    config.glyphs = {GLYPHPOS{'a', nullptr, POINTL{kMax, kMin}}, GLYPHPOS{'b', nullptr, POINTL{kMin, kMax}}};
    config.text = u"ab";
    config.rclBkGround = RECTL{kMin, kMin, kMax, kMax};
    STROBJ* pstro = standin::CreateStringObject(config);
    ASSERT_NE(pstro, nullptr);
    STROBJ* glyphs = Glyphs(outlined, {standin::TrueTypeGlyphIndex(outlined, U'a')}, POINTL{1 << 30, -(1 << 30)});
    RECTL opaque{kMin, kMin, kMin, kMin};
    RECTL extra[] = {{kMax, kMax, kMax, kMax}, {0, 0, 0, 0}};
    for (LONG top : {0, 1100, 2200}) {
        pdev_->rclBand = RECTL{0, top, static_cast<LONG>(pdev_->ulHorzRes), top + vdra::BAND_HEIGHT};
        Draw(pstro, courier, PageClip(), Solid(0), extra, &opaque, Solid(0xFFFFFF));
        Draw(glyphs, outlined, PageClip(), Solid(0), extra, &opaque, Solid(0xFFFFFF));
    }
    EXPECT_TRUE(standin::DeleteStringObject(pstro));
    const pclreader::TokenStream stream = pclreader::Tokenize(Written());
    EXPECT_TRUE(stream.ok()) << (stream.errors.empty() ? "" : stream.errors[0].message);
}

INSTANTIATE_TEST_SUITE_P(Modes, TextInputs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& mode) { return mode.param ? "Raster" : "Vector"; });

}  // namespace
}  // namespace text
