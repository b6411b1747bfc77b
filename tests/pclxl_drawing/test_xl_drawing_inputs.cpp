// The PCL XL driver's line, path and brush entry points under outside
// input: coordinates, counts, styles, mixes, clips and pattern bitmaps at
// their extremes and at random from a fixed seed. No call may crash, read or
// write out of bounds or hit undefined behaviour (the sanitizer build sees
// to that); each answers TRUE or FALSE, no value is ever refused by the
// stream (so nothing a call wrote is lost), and what every call wrote still
// decodes, as does the whole job.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "pclxl/brushes.h"
#include "platform/objects.h"
#include "xl_drawing_fixture.h"

namespace {

using namespace xldraw;

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

class XlDrawingInputsTest : public XlDrawingTest, public ::testing::WithParamInterface<bool> {
public:
    void SetUp() override {
        raster_ = GetParam();
        XlDrawingTest::SetUp();
    }

protected:
    LONG Coordinate() {
        switch (Pick(6)) {
            case 0:
                return kMin;
            case 1:
                return kMax;
            case 2:
                return static_cast<LONG>(rng_() % 70000) - 35000;
            default:
                return static_cast<LONG>(rng_() % 7000);
        }
    }
    // 28.4 coordinates, the largest the engine can hold included.
    FIX FixCoordinate() {
        switch (Pick(5)) {
            case 0:
                return kMin;
            case 1:
                return kMax;
            default:
                return static_cast<FIX>(rng_() % (7000 * 16));
        }
    }
    unsigned Pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    MIX Mix() { return static_cast<MIX>(rng_() & 0xFFFF); }

    PATHOBJ* RandomPath() {
        standin::PathObjectConfig config;
        const unsigned subpaths = Pick(3);
        for (unsigned s = 0; s < subpaths; ++s) {
            standin::SubpathConfig sub;
            sub.start = POINTFIX{FixCoordinate(), FixCoordinate()};
            const unsigned parts = 1 + Pick(3);
            for (unsigned p = 0; p < parts; ++p) {
                standin::PathPart part;
                part.bezier = Pick(2) == 0;
                const unsigned points = (part.bezier ? 3 : 1) * (1 + Pick(4));
                for (unsigned i = 0; i < points; ++i) {
                    part.points.push_back(POINTFIX{FixCoordinate(), FixCoordinate()});
                }
                sub.parts.push_back(part);
            }
            sub.closed = Pick(2) == 0;
            config.subpaths.push_back(sub);
        }
        config.batchPoints = Pick(3) == 0 ? 1 + Pick(4) : 0;
        return Path(config);
    }

    CLIPOBJ* RandomClip() {
        switch (Pick(4)) {
            case 0:
                return nullptr;
            case 1:
                return Clip(DC_TRIVIAL, RECTL{0, 0, 5100, 6600});
            case 2: {
                LONG l = Coordinate();
                LONG t = Coordinate();
                LONG r = l < kMax - 10 ? l + 1 + static_cast<LONG>(Pick(5000)) : kMax;
                LONG b = t < kMax - 10 ? t + 1 + static_cast<LONG>(Pick(5000)) : kMax;
                if (r <= l || b <= t) {
                    return nullptr;
                }
                return Clip(DC_RECT, RECTL{l, t, r, b});
            }
            default:
                return Clip(DC_COMPLEX, {}, {RECTL{0, 0, 50, 50}, RECTL{100, 0, 150, 60}}, Pick(2) == 0);
        }
    }

    BRUSHOBJ* RandomBrush() {
        switch (Pick(4)) {
            case 0:
                return nullptr;
            case 1:
                return Hatch(Pick(6));
            case 2:
                return RandomPattern();
            default:
                return Solid(static_cast<ULONG>(rng_()) & 0xFFFFFF);
        }
    }

    // A pattern bitmap of any format and size, with a translation of any
    // length, its rows sometimes claimed wider or longer than they are.
    BRUSHOBJ* RandomPattern() {
        static const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
        SIZEL size{1 + static_cast<LONG>(Pick(40)), 1 + static_cast<LONG>(Pick(40))};
        SURFOBJ* bits = Bitmap(size, kFormats[Pick(6)], Pick(2) == 0);
        XLATEOBJ* xlate = nullptr;
        if (Pick(3) != 0) {
            std::vector<ULONG> table(Pick(300));
            for (ULONG& entry : table) {
                entry = static_cast<ULONG>(rng_());
            }
            xlate = table.empty() ? nullptr : Table(table);
        }
        return Pattern(bits, xlate);
    }

    LINEATTRS RandomLine(std::vector<FLOAT_LONG>& style) {
        static const FLONG kFlags[] = {0, LA_STYLED, LA_ALTERNATE, LA_GEOMETRIC, LA_STYLED | LA_STARTGAP};
        LINEATTRS la{};
        la.fl = kFlags[Pick(5)];
        la.elWidth.l = Pick(3) == 0 ? Coordinate() : 1;
        style.assign(Pick(4) == 0 ? 40 + Pick(30) : Pick(6), FLOAT_LONG{});
        for (FLOAT_LONG& entry : style) {
            entry.l = Pick(4) == 0 ? Coordinate() : static_cast<LONG>(Pick(20));
        }
        la.cstyle = static_cast<ULONG>(style.size());
        la.pstyle = style.empty() || Pick(6) == 0 ? nullptr : style.data();
        return la;
    }

    // The call's bytes decode and no value was refused by the stream.
    void Check(const char* what, int i) {
        SCOPED_TRACE(testing::Message() << what << " case " << i);
        ASSERT_EQ(pdev_->pStream->sError, vdra::pclxl::XL_ERROR_NONE);
        Bytes bytes = Written();
        xlcheck::Decoded d = xlcheck::DecodeBody(bytes);
        ASSERT_TRUE(d.ok()) << d.Report();
    }

    std::mt19937 rng_{20270103};
};

TEST_P(XlDrawingInputsTest, LinesAndPathsAreSafe) {
    int drawn = 0;
    int strokesDrawn = 0;
    for (int i = 0; i < 150; ++i) {
        BOOL result = FALSE;
        std::vector<FLOAT_LONG> style;
        LINEATTRS la = RandomLine(style);
        RECTL bounds{Coordinate(), Coordinate(), Coordinate(), Coordinate()};
        const auto kind = Pick(4);
        switch (kind) {
            case 0:
                result = DrvLineTo(pso_, RandomClip(), RandomBrush(), Coordinate(), Coordinate(), Coordinate(),
                                   Coordinate(), Pick(2) == 0 ? nullptr : &bounds, Mix());
                break;
            case 1:
                result = DrvStrokePath(pso_, RandomPath(), RandomClip(), nullptr, RandomBrush(), nullptr,
                                       Pick(5) == 0 ? nullptr : &la, Mix());
                break;
            case 2:
                result = DrvFillPath(pso_, RandomPath(), RandomClip(), RandomBrush(), nullptr, Mix(), Pick(3));
                break;
            default:
                result = DrvStrokeAndFillPath(pso_, RandomPath(), RandomClip(), nullptr, RandomBrush(),
                                              Pick(5) == 0 ? nullptr : &la, RandomBrush(), nullptr, Mix(), Pick(3));
                break;
        }
        drawn += result != FALSE ? 1 : 0;
        strokesDrawn += result != FALSE && kind == 1 ? 1 : 0;
        Check("path", i);
        if (HasFatalFailure()) {
            return;
        }
    }
    // In vector mode most calls draw; in raster mode the engine draws all
    // but the cosmetic strokes, which become dots of the band.
    if (raster_) {
        EXPECT_EQ(drawn, strokesDrawn);
        EXPECT_GT(strokesDrawn, 0);
    } else {
        EXPECT_GT(drawn, 75);
    }
    EndJob();
}

TEST_P(XlDrawingInputsTest, PatternRealisationIsSafe) {
    int drawn = 0;
    for (int i = 0; i < 150; ++i) {
        BRUSHOBJ* pbo = RandomPattern();
        RECTL r{Coordinate(), Coordinate(), Coordinate(), Coordinate()};
        drawn += vdra::pclxl::XL_FillRectangle(pdev_, pbo, &r, Pick(2) == 0 ? 0xF0 : static_cast<LONG>(Pick(256)),
                                               vdra::pclxl::XL_BandOffset(pdev_));
        Check("pattern", i);
        if (HasFatalFailure()) {
            return;
        }
    }
    // Only tables of more than 256 entries make a pattern fail.
    EXPECT_GT(drawn, 100);
    EndJob();
}

// Records the engine would never make: rows claimed wider than their
// stride, more rows than the bits hold, tables without entries.
TEST_P(XlDrawingInputsTest, PatternRecordsThatLieAboutTheirBitsAreRefused) {
    SURFOBJ* bits = Bitmap(SIZEL{8, 8}, BMF_8BPP);
    standin::BrushConfig config;
    config.target = pso_;
    config.pattern = bits;
    BRUSHOBJ* pbo = standin::CreateBrushObject(config);
    ASSERT_NE(pbo, nullptr);
    struct Lie {
        LONG cx;
        LONG cy;
        LONG lDelta;
    };
    const LONG stride = bits->lDelta;
    for (const Lie& lie : {Lie{9, 8, stride}, Lie{8, 9, stride}, Lie{8, 8, stride / 2}, Lie{kMax, 1, stride},
                           Lie{1, kMax, stride}, Lie{0, 8, stride}, Lie{8, -1, stride}}) {
        SURFOBJ record = *bits;
        record.sizlBitmap = SIZEL{lie.cx, lie.cy};
        record.lDelta = lie.lDelta;
        EXPECT_FALSE(DrvRealizeBrush(pbo, pso_, &record, nullptr, nullptr, HS_DDI_MAX)) << lie.cx << " " << lie.cy;
    }
    XLATEOBJ empty{};
    empty.flXlate = XO_TABLE;
    empty.cEntries = 4;
    empty.pulXlate = nullptr;
    EXPECT_FALSE(DrvRealizeBrush(pbo, pso_, bits, nullptr, &empty, HS_DDI_MAX));
    EXPECT_TRUE(DrvRealizeBrush(pbo, pso_, bits, nullptr, nullptr, HS_DDI_MAX));
    EXPECT_TRUE(standin::DeleteBrushObject(pbo));
}

INSTANTIATE_TEST_SUITE_P(Modes, XlDrawingInputsTest, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "Raster" : "Vector"); });

}  // namespace
