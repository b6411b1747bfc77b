// Page placement of the PCL XL driver: N-up cells in the physical-page
// frame and fit-to-paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "frame_fixture.h"
#include "pclxl/page_layout.h"

namespace {

using testsupport::DefaultUserDevmode;
using namespace vdra::pclxl;

struct Box {
    LONG left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

Box BoxOf(const RECTL& r) { return Box{r.left, r.top, r.right, r.bottom}; }

class XlLayoutTest : public testsupport::FrameTest {
protected:
    PDEV* Pdev(SHORT dpi = 600, LONG order = 1, SHORT orientation = DMORIENT_PORTRAIT) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPublic.dmPrintQuality = dpi;
        user.dmPublic.dmOrientation = orientation;
        user.dmPrivate.iNupOrder = order;
        DHPDEV pdev = Enable(&user.dmPublic);
        EXPECT_NE(pdev, nullptr);
        PDEV* xl = PdevOf(vdra::CoreOf(pdev));
        // The job header records the paper; the layout reads it from there.
        xl->sPaperCode = user.dmPublic.dmPaperSize;
        return xl;
    }
    struct Cell {
        Box page;
        Box border;
        float scale;
        BYTE orientation;
    };
    Cell Place(PDEV* pdev, LONG n, LONG cell) {
        RECTL page{}, border{}, copy{};
        FLOATL sx = 0, sy = 0;
        BYTE orientation = 7;
        EXPECT_TRUE(GetPageCoordinatesForNUp(pdev, &page, &border, &copy, &sx, &sy, &orientation, n, cell));
        EXPECT_EQ(sx, sy);
        EXPECT_EQ(BoxOf(copy), BoxOf(page));
        return Cell{BoxOf(page), BoxOf(border), sx, orientation};
    }
};

TEST_F(XlLayoutTest, TwoUpBordersCoverHalfTheSheet) {
    PDEV* pdev = Pdev();
    Cell first = Place(pdev, 2, 1);
    EXPECT_NEAR(first.scale, 0.632653f, 1e-6);
    EXPECT_EQ(first.orientation, XL_LANDSCAPE);
    EXPECT_EQ(first.border, (Box{100, 525, 3200, 4575}));
    EXPECT_EQ(first.page, (Box{100, 525, 4900, 4575})) << "the page keeps the full width on its open side";
    Cell second = Place(pdev, 2, 2);
    EXPECT_EQ(second.border, (Box{3400, 525, 6500, 4575}));
    EXPECT_EQ(second.page.left, 3400);
}

TEST_F(XlLayoutTest, FourUpGrid) {
    PDEV* pdev = Pdev();
    const Box expected[] = {
        {100, 107, 2500, 3241}, {2600, 107, 5000, 3241}, {100, 3357, 2500, 6491}, {2600, 3357, 5000, 6491}};
    for (LONG cell = 1; cell <= 4; ++cell) {
        Cell c = Place(pdev, 4, cell);
        EXPECT_EQ(c.page, expected[cell - 1]) << cell;
        EXPECT_EQ(c.border, c.page);
        EXPECT_NEAR(c.scale, 0.489796f, 1e-6);
        EXPECT_EQ(c.orientation, 7) << "4-up leaves the orientation alone";
    }
}

TEST_F(XlLayoutTest, EightUpRows) {
    PDEV* pdev = Pdev();
    const LONG lefts[] = {100, 1725, 3350, 4975};
    for (LONG cell = 1; cell <= 4; ++cell) {
        Cell upper = Place(pdev, 8, cell);
        EXPECT_EQ(upper.page.left, lefts[cell - 1]) << cell;
        EXPECT_EQ(upper.page.top, 304);
        EXPECT_EQ(upper.page.bottom, 2295);
        EXPECT_EQ(upper.orientation, XL_LANDSCAPE);
        EXPECT_NEAR(upper.scale, 0.311224f, 1e-6);
        EXPECT_EQ(Place(pdev, 8, cell + 4).page.top, 2804) << cell;
    }
}

Box Transposed(const Box& b) { return Box{b.top, b.left, b.bottom, b.right}; }

// A landscape Letter sheet, whose margins are equal, is the portrait one
// turned about its diagonal: every cell of the wide page is a portrait cell
// transposed, with the same scale, and the sheet is turned the other way.
TEST_F(XlLayoutTest, LandscapeCellsAreThePortraitCellsTransposed) {
    PDEV* portrait = Pdev();
    PDEV* landscape = Pdev(600, 1, DMORIENT_LANDSCAPE);
    ASSERT_GT(landscape->ulHorzRes, landscape->ulVertRes);
    for (LONG n : {2, 4, 8}) {
        std::vector<Box> expectedPages;
        std::vector<Box> expectedBorders;
        std::vector<Box> wide;
        std::vector<Box> wideBorders;
        for (LONG cell = 1; cell <= n; ++cell) {
            Cell upright = Place(portrait, n, cell);
            Cell turned = Place(landscape, n, cell);
            EXPECT_EQ(turned.scale, upright.scale) << n << "-up cell " << cell;
            if (n == 4) {
                EXPECT_EQ(turned.orientation, 7) << "4-up leaves the orientation alone";
            } else {
                EXPECT_EQ(upright.orientation, XL_LANDSCAPE) << n << "-up";
                EXPECT_EQ(turned.orientation, XL_PORTRAIT) << n << "-up";
            }
            expectedPages.push_back(Transposed(upright.page));
            expectedBorders.push_back(Transposed(upright.border));
            wide.push_back(turned.page);
            wideBorders.push_back(turned.border);
        }
        auto sorted = [](std::vector<Box> boxes) {
            std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
                return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
            });
            return boxes;
        };
        EXPECT_EQ(sorted(wide), sorted(expectedPages)) << n << "-up pages";
        EXPECT_EQ(sorted(wideBorders), sorted(expectedBorders)) << n << "-up borders";
    }
}

// Booklet printing puts the first page of a sheet on its right half, unless
// its setting is 2; the other settings keep the left-first order.
TEST_F(XlLayoutTest, BookletChoosesWhichHalfComesFirst) {
    struct Case {
        LONG booklet;
        LONG firstLeft;
        LONG secondLeft;
    };
    for (Case c : {Case{0, 100, 3400}, Case{1, 3400, 100}, Case{2, 100, 3400}}) {
        PDEV* pdev = Pdev();
        pdev->dm.dmPrivate.bBooklet = c.booklet;
        pdev->dm.dmPrivate.iBookletPaperSize = 1;
        EXPECT_EQ(Place(pdev, 2, 1).border.left, c.firstLeft) << "booklet " << c.booklet;
        EXPECT_EQ(Place(pdev, 2, 2).border.left, c.secondLeft) << "booklet " << c.booklet;
    }
}

TEST_F(XlLayoutTest, At300DpiTheBoxesAreHalved) {
    PDEV* pdev = Pdev(300);
    Cell first = Place(pdev, 2, 1);
    EXPECT_EQ(first.border, (Box{50, 262, 1600, 2287}));
    EXPECT_EQ(first.page.right, static_cast<LONG>(pdev->ulHorzRes) / 2);
}

TEST_F(XlLayoutTest, PageOrderAndCountsWithoutGeometry) {
    LONG cell = 0;
    ASSERT_TRUE(GetPageNumberForNUp(4, 0, 1, &cell, 4));
    EXPECT_EQ(cell, 2);
    ASSERT_TRUE(GetPageNumberForNUp(16, 15, 1, &cell, 2));
    EXPECT_EQ(cell, 13);
    ASSERT_TRUE(GetPageNumberForNUp(6, 1, 2, &cell, 2));
    EXPECT_EQ(cell, 1) << "6-up landscape rows";
    ASSERT_TRUE(GetPageNumberForNUp(9, 1, 1, &cell, 3));
    EXPECT_EQ(cell, 4) << "9-up down the columns";
    EXPECT_FALSE(GetPageNumberForNUp(5, 0, 1, &cell, 1));
    PDEV* pdev = Pdev();
    RECTL box{};
    FLOATL s = 0;
    BYTE o = 0;
    for (LONG n : {1, 3, 5, 12}) {
        EXPECT_FALSE(GetPageCoordinatesForNUp(pdev, &box, &box, &box, &s, &s, &o, n, 1)) << n;
    }
    for (auto [n, outside] : {std::pair<LONG, LONG>{6, 7}, {9, 0}, {16, 17}}) {
        EXPECT_FALSE(GetPageCoordinatesForNUp(pdev, &box, &box, &box, &s, &s, &o, n, outside)) << n << " " << outside;
    }
}

// 6, 9 and 16 pages per sheet. The scale is the 4-up rule for c columns and
// r rows: the smaller of ((pw - left) / c) / pw and ((ph - top) / r) / ph,
// pw x ph the printable size, offsets 100. The cells are spread over the
// printable area: column i starts at left + trunc(i (pw - s pw) / (c - 1)),
// so the first starts on the area's left edge and the last ends on its
// right one; rows likewise. 6-up lies on the turned sheet, whose axes are
// the page's exchanged. E.g. Letter (4900 x 6400) 9-up: s = 1600 / 4900,
// columns at 100, 100 + 3300 / 2, 100 + 3300; cell height 2089.8.
struct XlGridCase {
    const char* name;
    SHORT paper;
    SHORT orientation;
    SHORT dpi;
    LONG perSheet;
    float scale;
    std::vector<LONG> lefts, rights, tops, bottoms;  // by column and by row
};

class XlNupGrid : public XlLayoutTest, public ::testing::WithParamInterface<XlGridCase> {};

TEST_P(XlNupGrid, LaysOutEveryCell) {
    const XlGridCase& c = GetParam();
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPublic.dmPrintQuality = c.dpi;
    user.dmPublic.dmOrientation = c.orientation;
    user.dmPublic.dmPaperSize = c.paper;
    DHPDEV dhpdev = Enable(&user.dmPublic);
    ASSERT_NE(dhpdev, nullptr);
    PDEV* pdev = PdevOf(vdra::CoreOf(dhpdev));
    pdev->sPaperCode = c.paper;
    const auto columns = static_cast<LONG>(c.lefts.size());
    ASSERT_EQ(columns * static_cast<LONG>(c.tops.size()), c.perSheet);
    // Only 6-up turns the sheet; the others leave the byte they were given.
    const BYTE sheet = c.perSheet == 6 ? (c.orientation == DMORIENT_PORTRAIT ? XL_LANDSCAPE : XL_PORTRAIT) : 7;
    for (LONG cell = 1; cell <= c.perSheet; ++cell) {
        const auto column = static_cast<std::size_t>((cell - 1) % columns);
        const auto row = static_cast<std::size_t>((cell - 1) / columns);
        const Cell placed = Place(pdev, c.perSheet, cell);
        const Box expected{c.lefts[column], c.tops[row], c.rights[column], c.bottoms[row]};
        EXPECT_EQ(placed.page, expected) << c.name << " cell " << cell;
        EXPECT_EQ(placed.border, expected) << c.name << " cell " << cell;
        EXPECT_NEAR(placed.scale, c.scale, 1e-6) << c.name;
        EXPECT_EQ(placed.orientation, sheet) << c.name;
    }
    Disable(dhpdev);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, XlNupGrid,
    ::testing::Values(
        XlGridCase{"Letter 6-up portrait 600 dpi", 1, 1, 600, 6, 0.375000f, {100, 2381, 4662}, {1937, 4218, 6499},
                   {100, 2600}, {2500, 5000}},
        XlGridCase{"Letter 6-up landscape 600 dpi", 1, 2, 600, 6, 0.375000f, {100, 2600}, {2500, 5000},
                   {100, 2381, 4662}, {1937, 4218, 6499}},
        XlGridCase{"Letter 9-up 600 dpi", 1, 1, 600, 9, 0.326531f, {100, 1750, 3400}, {1700, 3350, 5000},
                   {100, 2255, 4410}, {2189, 4344, 6499}},
        XlGridCase{"Letter 16-up 600 dpi", 1, 1, 600, 16, 0.244898f, {100, 1333, 2566, 3800},
                   {1300, 2533, 3766, 5000}, {100, 1710, 3321, 4932}, {1667, 3277, 4888, 6499}},
        XlGridCase{"A4 6-up portrait 600 dpi", 9, 1, 600, 6, 0.341943f, {100, 2693, 5286}, {1727, 4320, 6913},
                   {100, 2530}, {2430, 4860}},
        XlGridCase{"A4 6-up landscape 600 dpi", 9, 2, 600, 6, 0.341943f, {100, 2530}, {2430, 4860},
                   {100, 2693, 5286}, {1727, 4320, 6913}},
        XlGridCase{"A4 9-up 600 dpi", 9, 1, 600, 9, 0.326261f, {100, 1703, 3307}, {1653, 3256, 4860},
                   {100, 2395, 4690}, {2323, 4618, 6913}},
        XlGridCase{"A4 16-up 600 dpi", 9, 1, 600, 16, 0.244748f, {100, 1298, 2496, 3695}, {1265, 2463, 3661, 4860},
                   {100, 1815, 3530, 5246}, {1767, 3482, 5197, 6913}},
        XlGridCase{"Letter 6-up portrait 300 dpi", 1, 1, 300, 6, 0.375000f, {50, 1190, 2331}, {968, 2109, 3249},
                   {50, 1300}, {1250, 2500}},
        XlGridCase{"Letter 6-up landscape 300 dpi", 1, 2, 300, 6, 0.375000f, {50, 1300}, {1250, 2500},
                   {50, 1190, 2331}, {968, 2109, 3249}},
        XlGridCase{"Letter 9-up 300 dpi", 1, 1, 300, 9, 0.326531f, {50, 875, 1700}, {850, 1675, 2500},
                   {50, 1127, 2205}, {1094, 2172, 3249}},
        XlGridCase{"Letter 16-up 300 dpi", 1, 1, 300, 16, 0.244898f, {50, 666, 1283, 1900}, {650, 1266, 1883, 2500},
                   {50, 855, 1660, 2466}, {833, 1638, 2444, 3249}},
        XlGridCase{"A4 6-up portrait 300 dpi", 9, 1, 300, 6, 0.341943f, {50, 1346, 2643}, {863, 2160, 3456},
                   {50, 1265}, {1215, 2430}},
        XlGridCase{"A4 6-up landscape 300 dpi", 9, 2, 300, 6, 0.341943f, {50, 1265}, {1215, 2430},
                   {50, 1346, 2643}, {863, 2160, 3456}},
        XlGridCase{"A4 9-up 300 dpi", 9, 1, 300, 9, 0.326261f, {50, 851, 1653}, {826, 1628, 2430},
                   {50, 1197, 2345}, {1161, 2309, 3456}},
        XlGridCase{"A4 16-up 300 dpi", 9, 1, 300, 16, 0.244748f, {50, 649, 1248, 1847}, {632, 1231, 1830, 2430},
                   {50, 907, 1765, 2623}, {883, 1741, 2598, 3456}}));
// clang-format on

TEST_F(XlLayoutTest, FitToPaperModes) {
    struct Case {
        SHORT paper;
        LONG target;
        LONG mode;
        SHORT x, y;
        float scale;
    };
    for (Case c : {Case{1, 1, 0, 100, 100, 1.0f}, Case{9, 1, 1, 314, 100, 0.939243f},
                   Case{1, 9, 1, 100, 398, 0.971429f}, Case{1, 9, 5, 0, 0, 1.0f}}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPublic.dmPaperSize = c.paper;
        user.dmPrivate.bFitToPaper = 1;
        user.dmPrivate.iFitPaperSize = c.target;
        user.dmPrivate.iFitPaperWidth = 0;
        user.dmPrivate.iFitPaperLength = 0;
        user.dmPrivate.iFitMode = c.mode;
        DHPDEV dhpdev = Enable(&user.dmPublic);
        ASSERT_NE(dhpdev, nullptr);
        PDEV* pdev = PdevOf(vdra::CoreOf(dhpdev));
        SHORT x = -1, y = -1;
        FLOATL sx = 0, sy = 0;
        RECTL box{};
        GetFitToPaperPageValues(pdev, &x, &y, &sx, &sy, &box);
        EXPECT_EQ(x, c.x) << c.paper << " mode " << c.mode;
        EXPECT_EQ(y, c.y) << c.paper << " mode " << c.mode;
        EXPECT_NEAR(sx, c.scale, 1e-6);
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.top, 0);
        Disable(dhpdev);
    }
}

TEST_F(XlLayoutTest, FitTargetIsTheListedPaperElseTheUserSize) {
    // A4 onto Letter: listed beside another user size, or as a user size of
    // 215.9 x 279.4 mm with an unlisted paper.
    struct Case {
        LONG target;
        LONG width;
        LONG length;
    };
    for (const Case& c : {Case{1, 1000, 1500}, Case{1, 216, 280}, Case{500, 2159, 2794}}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPublic.dmPaperSize = 9;
        user.dmPrivate.bFitToPaper = 1;
        user.dmPrivate.iFitMode = 1;
        user.dmPrivate.iFitPaperSize = c.target;
        user.dmPrivate.iFitPaperWidth = c.width;
        user.dmPrivate.iFitPaperLength = c.length;
        DHPDEV dhpdev = Enable(&user.dmPublic);
        ASSERT_NE(dhpdev, nullptr);
        PDEV* pdev = PdevOf(vdra::CoreOf(dhpdev));
        SHORT x = -1, y = -1;
        FLOATL sx = 0, sy = 0;
        RECTL box{};
        GetFitToPaperPageValues(pdev, &x, &y, &sx, &sy, &box);
        EXPECT_EQ(x, 314) << c.target << " " << c.width;
        EXPECT_EQ(y, 100) << c.target << " " << c.width;
        EXPECT_NEAR(sx, 0.939243f, 1e-6);
        EXPECT_EQ(box.right, 4900);
        EXPECT_EQ(box.bottom, 6400);
        Disable(dhpdev);
    }
}

}  // namespace
