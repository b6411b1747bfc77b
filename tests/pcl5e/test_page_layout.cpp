// N-up cells, their boxes and scales, fit-to-paper and the N-up frame.
#include <gtest/gtest.h>

#include <vector>

#include "pcl5e/page_layout.h"
#include "pcl5e_fixture.h"

namespace {

using testsupport::DefaultUserDevmode;
using vdra::pcl5e::GetPageCoordinatesForNUp;
using vdra::pcl5e::GetPageNumberForNUp;

struct Box {
    LONG left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

class LayoutTest : public testsupport::Pcl5eJobTest {
protected:
    vdra::pcl5e::PDEV* Pdev(SHORT orientation = 1, SHORT dpi = 600, SHORT paper = 1) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPublic.dmOrientation = orientation;
        user.dmPublic.dmPrintQuality = dpi;
        user.dmPublic.dmPaperSize = paper;
        return Open(user);
    }
    Box Cell(vdra::pcl5e::PDEV* pdev, LONG n, LONG cell, LONG order, float* scale = nullptr,
             SHORT* orientation = nullptr) {
        RECTL page{};
        RECTL border{};
        RECTL copy{};
        FLOATL sx = 0;
        FLOATL sy = 0;
        SHORT o = pdev->dm.dmPublic.dmOrientation;
        EXPECT_TRUE(GetPageCoordinatesForNUp(pdev, &page, &border, &copy, &sx, &sy, &o, n, cell, order));
        EXPECT_EQ(sx, sy);
        EXPECT_EQ(border.left, page.left);
        EXPECT_EQ(copy.bottom, page.bottom);
        if (scale != nullptr) {
            *scale = sx;
        }
        if (orientation != nullptr) {
            *orientation = o;
        }
        return Box{page.left, page.top, page.right, page.bottom};
    }
};

TEST_F(LayoutTest, TwoUpPortraitTurnsTheSheet) {
    auto* pdev = Pdev();
    float s = 0;
    SHORT o = 0;
    EXPECT_EQ(Cell(pdev, 2, 1, 1, &s, &o), (Box{90, 425, 3190, 4474}));
    EXPECT_NEAR(s, 0.632653f, 1e-6);
    EXPECT_EQ(o, 2);
    EXPECT_EQ(Cell(pdev, 2, 2, 1), (Box{3290, 425, 6390, 4474}));
}

TEST_F(LayoutTest, TwoUpLandscapeStacksOnAPortraitSheet) {
    auto* pdev = Pdev(2);
    SHORT o = 0;
    EXPECT_EQ(Cell(pdev, 2, 1, 1, nullptr, &o), (Box{466, 50, 4515, 3150}));
    EXPECT_EQ(o, 1);
    EXPECT_EQ(Cell(pdev, 2, 2, 1), (Box{466, 3250, 4515, 6350}));
}

TEST_F(LayoutTest, FourUpGrid) {
    auto* pdev = Pdev();
    float s = 0;
    SHORT o = 0;
    EXPECT_EQ(Cell(pdev, 4, 1, 1, &s, &o), (Box{89, 65, 2439, 3134}));
    EXPECT_NEAR(s, 0.479592f, 1e-6);
    EXPECT_EQ(o, 1) << "4-up keeps the sheet's orientation";
    EXPECT_EQ(Cell(pdev, 4, 2, 1), (Box{2537, 65, 4887, 3134}));
    EXPECT_EQ(Cell(pdev, 4, 3, 1), (Box{89, 3264, 2439, 6333}));
    EXPECT_EQ(Cell(pdev, 4, 4, 1), (Box{2537, 3264, 4887, 6333}));
}

TEST_F(LayoutTest, EightUpPortraitRows) {
    auto* pdev = Pdev();
    float s = 0;
    for (LONG cell = 1; cell <= 4; ++cell) {
        LONG left = 90 + 1600 * (cell - 1);
        EXPECT_EQ(Cell(pdev, 8, cell, 1, &s), (Box{left, 245, left + 1500, 2204})) << cell;
        EXPECT_EQ(Cell(pdev, 8, cell + 4, 1).top, 2694) << cell;
    }
    EXPECT_NEAR(s, 0.306122f, 1e-6);
}

TEST_F(LayoutTest, At300DpiEveryCoordinateIsHalved) {
    auto* pdev = Pdev(1, 300);
    EXPECT_EQ(Cell(pdev, 4, 1, 1), (Box{44, 32, 1219, 1567}));
}

TEST_F(LayoutTest, UnlistedPaperUsesLetterPortrait) {
    auto* pdev = Pdev(2);
    pdev->sPaperCode = 300;
    EXPECT_EQ(Cell(pdev, 4, 1, 1), (Box{89, 65, 2439, 3134}));
}

TEST_F(LayoutTest, OtherCountsHaveNoGeometry) {
    auto* pdev = Pdev();
    RECTL box{};
    FLOATL s = 0;
    SHORT o = 1;
    for (LONG n : {1, 3, 6, 9, 16}) {
        EXPECT_FALSE(GetPageCoordinatesForNUp(pdev, &box, nullptr, nullptr, &s, &s, &o, n, 1, 1)) << n;
    }
}

TEST_F(LayoutTest, PageOrderTables) {
    auto* pdev = Pdev();
    struct Case {
        LONG n;
        LONG order;
        std::vector<LONG> cells;
    };
    const Case cases[] = {
        {2, 2, {2, 1, 2, 1}},
        {4, 4, {2, 4, 1, 3}},
        {6, 2, {3, 2, 1, 6, 5, 4}},
        {9, 3, {1, 4, 7, 2, 5, 8, 3, 6, 9}},
        {16, 4, {4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13}},
        {8, 3, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Orders outside the tables are taken as the first.
        {4, 0, {1, 2, 3, 4}},
        {4, 77, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        for (std::size_t count = 0; count < c.cells.size(); ++count) {
            LONG cell = 0;
            ASSERT_TRUE(GetPageNumberForNUp(pdev, c.n, static_cast<LONG>(count), &cell, c.order));
            EXPECT_EQ(cell, c.cells[count]) << c.n << "-up order " << c.order << " page " << count + 1;
        }
    }
    LONG cell = 0;
    EXPECT_FALSE(GetPageNumberForNUp(pdev, 5, 0, &cell, 1));
}

TEST_F(LayoutTest, EightUpOrderThreeSendsTheSecondPageDown) {
    auto* pdev = Pdev();
    // The second page of 8-up order 3 in portrait takes the lower left cell.
    EXPECT_EQ(Cell(pdev, 8, 2, 3), (Box{90, 2694, 1590, 2694 + 1959}));
}

TEST_F(LayoutTest, BookletPutsItsFirstPageSecond) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.bBooklet = 1;
    user.dmPrivate.iBookletPaperSize = 1;
    auto* pdev = Open(user);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(Cell(pdev, 2, 1, 1), (Box{3290, 425, 6390, 4474}));
    EXPECT_EQ(Cell(pdev, 2, 2, 1), (Box{90, 425, 3190, 4474}));
}

struct FitCase {
    const char* name;
    SHORT paper;
    LONG target;
    LONG mode;
    float scale;
    Box box;
};

class FitToPaper : public LayoutTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitToPaper, ScalesAndCentres) {
    const FitCase& c = GetParam();
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = c.paper;
    user.dmPrivate.bFitToPaper = 1;
    user.dmPrivate.iFitPaperSize = c.target;
    user.dmPrivate.iFitPaperWidth = 0;
    user.dmPrivate.iFitPaperLength = 0;
    user.dmPrivate.iFitMode = c.mode;
    auto* pdev = Open(user);
    ASSERT_NE(pdev, nullptr);
    LONG x = 0;
    LONG y = 0;
    FLOATL sx = 0;
    FLOATL sy = 0;
    RECTL box{};
    vdra::pcl5e::GetFitToPaperPageValues(pdev, &x, &y, &sx, &sy, &box);
    EXPECT_NEAR(sx, c.scale, 1e-6) << c.name;
    EXPECT_EQ(sx, sy);
    EXPECT_EQ((Box{box.left, box.top, box.right, box.bottom}), c.box) << c.name;
    EXPECT_EQ(x, box.left);
    EXPECT_EQ(y, box.top);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitToPaper,
                         ::testing::Values(FitCase{"A4 onto Letter", 9, 1, 1, 0.939243f, {254, 0, 4900, 6400}},
                                           FitCase{"Letter onto A4", 1, 9, 1, 0.971429f, {40, 298, 4760, 6814}},
                                           FitCase{"mode 0 keeps the scale", 9, 1, 0, 1.0f, {40, 0, 4900, 6400}},
                                           FitCase{"mode 2 has no offset", 9, 1, 2, 1.0f, {0, 0, 4900, 6400}}));

TEST_F(LayoutTest, FitTargetIsTheListedPaperElseTheUserSize) {
    // A4 onto Letter, whether Letter is listed beside another user size or
    // given as a user size of 215.9 x 279.4 mm with an unlisted paper.
    struct Case {
        LONG target;
        LONG width;
        LONG length;
    };
    for (const Case& c : {Case{1, 1000, 1500}, Case{1, 216, 280}, Case{500, 2159, 2794}}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPublic.dmPaperSize = 9;
        user.dmPrivate.bFitToPaper = 1;
        user.dmPrivate.iFitMode = 1;
        user.dmPrivate.iFitPaperSize = c.target;
        user.dmPrivate.iFitPaperWidth = c.width;
        user.dmPrivate.iFitPaperLength = c.length;
        DHPDEV dhpdev = Enable(&user.dmPublic);
        ASSERT_NE(dhpdev, nullptr);
        FLOATL sx = 0;
        FLOATL sy = 0;
        RECTL box{};
        vdra::pcl5e::GetFitToPaperPageValues(vdra::pcl5e::PdevOf(dhpdev), nullptr, nullptr, &sx, &sy, &box);
        EXPECT_NEAR(sx, 0.939243f, 1e-6) << c.target << " " << c.width;
        EXPECT_EQ((Box{box.left, box.top, box.right, box.bottom}), (Box{254, 0, 4900, 6400})) << c.target;
        Disable(dhpdev);
    }
}

TEST_F(LayoutTest, EngineSeesTheScaledPageWhilePrinting) {
    struct Case {
        LONG perSheet;
        LONG zoom;
        LONG fit;
        ULONG horzRes;
    };
    for (Case c : {Case{4, 100, 0, 2350}, Case{2, 100, 0, 3100}, Case{6, 100, 0, 4900}, Case{1, 100, 1, 4760}, Case{1, 50, 1, 2450}}) {
        vdra::DRIVER_DEVMODE user = testsupport::WithPageLayout(DefaultUserDevmode(), c.perSheet, c.zoom, c.fit);
        user.dmPrivate.iFitMode = 1;
        DHPDEV pdev = Enable(&user.dmPublic);
        ASSERT_NE(pdev, nullptr);
        EXPECT_EQ(gdi_.ulHorzRes, c.horzRes) << c.perSheet << " " << c.fit;
        Disable(pdev);
    }
}

TEST_F(LayoutTest, NupBorderFramesTheCellAndRestoresTheRegistration) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.iPagesPerSheet = 4;
    user.dmPrivate.bNupBorder = 1;
    ASSERT_NE(Open(user), nullptr);
    std::string out = PrintBlankPages(1);
    const char* expected =
        "\x1b&l0U\x1b&l0Z\x1b*l252O"
        "\x1b*p89x65Y\x1b*c2350a2b0P\x1b*p89x65Y\x1b*c2a3069b0P"
        "\x1b*p2439x65Y\x1b*c2a3069b0P\x1b*p89x3134Y\x1b*c2350a2b0P"
        "\x1b&l106U\x1b&l78Z";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

}  // namespace
