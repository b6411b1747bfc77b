// Raster mode: band fills, band bitmaps and one-dot lines land at their page
// positions, stay inside band and clip, and are drawn once.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "common/band_line_walker.h"
#include "page_ink.h"
#include "pcl5e/band_rendering.h"
#include "raster_page.h"
#include "vector_fixture.h"

namespace {

using namespace vdra::pcl5e;
using vectors::Fix;
using vectors::VectorTest;
using Dot = std::pair<int, int>;

// Sets up a raster-mode device for tests that draw in band coordinates and check the result in
// page coordinates. A test picks its band with SetBand, draws, and then compares either the raw
// bytes or the ink read from them.
class BandTest : public VectorTest {
protected:
    void SetUp() override {
        // Set before the base set-up so that the device is prepared with raster mode already
        // chosen.
        raster_ = true;
        VectorTest::SetUp();
        pdev_->StateCache.bInHPGL2 = 0;
    }

    // Moves the band rectangle and its origin together, as both describe the same band.
    // SetBand(1100) covers page rows 1100 to 2199, and a drawing at band row 5 belongs on page row
    // 1105.
    void SetBand(LONG top) {
        pdev_->rclBand = RECTL{0, top, static_cast<LONG>(pdev_->ulHorzRes), top + vdra::BAND_HEIGHT};
        pdev_->ptlBandOrigin = POINTL{0, top};
    }

    page_ink::InkPage Ink() {
        // Tests that draw several times compare just the latest drawing, so they count on
        // Written() returning what was added since the previous call.
        page_ink::InkReading reading = page_ink::ReadInk(Written());
        EXPECT_TRUE(reading.errors.empty()) << reading.errors.front();
        return reading.pages.front();
    }

    RECTL Page() const { return RECTL{0, 0, static_cast<LONG>(pdev_->ulHorzRes), static_cast<LONG>(pdev_->ulVertRes)}; }
};

// Drops the paint counts, so a dot painted twice looks the same as one painted once. Tests that
// care about repeats must look at MostTimes or the counts as well.
std::set<Dot> DotSet(const page_ink::InkPage& page) {
    std::vector<Dot> dots = page.Dots();
    return std::set<Dot>(dots.begin(), dots.end());
}

TEST_F(BandTest, FillsArePlacedOnThePage) {
    SetBand(2200);
    EXPECT_EQ(BandOffset(pdev_), 2200);
    RECTL target{0, 5, 100, 15};
    EXPECT_TRUE(FillClippedRects(nullptr, &target, pdev_, Solid(0)));
    // Band row 5 plus the origin 2200 gives 2205. The rest is the size, 10 high and 100 wide, and
    // the fill.
    EXPECT_EQ(Written(), "\x1b*p0x2205Y\x1b*c10b100A\x1b*c0P");
}

TEST_F(BandTest, FillsStayInsideTheBandAndTheClip) {
    SetBand(1100);
    // The band is 1100 rows high, so of rows 1090 to 1199 just the first ten fit. Ten columns by
    // ten rows make 100 dots, on page rows 2190 to 2199.
    RECTL spill{10, 1090, 20, 1200};
    EXPECT_TRUE(FillClippedRects(nullptr, &spill, pdev_, Solid(0)));
    page_ink::InkPage ink = Ink();
    EXPECT_EQ(ink.dots.size(), 100u) << "only the 10 rows left in the band";
    EXPECT_TRUE(ink.Inked(10, 2190));
    EXPECT_TRUE(ink.Inked(19, 2199));
    EXPECT_FALSE(ink.Inked(10, 2200));

    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {{0, 0, 30, 10}, {40, 0, 60, 10}, {0, 20, 60, 30}});
    RECTL target{5, 5, 50, 25};
    EXPECT_TRUE(FillClippedRects(pco, &target, pdev_, Solid(0)));
    std::set<Dot> expected;
    for (int y = 5; y < 25; ++y) {
        for (int x = 5; x < 50; ++x) {
            // Rows 5 to 9 meet the two upper clip rectangles, with a gap at columns 30 to 39. Rows
            // 10 to 19 meet none, and rows 20 to 24 lie in the lower rectangle across the full
            // width.
            bool in = (y < 10 && (x < 30 || x >= 40)) || y >= 20;
            if (in) {
                expected.insert({x, y + 1100});
            }
        }
    }
    EXPECT_EQ(DotSet(Ink()), expected);
}

TEST_F(BandTest, BandBitmapEscapes) {
    SetBand(0);
    // A 1-bit bitmap whose index 1 is black: its set bits are ink.
    SURFOBJ* bits = Bitmap(SIZEL{16, 3}, BMF_1BPP);
    for (LONG y = 0; y < 3; ++y) {
        standin::BitmapRow(bits, y)[0] = 0xF0;
        standin::BitmapRow(bits, y)[1] = 0x0F;
    }
    standin::XlateConfig config;
    config.flXlate = XO_TABLE;
    config.iSrcType = PAL_INDEXED;
    // Index 1 maps to black and index 0 to white, so the source bytes must reach the output
    // without being inverted.
    config.table = {0xFFFFFF, 0x000000};
    XLATEOBJ* pxlo = Xlate(config);
    RECTL target{10, 20, 26, 23};
    RECTL src{0, 0, 16, 3};
    EXPECT_TRUE(SendBandBitmap(bits, pxlo, &target, &src, pdev_));
    // Three rows are sent as delta rows. The first replaces two bytes of a blank seed (0x20, then
    // F0 0F), and the other two are equal to it, so they need no data at all.
    EXPECT_EQ(Written(),
              std::string("\x1b*p10x20Y\x1b*r3T\x1b*r16S\x1b*r1A\x1b*b3M\x1b*b3W\x20\xF0\x0F\x1b*b0W\x1b*b0W\x1b*r0C"));
    RECTL one{10, 20, 26, 21};
    RECTL oneSrc{0, 1, 16, 2};
    EXPECT_TRUE(SendBandBitmap(bits, pxlo, &one, &oneSrc, pdev_));
    // A single row is expected uncompressed: two bytes, where the delta form of the same row would
    // take three.
    EXPECT_EQ(Written(), std::string("\x1b*p10x20Y\x1b*r1T\x1b*r16S\x1b*r1A\x1b*b0M\x1b*b2W\xF0\x0F\x1b*r0C"));
}

TEST_F(BandTest, BandBitmapPiecesFollowTheClipAndTheBand) {
    SetBand(1100);
    SURFOBJ* bits = Bitmap(SIZEL{40, 30}, BMF_24BPP);  // zeroed: black
    // Two strips of ten columns, so the bitmap has to go out as two raster images with nothing in
    // between.
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {{0, 0, 10, 1100}, {20, 0, 30, 1100}});
    // The target runs to band row 1119, but the band ends after row 1099, which leaves page rows
    // 2190 to 2199.
    RECTL target{0, 1090, 40, 1120};
    POINTL origin{0, 0};
    EXPECT_TRUE(DownLoadSurface(bits, pco, SwapXlate(), &target, &origin, pdev_));
    page_ink::InkPage ink = Ink();
    EXPECT_EQ(ink.raster_images, 2);
    std::set<Dot> expected;
    for (int y = 2190; y < 2200; ++y) {
        for (int x : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}) {
            expected.insert({x, y});
        }
    }
    EXPECT_EQ(DotSet(ink), expected) << "the rows below the band wait for the next band";
    // The set comparison above cannot see a dot painted by both pieces, so the count is checked
    // separately.
    EXPECT_EQ(ink.MostTimes(), 1);
}

TEST_F(BandTest, TheScreenRunsOnAcrossBands) {
    // The same mid grey placed twelve rows apart shows the same pattern:
    // the screen's phase comes from the page, not from the band.
    SURFOBJ* grey = Bitmap(SIZEL{24, 12}, BMF_24BPP);
    for (LONG y = 0; y < 12; ++y) {
        // The three channels are equal, so the byte order of the pixels has no influence on the
        // grey.
        std::memset(standin::BitmapRow(grey, y), 0x80, 24 * 3);
    }
    XLATEOBJ* swap = SwapXlate();
    POINTL origin{0, 0};
    SetBand(0);
    // These are the last twelve rows of the first band, page rows 1088 to 1099. The second
    // placement takes the first twelve rows of the next band, 1100 to 1111.
    RECTL low{0, 1088, 24, 1100};
    EXPECT_TRUE(DownLoadSurface(grey, nullptr, swap, &low, &origin, pdev_));
    page_ink::InkPage first = Ink();
    SetBand(1100);
    RECTL high{0, 0, 24, 12};
    EXPECT_TRUE(DownLoadSurface(grey, nullptr, swap, &high, &origin, pdev_));
    page_ink::InkPage second = Ink();
    // Of 288 dots more than 50 must be inked, or the comparison below could pass on two blank
    // pages.
    ASSERT_GT(first.dots.size(), 50u);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 24; ++x) {
            EXPECT_EQ(first.Inked(x, 1088 + y), second.Inked(x, 1100 + y)) << x << "," << y;
        }
    }
}

// A band bitmap of red columns (0 to 11) and blue ones (12 to 23), its
// bytes in the order the translation calls for.
struct ByteOrderCase {
    const char* name;
    ULONG format;
    enum { None, Trivial, Swap, Other } xlate;
};

class BandBitmapColourTest : public BandTest, public ::testing::WithParamInterface<ByteOrderCase> {};

// Draws the same red and blue picture through different translations and expects identical ink.
// The expected dots are worked out from the device's own threshold table, so the test checks
// colour order, placement and screen phase at once.
TEST_P(BandBitmapColourTest, RedAndBlueWhateverTheTranslation) {
    const ByteOrderCase c = GetParam();
    SetBand(1100);
    const ULONG bytes = c.format == BMF_24BPP ? 3 : 4;
    SURFOBJ* bits = Bitmap(SIZEL{24, 12}, c.format);
    // Under the exchange pixels are stored blue first, otherwise they are
    // device colours, red first; a fourth byte means nothing.
    const BYTE red[] = {0xFF, 0x00, 0x00, 0x7F};
    const BYTE blue[] = {0x00, 0x00, 0xFF, 0x7F};
    const bool blueFirst = c.xlate == ByteOrderCase::Swap;
    for (LONG y = 0; y < 12; ++y) {
        for (LONG x = 0; x < 24; ++x) {
            // Under the exchange the two byte patterns trade places: red stored blue first is 00
            // 00 FF, which is the array named blue.
            const BYTE* pixel = (x < 12) != blueFirst ? red : blue;
            std::memcpy(standin::BitmapRow(bits, y) + x * bytes, pixel, bytes);
        }
    }
    XLATEOBJ* pxlo = nullptr;
    if (c.xlate == ByteOrderCase::Trivial) {
        pxlo = Xlate(standin::XlateConfig{});
    } else if (c.xlate == ByteOrderCase::Swap) {
        pxlo = SwapXlate();
    } else if (c.xlate == ByteOrderCase::Other) {
        standin::XlateConfig config;
        // Not marked trivial, yet its source order is RGB, so the colours must come through
        // without an exchange.
        config.flXlate = 0;
        config.iSrcType = PAL_RGB;
        pxlo = Xlate(config);
    }
    const RECTL target{30, 40, 54, 52};
    // The whole bitmap, and a copy from column 6 whose last six columns lie
    // past the bitmap.
    for (LONG from : {0, 6}) {
        const POINTL origin{from, 0};
        ASSERT_TRUE(DownLoadSurface(bits, nullptr, pxlo, &target, &origin, pdev_));
        std::set<Dot> expected;
        for (int y = 1140; y < 1152; ++y) {
            for (int x = 30; x < 54; ++x) {
                // Source column under a page column. Starting at 6, page columns 48 to 53 map to
                // columns 24 to 29, which the bitmap does not have.
                const int column = from + x - 30;
                if (column >= 24) {
                    continue;  // no source: white
                }
                // The halves have different greys, 76 for red and 25 for blue. If the channels
                // were exchanged by mistake, the denser half would change sides and the sets would
                // differ.
                const int grey = column < 12 ? 76 : 25;
                // The 12 by 12 table is indexed by page position, and a dot is inked where the
                // grey is below its threshold. Page dot (30, 1140) uses row 0, column 6, whichever
                // band it is in.
                if (grey < pdev_->DitherThresholds[(y % 12) * 12 + x % 12]) {
                    expected.insert({x, y});
                }
            }
        }
        EXPECT_EQ(DotSet(Ink()), expected) << "from column " << from;
    }
}

INSTANTIATE_TEST_SUITE_P(Translations, BandBitmapColourTest,
                         ::testing::Values(ByteOrderCase{"None24", BMF_24BPP, ByteOrderCase::None},
                                           ByteOrderCase{"Trivial24", BMF_24BPP, ByteOrderCase::Trivial},
                                           ByteOrderCase{"Swap24", BMF_24BPP, ByteOrderCase::Swap},
                                           ByteOrderCase{"Other24", BMF_24BPP, ByteOrderCase::Other},
                                           ByteOrderCase{"None32", BMF_32BPP, ByteOrderCase::None},
                                           ByteOrderCase{"Trivial32", BMF_32BPP, ByteOrderCase::Trivial},
                                           ByteOrderCase{"Swap32", BMF_32BPP, ByteOrderCase::Swap},
                                           ByteOrderCase{"Other32", BMF_32BPP, ByteOrderCase::Other}),
                         [](const auto& p) { return std::string(p.param.name); });

// The two objects have the same flags and differ in their source order alone, so the flags cannot
// be what decides. Besides the order, the pixel depth matters: 24 and 32 bits qualify, 8 bits and
// a null object do not.
TEST(RgbSwapXlate, OnlyARedBlueExchangeQualifies) {
    standin::XlateConfig swapConfig;
    swapConfig.flXlate = 0;
    swapConfig.iSrcType = PAL_BGR;
    XLATEOBJ* swap = standin::CreateXlateObject(swapConfig);
    standin::XlateConfig identityConfig;
    identityConfig.flXlate = 0;
    identityConfig.iSrcType = PAL_RGB;
    XLATEOBJ* identity = standin::CreateXlateObject(identityConfig);
    EXPECT_TRUE(IsRGBSwapXlate(swap, 24));
    EXPECT_TRUE(IsRGBSwapXlate(swap, 32));
    EXPECT_FALSE(IsRGBSwapXlate(swap, 8));
    EXPECT_FALSE(IsRGBSwapXlate(identity, 24));
    EXPECT_FALSE(IsRGBSwapXlate(nullptr, 24));
    // This test has no fixture to clean up after it, so it deletes both objects itself.
    standin::DeleteXlateObject(swap);
    standin::DeleteXlateObject(identity);
}

// The dots of a line drawn alone into a page-sized box.
std::set<Dot> LineDots(LONG x1, LONG y1, LONG x2, LONG y2, LONG dash = 0, LONG gap = 0,
                       RECTL box = RECTL{-100000, -100000, 100000, 100000}) {
    std::set<Dot> dots;
    vdra::BAND_LINE_WALKER walker(x1, y1, x2, y2, box, dash, gap);
    vdra::BAND_RUN run{};
    while (walker.Next(&run)) {
        EXPECT_LT(run.xStart, run.xEnd) << "an empty run";
        for (LONG x = run.xStart; x < run.xEnd; ++x) {
            EXPECT_TRUE(dots.insert({x, run.y}).second) << "dot " << x << "," << run.y << " twice";
        }
    }
    return dots;
}

struct LineCase {
    LONG x1, y1, x2, y2;
};

class SolidLineTest : public ::testing::TestWithParam<LineCase> {};

// Checks a solid line against its equation instead of a stored picture. From (0, 0) to (20, 7)
// there must be 20 dots, one per column, each within half a dot of the ideal height.
TEST_P(SolidLineTest, OneDotPerStepOnTheLineEndLeftOut) {
    const LineCase c = GetParam();
    std::set<Dot> dots = LineDots(c.x1, c.y1, c.x2, c.y2);
    const double dx = c.x2 - c.x1;
    const double dy = c.y2 - c.y1;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const long steps = static_cast<long>(std::fabs(xMajor ? dx : dy));
    EXPECT_EQ(dots.size(), static_cast<std::size_t>(steps));
    EXPECT_TRUE(dots.count({c.x1, c.y1}) == 1) << "the start is drawn";
    EXPECT_TRUE(dots.count({c.x2, c.y2}) == 0) << "the end is left to the next segment";
    std::set<long> majors;
    for (const Dot& d : dots) {
        const double t = xMajor ? (d.first - c.x1) / dx : (d.second - c.y1) / dy;
        const double ideal = xMajor ? c.y1 + t * dy : c.x1 + t * dx;
        // Exactly half a dot is allowed: at x 10 that line passes through y 3.5, and both 3 and 4
        // are accepted here. The reverse walk below then requires the same choice in both
        // directions.
        EXPECT_LE(std::fabs((xMajor ? d.second : d.first) - ideal), 0.5) << d.first << "," << d.second;
        EXPECT_TRUE(majors.insert(xMajor ? d.first : d.second).second);
    }
    // Drawn the other way round: the same dots, the other end left out.
    std::set<Dot> back = LineDots(c.x2, c.y2, c.x1, c.y1);
    // Each walk leaves out its own end, so both ends are added back before the sets are compared.
    dots.insert({c.x2, c.y2});
    back.insert({c.x1, c.y1});
    EXPECT_EQ(dots, back);
}

// Covers vertical, horizontal, shallow, steep and diagonal lines, several of them in both
// directions, and some that start or end at negative coordinates.
INSTANTIATE_TEST_SUITE_P(Slopes, SolidLineTest,
                         ::testing::Values(LineCase{10, 100, 10, 104}, LineCase{10, 104, 10, 100},
                                           LineCase{0, 0, 17, 0}, LineCase{17, 3, 0, 3}, LineCase{0, 0, 20, 7},
                                           LineCase{20, 7, 0, 0}, LineCase{0, 7, 20, 0}, LineCase{0, 0, 7, 20},
                                           LineCase{7, 0, 0, 20}, LineCase{0, 0, 9, 9}, LineCase{9, 0, 0, 9},
                                           LineCase{-30, -5, 41, 13}, LineCase{5, -40, -3, 33}));

TEST(SolidLine, TheVerticalExample) {
    EXPECT_EQ(LineDots(10, 100, 10, 104), (std::set<Dot>{{10, 100}, {10, 101}, {10, 102}, {10, 103}}));
    // A line whose ends coincide has no steps, so it draws nothing, not even its start.
    EXPECT_TRUE(LineDots(5, 5, 5, 5).empty());
}

TEST(SolidLine, ClippedInBothDirections) {
    const RECTL box{10, 20, 30, 40};
    // The line enters the box through the top near x 22 and leaves at the right edge. The clipped
    // walk must pick the same dots as the full one, so it may not begin a fresh line where it
    // enters the box.
    std::set<Dot> all = LineDots(0, 0, 60, 55);
    std::set<Dot> clipped = LineDots(0, 0, 60, 55, 0, 0, box);
    std::set<Dot> expected;
    for (const Dot& d : all) {
        if (d.first >= 10 && d.first < 30 && d.second >= 20 && d.second < 40) {
            expected.insert(d);
        }
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(clipped, expected);
}

TEST(SolidLine, AFarLineCostsOnlyItsVisiblePart) {
    const RECTL box{0, 2200, 4800, 3300};
    // The line is 200,000,000 dots long and rises 1500. Their product, 300,000,000,000, does not
    // fit in 32 bits, and walking from the start would be very slow. Between x 0 and 4799 the line
    // stays close to y 2750, inside the box, so one dot per column must appear.
    std::set<Dot> dots = LineDots(-100000000, 2000, 100000000, 3500, 0, 0, box);
    EXPECT_FALSE(dots.empty());
    for (const Dot& d : dots) {
        EXPECT_TRUE(d.first >= 0 && d.first < 4800 && d.second >= 2200 && d.second < 3300);
    }
    EXPECT_EQ(dots.size(), 4800u) << "one dot per column the box shows";
}

TEST(DashedLine, DashesAndGapsAlongTheMajorAxis) {
    std::set<Dot> dots = LineDots(0, 0, 300, 0, 75, 25);
    std::set<Dot> expected;
    for (int x = 0; x < 300; ++x) {
        if (x % 100 < 75) {
            expected.insert({x, 0});
        }
    }
    EXPECT_EQ(dots, expected);
    // On a slope the dashes keep to the line.
    std::set<Dot> slope = LineDots(0, 0, 200, 60, 75, 25);
    std::set<Dot> solid = LineDots(0, 0, 200, 60);
    for (const Dot& d : slope) {
        EXPECT_TRUE(solid.count(d) == 1) << d.first << "," << d.second;
        EXPECT_LT(d.first % 100, 75);
    }
    EXPECT_EQ(slope.size(), 150u);
}

// The runs of a line as the walker hands them out.
std::vector<vdra::BAND_RUN> LineRuns(LONG x1, LONG y1, LONG x2, LONG y2, LONG dash = 0, LONG gap = 0,
                                     RECTL box = RECTL{-100000, -100000, 100000, 100000}) {
    std::vector<vdra::BAND_RUN> runs;
    vdra::BAND_LINE_WALKER walker(x1, y1, x2, y2, box, dash, gap);
    vdra::BAND_RUN run{};
    while (walker.Next(&run)) {
        runs.push_back(run);
    }
    return runs;
}

TEST(BandLineRuns, DotsNextToEachOtherOnARowAreOneRun) {
    struct Case {
        LineCase line;
        LONG dash, gap;
        std::size_t runs;
    };
    const Case cases[] = {
        {{0, 0, 300, 0}, 0, 0, 1},     {{300, 0, 0, 0}, 0, 0, 1},  {{0, 0, 300, 0}, 75, 25, 3},
        {{0, 0, 300, 0}, 50, 0, 1},    {{0, 0, 20, 7}, 0, 0, 8},   {{20, 7, 0, 0}, 0, 0, 8},
        {{0, 7, 20, 0}, 0, 0, 8},      {{0, 0, 4000, 3}, 0, 0, 4}, {{10, 100, 10, 104}, 0, 0, 4},
        {{0, 0, 7, 20}, 0, 0, 20},     {{0, 0, 9, 9}, 0, 0, 9},    {{-30, -5, 41, 13}, 0, 0, 19},
        {{0, 0, 200, 60}, 75, 25, 46},
    };
    for (const Case& c : cases) {
        const LineCase& l = c.line;
        SCOPED_TRACE(::testing::Message()
                     << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2 << " dash " << c.dash << " gap " << c.gap);
        std::vector<vdra::BAND_RUN> runs = LineRuns(l.x1, l.y1, l.x2, l.y2, c.dash, c.gap);
        EXPECT_EQ(runs.size(), c.runs);
        // The same dots as the line has, and no two runs that touch on a row.
        std::set<Dot> fromRuns;
        std::map<std::pair<LONG, LONG>, int> ends;
        for (const vdra::BAND_RUN& r : runs) {
            for (LONG x = r.xStart; x < r.xEnd; ++x) {
                fromRuns.insert({x, r.y});
            }
            ends[{r.y, r.xStart}] |= 1;
            ends[{r.y, r.xEnd}] |= 2;
        }
        EXPECT_EQ(fromRuns, LineDots(l.x1, l.y1, l.x2, l.y2, c.dash, c.gap));
        for (const auto& [where, kinds] : ends) {
            EXPECT_NE(kinds, 3) << "runs meet at " << where.second << "," << where.first;
        }
    }
}

TEST(BandLineRuns, TheWholePlaneWalksWithoutOverflow) {
    const RECTL box{0, 0, 100, 100};
    std::set<Dot> expected;
    for (int i = 0; i < 100; ++i) {
        expected.insert({i, i});
    }
    EXPECT_EQ(LineDots(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, box), expected);
    EXPECT_EQ(LineDots(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 0, 0, box), expected);
    std::vector<vdra::BAND_RUN> flat = LineRuns(INT32_MIN, 50, INT32_MAX, 51, 0, 0, box);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].xStart, 0);
    EXPECT_EQ(flat[0].xEnd, 100);
    EXPECT_TRUE(LineDots(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0, 0, box).size() == 1u ||
                LineDots(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0, 0, box).empty())
        << "the other diagonal passes the box's corner";
}

TEST(BandLineDashes, PercentOfTheStyleOrSolid) {
    struct Case {
        FLONG fl;
        std::vector<LONG> style;
        LONG dash, gap;
    };
    const Case cases[] = {
        {LA_STYLED, {3, 1}, 75, 25},
        {LA_STYLED, {2, 1, 1}, 50, 25},
        {LA_STYLED, {5}, 0, 0},
        {LA_STYLED, {3, 0}, 100, 0},
        {LA_STYLED, {0, 0}, 0, 0},
        {LA_STYLED, {-3, 1}, 0, 0},
        {LA_ALTERNATE, {3, 1}, 0, 0},
        {LA_STYLED | LA_ALTERNATE, {3, 1}, 0, 0},
        {LA_STYLED, {INT32_MAX, -INT32_MAX + 1}, INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) {
        std::vector<FLOAT_LONG> entries;
        for (LONG e : c.style) {
            FLOAT_LONG v{};
            v.l = e;
            entries.push_back(v);
        }
        LINEATTRS la{};
        la.fl = c.fl;
        la.cstyle = static_cast<ULONG>(entries.size());
        la.pstyle = entries.data();
        LONG dash = -7;
        LONG gap = -7;
        vdra::BandLineDashes(&la, &dash, &gap);
        EXPECT_EQ(dash, c.dash) << ::testing::PrintToString(c.style);
        EXPECT_EQ(gap, c.gap) << ::testing::PrintToString(c.style);
    }
    LONG dash = -7;
    LONG gap = -7;
    vdra::BandLineDashes(nullptr, &dash, &gap);
    EXPECT_EQ(dash, 0);
    EXPECT_EQ(gap, 0);
}

class BandStrokeTest : public BandTest {
protected:
    // A cosmetic stroke in raster mode, the path given in band coordinates.
    BOOL Stroke(const standin::PathObjectConfig& path, std::vector<LONG> style = {}, CLIPOBJ* pco = nullptr) {
        std::vector<FLOAT_LONG> entries;
        // Style entries are passed as integers, through the l member of the union.
        for (LONG e : style) {
            FLOAT_LONG v{};
            v.l = e;
            entries.push_back(v);
        }
        LINEATTRS la{};
        la.fl = style.empty() ? 0 : LA_STYLED;
        la.elWidth.l = 1;
        la.cstyle = static_cast<ULONG>(entries.size());
        // The pointer refers to the local vector, which lives until the stroke call has returned.
        la.pstyle = entries.empty() ? nullptr : entries.data();
        if (pco == nullptr) {
            // Without a clip from the test, the stroke gets the whole band in band coordinates.
            pco = Clip(DC_TRIVIAL, RECTL{0, 0, static_cast<LONG>(pdev_->ulHorzRes), vdra::BAND_HEIGHT});
        }
        return DrvStrokePath(pso_, Path(path), pco, nullptr, Solid(0), nullptr, &la, 0x0D0D);
    }
};

// A closed triangle with fixed page corners, given relative to a band that starts at dy. For dy
// 1100 the corners lie at rows -100, 50 and 200, so part of it is above the band.
standin::PathObjectConfig Triangle(LONG dy) {
    standin::PathObjectConfig config;
    config.subpaths.push_back({Fix(100, 1000 - dy), {{false, {Fix(300, 1150 - dy), Fix(50, 1300 - dy)}}}, true, false});
    return config;
}

TEST_F(BandStrokeTest, ATriangleAcrossBandsIsDrawnOnceInPageCoordinates) {
    // The whole triangle on one page-sized clip, as the reference.
    std::set<Dot> reference;
    for (auto [a, b] : {std::pair{Dot{100, 1000}, Dot{300, 1150}}, std::pair{Dot{300, 1150}, Dot{50, 1300}},
                        std::pair{Dot{50, 1300}, Dot{100, 1000}}}) {
        std::set<Dot> side = LineDots(a.first, a.second, b.first, b.second);
        reference.insert(side.begin(), side.end());
    }
    std::map<Dot, int> seen;
    for (LONG top : {0, 1100}) {
        SetBand(top);
        ASSERT_TRUE(Stroke(Triangle(top)));
        std::string bytes = Written();
        EXPECT_EQ(testsupport::Count(bytes, "\x1b*l240O"), 1) << "the operation is cached";
        for (const Dot& d : DotSet(page_ink::ReadInk(bytes).pages.front())) {
            ++seen[d];
        }
        UpdatePrinterStateCache(pdev_, CACHE_ALL);
    }
    std::set<Dot> drawn;
    for (const auto& [d, times] : seen) {
        EXPECT_EQ(times, 1) << "dot " << d.first << "," << d.second << " in two bands";
        drawn.insert(d);
    }
    EXPECT_EQ(drawn, reference) << "every vertex once, the closing side included";
}

// Strokes the same path with and without an empty batch at its end and expects identical bytes.
// The path ends in a separate open line, so a walk that stopped early and lost its last subpath
// would be noticed.
TEST_F(BandStrokeTest, AnEmptyLastBatchChangesNothing) {
    standin::PathObjectConfig path = Triangle(0);
    path.subpaths.push_back({Fix(400, 60), {{false, {Fix(700, 90)}}}, false, false});
    SetBand(0);
    for (ULONG batchPoints : {0u, 1u}) {
        SCOPED_TRACE("batch " + std::to_string(batchPoints));
        path.batchPoints = batchPoints;
        std::string runs[2];
        for (bool emptyLast : {false, true}) {
            // Both runs need the same starting state, or their bytes could differ for reasons
            // unrelated to the batches.
            UpdatePrinterStateCache(pdev_, CACHE_ALL);
            if (emptyLast) {
                standin::ArmFault(standin::Fault::PathEmptyLastBatch, 1, true);
            }
            ASSERT_TRUE(Stroke(path));
            // Cleared straight after the stroke so that the armed fault does not carry over into
            // the next run.
            standin::ClearFaults();
            runs[emptyLast ? 1 : 0] = Written();
        }
        EXPECT_EQ(runs[1], runs[0]);
        std::set<Dot> expected;
        for (auto [a, b] : {std::pair{Dot{100, 1000}, Dot{300, 1150}}, std::pair{Dot{300, 1150}, Dot{50, 1300}},
                            std::pair{Dot{50, 1300}, Dot{100, 1000}}, std::pair{Dot{400, 60}, Dot{700, 90}}}) {
            std::set<Dot> side = LineDots(a.first, a.second, b.first, b.second);
            expected.insert(side.begin(), side.end());
        }
        // The band ends at 1100: what lies below it is the next band's.
        std::erase_if(expected, [](const Dot& d) { return d.second >= vdra::BAND_HEIGHT; });
        EXPECT_EQ(DotSet(page_ink::ReadInk(runs[1]).pages.front()), expected) << "every subpath, the last included";
    }
}

TEST_F(BandStrokeTest, StylesGiveDashesOrSolidLines) {
    standin::PathObjectConfig line;
    line.subpaths.push_back({Fix(0, 50), {{false, {Fix(300, 50)}}}, false, false});
    SetBand(0);
    struct Case {
        std::vector<LONG> style;
        std::set<Dot> dots;
    };
    // One style unit is 25 dots, so {3, 1} gives 75 on and 25 off. A third entry has no effect:
    // {2, 1, 1} draws as 50 and 25. A single entry, or a zero or negative one among the first two,
    // gives a solid line.
    const Case cases[] = {
        {{3, 1}, LineDots(0, 50, 300, 50, 75, 25)},
        {{2, 1, 1}, LineDots(0, 50, 300, 50, 50, 25)},
        {{5}, LineDots(0, 50, 300, 50)},
        {{3, 0}, LineDots(0, 50, 300, 50)},
        {{0, 0}, LineDots(0, 50, 300, 50)},
        {{-3, 1}, LineDots(0, 50, 300, 50)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Stroke(line, c.style));
        EXPECT_EQ(DotSet(Ink()), c.dots) << ::testing::PrintToString(c.style);
    }
}

TEST_F(BandStrokeTest, TheClipBoxCutsTheLine) {
    SetBand(1100);
    standin::PathObjectConfig line;
    line.subpaths.push_back({Fix(0, 0), {{false, {Fix(400, 400)}}}, false, false});
    // On this diagonal x equals y, so the clip's columns 50 to 149 and rows 100 to 299 leave 100
    // to 149. On the page these dots lie 1100 rows lower.
    ASSERT_TRUE(Stroke(line, {}, Clip(DC_RECT, RECTL{50, 100, 150, 300})));
    std::set<Dot> expected;
    for (int i = 100; i < 150; ++i) {
        expected.insert({i, i + 1100});
    }
    EXPECT_EQ(DotSet(Ink()), expected);
}

TEST_F(BandStrokeTest, ALongStrokeCostsARectanglePerRunNotPerDot) {
    // A zigzag of 40 shallow segments across the page: about 160,000 dots
    // on 440 rows.
    SetBand(0);
    standin::PathObjectConfig zigzag;
    std::vector<POINTFIX> points;
    for (int i = 1; i <= 40; ++i) {
        points.push_back(Fix(i % 2 == 1 ? 4000 : 0, 100 + 10 * i));
    }
    zigzag.subpaths.push_back({Fix(0, 100), {{false, points}}, false, false});
    ASSERT_TRUE(Stroke(zigzag));
    const std::string bytes = Written();
    std::size_t dots = 0;
    const page_ink::InkReading ink = page_ink::ReadInk(bytes);
    ASSERT_EQ(ink.pages.size(), 1u);
    for (const auto& [where, times] : ink.pages.front().dots) {
        dots += static_cast<std::size_t>(times);
    }
    EXPECT_GT(dots, 150000u);
    // A rectangle is a cursor move, a size and a fill: under 32 bytes.
    EXPECT_LT(bytes.size(), 40u * 11u * 32u) << "one rectangle per row a segment crosses";
}

// A line across a black area onto white paper, in each brush and mix: what
// share of its dots print black over the black and over the white.
struct LineColourCase {
    const char* name;
    int brush;  // 0 black, 1 white, 2 grey, 3 cross-hatch
    MIX mix;
    double overBlackLo, overBlackHi;
    double overWhiteLo, overWhiteHi;
};

class BandLineColourTest : public BandStrokeTest, public ::testing::WithParamInterface<LineColourCase> {};

TEST_P(BandLineColourTest, LinesPrintAsTheirBrushUnderTheirMix) {
    const LineColourCase& c = GetParam();
    SetBand(0);
    std::string bytes = "\x1b&u600D";
    RECTL black{0, 0, 1000, 200};
    ASSERT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &black, nullptr, nullptr, nullptr, nullptr, 0));
    bytes += Written();
    BRUSHOBJ* brushes[] = {Solid(0), Solid(0xFFFFFF), Solid(0x808080), Hatch(HS_CROSS)};
    LINEATTRS la{};
    la.elWidth.l = 1;
    CLIPOBJ* pco = Clip(DC_TRIVIAL, RECTL{0, 0, static_cast<LONG>(pdev_->ulHorzRes), vdra::BAND_HEIGHT});
    // Rows 100 to 139, each from x 100 to 1900.
    for (LONG y = 100; y < 140; ++y) {
        standin::PathObjectConfig line;
        line.subpaths.push_back({Fix(100, y), {{false, {Fix(1900, y)}}}, false, false});
        ASSERT_TRUE(DrvStrokePath(pso_, Path(line), pco, nullptr, brushes[c.brush], nullptr, &la, c.mix));
    }
    bytes += Written();
    rastercheck::PageOptions options;
    options.width = static_cast<int>(pdev_->ulHorzRes);
    options.height = 400;
    rastercheck::RasterModel model = rastercheck::ModelRaster(bytes, options);
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_EQ(model.pages.size(), 1u);
    const rastercheck::MonoBitmap& page = model.pages.front();
    auto share = [&](int from, int to) {
        int inked = 0;
        for (int y = 100; y < 140; ++y) {
            for (int x = from; x < to; ++x) {
                inked += page.Black(x, y) ? 1 : 0;
            }
        }
        return static_cast<double>(inked) / (40.0 * (to - from));
    };
    const double overBlack = share(100, 1000);
    const double overWhite = share(1000, 1900);
    EXPECT_GE(overBlack, c.overBlackLo);
    EXPECT_LE(overBlack, c.overBlackHi);
    EXPECT_GE(overWhite, c.overWhiteLo);
    EXPECT_LE(overWhite, c.overWhiteHi);
    EXPECT_TRUE(page.Black(50, 120) && !page.Black(1950, 120)) << "nothing beside the lines changes";
}

constexpr MIX XOR_PEN = 0x0707;

INSTANTIATE_TEST_SUITE_P(Brushes, BandLineColourTest,
                         ::testing::Values(LineColourCase{"Black", 0, 0x0D0D, 1, 1, 1, 1},
                                           LineColourCase{"WhiteOverBlackShowsWhite", 1, 0x0D0D, 0, 0, 0, 0},
                                           LineColourCase{"GreyIsGrey", 2, 0x0D0D, 0.3, 0.7, 0.3, 0.7},
                                           LineColourCase{"HatchIsTheHatch", 3, 0x0D0D, 0.02, 0.5, 0.02, 0.5},
                                           LineColourCase{"BlackXorChangesNothing", 0, XOR_PEN, 1, 1, 0, 0},
                                           LineColourCase{"GreyXor", 2, XOR_PEN, 0.3, 0.7, 0.3, 0.7},
                                           LineColourCase{"WhiteXorInverts", 1, XOR_PEN, 0, 0, 1, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BandStrokeTest, CurvesAreFlattenedOntoTheirEnds) {
    SetBand(0);
    standin::PathObjectConfig curve;
    curve.subpaths.push_back({Fix(0, 0), {{true, {Fix(0, 100), Fix(100, 100), Fix(100, 0)}}}, false, false});
    ASSERT_TRUE(Stroke(curve));
    std::set<Dot> dots = DotSet(Ink());
    EXPECT_TRUE(dots.count({0, 0}) == 1);
    EXPECT_TRUE(dots.count({100, 0}) == 0) << "the end point is left out";
    // At the middle of the curve x is (3 * 100 + 100) / 8 = 50 and y is (3 * 100 + 3 * 100) / 8 =
    // 75. The neighbouring dots are accepted because flattening and rounding may shift it
    // slightly.
    EXPECT_TRUE(dots.count({50, 75}) == 1 || dots.count({50, 74}) == 1 || dots.count({49, 75}) == 1)
        << "the curve's middle is at (50, 75)";
    for (const Dot& d : dots) {
        // The curve peaks at y 75, so one more row is allowed for rounding. A line drawn through
        // the control points instead would reach 100.
        EXPECT_LE(d.second, 76);
    }
}

}  // namespace
