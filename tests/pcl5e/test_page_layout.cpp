// N-up cells, their boxes and scales, fit-to-paper and the N-up frame.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pcl5e/page_layout.h"
#include "pcl5e_fixture.h"

namespace {

using testsupport::DefaultUserDevmode;
using vdra::pcl5e::GetPageCoordinatesForNUp;
using vdra::pcl5e::GetPageNumberForNUp;

// RECTL has no equality operator, so its corners are copied into this type, which a single
// EXPECT_EQ can compare and print.
struct Box {
    LONG left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

// It stands in the same namespace as Box, where argument-dependent lookup finds it when gtest
// prints a failed comparison.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

class LayoutTest : public testsupport::Pcl5eJobTest {
protected:
    // The defaults are portrait Letter at 600 dpi, the sheet of 4900 x 6400 dots on which most
    // expected boxes rest.
    vdra::pcl5e::PDEV* Pdev(SHORT orientation = 1, SHORT dpi = 600, SHORT paper = 1) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPublic.dmOrientation = orientation;
        user.dmPublic.dmPrintQuality = dpi;
        user.dmPublic.dmPaperSize = paper;
        return Open(user);
    }
    // Returns the page box of one cell and checks on the way that both scales are equal and that
    // the border and copy boxes agree with the page box at one edge each.
    Box Cell(vdra::pcl5e::PDEV* pdev, LONG n, LONG cell, LONG order, float* scale = nullptr,
             SHORT* orientation = nullptr) {
        RECTL page{};
        RECTL border{};
        RECTL copy{};
        FLOATL sx = 0;
        FLOATL sy = 0;
        // The orientation goes in as the devmode's and may come back turned, which is how a caller
        // learns that the sheet lies the other way.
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
    // The cell is 3100 dots wide, so the scale is 3100 / 4900 = 0.632653, and 6400 times that
    // gives the height of 4049. The second cell starts 3200 dots further on, half the length of
    // the turned sheet.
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
    // The width of 2350 gives 2350 / 4900 = 0.479592 and a height of 3069.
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
        // Four columns share the 6400 dots of the turned sheet, so each starts 1600 after the
        // last. A width of 1500 gives the scale of 0.306122.
        LONG left = 90 + 1600 * (cell - 1);
        EXPECT_EQ(Cell(pdev, 8, cell, 1, &s), (Box{left, 245, left + 1500, 2204})) << cell;
        EXPECT_EQ(Cell(pdev, 8, cell + 4, 1).top, 2694) << cell;
    }
    EXPECT_NEAR(s, 0.306122f, 1e-6);
}

TEST_F(LayoutTest, At300DpiEveryCoordinateIsHalved) {
    auto* pdev = Pdev(1, 300);
    // Halves are cut, not rounded: 89 gives 44 and 2439 gives 1219.
    EXPECT_EQ(Cell(pdev, 4, 1, 1), (Box{44, 32, 1219, 1567}));
}

TEST_F(LayoutTest, UnlistedPaperUsesLetterPortrait) {
    auto* pdev = Pdev(2);
    // The code is overwritten after opening, so only the geometry lookup sees the unlisted paper.
    // The landscape setting is ignored too: the box equals that of the portrait grid.
    pdev->sPaperCode = 300;
    EXPECT_EQ(Cell(pdev, 4, 1, 1), (Box{89, 65, 2439, 3134}));
}

TEST_F(LayoutTest, OtherCountsHaveNoGeometry) {
    auto* pdev = Pdev();
    RECTL box{};
    FLOATL s = 0;
    SHORT o = 1;
    for (LONG n : {1, 3, 5, 7, 12}) {
        EXPECT_FALSE(GetPageCoordinatesForNUp(pdev, &box, nullptr, nullptr, &s, &s, &o, n, 1, 1)) << n;
    }
    for (auto [n, cell] : {std::pair<LONG, LONG>{6, 7}, {9, 0}, {16, 17}, {6, -1}}) {
        EXPECT_FALSE(GetPageCoordinatesForNUp(pdev, &box, nullptr, nullptr, &s, &s, &o, n, cell, 1))
            << n << "-up cell " << cell;
    }
}

// 6-up turns the sheet as 2-up does (three across and two down on a
// landscape sheet for a portrait page, the other way round for a landscape
// page); 9-up and 16-up keep it. Margins and scale are the 4-up rule for c
// columns and r rows: s is the smaller of (trunc(W / c) - left) / pw and
// (trunc(H / r) - top) / ph, where W x H is the sheet's printable area and
// pw x ph the page's; hm = trunc((W - c s pw) / 2c), vm likewise; column i
// starts at trunc((2i + 1) hm + left - 60 + i s pw) and row j at
// trunc((2j + 1) vm + top - 100 + j s ph). Letter: 4900 x 6400, A4:
// 4760 x 6814, offsets 100. E.g. Letter 9-up: s = 1533 / 4900, hm = 50,
// vm = 65, s pw = 1533, s ph = 2002.29.
struct GridCase {
    const char* name;
    SHORT paper;
    SHORT orientation;
    SHORT dpi;
    LONG perSheet;
    float scale;
    std::vector<LONG> lefts, rights, tops, bottoms;  // by column and by row
};

class NupGrid : public LayoutTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(NupGrid, LaysOutEveryCell) {
    const GridCase& c = GetParam();
    auto* pdev = Pdev(c.orientation, c.dpi, c.paper);
    ASSERT_NE(pdev, nullptr);
    const auto columns = static_cast<LONG>(c.lefts.size());
    ASSERT_EQ(columns * static_cast<LONG>(c.tops.size()), c.perSheet);
    const SHORT sheet = c.perSheet == 6 ? (c.orientation == 1 ? 2 : 1) : c.orientation;
    for (LONG cell = 1; cell <= c.perSheet; ++cell) {
        float s = 0;
        SHORT o = 0;
        const auto column = static_cast<std::size_t>((cell - 1) % columns);
        const auto row = static_cast<std::size_t>((cell - 1) / columns);
        EXPECT_EQ(Cell(pdev, c.perSheet, cell, 1, &s, &o),
                  (Box{c.lefts[column], c.tops[row], c.rights[column], c.bottoms[row]}))
            << c.name << " cell " << cell;
        EXPECT_NEAR(s, c.scale, 1e-6) << c.name;
        EXPECT_EQ(o, sheet) << c.name;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, NupGrid,
    ::testing::Values(
        GridCase{"Letter 6-up portrait 600 dpi", 1, 1, 600, 6, 0.367188f, {207, 2340, 4473}, {2006, 4139, 6272},
                 {50, 2500}, {2400, 4850}},
        GridCase{"Letter 6-up landscape 600 dpi", 1, 2, 600, 6, 0.367188f, {90, 2540}, {2440, 4890},
                 {167, 2300, 4433}, {1966, 4099, 6232}},
        GridCase{"Letter 9-up 600 dpi", 1, 1, 600, 9, 0.312857f, {90, 1723, 3356}, {1623, 3256, 4889},
                 {65, 2197, 4329}, {2067, 4199, 6331}},
        GridCase{"Letter 16-up 600 dpi", 1, 1, 600, 16, 0.229592f, {90, 1314, 2539, 3764}, {1214, 2438, 3663, 4888},
                 {65, 1664, 3263, 4863}, {1534, 3133, 4732, 6332}},
        GridCase{"A4 6-up portrait 600 dpi", 9, 1, 600, 6, 0.334605f, {379, 2649, 4920}, {1971, 4241, 6512},
                 {50, 2429}, {2329, 4708}},
        GridCase{"A4 6-up landscape 600 dpi", 9, 2, 600, 6, 0.334605f, {90, 2469}, {2369, 4748},
                 {339, 2609, 4880}, {1931, 4201, 6472}},
        GridCase{"A4 9-up 600 dpi", 9, 1, 600, 9, 0.312185f, {90, 1675, 3261}, {1575, 3160, 4746},
                 {72, 2343, 4614}, {2199, 4470, 6741}},
        GridCase{"A4 16-up 600 dpi", 9, 1, 600, 16, 0.228992f, {89, 1277, 2465, 3653}, {1179, 2367, 3555, 4743},
                 {71, 1773, 3475, 5178}, {1631, 3333, 5035, 6738}},
        GridCase{"Letter 6-up portrait 300 dpi", 1, 1, 300, 6, 0.367188f, {103, 1170, 2236}, {1003, 2069, 3136},
                 {25, 1250}, {1200, 2425}},
        GridCase{"Letter 6-up landscape 300 dpi", 1, 2, 300, 6, 0.367188f, {45, 1270}, {1220, 2445},
                 {83, 1150, 2216}, {983, 2049, 3116}},
        GridCase{"Letter 9-up 300 dpi", 1, 1, 300, 9, 0.312857f, {45, 861, 1678}, {811, 1628, 2444},
                 {32, 1098, 2164}, {1033, 2099, 3165}},
        GridCase{"Letter 16-up 300 dpi", 1, 1, 300, 16, 0.229592f, {45, 657, 1269, 1882}, {607, 1219, 1831, 2444},
                 {32, 832, 1631, 2431}, {767, 1566, 2366, 3166}},
        GridCase{"A4 6-up portrait 300 dpi", 9, 1, 300, 6, 0.334605f, {189, 1324, 2460}, {985, 2120, 3256},
                 {25, 1214}, {1164, 2354}},
        GridCase{"A4 6-up landscape 300 dpi", 9, 2, 300, 6, 0.334605f, {45, 1234}, {1184, 2374},
                 {169, 1304, 2440}, {965, 2100, 3236}},
        GridCase{"A4 9-up 300 dpi", 9, 1, 300, 9, 0.312185f, {45, 837, 1630}, {787, 1580, 2373},
                 {36, 1171, 2307}, {1099, 2235, 3370}},
        GridCase{"A4 16-up 300 dpi", 9, 1, 300, 16, 0.228992f, {44, 638, 1232, 1826}, {589, 1183, 1777, 2371},
                 {35, 886, 1737, 2589}, {815, 1666, 2517, 3369}}));
// clang-format on

TEST_F(LayoutTest, GridOrdersChooseTheCell) {
    // Order 4 of 16-up runs down the columns from the right: the first page
    // goes top right, the second one below it.
    auto* pdev = Pdev();
    LONG cell = 0;
    ASSERT_TRUE(GetPageNumberForNUp(pdev, 16, 0, &cell, 4));
    EXPECT_EQ(Cell(pdev, 16, cell, 4), (Box{3764, 65, 4888, 1534}));
    ASSERT_TRUE(GetPageNumberForNUp(pdev, 16, 1, &cell, 4));
    EXPECT_EQ(Cell(pdev, 16, cell, 4), (Box{3764, 1664, 4888, 3133}));
    // Order 2 of 6-up on a portrait page runs right to left, three across.
    ASSERT_TRUE(GetPageNumberForNUp(pdev, 6, 0, &cell, 2));
    EXPECT_EQ(Cell(pdev, 6, cell, 2), (Box{4473, 50, 6272, 2400}));
    ASSERT_TRUE(GetPageNumberForNUp(pdev, 6, 3, &cell, 2));
    EXPECT_EQ(Cell(pdev, 6, cell, 2), (Box{4473, 2500, 6272, 4850}));
}

TEST_F(LayoutTest, PageOrderTables) {
    auto* pdev = Pdev();
    struct Case {
        LONG n;
        LONG order;
        std::vector<LONG> cells;
    };
    // Each list gives the cell for page 0, 1, 2 and so on. The 2-up row runs past one sheet to
    // show that the count wraps after n pages. In 4-up order 4 the pages go down the right column,
    // then down the left.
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
            // The page count starts at 0 while cells are numbered from 1.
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
    // The boxes are those of plain 2-up portrait with the two cells exchanged.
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

// Combines the layout helpers with a parameter, so each case is a test with its own device.
class FitToPaper : public LayoutTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitToPaper, ScalesAndCentres) {
    const FitCase& c = GetParam();
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = c.paper;
    user.dmPrivate.bFitToPaper = 1;
    user.dmPrivate.iFitPaperSize = c.target;
    // With no user-defined width and length, the paper code in iFitPaperSize decides the target.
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
    // N-up scales by the first cell: 6-up 2350 / 6400, 9-up 1533 / 4900,
    // 16-up 1125 / 4900 of Letter's 4900.
    for (Case c : {Case{4, 100, 0, 2350}, Case{2, 100, 0, 3100}, Case{6, 100, 0, 1799}, Case{9, 100, 0, 1533},
                   Case{16, 100, 0, 1125}, Case{1, 100, 1, 4760}, Case{1, 50, 1, 2450}}) {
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
    // The registration is zeroed so the four rules can use sheet coordinates, then set back to the
    // cell's own offset: 89 and 65 dots are 106 and 78 decipoints. Each rule is 2 dots thick; the
    // right one starts at 89 + 2350 = 2439 and the bottom one at 65 + 3069 = 3134.
    const char* expected =
        "\x1b&l0U\x1b&l0Z\x1b*l252O"
        "\x1b*p89x65Y\x1b*c2350a2b0P\x1b*p89x65Y\x1b*c2a3069b0P"
        "\x1b*p2439x65Y\x1b*c2a3069b0P\x1b*p89x3134Y\x1b*c2350a2b0P"
        "\x1b&l106U\x1b&l78Z";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST_F(LayoutTest, GridPagesAreFramedAndRegistered) {
    // The first cell of 9-up: (90, 65, 1623, 2067), registered at 90 x 1.2
    // and 65 x 1.2 decipoints. The first of 6-up lies on a landscape sheet
    // at (207, 50, 2006, 2400): registered at x = top, y = -left.
    struct Case {
        LONG perSheet;
        const char* expected;
    };
    for (const Case& c : {Case{9,
                               "\x1b&l0U\x1b&l0Z\x1b*l252O"
                               "\x1b*p90x65Y\x1b*c1533a2b0P\x1b*p90x65Y\x1b*c2a2002b0P"
                               "\x1b*p1623x65Y\x1b*c2a2002b0P\x1b*p90x2067Y\x1b*c1533a2b0P"
                               "\x1b&l108U\x1b&l78Z"},
                          Case{6,
                               "\x1b&l0U\x1b&l0Z\x1b*l252O"
                               "\x1b*p207x50Y\x1b*c1799a2b0P\x1b*p207x50Y\x1b*c2a2350b0P"
                               "\x1b*p2006x50Y\x1b*c2a2350b0P\x1b*p207x2400Y\x1b*c1799a2b0P"
                               "\x1b&l60U\x1b&l-248Z"}}) {
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPrivate.iPagesPerSheet = c.perSheet;
        user.dmPrivate.bNupBorder = 1;
        auto* pdev = Open(user);
        ASSERT_NE(pdev, nullptr);
        std::string out = PrintBlankPages(1);
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.perSheet << ": " << out;
        EXPECT_NE(out.find(c.perSheet == 6 ? "\x1b&l1O" : "\x1b&l0O"), std::string::npos) << c.perSheet;
        DrvDisableSurface(vdra::HandleOf(pdev));
        Disable(vdra::HandleOf(pdev));
        hsurf_ = nullptr;
    }
}

}  // namespace
