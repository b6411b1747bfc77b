// Grey levels, palettes, brushes and pens, pattern realisation and download,
// rectangle fills and the state caches of the PCL XL driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "pclxl/brushes.h"
#include "pclxl/state_cache.h"
#include "pclxl/xl_wire.h"
#include "platform/objects.h"
#include "xl_drawing_fixture.h"

namespace {

using namespace xldraw;
namespace pclxl = vdra::pclxl;
namespace op = vdra::pclxl::op;
namespace at = vdra::pclxl::attr;

struct GrayCase {
    ULONG color;
    BYTE gray;
};

TEST(XlGray, IsThreeRedSixGreenOneBlueInTenths) {
    const GrayCase cases[] = {
        {0x000000, 0},
        {0xFFFFFF, 255},
        {0x0000FF, 76},
        {0x00FF00, 153},
        {0xFF0000, 25},
        {0x808080, 128},
        // Only the low three bytes count.
        {0xFF000000, 0},
        {0x010203, 2},
    };
    for (const GrayCase& c : cases) {
        EXPECT_EQ(pclxl::GetGray(c.color), c.gray) << std::hex << c.color;
    }
}

class XlBrushTest : public XlDrawingTest {
protected:
    // The operators of the calls since the last look, and the grey levels
    // they set, in order.
    std::vector<std::uint8_t> Ops() { return WrittenOps().Operators(); }

    static std::vector<std::uint8_t> PaletteOf(const xlcheck::Decoded& d) {
        for (const xlcheck::Operation& o : d.operations) {
            if (o.op == op::SetColorSpace && o.Get(at::PaletteData) != nullptr) {
                return o.Get(at::PaletteData)->Bytes();
            }
        }
        return {};
    }
    static const xlcheck::Operation* Find(const xlcheck::Decoded& d, std::uint8_t opTag) {
        for (const xlcheck::Operation& o : d.operations) {
            if (o.op == opTag) {
                return &o;
            }
        }
        return nullptr;
    }

    // An 8 x 8 1-bpp pattern of alternating rows.
    BRUSHOBJ* Stripes(std::vector<ULONG> table = {0xFFFFFF, 0x000000}) {
        SURFOBJ* bits = Bitmap(SIZEL{8, 8}, BMF_1BPP);
        for (LONG y = 0; y < 8; y += 2) {
            *standin::BitmapRow(bits, y) = 0xFF;
        }
        return Pattern(bits, table.empty() ? nullptr : Table(std::move(table)));
    }
};

TEST_F(XlBrushTest, FillRectangleWithRedOnAFreshPageIsTheseBytes) {
    RECTL r{10, 20, 110, 220};
    ASSERT_TRUE(pclxl::XL_FillRectangle(pdev_, Solid(0x0000FF), &r, 0xF0));
    EXPECT_EQ(HexText(Written()),
              HexText(Hex({0xC0, 0x00, 0xF8, 0x05, 0x79, 0xC1, 0x01, 0x00, 0xF8, 0x4B, 0x7A, 0xC0, 0x4C, 0xF8, 0x09,
                           0x63, 0x85, 0xE3, 0x0A, 0x00, 0x14, 0x00, 0x6E, 0x00, 0xDC, 0x00, 0xF8, 0x42, 0xA1, 0x86})));
}

TEST_F(XlBrushTest, SameGreyTwiceIsSentOnceUntilAnotherBrushComesBetween) {
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Solid(0x808080), 0xF0));
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Solid(0x808080), 0xF0));
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetBrushSource}));
    // Null and pattern brushes leave the grey unknown.
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, nullptr, 0xF0));
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Solid(0x808080), 0xF0));
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetBrushSource, op::SetBrushSource}));
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Stripes(), 0xF0));
    Written();
    // The pattern's palette replaced the grey colour space, which comes back.
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Solid(0x808080), 0xF0));
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetColorSpace, op::SetBrushSource}));
    // A new page forgets it too.
    EXPECT_TRUE(DrvSendPage(pso_));
    EXPECT_TRUE(DrvStartPage(pso_));
    Written();
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Solid(0x808080), 0xF0));
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetBrushSource}));
}

TEST_F(XlBrushTest, FirstRopOfEveryPageIsSentWhateverItsValue) {
    for (int page = 0; page < 2; ++page) {
        pclxl::XL_SetROPCached(pdev_, 0xFF);
        pclxl::XL_SetROPCached(pdev_, 0xFF);
        EXPECT_EQ(HexText(Written()), HexText(Hex({0xC0, 0xFF, 0xF8, 0x2C, 0x7B})));
        pclxl::XL_SetROPCached(pdev_, 0xCC);
        pclxl::XL_SetROPCached(pdev_, 0xFF);
        EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetROP, op::SetROP}));
        EXPECT_TRUE(DrvSendPage(pso_));
        EXPECT_TRUE(DrvStartPage(pso_));
        Written();
    }
}

TEST_F(XlBrushTest, PenSourcesAreUncached) {
    BRUSHOBJ* grey = Solid(0x0000FF);
    ASSERT_TRUE(pclxl::SELECTPEN(pdev_, grey, 0xF0));
    ASSERT_TRUE(pclxl::SELECTPEN(pdev_, grey, 0xF0));
    ASSERT_TRUE(pclxl::XL_SetPenSource(pdev_, nullptr, 0xF0));
    EXPECT_EQ(HexText(Written()),
              HexText(Hex({0xC0, 0x4C, 0xF8, 0x09, 0x79, 0xC0, 0x4C, 0xF8, 0x09, 0x79, 0xC0, 0x00, 0xF8, 0x05, 0x79})));
}

TEST_F(XlBrushTest, SolidRectangleSendsTheColourSpaceEveryTimeAndTheGreyOnce) {
    RECTL r{100, 5, 90, 50};
    ASSERT_TRUE(pclxl::XL_FillSolidRect(0xFFFFFF, 0, &r, pdev_));
    ASSERT_TRUE(pclxl::XL_FillSolidRect(0xFFFFFF, 0, &r, pdev_));
    const Bytes box = Hex({0xE3, 0x64, 0x00, 0x05, 0x00, 0x5A, 0x00, 0x32, 0x00, 0xF8, 0x42, 0xA0});
    const Bytes space = Hex({0xC0, 0x01, 0xF8, 0x03, 0x6A});
    EXPECT_EQ(HexText(Written()), HexText(Cat({space, Hex({0xC0, 0xFF, 0xF8, 0x09, 0x63}), box, space, box})));
    EXPECT_FALSE(pclxl::XL_FillSolidRect(0, 0, nullptr, pdev_));
    EXPECT_TRUE(Written().empty());
}

TEST_F(XlBrushTest, Fill90RopPaintsWithTheBrushInForce) {
    RECTL r{1, 2, 3, 4};
    ASSERT_TRUE(pclxl::Fill90Rop(pdev_, &r, 0x5A));
    EXPECT_EQ(HexText(Written()), HexText(Hex({0xC0, 0x00, 0xF8, 0x05, 0x79, 0xE3, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00,
                                               0x04, 0x00, 0xF8, 0x42, 0xA0})));
    EXPECT_FALSE(pclxl::Fill90Rop(pdev_, nullptr, 0xF0));
    EXPECT_TRUE(Written().empty());
}

TEST_F(XlBrushTest, FillsInABandGoToThePageByTheBandOffset) {
    RECTL r{10, 20, 110, 220};
    ASSERT_TRUE(pclxl::XL_FillSolidRect(0, 0, &r, pdev_, 2200));
    ASSERT_TRUE(pclxl::Fill90Rop(pdev_, &r, 0xF0, 2200));
    ASSERT_TRUE(pclxl::XL_FillRectangle(pdev_, nullptr, &r, 0xF0, 1100));
    std::vector<std::int64_t> tops;
    for (const xlcheck::Operation& o : WrittenOps().operations) {
        if (const xlcheck::Value* box = o.Get(at::BoundingBox)) {
            tops.push_back(box->Int(1));
            EXPECT_EQ(box->Int(3) - box->Int(1), 200);
            EXPECT_EQ(box->Int(0), 10);
        }
    }
    EXPECT_EQ(tops, (std::vector<std::int64_t>{2220, 2220, 1120}));
}

struct PaletteCase {
    ULONG format;
    std::size_t colours;
    BYTE depth;
    std::size_t entries;
};

// Every indexed depth gets the palette its ColorDepth needs, whatever the
// size of the brush's colour table: padded with black, or cut.
TEST_F(XlBrushTest, PatternPaletteHasTwoToTheDepthEntries) {
    const PaletteCase cases[] = {
        {BMF_1BPP, 2, 0, 2},     {BMF_1BPP, 1, 0, 2},    {BMF_1BPP, 16, 0, 2},
        {BMF_4BPP, 16, 1, 16},   {BMF_4BPP, 3, 1, 16},   {BMF_4BPP, 200, 1, 16},
        {BMF_8BPP, 256, 2, 256}, {BMF_8BPP, 20, 2, 256}, {BMF_8BPP, 1, 2, 256},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.colours << " colours");
        std::vector<ULONG> table(c.colours);
        for (std::size_t i = 0; i < c.colours; ++i) {
            table[i] = 0x0000FF;  // grey 76
        }
        SURFOBJ* bits = Bitmap(SIZEL{8, 4}, c.format);
        BRUSHOBJ* pbo = Pattern(bits, Table(table));
        ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, pbo, 0xCC));
        xlcheck::Decoded d = WrittenOps();
        std::vector<std::uint8_t> palette = PaletteOf(d);
        ASSERT_EQ(palette.size(), c.entries);
        for (std::size_t i = 0; i < c.entries; ++i) {
            EXPECT_EQ(palette[i], i < c.colours ? 76 : 0) << i;
        }
        const xlcheck::Operation* begin = Find(d, op::BeginRastPattern);
        ASSERT_NE(begin, nullptr);
        EXPECT_EQ(begin->Get(at::ColorDepth)->Int(0), c.depth);
        EXPECT_EQ(begin->Get(at::ColorMapping)->Int(0), 1);
    }
    // Each of them is a stream the printer takes: the decoder checks the
    // palette against every pattern's depth.
    EndJob();
}

TEST_F(XlBrushTest, PaletteCountsOutsideOneTo256AreRefusedWithNothingWritten) {
    std::vector<ULONG> colours(257, 0xFFFFFF);
    EXPECT_TRUE(pclxl::PCL_SetPalette(pdev_, 256, colours.data()));
    EXPECT_EQ(PaletteOf(WrittenOps()).size(), 256u);
    EXPECT_TRUE(pclxl::PCL_SetPalette(pdev_, 2, colours.data()));
    EXPECT_EQ(PaletteOf(WrittenOps()).size(), 2u);
    EXPECT_FALSE(pclxl::PCL_SetPalette(pdev_, 257, colours.data()));
    EXPECT_FALSE(pclxl::PCL_SetPalette(pdev_, 0, colours.data()));
    EXPECT_FALSE(pclxl::PCL_SetPaletteForDepth(pdev_, 257, colours.data(), 2));
    EXPECT_FALSE(pclxl::PCL_SetPaletteForDepth(pdev_, 0, colours.data(), 2));
    EXPECT_FALSE(pclxl::PCL_SetPaletteForDepth(pdev_, 2, colours.data(), 3));
    EXPECT_TRUE(Written().empty());
}

TEST_F(XlBrushTest, AfterAPaletteTheNextSolidGreySendsThePlainGreySpaceAgain) {
    std::vector<ULONG> colours{0, 0xFFFFFF};
    ASSERT_TRUE(pclxl::PCL_SetRGBColor(pdev_, 0x000000));
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetBrushSource}));
    ASSERT_TRUE(pclxl::PCL_SetPalette(pdev_, 2, colours.data()));
    Written();
    ASSERT_TRUE(pclxl::PCL_SetRGBColor(pdev_, 0xFFFFFF));
    xlcheck::Decoded d = WrittenOps();
    ASSERT_EQ(d.Operators(), (std::vector<std::uint8_t>{op::SetColorSpace, op::SetBrushSource}));
    EXPECT_EQ(d.operations[0].Get(at::PaletteData), nullptr);
    ASSERT_TRUE(pclxl::PCL_SetRGBColor(pdev_, 0x000000));
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetBrushSource}));
}

// Grey bytes and grey pens read as indexes under a palette colour space:
// after a palette the plain grey space comes back before either.
TEST_F(XlBrushTest, DirectPatternsAndPensAfterAPaletteSendThePlainGreySpaceFirst) {
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Stripes(), 0xCC));
    Written();
    SURFOBJ* deep = Bitmap(SIZEL{2, 2}, BMF_24BPP);
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Pattern(deep, nullptr), 0xCC));
    xlcheck::Decoded d = WrittenOps();
    ASSERT_FALSE(d.operations.empty());
    EXPECT_EQ(d.operations[0].op, op::SetColorSpace);
    EXPECT_EQ(d.operations[0].Get(at::PaletteData), nullptr);
    EXPECT_EQ(d.operations[1].op, op::BeginRastPattern);

    ASSERT_TRUE(pclxl::XL_SetPenSource(pdev_, Stripes(), 0xCC));
    Written();
    ASSERT_TRUE(pclxl::SELECTPEN(pdev_, Solid(0), 0xCC));
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetColorSpace, op::SetPenSource}));
    ASSERT_TRUE(pclxl::SELECTPEN(pdev_, Solid(0), 0xCC));
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetPenSource}));
    EndJob();
}

TEST_F(XlBrushTest, OneBitPatternRealisesWithItsTableAndDownloadsIndexed) {
    BRUSHOBJ* pbo = Stripes();
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, pbo, 0xCC));
    const auto* brush = static_cast<const pclxl::DEVBRUSH*>(pbo->pvRbrush);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->cx, 8u);
    EXPECT_EQ(brush->cy, 8u);
    EXPECT_EQ(brush->ulColorDepth, 0u);
    EXPECT_EQ(brush->cjBits, 8u);
    EXPECT_EQ(brush->cPalette, 2u);
    EXPECT_EQ(brush->ulPaletteOffset, 8u + 33u);
    EXPECT_EQ(brush->ulPatternId, 10u);
    const auto* block = static_cast<const BYTE*>(pbo->pvRbrush);
    ULONG table[2];
    std::memcpy(table, block + brush->ulPaletteOffset, sizeof(table));
    EXPECT_EQ(table[0], 0xFFFFFFu);
    EXPECT_EQ(table[1], 0x000000u);
    // Bitmaps are bottom-up: the data still start with the top row.
    EXPECT_EQ(block[32], 0xFF);
    EXPECT_EQ(block[33], 0x00);

    const Bytes expected = Cat({
        Hex({0xC0, 0x01, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x02, 0x00, 0xFF, 0x00, 0xF8, 0x06, 0x6A}),
        Hex({0xC0, 0x01, 0xF8, 0x64, 0xC0, 0x00, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C, 0xC1, 0x08, 0x00, 0xF8, 0x6B,
             0xD1, 0x08, 0x00, 0x08, 0x00, 0xF8, 0x67, 0xC3, 0x0A, 0x00, 0xF8, 0x69, 0xC0, 0x02, 0xF8, 0x68, 0xB3}),
        Hex({0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x08, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8,
             0x65, 0xC0, 0x01, 0xF8, 0x6E, 0xC2, 0x08, 0x00, 0x00, 0x00, 0xF8, 0x6F, 0xB4}),
        Hex({0xFA, 0x08, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xB5}),
        Hex({0xC3, 0x0A, 0x00, 0xF8, 0x08, 0x63}),
    });
    EXPECT_EQ(HexText(Written()), HexText(expected));
    // The realisation is kept: the next selection downloads again without
    // realising anew.
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, pbo, 0xCC));
    EXPECT_EQ(standin::RealizeCalls(pbo), 1u);
    EXPECT_NE(Find(WrittenOps(), op::BeginRastPattern), nullptr);
}

TEST_F(XlBrushTest, PatternCopyDrawsThePatternAtThreeTimesItsSize) {
    BRUSHOBJ* pbo = Stripes();
    for (LONG rop : {0xF0, 0xCC, 0x5A}) {
        ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, pbo, rop));
        xlcheck::Decoded d = WrittenOps();
        const xlcheck::Operation* begin = Find(d, op::BeginRastPattern);
        ASSERT_NE(begin, nullptr);
        const LONG size = rop == 0xF0 ? 24 : 8;
        EXPECT_EQ(begin->Get(at::DestinationSize)->Int(0), size) << rop;
        EXPECT_EQ(begin->Get(at::DestinationSize)->Int(1), size) << rop;
    }
}

TEST_F(XlBrushTest, DeepPatternsBecomeDirectGreyBytes) {
    SURFOBJ* colour = Bitmap(SIZEL{3, 2}, BMF_24BPP);
    BYTE* top = standin::BitmapRow(colour, 0);
    // Stored blue, green, red: red, green, blue.
    const BYTE pixels[9] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00};
    std::memcpy(top, pixels, sizeof(pixels));
    SURFOBJ* wide = Bitmap(SIZEL{2, 1}, BMF_32BPP, true);
    const BYTE quads[8] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x7F};
    std::memcpy(standin::BitmapRow(wide, 0), quads, sizeof(quads));
    SURFOBJ* high = Bitmap(SIZEL{2, 1}, BMF_16BPP);
    // 5-5-5: white, then pure blue (low five bits) as the engine widens it.
    const BYTE words[4] = {0xFF, 0x7F, 0x1F, 0x00};
    std::memcpy(standin::BitmapRow(high, 0), words, sizeof(words));
    standin::XlateConfig widenConfig;
    widenConfig.flXlate = 0;
    widenConfig.iSrcType = PAL_BITFIELDS;
    XLATEOBJ* widen = Xlate(widenConfig);
    // The 16-bit pixels are device colours only through the translation.
    const BYTE blue = pclxl::GetGray(XLATEOBJ_iXlate(widen, 0x001F));
    ASSERT_NE(blue, pclxl::GetGray(0x001F));

    struct Case {
        BRUSHOBJ* brush;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {Pattern(colour, nullptr), {76, 153, 25, 0, 0, 0}},
        {Pattern(wide, nullptr), {255, 76}},
        {Pattern(high, widen), {pclxl::GetGray(XLATEOBJ_iXlate(widen, 0x7FFF)), blue}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, c.brush, 0xCC));
        const auto* brush = static_cast<const pclxl::DEVBRUSH*>(c.brush->pvRbrush);
        EXPECT_EQ(brush->ulColorDepth, 2u);
        EXPECT_EQ(brush->cPalette, 0u);
        xlcheck::Decoded d = WrittenOps();
        const xlcheck::Operation* begin = Find(d, op::BeginRastPattern);
        ASSERT_NE(begin, nullptr);
        EXPECT_EQ(begin->Get(at::ColorMapping)->Int(0), 0);
        EXPECT_EQ(begin->Get(at::ColorDepth)->Int(0), 2);
        const xlcheck::Operation* read = Find(d, op::ReadRastPattern);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->data, c.data);
    }
    EndJob();
}

TEST_F(XlBrushTest, BrushesThatCannotBeRealisedFailTheBrushAndWriteNothing) {
    // A 2-colour table on a 1-bpp pattern is fine; 257 entries are not.
    std::vector<ULONG> tooMany(257, 0);
    SURFOBJ* bits = Bitmap(SIZEL{8, 8}, BMF_1BPP);
    BRUSHOBJ* oversized = Pattern(bits, Table(tooMany));
    EXPECT_FALSE(pclxl::XL_SetBrushSource(pdev_, oversized, 0xCC));
    EXPECT_EQ(oversized->pvRbrush, nullptr);

    standin::ArmFault(standin::Fault::RealizationMemory, 1);
    EXPECT_FALSE(pclxl::XL_SetBrushSource(pdev_, Stripes(), 0xCC));
    standin::ClearFaults();

    standin::ArmFault(standin::Fault::RealizationRefused, 1);
    EXPECT_FALSE(pclxl::XL_SetPenSource(pdev_, Stripes(), 0xCC));
    standin::ClearFaults();

    RECTL r{0, 0, 10, 10};
    standin::ArmFault(standin::Fault::RealizationRefused, 1);
    BRUSHOBJ* refused = Stripes();
    Written();
    EXPECT_FALSE(pclxl::XL_FillRectangle(pdev_, refused, &r, 0xCC));
    // The pen was set before the brush failed; nothing was painted.
    EXPECT_EQ(Ops(), (std::vector<std::uint8_t>{op::SetPenSource, op::SetPenWidth}));
    standin::ClearFaults();
    EXPECT_TRUE(Written().empty());
}

TEST_F(XlBrushTest, RealizeBrushRefusesOtherDevicesAndFormats) {
    SURFOBJ* bits = Bitmap(SIZEL{8, 8}, BMF_1BPP);
    standin::BrushConfig config;
    config.target = pso_;
    config.pattern = bits;
    BRUSHOBJ* pbo = standin::CreateBrushObject(config);
    ASSERT_NE(pbo, nullptr);
    SURFOBJ foreign{};
    EXPECT_FALSE(DrvRealizeBrush(pbo, &foreign, bits, nullptr, nullptr, HS_DDI_MAX));
    EXPECT_FALSE(DrvRealizeBrush(pbo, nullptr, bits, nullptr, nullptr, HS_DDI_MAX));
    // An unknown format clears the realisation.
    SURFOBJ odd = *bits;
    odd.iBitmapFormat = 7;
    pbo->pvRbrush = BRUSHOBJ_pvAllocRbrush(pbo, 40);
    EXPECT_FALSE(DrvRealizeBrush(pbo, pso_, &odd, nullptr, nullptr, HS_DDI_MAX));
    EXPECT_EQ(pbo->pvRbrush, nullptr);
    // Rows wider than their stride would be read past the bits.
    SURFOBJ narrow = *bits;
    narrow.sizlBitmap.cx = 64;
    EXPECT_FALSE(DrvRealizeBrush(pbo, pso_, &narrow, nullptr, nullptr, HS_DDI_MAX));
    SURFOBJ tall = *bits;
    tall.sizlBitmap.cy = 9;
    EXPECT_FALSE(DrvRealizeBrush(pbo, pso_, &tall, nullptr, nullptr, HS_DDI_MAX));
    // Solid brushes need no realisation.
    BRUSHOBJ* solid = Solid(0x123456);
    EXPECT_TRUE(DrvRealizeBrush(solid, pso_, nullptr, nullptr, nullptr, HS_DDI_MAX));
    EXPECT_EQ(solid->pvRbrush, nullptr);
    EXPECT_TRUE(standin::DeleteBrushObject(pbo));
}

TEST_F(XlBrushTest, PatternWithoutAColourTableGetsAGreyRamp) {
    SURFOBJ* bits = Bitmap(SIZEL{8, 8}, BMF_4BPP);
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Pattern(bits, nullptr), 0xCC));
    std::vector<std::uint8_t> palette = PaletteOf(WrittenOps());
    ASSERT_EQ(palette.size(), 16u);
    EXPECT_EQ(palette.front(), 0);
    EXPECT_EQ(palette[1], 17);
    EXPECT_EQ(palette.back(), 255);
    EndJob();
}

TEST_F(XlBrushTest, PatternOf64KiBOrMoreSendsItsWholeLength) {
    SURFOBJ* bits = Bitmap(SIZEL{256, 256}, BMF_8BPP);
    std::vector<ULONG> table(256);
    for (ULONG i = 0; i < 256; ++i) {
        table[i] = i * 0x010101;
    }
    ASSERT_TRUE(pclxl::XL_SetBrushSource(pdev_, Pattern(bits, Table(table)), 0xCC));
    xlcheck::Decoded d = WrittenOps();
    const xlcheck::Operation* read = Find(d, op::ReadRastPattern);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Get(at::BlockByteLength)->Int(0), 65536);
    EXPECT_EQ(read->data.size(), 65536u);
    // Too large for the destination's uint16 at three times its size.
    SURFOBJ* wide = Bitmap(SIZEL{21846, 1}, BMF_8BPP);
    BRUSHOBJ* pbo = Pattern(wide, Table(table));
    EXPECT_FALSE(pclxl::XL_SetBrushSource(pdev_, pbo, 0xF0));
    EXPECT_TRUE(pclxl::XL_SetBrushSource(pdev_, pbo, 0xCC));
    EndJob();
}

TEST_F(XlBrushTest, HatchBrushesDrawThroughTheirEngineBitmap) {
    RECTL r{0, 0, 100, 100};
    ASSERT_TRUE(pclxl::XL_FillRectangle(pdev_, Hatch(HS_CROSS), &r, 0xF0));
    xlcheck::Decoded d = WrittenOps();
    ASSERT_NE(Find(d, op::BeginRastPattern), nullptr);
    EXPECT_EQ(PaletteOf(d), (std::vector<std::uint8_t>{255, 0}));
    EndJob();
}

// ---- Font cache ----------------------------------------------------------

TEST_F(XlBrushTest, FontCacheReportsOnlyChanges) {
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "Courier", 12.0f, 277), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "Courier", 12.0f, 277), 0);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "Courier", 10.0f, 277), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "Courier", 10.0f, 14), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "CourierB", 10.0f, 14), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "CourierB", 10.0f, 14), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "CourierB", nan, 14), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "CourierB", nan, 14), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, nullptr, 0.0f, 0), 1);
    EXPECT_EQ(pdev_->dm.dmPrivate.XL_STATE_CACHE.szFontName[0], 0);
    // A new page starts with no font known.
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "Courier", 12.0f, 277), 1);
    pclxl::ResetXLStateCache(pdev_);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "Courier", 12.0f, 277), 1);
}

TEST_F(XlBrushTest, FontCacheNeverReadsOrWritesPastItsField) {
    auto& cache = pdev_->dm.dmPrivate.XL_STATE_CACHE;
    // A caller's settings record may bring a name without its terminator.
    std::memset(cache.szFontName, 'A', sizeof(cache.szFontName));
    std::string longest(99, 'A');
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, longest.c_str(), 0.0f, 0), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, longest.c_str(), 0.0f, 0), 0);
    const LONG symbolSetAfter = cache.iSymbolSet;
    std::string tooLong(150, 'B');
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, tooLong.c_str(), 0.0f, 0), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, tooLong.c_str(), 0.0f, 0), 1);
    EXPECT_EQ(cache.iSymbolSet, symbolSetAfter);
    // Nothing that follows can match the name that could not be kept.
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "", 0.0f, 0), 1);
    EXPECT_EQ(pclxl::XL_CheckFontCache(pdev_, "", 0.0f, 0), 0);
}

TEST_F(XlBrushTest, ResetMarksEveryStateUnknown) {
    auto& cache = pdev_->dm.dmPrivate.XL_STATE_CACHE;
    std::memset(&cache, 0x11, sizeof(cache));
    pclxl::ResetXLStateCache(pdev_);
    EXPECT_EQ(cache.szFontName[0], 0);
    EXPECT_EQ(cache.iSymbolSet, 0);
    EXPECT_EQ(cache.fCharSize, 0.0f);
    EXPECT_EQ(cache.bCharBold, 0xFF);
    EXPECT_EQ(cache.bCharShear, 0xFF);
    EXPECT_EQ(cache.bWritingMode, 0xFF);
    EXPECT_EQ(cache.iCharAngle, -500);
    EXPECT_EQ(cache.fCharScaleX, 0.0f);
    EXPECT_EQ(cache.fCharScaleY, 0.0f);
    EXPECT_EQ(cache.sRop3, -1);
    EXPECT_EQ(cache.sGrayLevel, -1);
    EXPECT_EQ(cache.bClipKind, 255);
    // The reserved bytes and the last clip are left as they were.
    EXPECT_EQ(cache.bReserved1147, 0x11);
    EXPECT_EQ(cache.iClipUniq, 0x11111111u);
}

}  // namespace
