// DrvBitBlt, DrvStretchBlt and DrvCopyBits of the PCL XL driver: the ROP3
// classes, what each sends, the engine's share, and raster mode.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/ddi.h"
#include "pclxl/blits.h"
#include "pclxl/xl_wire.h"
#include "pclxl_page_model.h"
#include "platform/system.h"
#include "xl_draw_fixture.h"

namespace {

using namespace vdra::pclxl;
using xltest::B;
using xltest::Bytes;
using xltest::Cat;
using xltest::Hex;

TEST(XlRopClasses, EveryRop3FallsInOneClassOfTheRightSize) {
    std::array<int, 8> counts{};
    for (int r = 0; r < 256; ++r) {
        ++counts[static_cast<std::size_t>(ClassifyXlRop3(static_cast<BYTE>(r)))];
    }
    EXPECT_EQ(counts[static_cast<std::size_t>(XL_ROP_CLASS::Black)], 1);
    EXPECT_EQ(counts[static_cast<std::size_t>(XL_ROP_CLASS::White)], 1);
    EXPECT_EQ(counts[static_cast<std::size_t>(XL_ROP_CLASS::DestinationOnly)], 1);
    EXPECT_EQ(counts[static_cast<std::size_t>(XL_ROP_CLASS::DestinationInverted)], 1);
    EXPECT_EQ(counts[static_cast<std::size_t>(XL_ROP_CLASS::PatternCopy)], 1);
    EXPECT_EQ(counts[static_cast<std::size_t>(XL_ROP_CLASS::PatternDestination)], 11);
    EXPECT_EQ(counts[static_cast<std::size_t>(XL_ROP_CLASS::Source)], 12);
    EXPECT_EQ(counts[static_cast<std::size_t>(XL_ROP_CLASS::PatternSource)], 228);

    const std::vector<BYTE> patternDestination = {0x05, 0x0A, 0x0F, 0x50, 0x5A, 0x5F, 0xA0, 0xA5, 0xAF, 0xF5, 0xFA};
    for (BYTE r : patternDestination) {
        EXPECT_EQ(ClassifyXlRop3(r), XL_ROP_CLASS::PatternDestination) << int{r};
    }
    const std::vector<BYTE> source = {0x11, 0x22, 0x33, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xCC, 0xDD, 0xEE};
    for (BYTE r : source) {
        EXPECT_EQ(ClassifyXlRop3(r), XL_ROP_CLASS::Source) << int{r};
    }
    EXPECT_EQ(ClassifyXlRop3(0xF0), XL_ROP_CLASS::PatternCopy);
    EXPECT_EQ(ClassifyXlRop3(0xB8), XL_ROP_CLASS::PatternSource);
    EXPECT_EQ(ClassifyXlRop3(0xE2), XL_ROP_CLASS::PatternSource);
}

class XlBlitTest : public xltest::XlDrawTest {
protected:
    void SetUp() override {
        XlDrawTest::SetUp();
        standin::ResetFallbacks();
        trivial_ = Clip(standin::ClipConfig{});
    }
    void TearDown() override {
        standin::ResetFallbacks();
        XlDrawTest::TearDown();
    }

    BOOL Blit(SURFOBJ* src, RECTL target, ROP4 rop4, BRUSHOBJ* pbo = nullptr, CLIPOBJ* pco = nullptr,
              XLATEOBJ* pxlo = nullptr) {
        POINTL origin{0, 0};
        return DrvBitBlt(&device_, src, nullptr, pco != nullptr ? pco : trivial_, pxlo, &target, &origin, nullptr, pbo,
                         nullptr, rop4);
    }

    xlcheck::PageModel Model() {
        const xlcheck::Decoded decoded = Decode();
        EXPECT_TRUE(decoded.ok()) << decoded.Report();
        xlcheck::PageModel model = xlcheck::BuildPageModel(decoded);
        EXPECT_TRUE(model.ok()) << model.Report();
        return model;
    }

    SURFOBJ* White(LONG cx, LONG cy) {
        SURFOBJ* pso = Bitmap(cx, cy, BMF_24BPP);
        for (LONG y = 0; y < cy; ++y) {
            BYTE* row = standin::BitmapRow(pso, y);
            for (LONG i = 0; i < 3 * cx; ++i) {
                row[i] = 0xFF;
            }
        }
        return pso;
    }

    CLIPOBJ* trivial_ = nullptr;
};

const Bytes kSetRopCC = B({0xC0, 0xCC, 0xF8, 0x2C, 0x7B});
const Bytes kTxModes = B({0xC0, 0x00, 0xF8, 0x2D, 0x7C, 0xC0, 0x00, 0xF8, 0x2D, 0x78});

TEST_F(XlBlitTest, ASourceCopyOfWhiteRowsIsOneEncodedRowAfterRopModesAndClip) {
    ASSERT_TRUE(Blit(White(8, 2), RECTL{100, 200, 108, 202}, 0xCCCC));
    const Bytes expected = Cat({
        kSetRopCC,
        kTxModes,
        B({0x69}),
        B({0xC0, 0x01, 0xF8, 0x03, 0x6A}),
        B({0xD3, 0x64, 0x00, 0xC8, 0x00, 0xF8, 0x4C, 0x6B}),
        B({0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C,
           0xC1, 0x01, 0x00, 0xF8, 0x6B, 0xD1, 0x08, 0x00, 0x02, 0x00, 0xF8, 0x67, 0xB0}),
        B({0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x01, 0xF8,
           0x65, 0xC0, 0x04, 0xF8, 0x6E, 0xC2, 0x02, 0x00, 0x00, 0x00, 0xF8, 0x6F, 0xB1}),
        B({0xFA, 0x02, 0x00, 0x00, 0x00, 0xF9, 0xFF}),
        B({0xB2}),
    });
    EXPECT_EQ(Hex(Out()), Hex(expected));
    // Again: the ROP and the clip are cached, the modes are not.
    Clear();
    ASSERT_TRUE(Blit(White(8, 2), RECTL{100, 200, 108, 202}, 0xCCCC));
    const Bytes again = Out();
    ASSERT_GE(again.size(), 11u);
    EXPECT_EQ(Hex(Bytes(again.begin(), again.begin() + 11)), Hex(Cat({kTxModes, B({0xC0})})));
}

TEST_F(XlBlitTest, AMaskGoesToTheEngineWithNothingSent) {
    ASSERT_TRUE(Blit(White(4, 4), RECTL{0, 0, 4, 4}, 0xAACC));
    ASSERT_EQ(standin::FallbackCalls().size(), 1u);
    EXPECT_EQ(standin::FallbackCalls()[0].rop4, 0xAACCu);
    EXPECT_TRUE(Out().empty());
}

TEST_F(XlBlitTest, AnUnchangedDestinationSendsItsStateButDrawsNothing) {
    ASSERT_TRUE(Blit(nullptr, RECTL{0, 0, 4, 4}, 0xAAAA));
    EXPECT_EQ(Hex(Out()), Hex(Cat({B({0xC0, 0xAA, 0xF8, 0x2C, 0x7B}), kTxModes, B({0x69})})));
    EXPECT_TRUE(standin::FallbackCalls().empty());
}

TEST_F(XlBlitTest, AnInvertedDestinationIsTheEngines) {
    ASSERT_TRUE(Blit(nullptr, RECTL{0, 0, 4, 4}, 0x5555));
    ASSERT_EQ(standin::FallbackCalls().size(), 1u);
    EXPECT_EQ(standin::FallbackCalls()[0].kind, standin::FallbackKind::BitBlt);
}

TEST_F(XlBlitTest, BlacknessAndWhitenessFillUnderTheirOwnRop) {
    for (ROP4 rop4 : {0x0000u, 0xFFFFu}) {
        Clear();
        ASSERT_TRUE(Blit(nullptr, RECTL{10, 20, 110, 220}, rop4));
        const xlcheck::PageModel model = Model();
        ASSERT_EQ(model.shapes.size(), 1u);
        const xlcheck::ShapeMark& fill = model.shapes[0];
        EXPECT_EQ(fill.rop, rop4 & 0xFF);
        EXPECT_EQ(fill.brush.kind, xlcheck::Paint::Kind::Grey);
        EXPECT_EQ(fill.brush.grey, rop4 == 0 ? 0 : 255);
        EXPECT_EQ(fill.pen.kind, xlcheck::Paint::Kind::Null);
        EXPECT_TRUE(model.images.empty());
    }
}

TEST_F(XlBlitTest, PatternAndSourceSetsTheBrushBeforeTheImage) {
    BRUSHOBJ brush{};
    brush.iSolidColor = 0x000000FF;
    ASSERT_TRUE(Blit(White(4, 4), RECTL{0, 0, 4, 4}, 0xB8B8, &brush));
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].rop, 0xB8);
    EXPECT_EQ(model.images[0].brush.grey, 76);
    // The brush applies the ROP: where the source is white, 0xB8 keeps the
    // destination (white here); the page stays white.
    const xlcheck::Raster page = xlcheck::RenderPage(model, 0, 8, 8);
    EXPECT_EQ(page.At(1, 1), 255);
}

TEST_F(XlBlitTest, PatternAndDestinationIsABrushAndARectangleWithoutImage) {
    BRUSHOBJ brush{};
    brush.iSolidColor = 0x00FFFFFF;
    ASSERT_TRUE(Blit(nullptr, RECTL{2, 3, 6, 7}, 0x5A5A, &brush));
    const xlcheck::PageModel model = Model();
    EXPECT_TRUE(model.images.empty());
    ASSERT_EQ(model.shapes.size(), 1u);
    EXPECT_EQ(model.shapes[0].kind, xlcheck::ShapeMark::Kind::Rectangle);
    EXPECT_EQ(model.shapes[0].rop, 0x5A);
    // White XOR a white destination: black inside, white outside.
    const xlcheck::Raster page = xlcheck::RenderPage(model, 0, 10, 10);
    EXPECT_EQ(page.At(2, 3), 0);
    EXPECT_EQ(page.At(5, 6), 0);
    EXPECT_EQ(page.At(6, 6), 255);
}

TEST_F(XlBlitTest, CopyBitsFromTheDeviceErasesAndToABitmapIsRefused) {
    RECTL target{0, 0, 10, 10};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvCopyBits(&device_, &device_, nullptr, nullptr, &target, &origin));
    ASSERT_EQ(standin::FallbackCalls().size(), 1u);
    EXPECT_EQ(standin::FallbackCalls()[0].kind, standin::FallbackKind::EraseSurface);
    EXPECT_EQ(standin::FallbackCalls()[0].color, 0xFFFFFFFFu);

    SURFOBJ* bitmap = White(10, 10);
    SetLastError(0);
    EXPECT_FALSE(DrvCopyBits(bitmap, White(10, 10), nullptr, nullptr, &target, &origin));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Out().empty());
}

TEST_F(XlBlitTest, CopyBitsSendsNoModesAndAStretchReportsAFailedImage) {
    RECTL target{0, 0, 4, 4};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvCopyBits(&device_, White(4, 4), nullptr, nullptr, &target, &origin));
    const xlcheck::Decoded decoded = Decode();
    for (const xlcheck::Operation& o : decoded.operations) {
        EXPECT_NE(o.op, op::SetSourceTxMode);
        EXPECT_NE(o.op, op::SetPaintTxMode);
    }
    const Bytes out = Out();
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 5)), Hex(kSetRopCC));

    SURFOBJ odd = *White(4, 4);
    odd.iBitmapFormat = 7;
    RECTL src{0, 0, 4, 4};
    EXPECT_FALSE(DrvStretchBlt(&device_, &odd, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &src, nullptr, 0));
    EXPECT_EQ(Pdev()->bStretchBlt, 0);
}

TEST_F(XlBlitTest, AStretchScalesTheSourceOntoTheTarget) {
    SURFOBJ* pso = Bitmap(2, 2, BMF_8BPP, true);
    standin::BitmapRow(pso, 0)[0] = 1;
    RECTL target{10, 10, 30, 30};
    RECTL src{0, 0, 2, 2};
    ASSERT_TRUE(DrvStretchBlt(&device_, pso, nullptr, trivial_, Table({0, 0xFFFFFF}), nullptr, nullptr, &target, &src,
                              nullptr, 0));
    const xlcheck::PageModel model = Model();
    const xlcheck::Raster page = xlcheck::RenderPage(model, 0, 40, 40);
    EXPECT_EQ(page.At(10, 10), 255);
    EXPECT_EQ(page.At(19, 19), 255);
    EXPECT_EQ(page.At(20, 10), 0);
    EXPECT_EQ(page.At(29, 29), 0);
}

TEST_F(XlBlitTest, InRasterModeFillsAndClipsGoToThePage) {
    Pdev()->dm.dmPrivate.iGraphicsMode = 1;
    Pdev()->rclBand = RECTL{0, 2200, 5100, 3300};
    standin::ClipConfig config;
    config.iDComplexity = DC_RECT;
    config.rclBounds = RECTL{0, 0, 50, 50};
    ASSERT_TRUE(Blit(nullptr, RECTL{10, 10, 20, 20}, 0x0000, nullptr, Clip(config)));
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.shapes.size(), 1u);
    EXPECT_EQ(model.shapes[0].clip.box[1], 2200);
    EXPECT_EQ(model.shapes[0].clip.box[3], 2250);
    const xlcheck::Raster page = xlcheck::RenderPage(model, 0, 100, 2300);
    EXPECT_EQ(page.At(10, 2210), 0);
    EXPECT_EQ(page.At(10, 10), 255);
}

TEST_F(XlBlitTest, InRasterModeAComplexClipIsCutIntoImagesWithoutItsPath) {
    Pdev()->dm.dmPrivate.iGraphicsMode = 1;
    Pdev()->rclBand = RECTL{0, 1100, 5100, 2200};
    standin::ClipConfig config;
    config.iDComplexity = DC_COMPLEX;
    config.rects = {RECTL{0, 0, 2, 4}, RECTL{2, 2, 4, 4}};
    ASSERT_TRUE(Blit(White(4, 4), RECTL{0, 0, 4, 4}, 0xCCCC, nullptr, Clip(config)));
    const xlcheck::Decoded decoded = Decode();
    for (const xlcheck::Operation& o : decoded.operations) {
        EXPECT_NE(o.op, op::SetClipReplace);
    }
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 2u);
    EXPECT_EQ(model.images[0].y, 1100);
    EXPECT_EQ(model.images[1].y, 1102);
    EXPECT_EQ(model.images[1].x, 2);
}

TEST_F(XlBlitTest, CopyBitsInRasterModeSetsTheCopyRop) {
    Pdev()->dm.dmPrivate.iGraphicsMode = 1;
    Pdev()->dm.dmPrivate.XL_STATE_CACHE.sRop3 = 0xE2;
    RECTL target{0, 0, 4, 4};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvCopyBits(&device_, White(4, 4), nullptr, nullptr, &target, &origin));
    const Bytes out = Out();
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 5)), Hex(kSetRopCC));
}

}  // namespace
