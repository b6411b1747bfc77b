// The printer's clip from the engine's clip objects, and the clip cache.
#include <gtest/gtest.h>

#include "pclxl/brushes.h"
#include "pclxl/state_cache.h"
#include "pclxl/xl_wire.h"
#include "xl_drawing_fixture.h"

namespace {

using namespace xldraw;
namespace pclxl = vdra::pclxl;
namespace op = vdra::pclxl::op;
namespace at = vdra::pclxl::attr;

using Ops = std::vector<std::uint8_t>;

const Bytes kClipToPage = Hex({0x69});

Bytes ClipRectangle(int l, int t, int r, int b) {
    return Hex({0xE3, l & 0xFF, (l >> 8) & 0xFF, t & 0xFF, (t >> 8) & 0xFF, r & 0xFF, (r >> 8) & 0xFF, b & 0xFF,
                (b >> 8) & 0xFF, 0xF8, 0x42, 0xC0, 0x00, 0xF8, 0x53, 0x68});
}

class XlClipTest : public XlDrawingTest {};

TEST_F(XlClipTest, EachClipKindSendsItsClipOnceUntilItChanges) {
    RECTL rect{10, 20, 300, 400};
    CLIPOBJ* trivial = Clip(DC_TRIVIAL, RECTL{0, 0, 5100, 6600});
    CLIPOBJ* one = Clip(DC_RECT, RECTL{1, 2, 3, 4});
    CLIPOBJ* other = Clip(DC_RECT, RECTL{1, 2, 3, 5});
    struct Step {
        CLIPOBJ* pco;
        const RECTL* rect;
        Bytes bytes;
    };
    const Step steps[] = {
        {trivial, &rect, kClipToPage},
        {trivial, &rect, {}},
        // No clip object: the rectangle.
        {nullptr, &rect, ClipRectangle(10, 20, 300, 400)},
        {nullptr, &rect, {}},
        // The rectangle argument means nothing beside a clip object.
        {one, &rect, ClipRectangle(1, 2, 3, 4)},
        {one, nullptr, {}},
        {other, &rect, ClipRectangle(1, 2, 3, 5)},
        // Neither: the whole page.
        {nullptr, nullptr, kClipToPage},
        {nullptr, nullptr, {}},
        {trivial, nullptr, {}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(pclxl::SetClip(s.pco, s.rect, pdev_));
        EXPECT_EQ(HexText(Written()), HexText(s.bytes)) << &s - steps;
    }
    // Every page starts with the clip unknown.
    EXPECT_TRUE(DrvSendPage(pso_));
    EXPECT_TRUE(DrvStartPage(pso_));
    Written();
    EXPECT_TRUE(pclxl::SetClip(trivial, nullptr, pdev_));
    EXPECT_EQ(HexText(Written()), HexText(kClipToPage));
}

TEST_F(XlClipTest, ComplexClipIsThePathOfItsRectangles) {
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {RECTL{10, 10, 20, 20}, RECTL{30, 10, 40, 25}});
    ASSERT_TRUE(pclxl::SetClip(pco, nullptr, pdev_));
    xlcheck::Decoded d = WrittenOps();
    const Ops ops = d.Operators();
    ASSERT_GE(ops.size(), 6u);
    EXPECT_EQ(Ops(ops.begin(), ops.begin() + 5),
              (Ops{op::NewPath, op::SetColorSpace, op::SetBrushSource, op::SetPenSource, op::SetPenWidth}));
    EXPECT_EQ(ops.back(), op::SetClipReplace);
    EXPECT_EQ(d.operations.back().Get(at::ClipRegion)->Int(0), 0);
    EXPECT_EQ(d.operations[2].Get(at::NullBrush)->Int(0), 0);
    EXPECT_EQ(d.operations[3].Get(at::GrayLevel)->Real(0), 0.0f);
    EXPECT_EQ(d.operations[4].Get(at::PenWidth)->Int(0), 1);
    const auto subpaths = Subpaths(d);
    ASSERT_EQ(subpaths.size(), 2u);
    for (const auto& corner : {XlPoint{10, 10}, XlPoint{20, 10}, XlPoint{20, 20}, XlPoint{10, 20}}) {
        EXPECT_NE(std::find(subpaths[0].begin(), subpaths[0].end(), corner), subpaths[0].end());
    }
    for (const auto& corner : {XlPoint{30, 10}, XlPoint{40, 10}, XlPoint{40, 25}, XlPoint{30, 25}}) {
        EXPECT_NE(std::find(subpaths[1].begin(), subpaths[1].end(), corner), subpaths[1].end());
    }
    EXPECT_EQ(std::count(ops.begin(), ops.end(), op::CloseSubPath), 2);
    // The same region again sends nothing; the brush is known to be null.
    EXPECT_EQ(pdev_->dm.dmPrivate.XL_STATE_CACHE.sGrayLevel, -1);
    ASSERT_TRUE(pclxl::SetClip(pco, nullptr, pdev_));
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(standin::LiveClipPaths(), 0);
}

TEST_F(XlClipTest, ComplexClipWithoutAnIdIsSentEveryTime) {
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {RECTL{10, 10, 20, 20}, RECTL{30, 10, 40, 25}}, false);
    ASSERT_EQ(pco->iUniq, 0u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pclxl::SetClip(pco, nullptr, pdev_));
        Ops ops = WrittenOps().Operators();
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.back(), op::SetClipReplace);
    }
}

TEST_F(XlClipTest, ClipPathThatCannotBeHadFailsAndLeavesTheCacheInvalid) {
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {RECTL{10, 10, 20, 20}, RECTL{30, 10, 40, 25}});
    CLIPOBJ* trivial = Clip(DC_TRIVIAL, RECTL{0, 0, 5100, 6600});
    ASSERT_TRUE(pclxl::SetClip(trivial, nullptr, pdev_));
    Written();
    standin::ArmFault(standin::Fault::ClipPath, 1);
    EXPECT_FALSE(pclxl::SetClip(pco, nullptr, pdev_));
    EXPECT_TRUE(Written().empty());
    // The page clip is no longer taken as known, nor is the region.
    ASSERT_TRUE(pclxl::SetClip(trivial, nullptr, pdev_));
    EXPECT_EQ(HexText(Written()), HexText(kClipToPage));
    ASSERT_TRUE(pclxl::SetClip(pco, nullptr, pdev_));
    EXPECT_EQ(WrittenOps().Operators().back(), op::SetClipReplace);
}

TEST_F(XlClipTest, ClipsInABandGoToThePageByTheBandOffset) {
    RECTL rect{10, 20, 300, 400};
    ASSERT_TRUE(pclxl::SetClip(nullptr, &rect, pdev_, 1100));
    EXPECT_EQ(HexText(Written()), HexText(ClipRectangle(10, 1120, 300, 1500)));
    // Band coordinates of another band are another rectangle on the page.
    ASSERT_TRUE(pclxl::SetClip(nullptr, &rect, pdev_, 2200));
    EXPECT_EQ(HexText(Written()), HexText(ClipRectangle(10, 2220, 300, 2600)));
    CLIPOBJ* one = Clip(DC_RECT, RECTL{1, 2, 3, 4});
    ASSERT_TRUE(pclxl::SetClip(one, nullptr, pdev_, 1100));
    EXPECT_EQ(HexText(Written()), HexText(ClipRectangle(1, 1102, 3, 1104)));

    // A region is moved point by point, and sent again for every band.
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {RECTL{10, 10, 20, 20}, RECTL{30, 10, 40, 25}});
    for (LONG offset : {1100, 1100, 0, 0}) {
        ASSERT_TRUE(pclxl::SetClip(pco, nullptr, pdev_, offset));
        xlcheck::Decoded d = WrittenOps();
        if (offset == 0 && d.operations.empty()) {
            continue;  // the second unmoved call is cached
        }
        const auto subpaths = Subpaths(d);
        ASSERT_EQ(subpaths.size(), 2u) << offset;
        EXPECT_EQ(subpaths[0][0], (XlPoint{10, 10 + offset}));
        for (const auto& p : subpaths[1]) {
            EXPECT_GE(p.y, 10 + offset);
            EXPECT_LE(p.y, 25 + offset);
        }
    }
}

TEST_F(XlClipTest, TheBandOffsetIsTheBandTopInWholeBandsInRasterModeOnly) {
    pdev_->rclBand = RECTL{0, 2300, 5100, 3400};
    EXPECT_EQ(pclxl::XL_BandOffset(pdev_), 0);
    pdev_->dm.dmPrivate.iGraphicsMode = 1;
    EXPECT_EQ(pclxl::XL_BandOffset(pdev_), 2200);
    pdev_->rclBand = RECTL{0, 0, 5100, 1100};
    EXPECT_EQ(pclxl::XL_BandOffset(pdev_), 0);
    pdev_->rclBand = RECTL{0, 1100, 5100, 2200};
    EXPECT_EQ(pclxl::XL_BandOffset(pdev_), 1100);
    pdev_->dm.dmPrivate.iGraphicsMode = 0;
}

TEST_F(XlClipTest, OtherComplexitiesTakeTheRectangle) {
    CLIPOBJ* pco = Clip(DC_RECT, RECTL{1, 2, 3, 4});
    pco->iDComplexity = 2;
    RECTL rect{5, 6, 7, 8};
    ASSERT_TRUE(pclxl::SetClip(pco, &rect, pdev_));
    EXPECT_EQ(HexText(Written()), HexText(ClipRectangle(5, 6, 7, 8)));
    ASSERT_TRUE(pclxl::SetClip(pco, nullptr, pdev_));
    EXPECT_EQ(HexText(Written()), HexText(kClipToPage));
    pco->iDComplexity = DC_RECT;
}

}  // namespace
