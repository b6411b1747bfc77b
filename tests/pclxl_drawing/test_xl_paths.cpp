// Lines and paths of the PCL XL driver: the entry points, the path writer's
// batches, line styles and fill modes.
#include <gtest/gtest.h>

#include <algorithm>

#include "pclxl/brushes.h"
#include "pclxl/paths.h"
#include "pclxl/state_cache.h"
#include "pclxl/xl_wire.h"
#include "xl_drawing_fixture.h"

namespace {

using namespace xldraw;
namespace pclxl = vdra::pclxl;
namespace op = vdra::pclxl::op;
namespace at = vdra::pclxl::attr;

using Ops = std::vector<std::uint8_t>;

// Mixes, the same in both halves.
constexpr MIX Both(MIX rop2) { return rop2 | (rop2 << 8); }
constexpr MIX R2_BLACK = 1;
constexpr MIX R2_XORPEN = 7;
constexpr MIX R2_NOTXORPEN = 10;
constexpr MIX R2_COPYPEN = 13;
constexpr MIX kCopyPen = Both(R2_COPYPEN);

standin::SubpathConfig Lines(POINTFIX start, std::vector<POINTFIX> points, bool closed = false) {
    standin::SubpathConfig sub;
    sub.start = start;
    sub.parts.push_back(standin::PathPart{false, std::move(points)});
    sub.closed = closed;
    return sub;
}

class XlPathTest : public XlDrawingTest {
protected:
    CLIPOBJ* Trivial() { return Clip(DC_TRIVIAL, RECTL{0, 0, 5100, 6600}); }

    // Writes a path as the clip path would, into a path of its own.
    xlcheck::Decoded Written(PATHOBJ* ppo, BOOL expected = TRUE, BOOL fill = FALSE) {
        EXPECT_EQ(pclxl::DrvCommonPath(ppo, nullptr, nullptr, pdev_, fill), expected);
        return WrittenOps();
    }
    using XlDrawingTest::Written;

    static std::vector<const xlcheck::Operation*> All(const xlcheck::Decoded& d, std::uint8_t opTag) {
        std::vector<const xlcheck::Operation*> out;
        for (const xlcheck::Operation& o : d.operations) {
            if (o.op == opTag) {
                out.push_back(&o);
            }
        }
        return out;
    }
};

TEST_F(XlPathTest, LineToOnAFreshPageIsTheseBytes) {
    ASSERT_TRUE(DrvLineTo(pso_, Trivial(), Solid(0x000000), 10, 10, 100, 50, nullptr, kCopyPen));
    EXPECT_EQ(HexText(Written()),
              HexText(Hex({0xC0, 0xF0, 0xF8, 0x2C, 0x7B, 0x69, 0xC0, 0x00, 0xF8, 0x4E, 0x70, 0x85, 0xC0, 0x00,
                           0xF8, 0x09, 0x79, 0xC1, 0x01, 0x00, 0xF8, 0x4B, 0x7A, 0xD3, 0x0A, 0x00, 0x0A, 0x00,
                           0xF8, 0x4C, 0x6B, 0xD3, 0x64, 0x00, 0x32, 0x00, 0xF8, 0x45, 0x9B, 0x86})));
}

TEST_F(XlPathTest, LineToWithoutClipObjectOrBoundsIsClippedToItsOwnBox) {
    ASSERT_TRUE(DrvLineTo(pso_, nullptr, Solid(0x000000), 100, 50, 10, 10, nullptr, kCopyPen));
    xlcheck::Decoded d = WrittenOps();
    const auto clips = All(d, op::SetClipRectangle);
    ASSERT_EQ(clips.size(), 1u);
    const xlcheck::Value* box = clips[0]->Get(at::BoundingBox);
    EXPECT_EQ((std::vector<std::int64_t>{box->Int(0), box->Int(1), box->Int(2), box->Int(3)}),
              (std::vector<std::int64_t>{10, 10, 101, 51}));
    RECTL bounds{0, 0, 300, 300};
    ASSERT_TRUE(DrvLineTo(pso_, nullptr, Solid(0x000000), 1, 2, 3, 4, &bounds, kCopyPen));
    const auto again = All(WrittenOps(), op::SetClipRectangle);
    ASSERT_EQ(again.size(), 1u);
}

TEST_F(XlPathTest, ClosedSubpathInOneBatchIsTheseBytes) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(0, 0), {Fix(10, 0), Fix(10, 5)}, true));
    PATHOBJ* ppo = Path(config);
    ASSERT_TRUE(pclxl::DrvCommonPath(ppo, nullptr, nullptr, pdev_, FALSE));
    EXPECT_EQ(HexText(Written()),
              HexText(Hex({0xD3, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x4C, 0x6B, 0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0,
                           0x01, 0xF8, 0x50, 0x9D, 0xFA, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x05, 0x84})));
}

struct DeltaCase {
    LONG dx;
    LONG dy;
    std::int64_t pointType;
    std::size_t bytesPerPoint;
};

TEST_F(XlPathTest, DeltasGoAsBytesOnlyWhenEveryOneFits) {
    const DeltaCase cases[] = {
        {127, -128, 1, 2}, {-128, 127, 1, 2}, {128, 0, 3, 4}, {0, -129, 3, 4}, {1000, -1000, 3, 4},
    };
    for (const DeltaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        standin::PathObjectConfig config;
        config.subpaths.push_back(
            Lines(Fix(500, 500), {Fix(501, 501), Fix(501 + c.dx, 501 + c.dy), Fix(502 + c.dx, 500 + c.dy)}));
        xlcheck::Decoded d = Written(Path(config));
        const auto runs = All(d, op::LineRelPath);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]->Get(at::PointType)->Int(0), c.pointType);
        EXPECT_EQ(runs[0]->data.size(), 3 * c.bytesPerPoint);
        const auto points = Subpaths(d);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0],
                  (std::vector<XlPoint>{{500, 500}, {501, 501}, {501 + c.dx, 501 + c.dy}, {502 + c.dx, 500 + c.dy}}));
    }
}

TEST_F(XlPathTest, PointsAreTheFloorOfTheirFixedPointValue) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(POINTFIX{-1, 31}, {POINTFIX{-17, 47}, POINTFIX{160, -16}}));
    const auto points = Subpaths(Written(Path(config)));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], (std::vector<XlPoint>{{-1, 1}, {-2, 2}, {10, -1}}));
}

// Batches as the engine hands them out: split lines, curve batches, batches
// with nothing after their subpath start, runs longer than NumberOfPoints
// can count.
struct BatchCase {
    const char* name;
    standin::PathObjectConfig config;
    Ops ops;
};

TEST_F(XlPathTest, BatchesBecomeTheseOperators) {
    auto curve = [](POINTFIX start, std::vector<POINTFIX> points) {
        standin::SubpathConfig sub;
        sub.start = start;
        sub.parts.push_back(standin::PathPart{true, std::move(points)});
        return sub;
    };
    std::vector<BatchCase> cases;
    {
        BatchCase c{"lines in one batch", {}, {op::SetCursor, op::LineRelPath}};
        c.config.subpaths.push_back(Lines(Fix(0, 0), {Fix(1, 1), Fix(2, 2), Fix(3, 3)}));
        cases.push_back(c);
    }
    {
        BatchCase c{"lines split in batches of one point",
                    {},
                    {op::SetCursor, op::LineRelPath, op::LineRelPath, op::LineRelPath}};
        c.config.subpaths.push_back(Lines(Fix(0, 0), {Fix(1, 1), Fix(2, 2), Fix(3, 3)}));
        c.config.batchPoints = 1;
        cases.push_back(c);
    }
    {
        BatchCase c{"two curves", {}, {op::SetCursor, op::BezierPath, op::BezierPath}};
        c.config.subpaths.push_back(
            curve(Fix(0, 0), {Fix(1, 5), Fix(5, 5), Fix(6, 0), Fix(7, -5), Fix(11, -5), Fix(12, 0)}));
        cases.push_back(c);
    }
    {
        BatchCase c{
            "curves, then lines, closed", {}, {op::SetCursor, op::BezierPath, op::LineRelPath, op::CloseSubPath}};
        standin::SubpathConfig sub = curve(Fix(0, 0), {Fix(1, 5), Fix(5, 5), Fix(6, 0)});
        sub.parts.push_back(standin::PathPart{false, {Fix(0, 9)}});
        sub.closed = true;
        c.config.subpaths.push_back(sub);
        cases.push_back(c);
    }
    {
        BatchCase c{
            "two subpaths", {}, {op::SetCursor, op::LineRelPath, op::SetCursor, op::LineRelPath, op::CloseSubPath}};
        c.config.subpaths.push_back(Lines(Fix(0, 0), {Fix(1, 1)}));
        c.config.subpaths.push_back(Lines(Fix(10, 0), {Fix(11, 1)}, true));
        cases.push_back(c);
    }
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        xlcheck::Decoded d = Written(Path(c.config));
        EXPECT_EQ(d.Operators(), c.ops);
        // Every point arrives where the engine put it.
        std::vector<std::vector<XlPoint>> expected;
        for (const standin::SubpathConfig& sub : c.config.subpaths) {
            expected.push_back({XlPoint{sub.start.x >> 4, sub.start.y >> 4}});
            for (const standin::PathPart& part : sub.parts) {
                for (const POINTFIX& p : part.points) {
                    expected.back().push_back(XlPoint{p.x >> 4, p.y >> 4});
                }
            }
        }
        EXPECT_EQ(Subpaths(d), expected);
    }
}

TEST_F(XlPathTest, ABatchOfOnlyTheSubpathStartSendsNoEmptyLineRun) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(0, 0), {Fix(1, 1), Fix(2, 2)}));
    config.batchPoints = 1;
    // With one point per batch the subpath start comes alone.
    xlcheck::Decoded d = Written(Path(config));
    for (const xlcheck::Operation* o : All(d, op::LineRelPath)) {
        EXPECT_GT(o->Get(at::NumberOfPoints)->Int(0), 0);
    }
    EXPECT_EQ(All(d, op::LineRelPath).size(), 2u);
}

TEST_F(XlPathTest, RunsLongerThanNumberOfPointsCanCountAreSplit) {
    struct SplitCase {
        std::size_t points;
        std::vector<std::int64_t> runs;
    };
    const SplitCase cases[] = {{65535, {65535}}, {65536, {65535, 1}}, {140000, {65535, 65535, 8930}}};
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.points);
        std::vector<POINTFIX> points(c.points);
        for (std::size_t i = 0; i < c.points; ++i) {
            // A zig-zag, with one long jump to make the run 16-bit.
            points[i] = Fix(static_cast<LONG>(i % 2) * (i == 70000 ? 300 : 3), static_cast<LONG>(i % 1000));
        }
        standin::PathObjectConfig config;
        config.subpaths.push_back(Lines(Fix(0, 0), points));
        PATHOBJ* ppo = Path(config);
        xlcheck::Decoded d = Written(ppo);
        std::vector<std::int64_t> runs;
        for (const xlcheck::Operation* o : All(d, op::LineRelPath)) {
            runs.push_back(o->Get(at::NumberOfPoints)->Int(0));
        }
        EXPECT_EQ(runs, c.runs);
        const auto subpaths = Subpaths(d);
        ASSERT_EQ(subpaths.size(), 1u);
        ASSERT_EQ(subpaths[0].size(), c.points + 1);
        // Each run carries on from where the one before ended.
        EXPECT_EQ(subpaths[0].back(), (XlPoint{points.back().x >> 4, points.back().y >> 4}));
        EXPECT_EQ(subpaths[0][c.points / 2 + 1], (XlPoint{points[c.points / 2].x >> 4, points[c.points / 2].y >> 4}));
    }
}

TEST_F(XlPathTest, CurveBatchOfNoWholeCurvesFailsThePath) {
    standin::PathObjectConfig config;
    standin::SubpathConfig sub;
    sub.start = Fix(0, 0);
    sub.parts.push_back(standin::PathPart{true, {Fix(1, 5), Fix(5, 5), Fix(6, 0)}});
    config.subpaths.push_back(sub);
    PATHOBJ* ppo = Path(config);
    standin::ArmFault(standin::Fault::PathMalformedBatch, 1);
    Written(ppo, FALSE);
    standin::ClearFaults();
    // Through an entry point: FALSE with nothing painted, for the engine.
    standin::ArmFault(standin::Fault::PathMalformedBatch, 1);
    LINEATTRS la{};
    la.elWidth.l = 1;
    EXPECT_FALSE(DrvStrokePath(pso_, ppo, Trivial(), nullptr, Solid(0), nullptr, &la, kCopyPen));
    standin::ClearFaults();
    Ops ops = WrittenOps().Operators();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), op::PaintPath), 0);
}

TEST_F(XlPathTest, OnlyClosedFiguresAreClosedAtTheirLastBatch) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(0, 0), {Fix(1, 1), Fix(2, 0)}, true));
    config.batchPoints = 1;
    Ops ops = Written(Path(config)).Operators();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), op::CloseSubPath), 1);
    EXPECT_EQ(ops.back(), op::CloseSubPath);
    standin::PathObjectConfig open;
    open.subpaths.push_back(Lines(Fix(0, 0), {Fix(1, 1), Fix(2, 0)}, false));
    ops = Written(Path(open)).Operators();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), op::CloseSubPath), 0);
}

TEST_F(XlPathTest, EmptyPathWritesNothing) {
    standin::PathObjectConfig config;
    PATHOBJ* ppo = Path(config);
    ASSERT_EQ(ppo->cCurves, 0u);
    EXPECT_TRUE(Written(ppo).operations.empty());
}

TEST_F(XlPathTest, LastBatchDeliveredEmptyEndsThePath) {
    for (bool closed : {false, true}) {
        standin::PathObjectConfig config;
        config.subpaths.push_back(Lines(Fix(0, 0), {Fix(1, 1), Fix(2, 2)}, closed));
        standin::ArmFault(standin::Fault::PathEmptyLastBatch, 1);
        xlcheck::Decoded d = Written(Path(config));
        standin::ClearFaults();
        Ops expected{op::SetCursor, op::LineRelPath};
        if (closed) {
            expected.push_back(op::CloseSubPath);
        }
        EXPECT_EQ(d.Operators(), expected) << closed;
    }
}

// ---- Line styles -----------------------------------------------------------

struct DashCase {
    std::vector<LONG> style;
    FLONG fl;
    // Empty: SolidLine; none at all when noDash.
    std::vector<std::int64_t> dash;
    bool noDash;
};

TEST_F(XlPathTest, CosmeticStylesBecomeDashesInPercent) {
    const DashCase cases[] = {
        {{3, 1}, LA_STYLED, {75, 25}, false},
        {{1, 1, 1}, LA_STYLED, {33, 33, 33}, false},
        {{2, 1, 1}, LA_STYLED, {50, 25, 25}, false},
        {{}, 0, {}, false},
        {{3, 1}, LA_ALTERNATE, {}, true},
        // No pattern to repeat: solid.
        {{0, 0}, LA_STYLED, {}, false},
        {{5, -1}, LA_STYLED, {}, false},
        {std::vector<LONG>(57, 1), LA_STYLED, {}, false},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style.size() << " entries, fl " << c.fl);
        std::vector<FLOAT_LONG> style(c.style.size());
        for (std::size_t i = 0; i < c.style.size(); ++i) {
            style[i].l = c.style[i];
        }
        LINEATTRS la{};
        la.fl = c.fl;
        la.elWidth.l = 1;
        la.cstyle = static_cast<ULONG>(style.size());
        la.pstyle = style.empty() ? nullptr : style.data();
        ASSERT_TRUE(pclxl::XL_SetLineAttributes(pdev_, &la, nullptr));
        xlcheck::Decoded d = WrittenOps();
        ASSERT_FALSE(d.operations.empty());
        EXPECT_EQ(d.operations[0].op, op::SetPenWidth);
        const auto dashes = All(d, op::SetLineDash);
        if (c.noDash) {
            EXPECT_TRUE(dashes.empty());
            continue;
        }
        ASSERT_EQ(dashes.size(), 1u);
        if (c.dash.empty()) {
            EXPECT_NE(dashes[0]->Get(at::SolidLine), nullptr);
            continue;
        }
        const xlcheck::Value* v = dashes[0]->Get(at::LineDashStyle);
        ASSERT_NE(v, nullptr);
        std::vector<std::int64_t> got;
        for (std::size_t i = 0; i < v->size(); ++i) {
            got.push_back(v->Int(i));
        }
        EXPECT_EQ(got, c.dash);
    }
    // 56 entries still dash.
    std::vector<FLOAT_LONG> many(56);
    for (FLOAT_LONG& e : many) {
        e.l = 1;
    }
    LINEATTRS la{};
    la.fl = LA_STYLED;
    la.elWidth.l = 2;
    la.cstyle = 56;
    la.pstyle = many.data();
    ASSERT_TRUE(pclxl::XL_SetLineAttributes(pdev_, &la, nullptr));
    xlcheck::Decoded d = WrittenOps();
    // A width other than 1 sends no width.
    ASSERT_EQ(d.Operators(), (Ops{op::SetLineDash}));
    EXPECT_EQ(d.operations[0].Get(at::LineDashStyle)->size(), 56u);
}

// ---- Strokes and fills -------------------------------------------------------

TEST_F(XlPathTest, StrokeSetsRopNullBrushPenAndStyleThenPaints) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(10, 10), {Fix(20, 20)}));
    LINEATTRS la{};
    la.elWidth.l = 1;
    ASSERT_TRUE(DrvStrokePath(pso_, Path(config), nullptr, nullptr, Solid(0x0000FF), nullptr, &la, Both(R2_XORPEN)));
    xlcheck::Decoded d = WrittenOps();
    EXPECT_EQ(d.Operators(),
              (Ops{op::SetClipRectangle, op::SetROP, op::SetBrushSource, op::SetPenSource, op::SetPenWidth,
                   op::SetLineDash, op::NewPath, op::SetCursor, op::LineRelPath, op::PaintPath}));
    EXPECT_EQ(d.operations[1].Get(at::ROP3)->Int(0), 0x5A);
    EXPECT_NE(d.operations[2].Get(at::NullBrush), nullptr);
    EXPECT_EQ(d.operations[3].Get(at::GrayLevel)->Int(0), 76);
    // The clip is the path's bounds, one past its far corner.
    const xlcheck::Value* box = d.operations[0].Get(at::BoundingBox);
    EXPECT_EQ((std::vector<std::int64_t>{box->Int(0), box->Int(1), box->Int(2), box->Int(3)}),
              (std::vector<std::int64_t>{10, 10, 21, 21}));
    EXPECT_EQ(pdev_->dm.dmPrivate.XL_STATE_CACHE.sGrayLevel, -1);
}

TEST_F(XlPathTest, BlackMixStrokesWithABlackPenCopied) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(10, 10), {Fix(20, 20)}));
    BRUSHOBJ* grey = Solid(0x808080);
    ASSERT_TRUE(DrvStrokePath(pso_, Path(config), Trivial(), nullptr, grey, nullptr, nullptr, Both(R2_BLACK)));
    xlcheck::Decoded d = WrittenOps();
    const auto rops = All(d, op::SetROP);
    ASSERT_EQ(rops.size(), 1u);
    EXPECT_EQ(rops[0]->Get(at::ROP3)->Int(0), 0xF0);
    const auto pens = All(d, op::SetPenSource);
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0]->Get(at::GrayLevel)->Int(0), 0);
    EXPECT_EQ(grey->iSolidColor, 0x808080u);
}

TEST_F(XlPathTest, FillModeFollowsTheFillOptionsAndTheFillHasNoPen) {
    struct FillCase {
        FLONG options;
        std::int64_t mode;
    };
    for (const FillCase& c : {FillCase{FP_WINDINGMODE, 0}, FillCase{FP_ALTERNATEMODE, 1}}) {
        standin::PathObjectConfig config;
        config.subpaths.push_back(Lines(Fix(10, 10), {Fix(20, 10), Fix(20, 20)}, true));
        ASSERT_TRUE(DrvFillPath(pso_, Path(config), Trivial(), Solid(0xFFFFFF), nullptr, kCopyPen, c.options));
        xlcheck::Decoded d = WrittenOps();
        const auto modes = All(d, op::SetFillMode);
        ASSERT_EQ(modes.size(), 1u);
        EXPECT_EQ(modes[0]->Get(at::FillMode)->Int(0), c.mode);
        const auto pens = All(d, op::SetPenSource);
        ASSERT_EQ(pens.size(), 1u);
        EXPECT_NE(pens[0]->Get(at::NullPen), nullptr);
        Ops ops = d.Operators();
        // NewPath comes before the state, the paint after the path.
        EXPECT_LT(std::find(ops.begin(), ops.end(), op::NewPath) - ops.begin(),
                  std::find(ops.begin(), ops.end(), op::SetFillMode) - ops.begin());
        EXPECT_EQ(ops.back(), op::PaintPath);
        EXPECT_EQ(pdev_->bPolygonTraced, 0);
    }
    EndJob();
}

TEST_F(XlPathTest, StrokeAndFillSetsBothBrushAndPen) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(10, 10), {Fix(20, 10), Fix(20, 20)}, true));
    std::vector<FLOAT_LONG> style(2);
    style[0].l = 3;
    style[1].l = 1;
    LINEATTRS la{};
    la.fl = LA_STYLED;
    la.elWidth.l = 1;
    la.cstyle = 2;
    la.pstyle = style.data();
    ASSERT_TRUE(DrvStrokeAndFillPath(pso_, Path(config), Trivial(), nullptr, Solid(0), &la, Solid(0xFFFFFF), nullptr,
                                     kCopyPen, FP_WINDINGMODE));
    xlcheck::Decoded d = WrittenOps();
    const auto pens = All(d, op::SetPenSource);
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0]->Get(at::GrayLevel)->Int(0), 0);
    const auto brushes = All(d, op::SetBrushSource);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(brushes[0]->Get(at::GrayLevel)->Int(0), 255);
    ASSERT_EQ(All(d, op::SetLineDash).size(), 1u);
    EXPECT_EQ(d.Operators().back(), op::PaintPath);
    // Geometric lines are the engine's, before anything is written.
    la.fl = LA_GEOMETRIC;
    EXPECT_FALSE(DrvStrokeAndFillPath(pso_, Path(config), Trivial(), nullptr, Solid(0), &la, Solid(0xFFFFFF), nullptr,
                                      kCopyPen, FP_WINDINGMODE));
    EXPECT_FALSE(DrvStrokePath(pso_, Path(config), Trivial(), nullptr, Solid(0), nullptr, &la, kCopyPen));
    EXPECT_TRUE(Written().empty());
    EndJob();
}

TEST_F(XlPathTest, PatternFillDownloadsThePatternAndTheJobDecodes) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(10, 10), {Fix(200, 10), Fix(200, 200)}, true));
    ASSERT_TRUE(DrvFillPath(pso_, Path(config), Trivial(), Hatch(HS_DIAGCROSS), nullptr, kCopyPen, FP_WINDINGMODE));
    xlcheck::Decoded d = WrittenOps();
    ASSERT_EQ(All(d, op::BeginRastPattern).size(), 1u);
    EXPECT_NE(All(d, op::SetBrushSource).at(0)->Get(at::PatternSelectID), nullptr);
    EndJob();
}

TEST_F(XlPathTest, ComplexClipGoesFirstThenThePathsOwnPenAndBrush) {
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {RECTL{0, 0, 50, 50}, RECTL{60, 0, 100, 50}});
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(10, 10), {Fix(90, 40)}));
    LINEATTRS la{};
    la.elWidth.l = 1;
    ASSERT_TRUE(DrvStrokePath(pso_, Path(config), pco, nullptr, Solid(0x0000FF), nullptr, &la, kCopyPen));
    xlcheck::Decoded d = WrittenOps();
    Ops ops = d.Operators();
    auto replace = std::find(ops.begin(), ops.end(), op::SetClipReplace);
    ASSERT_NE(replace, ops.end());
    // After the clip the stroke sets its own pen.
    const auto pens = All(d, op::SetPenSource);
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[1]->Get(at::GrayLevel)->Int(0), 76);
    EXPECT_EQ(ops.back(), op::PaintPath);
    // A clip path that cannot be had leaves the line to the engine.
    CLIPOBJ* other = Clip(DC_COMPLEX, {}, {RECTL{0, 0, 50, 50}, RECTL{60, 0, 101, 50}});
    standin::ArmFault(standin::Fault::ClipPath, 1);
    EXPECT_FALSE(DrvLineTo(pso_, other, Solid(0), 1, 1, 5, 5, nullptr, kCopyPen));
    standin::ClearFaults();
    standin::ArmFault(standin::Fault::ClipPath, 1);
    EXPECT_FALSE(DrvFillPath(pso_, Path(config), other, Solid(0), nullptr, kCopyPen, FP_WINDINGMODE));
    standin::ClearFaults();
    ops = WrittenOps().Operators();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), op::PaintPath), 0);
    EndJob();
}

TEST_F(XlPathTest, SurfacesOfOtherDevicesAreRefusedWithNothingWritten) {
    SURFOBJ foreign{};
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(10, 10), {Fix(20, 20)}));
    PATHOBJ* ppo = Path(config);
    EXPECT_FALSE(DrvLineTo(&foreign, nullptr, Solid(0), 0, 0, 1, 1, nullptr, kCopyPen));
    EXPECT_FALSE(DrvLineTo(nullptr, nullptr, Solid(0), 0, 0, 1, 1, nullptr, kCopyPen));
    EXPECT_FALSE(DrvStrokePath(&foreign, ppo, nullptr, nullptr, Solid(0), nullptr, nullptr, kCopyPen));
    EXPECT_FALSE(DrvFillPath(&foreign, ppo, nullptr, Solid(0), nullptr, kCopyPen, 0));
    EXPECT_FALSE(
        DrvStrokeAndFillPath(&foreign, ppo, nullptr, nullptr, Solid(0), nullptr, Solid(0), nullptr, kCopyPen, 0));
    EXPECT_TRUE(Written().empty());
}

// ---- Raster mode ------------------------------------------------------------------

class XlBandPathTest : public XlBandDrawingTest {};

TEST_F(XlBandPathTest, OnlyStrokesAreDrawnInBandsAndTheOthersRefuseAtOnce) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(10, 10), {Fix(20, 10), Fix(20, 20)}, true));
    PATHOBJ* ppo = Path(config);
    CLIPOBJ* trivial = Clip(DC_TRIVIAL, RECTL{0, 0, 5100, 1100});
    EXPECT_FALSE(DrvLineTo(pso_, trivial, Solid(0), 0, 0, 1, 1, nullptr, kCopyPen));
    EXPECT_FALSE(DrvFillPath(pso_, ppo, trivial, Solid(0), nullptr, kCopyPen, FP_WINDINGMODE));
    EXPECT_FALSE(DrvStrokeAndFillPath(pso_, ppo, trivial, nullptr, Solid(0), nullptr, Solid(0), nullptr, kCopyPen,
                                      FP_WINDINGMODE));
    LINEATTRS la{};
    la.elWidth.l = 1;
    // Complex clips, geometric and alternate lines are the engine's.
    CLIPOBJ* complex = Clip(DC_COMPLEX, {}, {RECTL{0, 0, 5, 5}, RECTL{10, 0, 15, 5}});
    EXPECT_FALSE(DrvStrokePath(pso_, ppo, complex, nullptr, Solid(0), nullptr, &la, kCopyPen));
    la.fl = LA_ALTERNATE;
    EXPECT_FALSE(DrvStrokePath(pso_, ppo, trivial, nullptr, Solid(0), nullptr, &la, kCopyPen));
    la.fl = LA_GEOMETRIC;
    EXPECT_FALSE(DrvStrokePath(pso_, ppo, trivial, nullptr, Solid(0), nullptr, &la, kCopyPen));
    EXPECT_TRUE(Written().empty());
}

TEST_F(XlBandPathTest, BandStrokeClipsToTheBandOnThePageUnderTheLinesOwnMix) {
    standin::PathObjectConfig config;
    config.subpaths.push_back(Lines(Fix(10, 10), {Fix(20, 10)}));
    PATHOBJ* ppo = Path(config);
    LINEATTRS la{};
    la.elWidth.l = 1;
    pdev_->rclBand = RECTL{0, 2200, 5100, 3300};
    CLIPOBJ* rect = Clip(DC_RECT, RECTL{5, 6, 50, 60});
    // Whatever the band drawing returns, the state it needs is set first.
    DrvStrokePath(pso_, ppo, rect, nullptr, Solid(0), nullptr, &la, Both(R2_NOTXORPEN));
    xlcheck::Decoded d = WrittenOps();
    ASSERT_GE(d.operations.size(), 2u);
    EXPECT_EQ(d.operations[0].op, op::SetClipRectangle);
    const xlcheck::Value* box = d.operations[0].Get(at::BoundingBox);
    EXPECT_EQ((std::vector<std::int64_t>{box->Int(0), box->Int(1), box->Int(2), box->Int(3)}),
              (std::vector<std::int64_t>{5, 2206, 50, 2260}));
    EXPECT_EQ(d.operations[1].op, op::SetROP);
    EXPECT_EQ(d.operations[1].Get(at::ROP3)->Int(0), 0xA5);
    // Without a clip object, or with a trivial one, the page.
    DrvStrokePath(pso_, ppo, nullptr, nullptr, Solid(0), nullptr, &la, Both(R2_NOTXORPEN));
    EXPECT_EQ(WrittenOps().Operators().at(0), op::SetClipToPage);
}

}  // namespace
