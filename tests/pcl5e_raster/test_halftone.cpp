// The halftone screen, its grey cells, and the scaling halftoner, checked
// against the screen's worked values and against an independent model of
// the halftone: the mapping of source to destination pixels in closed form
// and the threshold of each destination pixel by its page position.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "pcl5e/halftone.h"
#include "pcl5e/pdev.h"
#include "raster_test_support.h"

namespace {

using rastercheck::MonoBitmap;
using vdra::pcl5e::BuildDitherMatrix;
using vdra::pcl5e::DitherTable;
using vdra::pcl5e::HalftoneStretchDIB;
using vdra::pcl5e::PDEV;
using namespace rastertest;

// Sets the density before BuildDitherMatrix runs, because the thresholds and grey patterns are
// worked out from it there. A test that wants another density needs a new PDEV or another build;
// changing iDensity alone leaves the tables as they were.
std::unique_ptr<PDEV> PdevWithDensity(LONG density) {
    auto pdev = std::make_unique<PDEV>();
    pdev->dm.dmPrivate.iDensity = density;
    BuildDitherMatrix(pdev.get());
    return pdev;
}

// Counts the screen cells that ink at a grey. The comparison is strict, so a grey equal to a
// cell's threshold stays white: grey 254 inks nothing although the highest threshold is 254.
int Inked(const PDEV& pdev, int grey) {
    int count = 0;
    for (BYTE t : pdev.DitherThresholds) count += grey < t ? 1 : 0;
    return count;
}

// A source header with its colour table, as the callers build it.
struct Source {
    // Header and colour table in one run of memory, the table directly after the header. ULONG
    // elements keep both aligned for the casts in header().
    std::vector<ULONG> block;
    // Not owned: the bitmap must outlive the Source, since Halftone() reads its size and pixels
    // through this pointer.
    const SURFOBJ* bitmap = nullptr;

    Source(const SURFOBJ* so, const std::vector<ULONG>& table) : bitmap(so) {
        // Room for the header and 256 table entries, zeroed, so header fields not set below are 0
        // and entries past the given table are black. A table of more than 256 entries would not
        // fit.
        block.assign(sizeof(BITMAPINFOHEADER) / sizeof(ULONG) + 256, 0);
        auto* h = header();
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = so->sizlBitmap.cx;
        // A DIB header marks top-down storage by a negative height, so the sign here has to agree
        // with the bitmap's BMF_TOPDOWN flag or the rows would be taken in the wrong order.
        h->biHeight = (so->fjBitmap & BMF_TOPDOWN) != 0 ? -so->sizlBitmap.cy : so->sizlBitmap.cy;
        h->biPlanes = 1;
        h->biBitCount = static_cast<WORD>(standin::BitsPerPixel(so->iBitmapFormat));
        std::copy(table.begin(), table.end(), block.begin() + sizeof(BITMAPINFOHEADER) / sizeof(ULONG));
    }
    // Gives write access to the block, which lets a test alter a field after construction, such as
    // biBitCount for the refusals or biClrUsed for a short table.
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
};

// A one bit per pixel target and the BITMAP that describes it. The bits go to the halftoner as a
// separate pointer, so bmBits stays null.
struct Destination {
    int width;
    int height;
    // Declared before buffer because members are initialised in declaration order and the buffer's
    // size is computed from the stride.
    int stride;
    std::vector<BYTE> buffer;
    BITMAP bm{};

    // Rows take whole bytes with no rounding to words: 12 pixels need 2 bytes, and extraBytes of 2
    // makes the stride 4. The fill lets a test see which bits a call left alone.
    Destination(int w, int h, int extraBytes = 0, BYTE fill = 0)
        : width(w), height(h), stride((w + 7) / 8 + extraBytes), buffer(static_cast<std::size_t>(stride) * h, fill) {
        bm.bmWidth = w;
        bm.bmHeight = h;
        bm.bmWidthBytes = stride;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 1;
    }
    MonoBitmap bits() const { return FromBuffer(buffer.data(), stride, width, height); }
};

// Halftones the displayed rectangle (left, top, w, h) of a bitmap.
LONG Halftone(const PDEV& pdev, Source& source, Destination& dst, LONG left, LONG top, LONG w, LONG h, LONG xOrigin = 0,
              LONG yOrigin = 0) {
    const SURFOBJ* so = source.bitmap;
    const bool topDown = (so->fjBitmap & BMF_TOPDOWN) != 0;
    const LONG storedTop = topDown ? top : so->sizlBitmap.cy - (top + h);
    return HalftoneStretchDIB(&pdev, &dst.bm, xOrigin, yOrigin, dst.width, dst.height, left, storedTop, w, h,
                              so->pvBits, source.header(), dst.buffer.data());
}

// ---- The screen and its grey cells ------------------------------------------------

TEST(DitherScreen, TablesFormAScreen) {
    EXPECT_EQ(DitherTable.cCells, 144);
    EXPECT_EQ(DitherTable.cWidth, 12);
    EXPECT_EQ(DitherTable.tone[0], 254);
    EXPECT_EQ(DitherTable.tone[143], 2);
    // Non-increasing is enough here: equal neighbouring tones pass.
    EXPECT_TRUE(std::is_sorted(std::begin(DitherTable.tone), std::end(DitherTable.tone), std::greater<>()));
    std::vector<int> order(std::begin(DitherTable.order), std::end(DitherTable.order));
    std::sort(order.begin(), order.end());
    // Once sorted, the order table must equal 0 to 143. A repeated rank would push another one out
    // and show up as a difference.
    std::vector<int> ranks(144);
    std::iota(ranks.begin(), ranks.end(), 0);
    EXPECT_EQ(order, ranks) << "the order table must rank every cell once";
}

TEST(DitherScreen, WorkedThresholdsAtDensityZero) {
    auto pdev = PdevWithDensity(0);
    // Cells are stored row by row, so row 4, column 2 is element 50.
    EXPECT_EQ(pdev->DitherThresholds[0 * 12 + 0], 199);
    EXPECT_EQ(pdev->DitherThresholds[1 * 12 + 0], 254);
    EXPECT_EQ(pdev->DitherThresholds[4 * 12 + 2], 2);
    EXPECT_EQ(Inked(*pdev, 128), 85);
    EXPECT_EQ(Inked(*pdev, 248), 5);
    // The ends of the range: 254 is not below the highest threshold, so nothing inks, while grey 1
    // is below the lowest threshold, 2, so the full screen does.
    EXPECT_EQ(Inked(*pdev, 254), 0);
    EXPECT_EQ(Inked(*pdev, 255), 0);
    EXPECT_EQ(Inked(*pdev, 0), 144);
    EXPECT_EQ(Inked(*pdev, 1), 144);
}

// A density with the lowest and highest threshold the screen must then hold.
struct DensityCase {
    LONG density;
    int lowest;
    int highest;
};

class DensityTest : public ::testing::TestWithParam<DensityCase> {};

TEST_P(DensityTest, ThresholdsShiftAndStayInRange) {
    const DensityCase c = GetParam();
    auto pdev = PdevWithDensity(c.density);
    const auto expected = Thresholds(c.density);
    // Compares cell by cell with the model's table before looking at the extremes, so a failure
    // names the cell.
    for (int i = 0; i < 144; ++i) ASSERT_EQ(pdev->DitherThresholds[i], expected[i]) << "cell " << i;
    EXPECT_EQ(*std::min_element(std::begin(pdev->DitherThresholds), std::end(pdev->DitherThresholds)), c.lowest);
    EXPECT_EQ(*std::max_element(std::begin(pdev->DitherThresholds), std::end(pdev->DitherThresholds)), c.highest);
    // Black always inks and white never does, whatever the density.
    EXPECT_EQ(Inked(*pdev, 0), 144);
    EXPECT_EQ(Inked(*pdev, 255), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Densities, DensityTest,
                         ::testing::Values(DensityCase{0, 2, 254}, DensityCase{50, 52, 254},
                                           DensityCase{-50, 1, 204}, DensityCase{INT_MAX, 254, 254},
                                           DensityCase{INT_MIN, 1, 1}));
// clang-format on

TEST(GreyCells, WorkedCells) {
    auto pdev = PdevWithDensity(0);
    // A cell row is two bytes with the leftmost pixel in the top bit. Twelve pixels fill the first
    // byte and the high nibble of the second, so a fully inked row reads FF F0.
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(pdev->GreyPatterns[0][2 * r], 0xFF);
        EXPECT_EQ(pdev->GreyPatterns[0][2 * r + 1], 0xF0);
    }
    // Level 127 stands for grey 254, which is not below any threshold at density 0, so the cell is
    // blank.
    for (BYTE b : pdev->GreyPatterns[127]) EXPECT_EQ(b, 0);
    const BYTE start64[] = {0xF3, 0xC0, 0xE3, 0x80, 0xF3, 0xC0};
    EXPECT_EQ(std::memcmp(pdev->GreyPatterns[64], start64, sizeof(start64)), 0);
}

TEST(GreyCells, EveryCellIsTheScreenAtItsGrey) {
    for (LONG density : {-50, 0, 37}) {
        auto pdev = PdevWithDensity(density);
        for (int level = 0; level < 128; ++level) {
            const BYTE* cell = pdev->GreyPatterns[level];
            for (int r = 0; r < 12; ++r) {
                // The four bits after the twelfth pixel must stay clear at each level.
                ASSERT_EQ(cell[2 * r + 1] & 0x0F, 0) << "level " << level;
                for (int c = 0; c < 12; ++c) {
                    const bool ink = (cell[2 * r + c / 8] >> (7 - c % 8) & 1) != 0;
                    // The 128 levels stand for the even greys 0 to 254, hence the doubling. Column
                    // 9, for instance, is read from the second byte, shifted right by 6.
                    ASSERT_EQ(ink, 2 * level < pdev->DitherThresholds[r * 12 + c])
                        << "density " << density << " level " << level << " row " << r << " column " << c;
                }
            }
        }
    }
}

// ---- Greys of the pixel formats ------------------------------------------------------

struct GreyCase {
    const char* name;
    int bpp;
    ULONG value;       // the pixel
    ULONG tableEntry;  // entry 0 of the colour table for indexed formats
    // The weighted grey (3 red + 6 green + blue) / 10, rounded down: pure red gives 765 / 10 = 76.
    int grey;
};

class PixelGreyTest : public ::testing::TestWithParam<GreyCase> {};

TEST_P(PixelGreyTest, PixelInksBelowItsThresholds) {
    const GreyCase c = GetParam();
    auto pdev = PdevWithDensity(0);
    BitmapPtr bitmap(standin::CreateBitmap(SIZEL{1, 1}, FormatOf(c.bpp), true));
    SetPixelValue(bitmap.get(), 0, 0, c.value);
    Source source(bitmap.get(), {c.tableEntry});
    Destination dst(12, 12);
    ASSERT_EQ(Halftone(*pdev, source, dst, 0, 0, 1, 1), 0);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            ASSERT_EQ(dst.bits().Black(x, y), c.grey < pdev->DitherThresholds[y * 12 + x]) << x << ", " << y;
        }
    }
}

// Table entries keep red in the low byte, while 24 and 32 bit pixels keep blue there, so 0xFF0000
// is blue in the table and red in the bitmap. Five-bit channels are scaled by 8, which makes white
// 31 * 8 = 248 and red 3 * 248 / 10 = 74. The top byte of a 32 bit pixel and the top bit of a 16
// bit one do not count.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelGreyTest,
    ::testing::Values(GreyCase{"TableBlue", 8, 0, 0xFF0000, 25}, GreyCase{"TableRed", 8, 0, 0x0000FF, 76},
                      GreyCase{"TableGreen", 4, 0, 0x00FF00, 153}, GreyCase{"BitmapRed", 24, 0xFF0000, 0, 76},
                      GreyCase{"BitmapBlue", 32, 0xFF0000FF, 0, 25}, GreyCase{"White16", 16, 0x7FFF, 0, 248},
                      GreyCase{"Red16", 16, 0x7C00, 0, 74}, GreyCase{"TopBitIgnored16", 16, 0x8000, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Scaling ---------------------------------------------------------------------

struct ScaleCase {
    int source;
    int target;
};

class ScalingTest : public ::testing::TestWithParam<ScaleCase> {};

// Which source column (or row) each destination pixel took, read back one
// bit of the index at a time: pixels whose index has the bit are black.
std::vector<int> ReadBackMapping(const PDEV& pdev, int source, int target, bool rows, bool topDown) {
    std::vector<int> index(static_cast<std::size_t>(target), 0);
    const SIZEL size = rows ? SIZEL{1, source} : SIZEL{source, 1};
    for (int bit = 0; (1 << bit) < source; ++bit) {
        BitmapPtr bitmap(standin::CreateBitmap(size, BMF_1BPP, topDown));
        for (int i = 0; i < source; ++i) {
            // Rows count in storage order, the order in which they map.
            const int y = rows ? (topDown ? i : source - 1 - i) : 0;
            SetPixelValue(bitmap.get(), rows ? 0 : i, y, (i >> bit) & 1);
        }
        Source src(bitmap.get(), {0xFFFFFF, 0x000000});
        Destination dst(rows ? 1 : target, rows ? target : 1);
        EXPECT_EQ(Halftone(pdev, src, dst, 0, 0, size.cx, size.cy), 0);
        const MonoBitmap bits = dst.bits();
        for (int j = 0; j < target; ++j) {
            // Destination rows fill downward from a top-down source and
            // upward from a bottom-up one.
            const bool black = rows ? bits.Black(0, topDown ? j : target - 1 - j) : bits.Black(j, 0);
            index[static_cast<std::size_t>(j)] |= black ? 1 << bit : 0;
        }
    }
    return index;
}

TEST_P(ScalingTest, ColumnsFollowTheClosedForm) {
    const ScaleCase c = GetParam();
    auto pdev = PdevWithDensity(0);
    // A single row reads the same in either storage order, so one direction is enough for columns.
    EXPECT_EQ(ReadBackMapping(*pdev, c.source, c.target, false, true), MappedIndices(c.source, c.target));
}

// A suite of its own over the same parameter type, so that it can be given its own sizes: the wide
// cases below are added to ScalingTest alone.
class RowScalingTest : public ScalingTest {};

TEST_P(RowScalingTest, RowsFollowTheClosedFormInStorageOrder) {
    const ScaleCase c = GetParam();
    auto pdev = PdevWithDensity(0);
    for (bool topDown : {true, false}) {
        EXPECT_EQ(ReadBackMapping(*pdev, c.source, c.target, true, topDown), MappedIndices(c.source, c.target))
            << (topDown ? "top-down" : "bottom-up");
    }
}

// Names such as 12to17, built from letters and digits because gtest rejects other punctuation in
// test names. A size pair listed twice in one suite would give a duplicate name.
std::string SizeName(const ::testing::TestParamInfo<ScaleCase>& p) {
    return std::to_string(p.param.source) + "to" + std::to_string(p.param.target);
}

const ScaleCase kSizes[] = {{1, 1},   {5, 5},   {3, 5},    {5, 3},    {1, 7},     {7, 1},
                            {12, 17}, {17, 12}, {79, 199}, {199, 79}, {100, 300}, {301, 100}};

INSTANTIATE_TEST_SUITE_P(Sizes, RowScalingTest, ::testing::ValuesIn(kSizes), SizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, ScalingTest, ::testing::ValuesIn(kSizes), SizeName);
// Beyond the 16-bit counters the mapping goes on unchanged.
INSTANTIATE_TEST_SUITE_P(Wide, ScalingTest, ::testing::Values(ScaleCase{40000, 20011}, ScaleCase{3, 40001}), SizeName);

TEST(ScalingModel, MatchesTheWorkedRows) {
    // 3 rows to 5 cover 1, 2 and 2 rows; 5 rows to 3 take rows 0, 2 and 4.
    EXPECT_EQ(MappedIndices(3, 5), (std::vector<int>{0, 1, 1, 2, 2}));
    // The other tests take MappedIndices as their measure, so the function itself is held to rows
    // worked by hand. Equal sizes must give each index once.
    EXPECT_EQ(MappedIndices(5, 3), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(MappedIndices(4, 4), (std::vector<int>{0, 1, 2, 3}));
}

// ---- Phase and storage order -------------------------------------------------------

TEST(HalftonePhase, OriginShiftsTheScreen) {
    auto pdev = PdevWithDensity(0);
    BitmapPtr bitmap(standin::CreateBitmap(SIZEL{1, 1}, BMF_8BPP, true));
    Source source(bitmap.get(), {0x808080});
    struct Case {
        LONG x;
        LONG y;
        int column;
        int row;
    };
    // A left of 13 starts in column 1, a left of -1 in column 11.
    for (Case c : {Case{13, 0, 1, 0}, Case{-1, 0, 11, 0}, Case{0, -13, 0, 11}, Case{25, 30, 1, 6}}) {
        Destination dst(24, 12);
        ASSERT_EQ(Halftone(*pdev, source, dst, 0, 0, 1, 1, c.x, c.y), 0);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 24; ++x) {
                const int t = pdev->DitherThresholds[((c.row + y) % 12) * 12 + (c.column + x) % 12];
                ASSERT_EQ(dst.bits().Black(x, y), 128 < t)
                    << "origin " << c.x << ", " << c.y << " at " << x << ", " << y;
            }
        }
    }
}

TEST(HalftonePhase, BottomUpAndTopDownCopiesAgree) {
    // The agreement holds for one-to-one copies. Scaling maps rows in storage order, so 3 rows
    // enlarged to 5 repeat the last two stored rows, which are the lower ones when top-down and
    // the upper ones when bottom-up.
    auto pdev = PdevWithDensity(0);
    for (int bpp : {4, 24}) {
        BitmapPtr topDown(standin::CreateBitmap(SIZEL{23, 9}, FormatOf(bpp), true));
        BitmapPtr bottomUp(standin::CreateBitmap(SIZEL{23, 9}, FormatOf(bpp), false));
        // Serves as the common origin of the pixel values, so both bitmaps display the same
        // picture and differ in the order of their rows alone.
        BitmapPtr random = RandomBitmap(bpp, 23, 9, true, 7);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 23; ++x) {
                SetPixelValue(topDown.get(), x, y, PixelValue(random.get(), x, y));
                SetPixelValue(bottomUp.get(), x, y, PixelValue(random.get(), x, y));
            }
        }
        const std::vector<ULONG> table = RandomTable(bpp, 3);
        Source a(topDown.get(), table);
        Source b(bottomUp.get(), table);
        Destination da(20, 7);
        Destination db(20, 7);
        ASSERT_EQ(Halftone(*pdev, a, da, 2, 1, 20, 7, 5, 3), 0);
        ASSERT_EQ(Halftone(*pdev, b, db, 2, 1, 20, 7, 5, 3), 0);
        // Whole buffers are compared, including the four bits after the twentieth pixel. Both
        // start from zero, so these must agree too.
        EXPECT_EQ(da.buffer, db.buffer) << bpp << " bpp";
    }
}

TEST(HalftoneRowEnd, TrailingBitsAreTheComplementOfTheBuffer) {
    auto pdev = PdevWithDensity(0);
    BitmapPtr bitmap(standin::CreateBitmap(SIZEL{1, 1}, BMF_24BPP, true));
    Source source(bitmap.get(), {});
    // Black: every pixel inks. Rows of 4 bytes of which 2 carry pixels.
    Destination zeroed(12, 2, 2, 0x00);
    ASSERT_EQ(Halftone(*pdev, source, zeroed, 0, 0, 1, 1), 0);
    // The second row starts at byte 4, so this also shows that the halftoner steps by bmWidthBytes
    // and not by the bytes the pixels need.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(zeroed.buffer[y * 4 + 0], 0xFF);
        EXPECT_EQ(zeroed.buffer[y * 4 + 1], 0xFF) << "pixels 8 to 11 in the high nibble, 1 bits after them";
        EXPECT_EQ(zeroed.buffer[y * 4 + 2], 0x00) << "bytes beyond the last pixel's are not touched";
        EXPECT_EQ(zeroed.buffer[y * 4 + 3], 0x00);
    }
    // A zero buffer cannot tell complemented bits from bits set to 1, so this one holds 0xA5: its
    // low nibble 0101 turns into 1010 behind the ink, giving 0xFA.
    Destination filled(12, 1, 2, 0xA5);
    ASSERT_EQ(Halftone(*pdev, source, filled, 0, 0, 1, 1), 0);
    EXPECT_EQ(filled.buffer[1], 0xFA) << "ink in the high nibble, ~0x5 after it";
    EXPECT_EQ(filled.buffer[2], 0xA5);
    EXPECT_EQ(filled.buffer[3], 0xA5);
}

// ---- Against the model -----------------------------------------------------------------

struct ModelCase {
    int bpp;
    bool topDown;
    int dstWidth;  // from a 31 x 16 source rectangle
    int dstHeight;
    LONG xOrigin;
    LONG yOrigin;
    LONG density;
};

class HalftoneModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(HalftoneModelTest, EveryPixelAsTheModelSays) {
    const ModelCase c = GetParam();
    auto pdev = PdevWithDensity(c.density);
    // The rectangle starts at an odd column and row inside a larger bitmap.
    constexpr int kWidth = 37;
    constexpr int kHeight = 21;
    constexpr LONG kLeft = 3;
    constexpr LONG kTop = 2;
    constexpr LONG kRectWidth = 31;
    constexpr LONG kRectHeight = 16;
    BitmapPtr bitmap =
        RandomBitmap(c.bpp, kWidth, kHeight, c.topDown, static_cast<std::uint32_t>(c.bpp * 131 + c.dstWidth));
    const std::vector<ULONG> table = RandomTable(c.bpp, static_cast<std::uint32_t>(c.bpp));
    Source source(bitmap.get(), table);
    Destination dst(c.dstWidth, c.dstHeight);
    ASSERT_EQ(Halftone(*pdev, source, dst, kLeft, kTop, kRectWidth, kRectHeight, c.xOrigin, c.yOrigin), 0);
    auto grey = [&](int column, int row) {
        return GreyOf(ColorOfValue(PixelValue(bitmap.get(), kLeft + column, kTop + row), c.bpp, table));
    };
    const MonoBitmap expected = ExpectedHalftone(grey, kRectWidth, kRectHeight, c.topDown, c.dstWidth, c.dstHeight,
                                                 c.xOrigin, c.yOrigin, Thresholds(c.density));
    EXPECT_EQ(rastercheck::DescribeDifference(expected, dst.bits()), "");
}

// One-to-one copies wide enough that the vector loops of the row kernels
// run many steps, from columns that start them at every phase of the screen.
TEST(HalftoneModel, WideOneToOneRowsAsTheModelSays) {
    auto pdev = PdevWithDensity(0);
    constexpr int kWidth = 233;
    constexpr int kHeight = 3;
    for (int bpp : {8, 16, 24, 32}) {
        for (LONG left : {0, 1, 5, 8}) {
            for (LONG width : {200, 203, 216, 225}) {
                for (LONG xOrigin : {0, -7, 29}) {
                    BitmapPtr bitmap =
                        RandomBitmap(bpp, kWidth, kHeight, true, static_cast<std::uint32_t>(bpp + width));
                    const std::vector<ULONG> table = RandomTable(bpp, 7);
                    Source source(bitmap.get(), table);
                    Destination dst(width, kHeight);
                    ASSERT_EQ(Halftone(*pdev, source, dst, left, 0, width, kHeight, xOrigin, 4), 0);
                    auto grey = [&](int column, int row) {
                        return GreyOf(ColorOfValue(PixelValue(bitmap.get(), left + column, row), bpp, table));
                    };
                    const MonoBitmap expected =
                        ExpectedHalftone(grey, width, kHeight, true, width, kHeight, xOrigin, 4, Thresholds(0));
                    EXPECT_EQ(rastercheck::DescribeDifference(expected, dst.bits()), "")
                        << bpp << " bpp, left " << left << ", width " << width << ", origin " << xOrigin;
                }
            }
        }
    }
}

// The full product of the lists: 6 depths, 2 storage orders, 5 sizes, 2 origins and 3 densities
// make 360 cases.
std::vector<ModelCase> ModelCases() {
    std::vector<ModelCase> cases;
    // Against the 31 x 16 source these are one to one, both directions enlarged, both reduced,
    // rows alone reduced and columns alone reduced.
    const std::pair<int, int> sizes[] = {{31, 16}, {67, 35}, {13, 7}, {31, 5}, {9, 16}};
    // The second origin starts the screen at column 5 and row 1, with a negative and a positive
    // offset.
    const std::pair<LONG, LONG> origins[] = {{0, 0}, {-7, 13}};
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (bool topDown : {true, false}) {
            for (auto [w, h] : sizes) {
                for (auto [x, y] : origins) {
                    for (LONG density : {-50, 0, 50}) cases.push_back({bpp, topDown, w, h, x, y, density});
                }
            }
        }
    }
    return cases;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sources, HalftoneModelTest, ::testing::ValuesIn(ModelCases()), [](const auto& p) {
    const ModelCase& c = p.param;
    // Gives names such as 1bpp_TopDown_13x7_atM7_13_dM50. M stands for a minus sign, which gtest
    // does not accept in a name. The y origin is written without this treatment, so the list of
    // origins must keep it at zero or above.
    return std::to_string(c.bpp) + "bpp_" + (c.topDown ? "TopDown_" : "BottomUp_") + std::to_string(c.dstWidth) +
           "x" + std::to_string(c.dstHeight) + "_at" + (c.xOrigin < 0 ? "M" : "") + std::to_string(std::abs(c.xOrigin)) +
           "_" + std::to_string(c.yOrigin) + "_d" + (c.density < 0 ? "M" : "") + std::to_string(std::abs(c.density));
    // clang-format on
});

// ---- Edges and refusals ------------------------------------------------------------------

TEST(HalftoneEdges, FourBitRectangleAtAnOddColumnStartsWithTheLowNibble) {
    auto pdev = PdevWithDensity(0);
    BitmapPtr bitmap(standin::CreateBitmap(SIZEL{8, 1}, BMF_4BPP, true));
    // Column 3 (a low nibble) black, every other column white.
    SetPixelValue(bitmap.get(), 3, 0, 1);
    Source source(bitmap.get(), {0xFFFFFF, 0x000000});
    for (int width : {5, 1, 15}) {  // one to one, reduced, enlarged
        Destination dst(width, 1);
        ASSERT_EQ(Halftone(*pdev, source, dst, 3, 0, 5, 1), 0);
        EXPECT_TRUE(dst.bits().Black(0, 0)) << "target width " << width;
        EXPECT_EQ(dst.bits().BlackPixels(), static_cast<std::size_t>(width >= 5 ? width / 5 : 1)) << width;
    }
}

TEST(HalftoneEdges, RefusalsLeaveTheBufferAlone) {
    auto pdev = PdevWithDensity(0);
    BitmapPtr bitmap = RandomBitmap(8, 4, 4, true, 1);
    Source source(bitmap.get(), RandomTable(8, 1));
    for (WORD bad : {0, 2, 15, 64}) {
        source.header()->biBitCount = bad;
        Destination dst(4, 4, 0, 0x3C);
        EXPECT_EQ(Halftone(*pdev, source, dst, 0, 0, 4, 4), -1) << bad << " bits";
        EXPECT_EQ(dst.buffer, std::vector<BYTE>(dst.buffer.size(), 0x3C));
    }
    source.header()->biBitCount = 8;
    {
        Destination dst(4, 4, 0, 0x3C);
        standin::ArmFault(standin::Fault::GlobalAlloc, 1);
        EXPECT_EQ(Halftone(*pdev, source, dst, 0, 0, 4, 4), -1) << "no work record";
        standin::ClearFaults();
        EXPECT_EQ(dst.buffer, std::vector<BYTE>(dst.buffer.size(), 0x3C));
    }
    {
        // A destination larger than the buffer the BITMAP describes.
        Destination dst(4, 4, 0, 0x3C);
        EXPECT_EQ(HalftoneStretchDIB(pdev.get(), &dst.bm, 0, 0, 9, 4, 0, 0, 4, 4, bitmap->pvBits, source.header(),
                                     dst.buffer.data()),
                  -1);
        EXPECT_EQ(HalftoneStretchDIB(pdev.get(), &dst.bm, 0, 0, 4, 5, 0, 0, 4, 4, bitmap->pvBits, source.header(),
                                     dst.buffer.data()),
                  -1);
        EXPECT_EQ(dst.buffer, std::vector<BYTE>(dst.buffer.size(), 0x3C));
    }
    const std::array<LONG, 4> emptySizes[] = {{0, 4, 4, 4}, {4, 0, 4, 4}, {4, 4, 0, 4}, {4, 4, 4, 0}, {4, 4, -3, 4}};
    for (auto [dw, dh, sw, sh] : emptySizes) {
        Destination dst(4, 4, 0, 0x3C);
        EXPECT_EQ(HalftoneStretchDIB(pdev.get(), &dst.bm, 0, 0, dw, dh, 0, 0, sw, sh, bitmap->pvBits, source.header(),
                                     dst.buffer.data()),
                  0);
        EXPECT_EQ(dst.buffer, std::vector<BYTE>(dst.buffer.size(), 0x3C)) << "an empty rectangle writes nothing";
    }
}

TEST(HalftoneEdges, SourceRectangleIsCutToTheBitmap) {
    auto pdev = PdevWithDensity(0);
    const auto thresholds = Thresholds(0);
    constexpr int kSide = 10;
    struct Case {
        bool topDown;
        LONG left, top, width, height;  // asked for, top in storage order
        int dstWidth, dstHeight;
    };
    const Case cases[] = {
        // One to one from column 4 of the 10 wide bitmap: columns 4 to 9
        // land at 0 to 5, the last two destination columns have no source.
        {true, 4, 0, 8, 10, 8, 10},
        {true, -3, 0, 8, 10, 8, 10},
        {true, 0, 7, 10, 8, 10, 8},
        {false, 0, -3, 10, 8, 10, 8},  // below the bottom row of a bottom-up bitmap
        {false, 0, 7, 10, 8, 10, 8},   // above its top row
        // Scaled: the scale is the asked rectangle's.
        {true, -3, 0, 8, 10, 12, 12},
        {true, 0, -4, 10, 9, 12, 12},
        {true, 6, 0, 9, 10, 12, 12},
        {false, 0, 7, 10, 8, 12, 12},
        {true, -2, -2, 20, 20, 12, 12},
        {true, -5, 3, 40, 4, 7, 9},
    };
    for (const Case& c : cases) {
        BitmapPtr bitmap = RandomBitmap(24, kSide, kSide, c.topDown, 9);
        Source source(bitmap.get(), {});
        // Pixels without a source keep what the buffer held, whatever it was.
        for (BYTE fill : {BYTE{0x00}, BYTE{0xFF}}) {
            Destination dst(c.dstWidth, c.dstHeight, 0, fill);
            ASSERT_EQ(HalftoneStretchDIB(pdev.get(), &dst.bm, 0, 0, c.dstWidth, c.dstHeight, c.left, c.top, c.width,
                                         c.height, bitmap->pvBits, source.header(), dst.buffer.data()),
                      0);
            const std::vector<int> columns = MappedIndices(c.width, c.dstWidth);
            const std::vector<int> rows = MappedIndices(c.height, c.dstHeight);
            rastercheck::MonoBitmap expected(c.dstWidth, c.dstHeight);
            int drawn = 0;
            for (int y = 0; y < c.dstHeight; ++y) {
                const int stored = c.top + rows[c.topDown ? y : c.dstHeight - 1 - y];
                for (int x = 0; x < c.dstWidth; ++x) {
                    const int column = c.left + columns[x];
                    if (stored < 0 || stored >= kSide || column < 0 || column >= kSide) {
                        expected.Set(x, y, fill != 0);
                        continue;
                    }
                    ++drawn;
                    const int displayed = c.topDown ? stored : kSide - 1 - stored;
                    const int grey = GreyOf(ColorOfValue(PixelValue(bitmap.get(), column, displayed), 24, {}));
                    expected.Set(x, y, grey < thresholds[Mod12(y) * 12 + Mod12(x)]);
                }
            }
            ASSERT_GT(drawn, 0);
            ASSERT_LT(drawn, c.dstWidth * c.dstHeight);
            EXPECT_EQ(rastercheck::DescribeDifference(expected, dst.bits()), "")
                << (c.topDown ? "top-down" : "bottom-up") << " rectangle " << c.left << ", " << c.top << ", " << c.width
                << " x " << c.height << " to " << c.dstWidth << " x " << c.dstHeight << ", buffer " << int{fill};
        }
    }
    // Nothing of the rectangle inside the bitmap, or no destination pixel
    // taking a column inside it: nothing written.
    BitmapPtr bitmap = RandomBitmap(24, kSide, kSide, true, 9);
    Source source(bitmap.get(), {});
    for (auto [left, width, dstWidth] : {std::array<LONG, 3>{10, 4, 12}, {-30, 31, 3}}) {
        Destination dst(dstWidth, 12, 0, 0x11);
        EXPECT_EQ(HalftoneStretchDIB(pdev.get(), &dst.bm, 0, 0, dstWidth, 12, left, 0, width, 4, bitmap->pvBits,
                                     source.header(), dst.buffer.data()),
                  0);
        EXPECT_EQ(dst.buffer, std::vector<BYTE>(dst.buffer.size(), 0x11)) << left << ", " << width;
    }
}

TEST(HalftoneEdges, ShortColourTableReadsBlackBeyondIt) {
    auto pdev = PdevWithDensity(0);
    BitmapPtr bitmap(standin::CreateBitmap(SIZEL{2, 1}, BMF_8BPP, true));
    SetPixelValue(bitmap.get(), 0, 0, 0);
    SetPixelValue(bitmap.get(), 1, 0, 200);
    Source source(bitmap.get(), std::vector<ULONG>(256, 0xFFFFFF));
    source.header()->biClrUsed = 4;  // entries 4 on are not in the table
    Destination dst(24, 1);
    ASSERT_EQ(Halftone(*pdev, source, dst, 0, 0, 2, 1), 0);
    for (int x = 0; x < 24; ++x) {
        EXPECT_EQ(dst.bits().Black(x, 0), x >= 12) << "column " << x;
    }
}

}  // namespace
