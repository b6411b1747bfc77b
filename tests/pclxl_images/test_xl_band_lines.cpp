// Cosmetic lines of the PCL XL driver in raster mode: dots of the shared
// band walker sent as one rectangle per run, moved to the page.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "pclxl/band_drawing.h"
#include "pclxl/paths.h"
#include "pclxl/xl_wire.h"
#include "pclxl_page_model.h"
#include "xl_draw_fixture.h"
#include "xl_drawing_fixture.h"

namespace {

using namespace vdra::pclxl;
using xltest::B;
using xltest::Hex;

POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

class XlBandLineTest : public xltest::XlDrawTest {
protected:
    void SetUp() override {
        XlDrawTest::SetUp();
        Pdev()->dm.dmPrivate.iGraphicsMode = 1;
    }
    void TearDown() override {
        for (PATHOBJ* ppo : paths_) {
            standin::DeletePathObject(ppo);
        }
        XlDrawTest::TearDown();
    }

    void InBand(LONG top) { Pdev()->rclBand = RECTL{0, top, 5100, top + vdra::BAND_HEIGHT}; }

    // The pen BandStrokePath leaves for the dots, for the lines drawn here
    // without it; the bytes after it are the line's.
    void NullPen() {
        XL_AttrUByte(Pdev()->pStream, 0, attr::NullPen);
        XL_WriteOperator(Pdev()->pStream, op::SetPenSource);
    }
    xltest::Bytes LineBytes() {
        const xltest::Bytes out = Out();
        return xltest::Bytes(out.begin() + 5, out.end());
    }

    PATHOBJ* Path(const standin::PathObjectConfig& config) {
        PATHOBJ* ppo = standin::CreatePathObject(config);
        EXPECT_NE(ppo, nullptr);
        paths_.push_back(ppo);
        return ppo;
    }

    // The black dots of the page drawn from what was sent.
    std::set<std::pair<int, int>> Dots(std::size_t width, std::size_t height) {
        const xlcheck::Decoded decoded = Decode();
        EXPECT_TRUE(decoded.ok()) << decoded.Report();
        const xlcheck::PageModel model = xlcheck::BuildPageModel(decoded);
        EXPECT_TRUE(model.ok()) << model.Report();
        const xlcheck::Raster page = xlcheck::RenderPage(model, 0, width, height);
        std::set<std::pair<int, int>> dots;
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                if (page.At(x, y) != 255) {
                    dots.emplace(static_cast<int>(x), static_cast<int>(y));
                }
            }
        }
        return dots;
    }

    std::vector<PATHOBJ*> paths_;
};

TEST_F(XlBandLineTest, AVerticalLineIsOneRectanglePerRowUpToItsEnd) {
    InBand(0);
    BRUSHOBJ black{};
    NullPen();
    DrawSolidLine(10, 100, 10, 103, Pdev(), &black);
    const xltest::Bytes dot = B({0xC0, 0x01, 0xF8, 0x03, 0x6A});
    EXPECT_EQ(Hex(LineBytes()),
              Hex(xltest::Cat({dot, B({0xC0, 0x00, 0xF8, 0x09, 0x63}),
                               B({0xE3, 0x0A, 0x00, 0x64, 0x00, 0x0B, 0x00, 0x65, 0x00, 0xF8, 0x42, 0xA0}), dot,
                               B({0xE3, 0x0A, 0x00, 0x65, 0x00, 0x0B, 0x00, 0x66, 0x00, 0xF8, 0x42, 0xA0}), dot,
                               B({0xE3, 0x0A, 0x00, 0x66, 0x00, 0x0B, 0x00, 0x67, 0x00, 0xF8, 0x42, 0xA0})})));
    EXPECT_EQ(Dots(20, 110), (std::set<std::pair<int, int>>{{10, 100}, {10, 101}, {10, 102}}));
}

TEST_F(XlBandLineTest, AShallowLineIsOneRectanglePerRowItCrosses) {
    InBand(0);
    BRUSHOBJ black{};
    NullPen();
    DrawSolidLine(0, 0, 20, 2, Pdev(), &black);
    const xlcheck::Decoded decoded = Decode();
    std::size_t rectangles = 0;
    for (const xlcheck::Operation& o : decoded.operations) {
        rectangles += o.op == op::Rectangle ? 1 : 0;
    }
    EXPECT_EQ(rectangles, 3u);
    EXPECT_EQ(Dots(30, 5).size(), 20u);
}

TEST_F(XlBandLineTest, OnlyTheCurrentBandsDotsAreSentAtTheirPlaceOnThePage) {
    InBand(1100);
    BRUSHOBJ black{};
    NullPen();
    // From the page's row 1000 to 1200: rows 1100 to 1199 are this band's.
    DrawSolidLine(5, 1000, 5, 1200, Pdev(), &black);
    const std::set<std::pair<int, int>> dots = Dots(10, 1300);
    EXPECT_EQ(dots.size(), 100u);
    EXPECT_EQ(*dots.begin(), std::make_pair(5, 1100));
    EXPECT_EQ(*dots.rbegin(), std::make_pair(5, 1199));
}

TEST_F(XlBandLineTest, AStyledPathTakesDashAndGapInPercentOfItsStyle) {
    InBand(1100);
    standin::PathObjectConfig config;
    standin::SubpathConfig sub;
    sub.start = Fix(0, 10);
    sub.parts.push_back(standin::PathPart{false, {Fix(200, 10)}});
    config.subpaths.push_back(sub);
    PATHOBJ* ppo = Path(config);
    FLOAT_LONG style[3];
    style[0].l = 2;
    style[1].l = 1;
    style[2].l = 1;
    LINEATTRS attrs{};
    attrs.fl = LA_STYLED;
    attrs.cstyle = 3;
    attrs.pstyle = style;
    BRUSHOBJ black{};
    ASSERT_TRUE(BandStrokePath(ppo, &black, Pdev(), &attrs));
    const xlcheck::Decoded decoded = Decode();
    ASSERT_TRUE(decoded.ok()) << decoded.Report();
    // The pen goes, then the cursor at the page's place of the start.
    ASSERT_GE(decoded.operations.size(), 2u);
    EXPECT_EQ(decoded.operations[0].op, op::SetPenSource);
    EXPECT_NE(decoded.operations[0].Get(attr::NullPen), nullptr);
    EXPECT_EQ(decoded.operations[1].op, op::SetCursor);
    EXPECT_EQ(decoded.operations[1].Get(attr::Point)->Int(1), 1110);
    // Dashes of 50 dots and gaps of 25.
    const std::set<std::pair<int, int>> dots = Dots(210, 1120);
    EXPECT_EQ(dots.count({0, 1110}), 1u);
    EXPECT_EQ(dots.count({49, 1110}), 1u);
    EXPECT_EQ(dots.count({50, 1110}), 0u);
    EXPECT_EQ(dots.count({74, 1110}), 0u);
    EXPECT_EQ(dots.count({75, 1110}), 1u);
    EXPECT_EQ(dots.size(), 150u);
}

TEST_F(XlBandLineTest, AClosedFigureDrawsEachDotOnce) {
    InBand(0);
    standin::PathObjectConfig config;
    standin::SubpathConfig sub;
    sub.start = Fix(10, 10);
    sub.parts.push_back(standin::PathPart{false, {Fix(20, 10), Fix(20, 20), Fix(10, 20)}});
    sub.closed = true;
    config.subpaths.push_back(sub);
    BRUSHOBJ black{};
    ASSERT_TRUE(BandStrokePath(Path(config), &black, Pdev(), nullptr));
    EXPECT_EQ(Dots(30, 30).size(), 40u);
}

TEST_F(XlBandLineTest, CurvesAreDrawnAndAPathWithoutSegmentsSucceeds) {
    InBand(0);
    standin::PathObjectConfig config;
    standin::SubpathConfig sub;
    sub.start = Fix(0, 0);
    sub.parts.push_back(standin::PathPart{true, {Fix(0, 30), Fix(30, 30), Fix(30, 0)}});
    config.subpaths.push_back(sub);
    BRUSHOBJ black{};
    ASSERT_TRUE(BandStrokePath(Path(config), &black, Pdev(), nullptr));
    const std::set<std::pair<int, int>> dots = Dots(40, 40);
    EXPECT_EQ(dots.count({0, 0}), 1u);
    EXPECT_GT(dots.size(), 40u);

    // A path without lines or curves draws nothing and succeeds.
    Clear();
    PATHOBJ empty{};
    EXPECT_TRUE(BandStrokePath(&empty, &black, Pdev(), nullptr));
    EXPECT_TRUE(Out().empty());
}

// A line drawn with a hatch brush on a device in raster mode: its dots
// carry the brush's pattern, as the same line in vector mode does, rather
// than vanishing in white.
class XlBandPatternLineTest : public xldraw::XlBandDrawingTest {};

TEST_F(XlBandPatternLineTest, APatternBrushDrawsItsDotsWithThePattern) {
    standin::PathObjectConfig config;
    standin::SubpathConfig sub;
    sub.start = Fix(10, 10);
    sub.parts.push_back(standin::PathPart{false, {Fix(60, 10)}});
    config.subpaths.push_back(sub);
    PATHOBJ* ppo = standin::CreatePathObject(config);
    ASSERT_NE(ppo, nullptr);
    LINEATTRS attrs{};
    ASSERT_TRUE(DrvStrokePath(pso_, ppo, nullptr, nullptr, Hatch(HS_HORIZONTAL), nullptr, &attrs, 0x0D0D));
    standin::DeletePathObject(ppo);
    const xlcheck::Decoded ops = WrittenOps();
    const xlcheck::PageModel model = xlcheck::BuildPageModel(ops);
    ASSERT_EQ(model.shapes.size(), 1u);
    EXPECT_EQ(model.shapes[0].kind, xlcheck::ShapeMark::Kind::Rectangle);
    EXPECT_EQ(model.shapes[0].brush.kind, xlcheck::Paint::Kind::Pattern);
    EXPECT_EQ(model.shapes[0].pen.kind, xlcheck::Paint::Kind::Null);
    EXPECT_EQ(model.shapes[0].box[0], 10);
    EXPECT_EQ(model.shapes[0].box[2], 60);
}

}  // namespace
