// Raster output: the source of a transfer halftoned into the staging buffer
// and sent as a PCL raster image per clip rectangle. The commands are
// checked byte for byte where the image is small; every image is decoded
// back by the test-side page model and must equal the halftone bit for bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/wide_rect.h"
#include "delta_row.h"
#include "pcl5e/raster.h"
#include "raster_page.h"
#include "raster_test_support.h"

namespace {

using rastercheck::MonoBitmap;
using vdra::pcl5e::BuildMonoBitmap;
using vdra::pcl5e::SendMonoBitmap;
using vdra::pcl5e::ShiftRowForClip;
using namespace rastertest;

// Takes ints so that values such as 0xFF can be listed without a cast. Each goes in by push_back,
// so a zero byte stays part of the string, where a string made from a C literal would end at it.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// The staging buffer of a target, as the bit-block calls will keep it.
struct Staging {
    int width;
    int height;
    int stride;
    std::vector<BYTE> bits;
    BITMAP bm{};

    // The stride is the row's bytes rounded up to an even number, as a GDI bitmap has it: 20
    // pixels take 3 bytes and a stride of 4, 16 pixels take 2 bytes and need no padding. The bits
    // start at 0, which is white.
    Staging(int w, int h) : width(w), height(h), stride(((w + 7) / 8 + 1) / 2 * 2), bits(std::size_t(stride) * h, 0) {
        // bmBits stays null. BuildMonoBitmap is handed the pixels as a pointer of their own beside
        // this header.
        bm.bmWidth = w;
        bm.bmHeight = h;
        bm.bmWidthBytes = stride;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 1;
    }
    MonoBitmap pixels() const { return FromBuffer(bits.data(), stride, width, height); }
};

// The page as a printer would mark it from what the driver sent, at the
// resolution and unit the job start sets.
rastercheck::RasterModel Decode(const std::string& sent, int width = 800, int height = 600) {
    return rastercheck::ModelRaster(Esc("*t600R") + Esc("&u600D") + sent, rastercheck::PageOptions{width, height, 600});
}

class SendMonoBitmapTest : public RasterJobTest {
protected:
    // The staging buffer holds the whole target, and the clip only chooses the part that is sent.
    // Stride and height go before the device and the width after it; all three are ints, so a
    // swapped pair would still compile.
    BOOL Send(const RECTL& clip, const RECTL& target, const Staging& staging) {
        return SendMonoBitmap(&clip, &target, staging.bits.data(), staging.stride, staging.height, pdev_,
                              staging.width);
    }
};

// Pins the delta rows byte by byte. A delta command byte holds the count of new bytes less one in
// its top 3 bits and the unchanged bytes to skip in the low 5. Against the zero seed, row 0 needs
// FF at byte 0 (0x00, 0xFF) and F0 after one skipped byte (0x01, 0xF0). Row 1 is the same and
// takes no data. Row 2 changes byte 1 alone: 0x01, 0x0F.
TEST_F(SendMonoBitmapTest, ThreeRowImageWhoseSecondRowRepeats) {
    Staging staging(20, 3);
    const BYTE rows[3][3] = {{0xFF, 0x00, 0xF0}, {0xFF, 0x00, 0xF0}, {0xFF, 0x0F, 0xF0}};
    // Each row is 3 bytes in a stride of 4, so the fourth byte stays 0. The rows have to be placed
    // by the stride, or row 1 would start in the padding of row 0.
    for (int r = 0; r < 3; ++r) std::copy(rows[r], rows[r] + 3, staging.bits.begin() + r * staging.stride);
    const RECTL target{100, 200, 120, 203};
    // Drops what was written before, so that the next Sent holds the image alone and can be
    // compared as a whole.
    Sent();
    ASSERT_TRUE(Send(target, target, staging));
    EXPECT_EQ(Sent(), Esc("*p100x200Y") + Esc("*r3T") + Esc("*r20S") + Esc("*r1A") + Esc("*b3M") + Esc("*b4W") +
                          Bytes({0x00, 0xFF, 0x01, 0xF0}) + Esc("*b0W") + Esc("*b2W") + Bytes({0x01, 0x0F}) +
                          Esc("*r0C"));
}

// A target of one row is sent uncompressed (mode 0), a taller one as delta rows (mode 3). The
// second half shows that the height of the target decides and not that of the visible part: there
// the clip leaves one row of two, and the mode is still 3.
TEST_F(SendMonoBitmapTest, TargetHeightChoosesTheCompression) {
    Staging one(16, 1);
    one.bits[0] = 0x81;
    one.bits[1] = 0x42;
    const RECTL row{0, 0, 16, 1};
    Sent();
    ASSERT_TRUE(Send(row, row, one));
    EXPECT_EQ(Sent(), Esc("*p0x0Y") + Esc("*r1T") + Esc("*r16S") + Esc("*r1A") + Esc("*b0M") + Esc("*b2W") +
                          Bytes({0x81, 0x42}) + Esc("*r0C"));

    Staging two(16, 2);
    // With a stride of 2 this is the first byte of row 1, the only row the clip lets through. The
    // seed is still zero then, as row 0 is never sent, so the row goes out as one new byte at
    // offset 0, and its blank second byte is left out.
    two.bits[2] = 0x33;
    const RECTL target{0, 0, 16, 2};
    const RECTL clip{0, 1, 16, 2};
    ASSERT_TRUE(Send(clip, target, two));
    EXPECT_EQ(Sent(), Esc("*p0x1Y") + Esc("*r1T") + Esc("*r16S") + Esc("*r1A") + Esc("*b3M") + Esc("*b2W") +
                          Bytes({0x00, 0x33}) + Esc("*r0C"));
}

// With nothing visible the call still answers TRUE and writes a complete frame: cursor at 0, 0, a
// size of 0 by 0, start and end of graphics, and no row between them. The position of the target
// does not show in it.
TEST_F(SendMonoBitmapTest, ClipMissingTheTargetStillFramesAnEmptyImage) {
    Staging staging(16, 4);
    const RECTL target{100, 100, 116, 104};
    const RECTL clip{0, 0, 50, 50};
    Sent();
    ASSERT_TRUE(Send(clip, target, staging));
    EXPECT_EQ(Sent(), Esc("*p0x0Y") + Esc("*r0T") + Esc("*r0S") + Esc("*r1A") + Esc("*b3M") + Esc("*r0C"));
}

// Delta rows start from a seed row of zeros. A blank first row therefore equals the row before it
// and goes out as a command with no data, not as a row of zero bytes.
TEST_F(SendMonoBitmapTest, FirstRowEqualToTheZeroSeedRepeatsIt) {
    Staging staging(8, 2);
    staging.bits[staging.stride] = 0x0F;
    const RECTL target{0, 0, 8, 2};
    Sent();
    ASSERT_TRUE(Send(target, target, staging));
    EXPECT_EQ(Sent(), Esc("*p0x0Y") + Esc("*r2T") + Esc("*r8S") + Esc("*r1A") + Esc("*b3M") + Esc("*b0W") +
                          Esc("*b2W") + Bytes({0x00, 0x0F}) + Esc("*r0C"));
}

// In this mode the target counts from the top of the band, so the cursor has to be moved down by
// the band's origin: 50 + 2200 = 2250. The x of 10 stays as it is. Only the cursor command is
// compared.
TEST_F(SendMonoBitmapTest, RasterModeAddsTheBandTop) {
    pdev_->dm.dmPrivate.iGraphicsMode = 1;
    pdev_->ptlBandOrigin.y = 2200;
    Staging staging(8, 2);
    const RECTL target{10, 50, 18, 52};
    Sent();
    ASSERT_TRUE(Send(target, target, staging));
    const std::string cursor = Esc("*p10x2250Y");
    EXPECT_EQ(Sent().substr(0, cursor.size()), cursor);
}

TEST_F(SendMonoBitmapTest, LeftClipShiftsEveryRow) {
    // Target left 10, visible from 13: each row loses its first 3 pixels.
    Staging staging(21, 3);
    std::mt19937 random(5);
    for (BYTE& b : staging.bits) b = static_cast<BYTE>(random());
    const RECTL target{10, 20, 31, 23};
    const RECTL clip{13, 0, 400, 400};
    Sent();
    ASSERT_TRUE(Send(clip, target, staging));
    const std::string sent = Sent();
    const std::string start = Esc("*p13x20Y") + Esc("*r3T") + Esc("*r18S") + Esc("*r1A") + Esc("*b3M");
    EXPECT_EQ(sent.substr(0, start.size()), start);
    rastercheck::RasterModel model = Decode(sent);
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_EQ(rastercheck::DescribeDifference(staging.pixels().Crop(3, 0, 18, 3), model.pages[0].Crop(13, 20, 18, 3)),
              "");
}

// A negative place reads as a move relative to the cursor: the part of an
// image left of or above the page is dropped and the rest starts at 0.
TEST_F(SendMonoBitmapTest, AnImageOffThePageStartsAtItsEdge) {
    Staging staging(21, 5);
    std::mt19937 random(6);
    for (BYTE& b : staging.bits) b = static_cast<BYTE>(random());
    const RECTL target{-3, -2, 18, 3};
    Sent();
    ASSERT_TRUE(Send(target, target, staging));
    const std::string sent = Sent();
    const std::string start = Esc("*p0x0Y") + Esc("*r3T") + Esc("*r18S") + Esc("*r1A") + Esc("*b3M");
    EXPECT_EQ(sent.substr(0, start.size()), start);
    rastercheck::RasterModel model = Decode(sent);
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_EQ(rastercheck::DescribeDifference(staging.pixels().Crop(3, 2, 18, 3), model.pages[0].Crop(0, 0, 18, 3)),
              "");

    const RECTL above{5, -10, 26, -5};
    ASSERT_TRUE(Send(above, above, staging));
    EXPECT_EQ(Sent(), Esc("*p0x0Y") + Esc("*r0T") + Esc("*r0S") + Esc("*r1A") + Esc("*b3M") + Esc("*r0C"))
        << "wholly above the page: an empty image";
}

// The arguments are the target's left (10), its width in pixels (24), the row and the visible
// left. The row moves left by the difference of the two lefts, with bits carried over from the
// next byte. For a drop of 11 that is one whole byte and 3 bits: 01011100 11110000 becomes
// 11100111 10000000.
TEST(ShiftRowForClip, DropsTheBitsBeforeTheVisibleLeft) {
    struct Case {
        LONG drop;
        std::vector<BYTE> expected;
    };
    const std::vector<BYTE> row = {0b10110011, 0b01011100, 0b11110000, 0b00000000};
    for (const Case& c : {Case{3, {0b10011010, 0b11100111, 0b10000000}}, Case{8, {0b01011100, 0b11110000}},
                          Case{11, {0b11100111, 0b10000000}}, Case{1, {0b01100110, 0b10111001, 0b11100000}}}) {
        std::vector<BYTE> shifted = row;
        ShiftRowForClip(10, 24, shifted.data(), 10 + c.drop);
        // Only the bytes that still hold visible pixels are compared: a drop of 3 leaves 21 pixels
        // in 3 bytes, a drop of 11 leaves 13 in 2. What the call leaves behind them is open.
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), shifted.begin())) << "drop " << c.drop;
    }
    std::vector<BYTE> untouched = row;
    // 34 is 10 + 24, the target's right edge, so the drop is the whole width.
    ShiftRowForClip(10, 24, untouched.data(), 34);
    EXPECT_EQ(untouched, row) << "nothing visible, nothing shifted";
}

// Each failing write of the image; what the driver writes after it.
struct SendFailure {
    const char* name;
    std::size_t offset;  // where the failing write starts
    bool closes;         // whether "\e*r0C" still goes out
    BOOL result;
};

class SendFailureTest : public SendMonoBitmapTest, public ::testing::WithParamInterface<SendFailure> {};

TEST_P(SendFailureTest, StopsAsTheWriteFails) {
    const SendFailure f = GetParam();
    Staging staging(8, 3);
    // Rows 0 and 1 are equal and row 2 is blank, so one image holds a row with data, a repeated
    // row and a row that clears a byte (0x00, 0x00). The offsets of the cases are counted from
    // this layout; a change to the pixels moves them.
    staging.bits[0] = 1;
    staging.bits[staging.stride] = 1;  // the second row repeats the first
    const RECTL target{0, 0, 8, 3};
    // p0x0Y (7), r3T r8S (10), r1A (5), b3M (5), b2W (5) and 2 bytes, b0W (5),
    // b2W (5) and 2 bytes, r0C
    FailWriteAt(f.offset);
    EXPECT_EQ(Send(target, target, staging), f.result);
    const std::string after = Sent();
    EXPECT_EQ(after.find(Esc("*r0C")) != std::string::npos, f.closes) << after;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Writes, SendFailureTest,
                         ::testing::Values(SendFailure{"Cursor", 0, false, FALSE},
                                           SendFailure{"RasterSize", 7, false, FALSE},
                                           SendFailure{"StartGraphics", 17, false, FALSE},
                                           SendFailure{"Compression", 22, false, FALSE},
                                           SendFailure{"RowDataIsNotLookedAt", 32, true, TRUE},
                                           SendFailure{"RepeatedRow", 34, true, FALSE},
                                           SendFailure{"Closing", 46, false, FALSE}),
                         [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST_F(SendMonoBitmapTest, NoMemoryForTheRowsOrTheirCompression) {
    Staging staging(8, 2);
    staging.bits[0] = 1;
    const RECTL target{0, 0, 8, 2};
    struct Case {
        unsigned allocation;  // 1 the row, 2 the seed, 3 the first compressed row
        bool closes;
    };
    for (Case c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        Sent();
        standin::ArmFault(standin::Fault::GlobalAlloc, c.allocation);
        EXPECT_FALSE(Send(target, target, staging)) << "allocation " << c.allocation;
        standin::ClearFaults();
        EXPECT_EQ(Sent().find(Esc("*r0C")) != std::string::npos, c.closes) << "allocation " << c.allocation;
    }
}

// ---- BuildMonoBitmap ------------------------------------------------------------

class BuildMonoBitmapTest : public RasterJobTest {
protected:
    // Halftones a 1:1 copy of the whole bitmap at (x, y).
    BOOL Build(SURFOBJ* source, XLATEOBJ* xlate, Staging& staging, LONG x = 0, LONG y = 0) {
        RECTL target{x, y, x + source->sizlBitmap.cx, y + source->sizlBitmap.cy};
        RECTL src{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
        return BuildMonoBitmap(pso_, source, xlate, &target, &src, staging.bits.data(), &staging.bm);
    }

    MonoBitmap Expected(const SURFOBJ* source, const std::vector<ULONG>& table, LONG x = 0, LONG y = 0) {
        const int bpp = static_cast<int>(standin::BitsPerPixel(source->iBitmapFormat));
        auto grey = [&](int column, int row) {
            return GreyOf(ColorOfValue(PixelValue(source, column, row), bpp, table));
        };
        return ExpectedHalftone(grey, source->sizlBitmap.cx, source->sizlBitmap.cy,
                                (source->fjBitmap & BMF_TOPDOWN) != 0, source->sizlBitmap.cx, source->sizlBitmap.cy, x,
                                y, Thresholds(pdev_->dm.dmPrivate.iDensity));
    }
};

TEST_F(BuildMonoBitmapTest, ColourTableComesFromTheTranslation) {
    BitmapPtr bitmap = RandomBitmap(4, 19, 7, false, 11);
    const std::vector<ULONG> vector = RandomTable(4, 12);
    const std::vector<ULONG> palette = RandomTable(4, 13);
    std::vector<ULONG> ramp;
    for (int i = 0; i < 16; ++i) ramp.push_back(0x111111u * i);
    std::vector<ULONG> shortVector(vector.begin(), vector.begin() + 5);
    std::vector<ULONG> shortWithBlack = shortVector;
    shortWithBlack.resize(16, 0);

    standin::XlateConfig withVector;
    withVector.flXlate = XO_TABLE;
    withVector.table = vector;
    withVector.sourcePalette = palette;
    standin::XlateConfig withShortVector = withVector;
    withShortVector.table = shortVector;
    standin::XlateConfig withPalette;
    withPalette.flXlate = 0;
    withPalette.sourcePalette = palette;
    standin::XlateConfig withNothing;
    withNothing.flXlate = 0;

    struct Case {
        const char* what;
        const standin::XlateConfig* config;  // none: no translation at all
        const std::vector<ULONG>* table;
    };
    for (Case c : {Case{"vector", &withVector, &vector}, Case{"short vector", &withShortVector, &shortWithBlack},
                   Case{"source palette", &withPalette, &palette}, Case{"no palette", &withNothing, &ramp},
                   Case{"no translation", nullptr, &ramp}}) {
        XlatePtr xlate(c.config != nullptr ? standin::CreateXlateObject(*c.config) : nullptr);
        Staging staging(19, 7);
        ASSERT_TRUE(Build(bitmap.get(), xlate.get(), staging)) << c.what;
        EXPECT_EQ(rastercheck::DescribeDifference(Expected(bitmap.get(), *c.table), staging.pixels()), "") << c.what;
    }
}

// The reversed corners describe the same 16 by 8 area at (40, 30) as the forward call. The call
// swaps them in the caller's own rectangles, as the checks on target and src show, and the dots
// come out equal, not mirrored.
TEST_F(BuildMonoBitmapTest, ReversedRectanglesAreNormalised) {
    BitmapPtr bitmap = RandomBitmap(24, 16, 8, true, 21);
    Staging forward(16, 8);
    ASSERT_TRUE(Build(bitmap.get(), nullptr, forward, 40, 30));
    Staging reversed(16, 8);
    RECTL target{56, 38, 40, 30};
    RECTL src{16, 8, 0, 0};
    ASSERT_TRUE(BuildMonoBitmap(pso_, bitmap.get(), nullptr, &target, &src, reversed.bits.data(), &reversed.bm));
    EXPECT_EQ(target.left, 40);
    EXPECT_EQ(target.right, 56);
    EXPECT_EQ(target.top, 30);
    EXPECT_EQ(target.bottom, 38);
    EXPECT_EQ(src.left, 0);
    EXPECT_EQ(src.bottom, 8);
    EXPECT_EQ(reversed.bits, forward.bits) << "printed unmirrored";
}

TEST_F(BuildMonoBitmapTest, RefusedSourcesAndMissingMemory) {
    BitmapPtr bitmap = RandomBitmap(8, 8, 8, true, 3);
    Staging staging(8, 8);
    EXPECT_FALSE(Build(pso_, nullptr, staging)) << "the device surface has no bits";
    // The first allocation is the header made for the source. Without it the call ends before it
    // writes, so the staging bits are still all 0 below.
    standin::ArmFault(standin::Fault::GlobalAlloc, 1);
    EXPECT_FALSE(Build(bitmap.get(), nullptr, staging)) << "no source header";
    standin::ClearFaults();
    EXPECT_EQ(staging.bits, std::vector<BYTE>(staging.bits.size(), 0));
    // A format the halftoner does not take prints white.
    bitmap->iBitmapFormat = 7;
    EXPECT_TRUE(Build(bitmap.get(), nullptr, staging));
    EXPECT_EQ(staging.bits, std::vector<BYTE>(staging.bits.size(), 0));
}

// ---- Round trips -------------------------------------------------------------------

struct RoundTrip {
    int bpp;
    bool topDown;
    int targetWidth;  // of a 53 x 29 source
    int targetHeight;
};

class RoundTripTest : public BuildMonoBitmapTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTest, DecodedImageEqualsTheHalftone) {
    const RoundTrip c = GetParam();
    BitmapPtr bitmap = RandomBitmap(c.bpp, 53, 29, c.topDown, static_cast<std::uint32_t>(c.bpp + c.targetWidth));
    const std::vector<ULONG> table = RandomTable(c.bpp, 77);
    XlatePtr xlate(c.bpp <= 8 ? TableXlate(table).release() : nullptr);
    Staging staging(c.targetWidth, c.targetHeight);
    RECTL target{37, 41, 37 + c.targetWidth, 41 + c.targetHeight};
    RECTL src{0, 0, 53, 29};
    ASSERT_TRUE(BuildMonoBitmap(pso_, bitmap.get(), xlate.get(), &target, &src, staging.bits.data(), &staging.bm));
    auto grey = [&](int column, int row) {
        return GreyOf(ColorOfValue(PixelValue(bitmap.get(), column, row), c.bpp, table));
    };
    const MonoBitmap expected = ExpectedHalftone(grey, 53, 29, c.topDown, c.targetWidth, c.targetHeight, 37, 41,
                                                 Thresholds(pdev_->dm.dmPrivate.iDensity));
    ASSERT_EQ(rastercheck::DescribeDifference(expected, staging.pixels()), "");

    // The whole image, then a clip that cuts its left, top and right.
    for (RECTL clip : {target, RECTL{42, 45, 37 + c.targetWidth - 3, 500}}) {
        Sent();
        ASSERT_TRUE(
            SendMonoBitmap(&clip, &target, staging.bits.data(), staging.stride, staging.height, pdev_, staging.width));
        rastercheck::RasterModel model = Decode(Sent(), 160, 112);
        ASSERT_TRUE(model.ok()) << model.Report();
        ASSERT_EQ(model.pages.size(), 1u);
        const RECTL v = vdra::IntersectRectl(clip, target);
        const int w = v.right - v.left;
        const int h = v.bottom - v.top;
        EXPECT_EQ(rastercheck::DescribeDifference(staging.pixels().Crop(v.left - target.left, v.top - target.top, w, h),
                                                  model.pages[0].Crop(v.left, v.top, w, h)),
                  "")
            << "clip " << clip.left << ", " << clip.top;
        EXPECT_EQ(model.pages[0].BlackPixels(),
                  staging.pixels().Crop(v.left - target.left, v.top - target.top, w, h).BlackPixels())
            << "nothing printed outside the visible part";
    }
}

// The sizes are the source's own 53 by 29, an enlargement and a reduction, each for every depth
// and both row orders: 6 x 2 x 3 = 36 cases.
std::vector<RoundTrip> RoundTrips() {
    std::vector<RoundTrip> cases;
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (bool topDown : {true, false}) {
            cases.push_back({bpp, topDown, 53, 29});
            cases.push_back({bpp, topDown, 120, 70});
            cases.push_back({bpp, topDown, 20, 11});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Depths, RoundTripTest, ::testing::ValuesIn(RoundTrips()), [](const auto& p) {
    // Depth, row order and size together tell the cases apart, as test names in a suite must be
    // unique, for example 8bpp_TopDown_20x11.
    return std::to_string(p.param.bpp) + "bpp_" + (p.param.topDown ? "TopDown_" : "BottomUp_") +
           std::to_string(p.param.targetWidth) + "x" + std::to_string(p.param.targetHeight);
});

TEST_F(BuildMonoBitmapTest, WholeJobDecodesToThePicture) {
    BitmapPtr bitmap = RandomBitmap(24, 64, 40, false, 99);
    std::u16string name = u"raster";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    ASSERT_TRUE(DrvStartPage(pso_));
    Staging staging(64, 40);
    RECTL target{300, 500, 364, 540};
    ASSERT_TRUE(Build(bitmap.get(), nullptr, staging, 300, 500));
    ASSERT_TRUE(SendMonoBitmap(&target, &target, staging.bits.data(), staging.stride, staging.height, pdev_, 64));
    ASSERT_TRUE(DrvSendPage(pso_));
    ASSERT_TRUE(DrvEndDoc(pso_, 0));
    rastercheck::RasterModel model = rastercheck::ModelRaster(Output(), rastercheck::PageOptions{5100, 6600, 600});
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_EQ(
        rastercheck::DescribeDifference(Expected(bitmap.get(), {}, 300, 500), model.pages[0].Crop(300, 500, 64, 40)),
        "");
}

}  // namespace
