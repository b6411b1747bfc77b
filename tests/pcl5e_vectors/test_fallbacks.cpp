// The engine's own drawing in the stand-in: ROP3 arithmetic, blits,
// stretches and erasing on engine bitmaps, and drawing on the device through
// the driver's DrvCopyBits.
#include <gtest/gtest.h>

#include <set>

#include "page_ink.h"
#include "platform/engine.h"
#include "vector_fixture.h"

namespace {

using vectors::VectorTest;

// A ROP3 code is its own truth table: the result bit for pattern P, source S and destination D is
// bit 4P + 2S + D of the code. The test rebuilds each of the 256 results this way, one colour bit
// at a time, and compares it with ApplyRop3.
TEST(Rop3Arithmetic, EveryCodeBitByBit) {
    const ULONG p = 0x00F0CC;
    const ULONG s = 0x3C5AAA;
    const ULONG d = 0x0FF055;
    for (int rop = 0; rop < 256; ++rop) {
        ULONG expected = 0;
        for (int bit = 0; bit < 24; ++bit) {
            // P=1, S=0, D=1 gives index 5, so a result bit of 1 needs bit 5 of the code. 0xCC has
            // bits 2, 3, 6 and 7 set, exactly the indices where S is 1, which is why it is the
            // plain source copy checked below.
            const int index = static_cast<int>((((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1));
            expected |= static_cast<ULONG>((rop >> index) & 1) << bit;
        }
        EXPECT_EQ(standin::ApplyRop3(static_cast<BYTE>(rop), p, s, d), expected) << rop;
    }
    EXPECT_EQ(standin::ApplyRop3(0xCC, p, s, d), s);
    EXPECT_EQ(standin::ApplyRop3(0xF0, p, s, d), p);
    EXPECT_EQ(standin::ApplyRop3(0x5A, p, s, d), p ^ d);
}

class RenderTest : public VectorTest {
protected:
    // Render mode is chosen after the base set-up so that it is the mode in force when the test
    // body runs. Eng calls then change the bitmaps, which the tests read back pixel by pixel.
    void SetUp() override {
        VectorTest::SetUp();
        standin::SetFallbackMode(standin::FallbackMode::Render);
    }

    // A 20 by 20 bitmap filled with one known colour, so that a pixel the engine should not have
    // touched can be told from one it drew.
    SURFOBJ* Canvas(ULONG color) {
        SURFOBJ* pso = Bitmap(SIZEL{20, 20}, BMF_24BPP);
        for (LONG y = 0; y < 20; ++y) {
            for (LONG x = 0; x < 20; ++x) {
                standin::WriteBitmapColor(pso, x, y, color);
            }
        }
        return pso;
    }
};

TEST_F(RenderTest, BlitsRunTheOperationInsideTheClip) {
    SURFOBJ* canvas = Canvas(0x00FF00);
    // A 1-bit source: its left half index 1, shown as red.
    SURFOBJ* src = Bitmap(SIZEL{8, 8}, BMF_1BPP);
    for (LONG y = 0; y < 8; ++y) {
        *standin::BitmapRow(src, y) = 0xF0;
    }
    standin::XlateConfig table;
    table.flXlate = XO_TABLE;
    table.iSrcType = PAL_INDEXED;
    table.table = {0xFFFFFF, 0x0000FF};
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {{0, 0, 6, 20}, {8, 0, 20, 20}});
    RECTL target{2, 2, 10, 10};
    POINTL origin{0, 0};
    EXPECT_TRUE(
        EngBitBlt(canvas, src, nullptr, pco, Xlate(table), &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 2, 2), 0x0000FFu) << "source index 1";
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 9, 9), 0xFFFFFFu) << "source index 0";
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 6, 5), 0x00FF00u) << "outside the clip";
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 10, 5), 0x00FF00u) << "outside the target";
    EXPECT_TRUE(standin::FallbackCalls().empty()) << "a played job keeps no log";

    // Pattern inversion with a solid brush, and a mask choosing between the
    // foreground and background operations.
    BRUSHOBJ* brush = Solid(0x0000FF);
    RECTL all{0, 0, 20, 20};
    EXPECT_TRUE(EngBitBlt(canvas, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush, nullptr, 0x5A5A));
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 15, 15), 0x00FFFFu);
    SURFOBJ* mask = Bitmap(SIZEL{20, 20}, BMF_1BPP);
    *standin::BitmapRow(mask, 0) = 0x80;
    POINTL maskAt{0, 0};
    EXPECT_TRUE(EngBitBlt(canvas, nullptr, mask, nullptr, nullptr, &all, nullptr, &maskAt, nullptr, nullptr, 0xAA00));
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 0, 0), 0x000000u) << "mask set: the foreground, blackness";
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 1, 0), 0x00FFFFu) << "mask clear: the background, no change";
}

TEST_F(RenderTest, BlitsTileHatchAndPatternBrushesFromTheBrushOrigin) {
    SURFOBJ* canvas = Canvas(0x00FF00);
    RECTL all{0, 0, 20, 20};
    // The cross: row 3 and column 3 of each 8 x 8 cell, black on white.
    EXPECT_TRUE(EngBitBlt(canvas, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, Hatch(HS_CROSS), nullptr,
                          0xF0F0));
    for (LONG y = 0; y < 20; ++y) {
        for (LONG x = 0; x < 20; ++x) {
            const bool line = x % 8 == 3 || y % 8 == 3;
            ASSERT_EQ(standin::ReadBitmapColor(canvas, x, y), line ? 0x000000u : 0xFFFFFFu) << x << "," << y;
        }
    }
    // Moved by the origin.
    POINTL origin{1, 2};
    EXPECT_TRUE(EngBitBlt(canvas, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, Hatch(HS_CROSS), &origin,
                          0xF0F0));
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 4, 0), 0x000000u);
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 0, 5), 0x000000u);
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 3, 0), 0xFFFFFFu);
    // XOR of a pattern of black and white rows over white: its white rows
    // turn the white over, its black rows leave it.
    SURFOBJ* white = Canvas(0xFFFFFF);
    EXPECT_TRUE(
        EngBitBlt(white, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, Pattern(), nullptr, 0x5A5A));
    for (LONG y = 0; y < 20; ++y) {
        ASSERT_EQ(standin::ReadBitmapColor(white, 7, y), y % 2 == 0 ? 0xFFFFFFu : 0x000000u) << "row " << y;
    }
}

TEST_F(RenderTest, StretchesToTheNearestPixelAndMirrors) {
    SURFOBJ* src = Bitmap(SIZEL{2, 2}, BMF_24BPP, true);
    standin::WriteBitmapColor(src, 0, 0, 0x000001);
    standin::WriteBitmapColor(src, 1, 0, 0x000002);
    standin::WriteBitmapColor(src, 0, 1, 0x000003);
    standin::WriteBitmapColor(src, 1, 1, 0x000004);
    SURFOBJ* canvas = Canvas(0xFFFFFF);
    RECTL source{0, 0, 2, 2};
    // Doubling 2 by 2 to 4 by 4 turns each source pixel into a 2 by 2 block: (1,1) still shows
    // source (0,0), (2,1) moves on to (1,0), and (4,4) lies past the exclusive corner.
    RECTL target{0, 0, 4, 4};
    EXPECT_TRUE(EngStretchBlt(canvas, src, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr, 3));
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 1, 1), 1u);
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 2, 1), 2u);
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 3, 3), 4u);
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 4, 4), 0xFFFFFFu);
    // Top below bottom asks for a vertical mirror. The rows covered are still 10 to 13, so row 10
    // shows source row 1 and row 13 shows source row 0.
    RECTL flipped{10, 14, 14, 10};
    EXPECT_TRUE(EngStretchBlt(canvas, src, nullptr, nullptr, nullptr, nullptr, nullptr, &flipped, &source, nullptr, 3));
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 10, 10), 3u) << "the bottom row on top";
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 13, 13), 2u);
}

TEST_F(RenderTest, ErasingIsCutToTheBitmap) {
    SURFOBJ* canvas = Canvas(0x123456);
    // The rectangle passes the top and right edges, leaving columns 15 to 19 of rows 0 to 2.
    // Writing it uncut would run outside the bitmap's memory.
    RECTL rect{15, -5, 40, 3};
    EXPECT_TRUE(EngEraseSurface(canvas, &rect, 0xFFFFFFFF));
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 15, 0), 0xFFFFFFu);
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 19, 2), 0xFFFFFFu);
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 14, 0), 0x123456u);
    EXPECT_EQ(standin::ReadBitmapColor(canvas, 15, 3), 0x123456u);
    SURFOBJ* bits = Bitmap(SIZEL{16, 1}, BMF_1BPP);
    // Pixels 3 and 4 share one byte, as bits 0x10 and 0x08, hence 0x18; their neighbours in the
    // byte must stay clear.
    RECTL two{3, 0, 5, 1};
    EXPECT_TRUE(EngEraseSurface(bits, &two, 0xFFFFFFFF));
    EXPECT_EQ(standin::BitmapRow(bits, 0)[0], 0x18);
}

class RasterRenderTest : public RenderTest {
protected:
    // The raster flag is set before the base set-up so that the set-up runs with it. The device
    // fields come afterwards, since pdev_ is used as the base set-up leaves it.
    void SetUp() override {
        raster_ = true;
        RenderTest::SetUp();
        pdev_->StateCache.bInHPGL2 = 0;
        // The band starts at page row 1100, so surface row y is expected at page row 1100 + y.
        pdev_->rclBand = RECTL{0, 1100, static_cast<LONG>(pdev_->ulHorzRes), 2200};
        pdev_->ptlBandOrigin = POINTL{0, 1100};
    }
};

TEST_F(RasterRenderTest, OnTheDeviceTheDriverCopiesTheBitmapToTheBand) {
    RECTL target{10, 10, 20, 20};
    EXPECT_TRUE(
        EngBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, Solid(0), nullptr, 0xF0F0));
    page_ink::InkPage ink = page_ink::ReadInk(Written()).pages.front();
    EXPECT_EQ(ink.raster_images, 1);
    // The 10 by 10 target gives 100 dots from (10,1110) to (19,1119). MostTimes being 1 shows that
    // no dot was sent twice.
    EXPECT_EQ(ink.dots.size(), 100u);
    EXPECT_TRUE(ink.Inked(10, 1110));
    EXPECT_TRUE(ink.Inked(19, 1119));
    EXPECT_EQ(ink.MostTimes(), 1);
}

TEST_F(RasterRenderTest, SourcesWithoutATranslationAreInDeviceColours) {
    // A 24-bpp source of red columns (0 to 11) and blue ones (12 to 23):
    // device colours, red first, under no translation or a trivial one;
    // blue first under the red-blue exchange.
    auto source = [&](bool blueFirst) {
        SURFOBJ* pso = Bitmap(SIZEL{24, 12}, BMF_24BPP);
        for (LONG y = 0; y < 12; ++y) {
            for (LONG x = 0; x < 24; ++x) {
                BYTE* p = standin::BitmapRow(pso, y) + 3 * x;
                p[(x < 12) != blueFirst ? 0 : 2] = 0xFF;
            }
        }
        return pso;
    };
    standin::XlateConfig trivial;
    standin::XlateConfig swap;
    swap.flXlate = 0;
    swap.iSrcType = PAL_BGR;
    const struct {
        const char* name;
        XLATEOBJ* xlate;
        bool blueFirst;
    } cases[] = {{"none", nullptr, false}, {"trivial", Xlate(trivial), false}, {"exchange", Xlate(swap), true}};
    RECTL target{30, 40, 54, 52};
    POINTL origin{0, 0};
    RECTL whole{0, 0, 24, 12};
    for (const auto& c : cases) {
        SURFOBJ* src = source(c.blueFirst);
        ASSERT_TRUE(
            EngBitBlt(pso_, src, nullptr, nullptr, c.xlate, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
        const std::string blit = Written();
        ASSERT_TRUE(EngStretchBlt(pso_, src, nullptr, nullptr, c.xlate, nullptr, nullptr, &target, &whole, nullptr, 3));
        const std::string stretch = Written();
        using DotSet = std::set<std::pair<int, int>>;
        DotSet expected;
        for (int y = 1140; y < 1152; ++y) {
            for (int x = 30; x < 54; ++x) {
                const int grey = x - 30 < 12 ? 76 : 25;
                if (grey < pdev_->DitherThresholds[(y % 12) * 12 + x % 12]) {
                    expected.insert({x, y});
                }
            }
        }
        for (const auto& [call, bytes] : {std::pair{"blit", blit}, std::pair{"stretch", stretch}}) {
            const std::vector<std::pair<int, int>> dots = page_ink::ReadInk(bytes).pages.front().Dots();
            EXPECT_EQ(DotSet(dots.begin(), dots.end()), expected) << c.name << ", " << call;
        }
    }
}

// White has to be sent as an image even though it inks nothing, hence one raster image with no
// dots.
TEST_F(RenderTest, ErasingTheDeviceSendsAWhiteImage) {
    RECTL rect{0, 0, 8, 8};
    EXPECT_TRUE(EngEraseSurface(pso_, &rect, 0xFFFFFFFF));
    page_ink::InkPage ink = page_ink::ReadInk(Written()).pages.front();
    EXPECT_EQ(ink.raster_images, 1);
    EXPECT_TRUE(ink.dots.empty());
}

// A rectangle wholly off the surface counts as success and writes no bytes.
TEST_F(RenderTest, NothingLeftToDrawIsDone) {
    RECTL outside{-50, -50, -10, -10};
    EXPECT_TRUE(EngEraseSurface(pso_, &outside, 0xFFFFFFFF));
    EXPECT_EQ(Written(), "");
}

}  // namespace
