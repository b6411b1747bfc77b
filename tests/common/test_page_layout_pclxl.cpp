// Page placement of the PCL XL driver: N-up cells in the physical-page
// frame and fit-to-paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "frame_fixture.h"
#include "pclxl/page_layout.h"

namespace {

using testsupport::DefaultUserDevmode;
using namespace vdra::pclxl;

// Checks where the PCL XL driver puts pages on the sheet, both for several pages per sheet and for
// fit-to-paper. A test enables a device from a user record, asks the layout code for rectangles,
// scales and orientation, and compares them with fixed numbers in dots. Driver rectangles are
// first copied into a comparable struct, and successful N-up calls go through one helper that also
// checks the relations between their outputs. A setting has to be in the user record before the
// device is enabled, or be written into the device before the layout call.
struct Box {
    LONG left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this operator through the namespace of Box and uses it in failure messages;
// without it a mismatch would print as raw bytes.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

Box BoxOf(const RECTL& r) {
    return Box{r.left, r.top, r.right, r.bottom};
}

class XlLayoutTest : public testsupport::FrameTest {
protected:
    // The user record ends with this function, while the layout calls come later through the
    // returned PDEV. Resolution, orientation and N-up order must therefore be set before Enable
    // copies them into the device.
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
    // The border closes round the cell, while the page may run past it: in 2-up the first border
    // ends at 3200 and its page at 4900. One scale is enough, as Place checks that both axes
    // agree.
    struct Cell {
        Box page;
        Box border;
        float scale;
        BYTE orientation;
    };
    Cell Place(PDEV* pdev, LONG n, LONG cell) {
        RECTL page{}, border{}, copy{};
        FLOATL sx = 0, sy = 0;
        // The 7 is a marker put in beforehand. If it comes back, the layout call did not write the
        // orientation, which is what the 4-up tests look for.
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
    // The scale is the cell width over the printable width: (3200 - 100) / 4900 = 0.632653.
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
    // Cells run left to right, then down. A cell is 2400 wide, so the scale is 2400 / 4900 =
    // 0.489796, and the height of 3134 is 6400 times that scale, cut to a whole dot.
    const Box expected[] = {{100, 107, 2500, 3241}, {2600, 107, 5000, 3241}, {100, 3357, 2500, 6491},
                            {2600, 3357, 5000, 6491}};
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
    // Four columns of 1525 dots with gaps of 100 give a step of 1625. The last ends at 4975 + 1525
    // = 6500, and 1525 / 4900 gives the scale of 0.311224.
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

// Swaps the axes, so (100, 525, 3200, 4575) becomes (525, 100, 4575, 3200). Left stays below right
// and top below bottom, which a quarter turn done by negating an axis would not keep.
Box Transposed(const Box& b) {
    return Box{b.top, b.left, b.bottom, b.right};
}

// A landscape Letter sheet, whose margins are equal, is the portrait one
// turned about its diagonal: every cell of the wide page is a portrait cell
// transposed, with the same scale, and the sheet is turned the other way.
TEST_F(XlLayoutTest, LandscapeCellsAreThePortraitCellsTransposed) {
    PDEV* portrait = Pdev();
    PDEV* landscape = Pdev(600, 1, DMORIENT_LANDSCAPE);
    // Stops the test if the orientation had no effect, since two portrait devices would make the
    // comparison below meaningless.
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
        // The same cell number may name a different place on the turned sheet, so the boxes are
        // compared as sorted lists. The lambda takes its vector by value and leaves the collected
        // order alone.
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
        // Written into the enabled device, so the merge of the user record, which has booklet
        // rules of its own, does not take part. The layout reads the setting at the call.
        pdev->dm.dmPrivate.bBooklet = c.booklet;
        pdev->dm.dmPrivate.iBookletPaperSize = 1;
        EXPECT_EQ(Place(pdev, 2, 1).border.left, c.firstLeft) << "booklet " << c.booklet;
        EXPECT_EQ(Place(pdev, 2, 2).border.left, c.secondLeft) << "booklet " << c.booklet;
    }
}

TEST_F(XlLayoutTest, At300DpiTheBoxesAreHalved) {
    PDEV* pdev = Pdev(300);
    Cell first = Place(pdev, 2, 1);
    // Odd coordinates lose their half when divided: 525 / 2 gives 262 and 4575 / 2 gives 2287.
    EXPECT_EQ(first.border, (Box{50, 262, 1600, 2287}));
    EXPECT_EQ(first.page.right, static_cast<LONG>(pdev->ulHorzRes) / 2);
}

TEST_F(XlLayoutTest, PageOrderAndCountsWithoutGeometry) {
    LONG cell = 0;
    // The page index counts from 0 and the resulting cell from 1, so index 15 of 16 is the last
    // page. Here the first of four pages lands in cell 2, the upper right one of the grid tested
    // above.
    ASSERT_TRUE(GetPageNumberForNUp(4, 0, 1, &cell, 4));
    EXPECT_EQ(cell, 2);
    ASSERT_TRUE(GetPageNumberForNUp(16, 15, 1, &cell, 2));
    EXPECT_EQ(cell, 13);
    ASSERT_TRUE(GetPageNumberForNUp(6, 1, 2, &cell, 2));
    EXPECT_EQ(cell, 1) << "6-up landscape rows";
    EXPECT_FALSE(GetPageNumberForNUp(9, 0, 1, &cell, 1)) << "no 9-up table here";
    PDEV* pdev = Pdev();
    RECTL box{};
    FLOATL s = 0;
    BYTE o = 0;
    // Numbering and geometry cover different counts: 6 and 16 have a page order above but no
    // coordinates here, so a caller has to check both results.
    for (LONG n : {6, 16, 1}) {
        EXPECT_FALSE(GetPageCoordinatesForNUp(pdev, &box, &box, &box, &s, &s, &o, n, 1)) << n;
    }
}

TEST_F(XlLayoutTest, FitToPaperModes) {
    struct Case {
        SHORT paper;
        LONG target;
        LONG mode;
        SHORT x, y;
        float scale;
    };
    // The tighter axis sets the scale, and the other one is centred. For Letter on A4 the width
    // decides, 4760 / 4900 = 0.971429, and y becomes 100 + (6814 - 6217) / 2 = 398. Mode 5 keeps
    // full size and starts at the origin.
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
        // Starting at -1 makes the 0, 0 expected for mode 5 proof that the call wrote both
        // offsets.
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
