// The PCL XL driver's bit-block entry points under outside input: target,
// source and clip rectangles, source points, bitmap formats and sizes,
// translations, ROPs and bands at their extremes and at random from a fixed
// seed. No call may crash, read or write out of bounds or hit undefined
// behaviour (the sanitizer build sees to that); no value is ever refused by
// the stream, and what every call wrote decodes and reads back as marks.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "pclxl_page_model.h"
#include "platform/objects.h"
#include "xl_drawing_fixture.h"

namespace {

using namespace xldraw;

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

class XlBlitInputsTest : public XlDrawingTest, public ::testing::WithParamInterface<bool> {
public:
    void SetUp() override {
        raster_ = GetParam();
        XlDrawingTest::SetUp();
    }

protected:
    unsigned Pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    LONG Coordinate() {
        switch (Pick(7)) {
            case 0:
                return kMin;
            case 1:
                return kMax;
            case 2:
                return static_cast<LONG>(rng_() % 140000) - 70000;
            case 3:
                return static_cast<LONG>(rng_() % 40) - 20;
            default:
                return static_cast<LONG>(rng_() % 2000);
        }
    }

    RECTL Rect() { return RECTL{Coordinate(), Coordinate(), Coordinate(), Coordinate()}; }

    // A small rectangle somewhere, sometimes turned.
    RECTL Near() {
        const LONG l = static_cast<LONG>(Pick(1500));
        const LONG t = static_cast<LONG>(Pick(1500));
        RECTL r{l, t, l + 1 + static_cast<LONG>(Pick(120)), t + 1 + static_cast<LONG>(Pick(120))};
        if (Pick(5) == 0) {
            std::swap(r.top, r.bottom);
        }
        if (Pick(5) == 0) {
            std::swap(r.left, r.right);
        }
        return r;
    }

    SURFOBJ* RandomBitmap() {
        static const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
        SURFOBJ* pso = Bitmap(SIZEL{1 + static_cast<LONG>(Pick(90)), 1 + static_cast<LONG>(Pick(90))},
                              kFormats[Pick(6)], Pick(2) == 0);
        auto* bits = static_cast<BYTE*>(pso->pvBits);
        for (ULONG i = 0; i < pso->cjBits; ++i) {
            bits[i] = static_cast<BYTE>(Pick(3) == 0 ? rng_() : 0xFF);
        }
        return pso;
    }

    XLATEOBJ* RandomXlate() {
        if (Pick(3) == 0) {
            return nullptr;
        }
        std::vector<ULONG> table(Pick(300));
        for (ULONG& entry : table) {
            entry = static_cast<ULONG>(rng_());
        }
        return table.empty() ? nullptr : Table(table);
    }

    CLIPOBJ* RandomClip() {
        switch (Pick(4)) {
            case 0:
                return nullptr;
            case 1:
                return Clip(DC_TRIVIAL, RECTL{0, 0, 5100, raster_ ? 1100 : 6600});
            case 2: {
                const RECTL r = Near();
                return Clip(DC_RECT, RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom),
                                           std::max(r.left, r.right), std::max(r.top, r.bottom)});
            }
            default:
                return Clip(DC_COMPLEX, {}, {RECTL{0, 0, 50, 50}, RECTL{100, 0, 150, 60}, RECTL{40, 70, 900, 90}},
                            Pick(2) == 0);
        }
    }

    BRUSHOBJ* RandomBrush() {
        switch (Pick(3)) {
            case 0:
                return nullptr;
            case 1:
                return Hatch(Pick(6));
            default:
                return Solid(static_cast<ULONG>(rng_()) & 0xFFFFFF);
        }
    }

    void InRandomBand() {
        if (raster_) {
            const LONG top = static_cast<LONG>(Pick(7)) * vdra::BAND_HEIGHT;
            pdev_->rclBand = RECTL{0, top, 5100, top + vdra::BAND_HEIGHT};
            pdev_->ptlBandOrigin = POINTL{0, top};
        }
    }

    void Check(int i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        ASSERT_EQ(pdev_->pStream->sError, vdra::pclxl::XL_ERROR_NONE);
        const xlcheck::Decoded d = xlcheck::DecodeBody(Written());
        ASSERT_TRUE(d.ok()) << d.Report();
        const xlcheck::PageModel model = xlcheck::BuildPageModel(d);
        ASSERT_TRUE(model.ok()) << model.Report();
    }

    std::mt19937 rng_{20270103};
};

TEST_P(XlBlitInputsTest, BitBlitsStretchesAndCopiesAreSafe) {
    standin::ResetFallbacks();
    int drawn = 0;
    for (int i = 0; i < 300; ++i) {
        InRandomBand();
        SURFOBJ* src = RandomBitmap();
        XLATEOBJ* xlate = RandomXlate();
        CLIPOBJ* clip = RandomClip();
        RECTL target = Pick(3) == 0 ? Rect() : Near();
        POINTL point{Pick(3) == 0 ? Coordinate() : static_cast<LONG>(Pick(60)),
                     Pick(3) == 0 ? Coordinate() : static_cast<LONG>(Pick(60))};
        RECTL source = Pick(3) == 0 ? Rect() : RECTL{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
        BOOL result = FALSE;
        switch (Pick(3)) {
            case 0: {
                const ROP4 rop = Pick(4) == 0 ? static_cast<ROP4>(rng_() & 0xFFFF) : 0x101 * Pick(256);
                result =
                    DrvBitBlt(pso_, src, nullptr, clip, xlate, &target, &point, nullptr, RandomBrush(), nullptr, rop);
                break;
            }
            case 1:
                result = DrvStretchBlt(pso_, src, nullptr, clip, xlate, nullptr, nullptr, &target, &source, nullptr, 0);
                break;
            default:
                result = DrvCopyBits(pso_, src, clip, xlate, &target, &point);
                break;
        }
        drawn += result != FALSE ? 1 : 0;
        Check(i);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_GT(drawn, 200);
    standin::ResetFallbacks();
    EndJob();
}

INSTANTIATE_TEST_SUITE_P(Modes, XlBlitInputsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Raster") : std::string("Vector");
                         });

}  // namespace
