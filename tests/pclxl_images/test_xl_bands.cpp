// Raster mode of the PCL XL driver: the band walk of a page, and bitmaps
// copied into a band moved to the page, one image per clip piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "pclxl/band_drawing.h"
#include "pclxl/pdev.h"
#include "pclxl/xl_wire.h"
#include "pclxl_page_model.h"
#include "xl_draw_fixture.h"

namespace {

using namespace vdra::pclxl;
using xltest::Hex;

// ---- The band walk -----------------------------------------------------------------

class XlBandWalkTest : public testsupport::FrameTest {
protected:
    void TearDown() override {
        if (hsurf_ != nullptr) {
            DrvDisableSurface(pdevs_.front());
        }
        FrameTest::TearDown();
    }

    HSURF hsurf_ = nullptr;
};

TEST_F(XlBandWalkTest, EveryPageGetsABandAtOrBelowItsEndAndIsSentOnce) {
    struct Case {
        ULONG height;
        std::vector<LONG> tops;
    };
    const Case cases[] = {
        {6400, {0, 1100, 2200, 3300, 4400, 5500, 6600}},
        {6600, {0, 1100, 2200, 3300, 4400, 5500, 6600}},
        {1100, {0, 1100}},
        {1, {0, 1100}},
    };
    vdra::DRIVER_DEVMODE user = testsupport::DefaultUserDevmode();
    user.dmPrivate.iGraphicsMode = 1;
    DHPDEV dhpdev = Enable(&user.dmPublic);
    ASSERT_NE(dhpdev, nullptr);
    hsurf_ = DrvEnableSurface(dhpdev);
    SURFOBJ* pso = standin::SurfaceObject(hsurf_);
    auto* pdev = PdevOf(vdra::CoreOf(dhpdev));
    std::u16string name = u"bands";
    ASSERT_TRUE(DrvStartDoc(pso, name.data(), 1));
    std::size_t pages = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(DrvStartPage(pso));
        pdev->ulVertRes = c.height;
        POINTL origin{};
        ASSERT_TRUE(DrvStartBanding(pso, &origin));
        std::vector<LONG> tops{origin.y};
        for (int guard = 0; guard < 100; ++guard) {
            ASSERT_TRUE(DrvNextBand(pso, &origin));
            if (origin.x == -1) {
                break;
            }
            EXPECT_EQ(pdev->rclBand.top, origin.y);
            tops.push_back(origin.y);
        }
        EXPECT_EQ(origin.y, -1);
        EXPECT_EQ(tops, c.tops) << "height " << c.height;
        EXPECT_EQ(pdev->rclBand.top, 0);
        EXPECT_EQ(pdev->rclBand.bottom, vdra::BAND_HEIGHT);
        ++pages;
        pdev->ulVertRes = 6600;
    }
    ASSERT_TRUE(DrvEndDoc(pso, 0));
    const std::vector<BYTE> job = standin::JobBytes(job_);
    const xlcheck::Decoded decoded = xlcheck::DecodeJob(job);
    EXPECT_TRUE(decoded.ok()) << decoded.Report();
    EXPECT_EQ(decoded.pages, pages);
}

// ---- Bitmaps into a band -------------------------------------------------------------

class XlBandImageTest : public xltest::XlDrawTest {
protected:
    void SetUp() override {
        XlDrawTest::SetUp();
        Pdev()->dm.dmPrivate.iGraphicsMode = 1;
        source_ = Bitmap(100, 100, BMF_8BPP, true);
        // Row y of the source holds the value y: a piece's source rows can
        // be read off its pixels.
        for (LONG y = 0; y < 100; ++y) {
            BYTE* row = standin::BitmapRow(source_, y);
            for (LONG x = 0; x < 100; ++x) {
                row[x] = static_cast<BYTE>(y);
            }
        }
        std::vector<ULONG> ramp(256);
        for (ULONG i = 0; i < 256; ++i) {
            ramp[i] = i * 0x010101;
        }
        ramp_ = Table(ramp);
    }

    void InBand(LONG top) {
        Pdev()->rclBand = RECTL{0, top, 5100, top + vdra::BAND_HEIGHT};
        Pdev()->ptlBandOrigin = POINTL{0, top};
    }

    xlcheck::PageModel Model() {
        const xlcheck::Decoded decoded = Decode();
        EXPECT_TRUE(decoded.ok()) << decoded.Report();
        xlcheck::PageModel model = xlcheck::BuildPageModel(decoded);
        EXPECT_TRUE(model.ok()) << model.Report();
        return model;
    }

    SURFOBJ* source_ = nullptr;
    XLATEOBJ* ramp_ = nullptr;
};

TEST_F(XlBandImageTest, ARectangleClipAndTheImageMoveDownByTheBand) {
    InBand(2200);
    standin::ClipConfig config;
    config.iDComplexity = DC_RECT;
    config.rclBounds = RECTL{10, 20, 60, 70};
    CLIPOBJ* pco = Clip(config);
    RECTL dest{0, 0, 100, 100};
    POINTL src{0, 0};
    ASSERT_TRUE(DownLoadSurface(source_, pco, ramp_, &dest, &src, nullptr, Pdev()));
    const xlcheck::Decoded decoded = Decode();
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    const xlcheck::ImageMark& image = model.images[0];
    EXPECT_EQ(image.clip.kind, xlcheck::ClipState::Kind::Rectangle);
    EXPECT_EQ(image.clip.box[0], 10);
    EXPECT_EQ(image.clip.box[1], 2220);
    EXPECT_EQ(image.clip.box[2], 60);
    EXPECT_EQ(image.clip.box[3], 2270);
    // Only what the clip lets show: its rows 20 to 69 of the source.
    EXPECT_EQ(image.x, 10);
    EXPECT_EQ(image.y, 2220);
    EXPECT_EQ(image.pixels.height, 50u);
    EXPECT_EQ(image.pixels.At(0, 0), 20);
    // The same clip again is not sent again.
    Clear();
    ASSERT_TRUE(DownLoadSurface(source_, pco, ramp_, &dest, &src, nullptr, Pdev()));
    EXPECT_EQ(Decode().Operators().front(), op::SetColorSpace);
}

TEST_F(XlBandImageTest, AComplexClipSendsOneImagePerPieceThatMeetsTheTarget) {
    InBand(1100);
    standin::ClipConfig config;
    config.iDComplexity = DC_COMPLEX;
    config.rects = {RECTL{0, 0, 50, 10}, RECTL{50, 40, 100, 50}, RECTL{300, 300, 400, 400}};
    CLIPOBJ* pco = Clip(config);
    RECTL dest{0, 0, 100, 100};
    POINTL src{0, 0};
    ASSERT_TRUE(DownLoadSurface(source_, pco, ramp_, &dest, &src, nullptr, Pdev()));
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 2u);
    // The printer's clip is the page: each piece is cut already.
    EXPECT_EQ(model.images[0].clip.kind, xlcheck::ClipState::Kind::Page);
    EXPECT_EQ(model.images[0].y, 1100);
    EXPECT_EQ(model.images[0].pixels.At(0, 0), 0);
    EXPECT_EQ(model.images[1].x, 50);
    EXPECT_EQ(model.images[1].y, 1140);
    EXPECT_EQ(model.images[1].pixels.At(0, 0), 40);
}

TEST_F(XlBandImageTest, AStretchCutToItsLowerHalfTakesTheLowerHalfOfTheSource) {
    InBand(1100);
    Pdev()->bStretchBlt = 1;
    standin::ClipConfig config;
    config.iDComplexity = DC_COMPLEX;
    config.rects = {RECTL{0, 100, 200, 200}};
    CLIPOBJ* pco = Clip(config);
    RECTL dest{0, 0, 200, 200};
    RECTL src{0, 0, 100, 100};
    ASSERT_TRUE(DownLoadSurface(source_, pco, ramp_, &dest, nullptr, &src, Pdev()));
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].y, 1200);
    EXPECT_EQ(model.images[0].destHeight, 100u);
    EXPECT_EQ(model.images[0].pixels.height, 50u);
    EXPECT_EQ(model.images[0].pixels.At(0, 0), 50);
}

TEST_F(XlBandImageTest, AnUpsideDownStretchKeepsItsTurnInEachPiece) {
    InBand(0);
    Pdev()->bStretchBlt = 1;
    standin::ClipConfig config;
    config.iDComplexity = DC_COMPLEX;
    config.rects = {RECTL{0, 0, 100, 50}, RECTL{0, 50, 100, 100}};
    CLIPOBJ* pco = Clip(config);
    // Source rows 0 to 99 onto target rows 99 down to 0.
    RECTL dest{0, 100, 100, 0};
    RECTL src{0, 0, 100, 100};
    ASSERT_TRUE(DownLoadSurface(source_, pco, ramp_, &dest, nullptr, &src, Pdev()));
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 2u);
    // The upper piece shows the source's lower half, its last row first.
    EXPECT_EQ(model.images[0].y, 0);
    EXPECT_EQ(model.images[0].pixels.At(0, 0), 99);
    EXPECT_EQ(model.images[1].y, 50);
    EXPECT_EQ(model.images[1].pixels.At(0, 0), 49);
    const xlcheck::Raster page = xlcheck::RenderPage(model, 0, 100, 100);
    EXPECT_EQ(page.At(5, 0), 99);
    EXPECT_EQ(page.At(5, 99), 0);
}

TEST_F(XlBandImageTest, ATargetReachingPastTheBandSendsOnlyTheBandsPart) {
    InBand(1100);
    RECTL dest{0, 1050, 100, 1150};
    POINTL src{0, 0};
    ASSERT_TRUE(DownLoadSurface(source_, nullptr, ramp_, &dest, &src, nullptr, Pdev()));
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    // The clip is the target on the page; the image only the band's rows.
    EXPECT_EQ(model.images[0].clip.box[1], 2150);
    EXPECT_EQ(model.images[0].clip.box[3], 2250);
    EXPECT_EQ(model.images[0].y, 2150);
    EXPECT_EQ(model.images[0].pixels.height, 50u);
    EXPECT_EQ(model.images[0].pixels.At(0, 49), 49);
}

TEST_F(XlBandImageTest, ASinglePointSourceTakesTheTargetsFullSize) {
    InBand(0);
    RECTL dest{0, 0, 1, 1};
    POINTL src{99, 99};
    ASSERT_TRUE(DownLoadSurface(source_, nullptr, ramp_, &dest, &src, nullptr, Pdev()));
    const xlcheck::PageModel model = Model();
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].pixels.width, 1u);
    EXPECT_EQ(model.images[0].pixels.At(0, 0), 99);
}

}  // namespace
