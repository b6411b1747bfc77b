// Brushes: their realisation through the engine's call back into the
// driver, and the PCL patterns they become: grey cells downloaded once per
// document (per page where pages are stored and replayed), the printer's
// cross-hatches, pattern bitmaps halftoned at their own origin, and the PCL
// rectangle fills that use them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pcl5e/brush.h"
#include "raster_page.h"
#include "raster_test_support.h"

namespace {

using rastercheck::MonoBitmap;
using testsupport::Count;
using namespace vdra::pcl5e;
using namespace rastertest;

// Takes ints so that values from 0x80 up need no cast at the call, and builds the string byte by
// byte because a literal would be cut at its first zero byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// The 12 bytes a grey cell's definition starts with. Height and width follow the first four bytes
// as big-endian 16-bit numbers, 0x000C each for a cell 12 pixels square, then the resolution
// twice, 0x0258 being 600 dpi. With the 24 bytes of the cell they make the 36 that "*c36W"
// announces.
const std::string kGreyCellHeader = Bytes({0x14, 0x00, 0x01, 0x00, 0x00, 0x0C, 0x00, 0x0C, 0x02, 0x58, 0x02, 0x58});

// A row of 12 pixels takes two bytes, so 12 rows are 24. The length is given outright because a
// cell may hold zero bytes; that of level 127 is nothing else.
std::string Cell(const PDEV* pdev, int level) {
    return std::string(reinterpret_cast<const char*>(pdev->GreyPatterns[level]), 24);
}

class BrushTest : public RasterJobTest {
protected:
    // The colour has red in its low byte, so 0x0000FF is pure red and 0xFF0000 pure blue.
    BrushPtr Solid(ULONG color) {
        standin::BrushConfig config;
        config.iSolidColor = color;
        config.target = pso_;
        return BrushPtr(standin::CreateBrushObject(config));
    }
    BrushPtr Hatch(ULONG style) {
        standin::BrushConfig config;
        config.iHatch = style;
        config.target = pso_;
        return BrushPtr(standin::CreateBrushObject(config));
    }
    // The brush gets bare pointers and is realised later, so the bitmap and the translation have
    // to outlive that first request; the tests declare both before the brush. A null translation
    // is allowed.
    BrushPtr Pattern(SURFOBJ* bitmap, XLATEOBJ* xlate) {
        standin::BrushConfig config;
        config.target = pso_;
        config.pattern = bitmap;
        config.xlate = xlate;
        return BrushPtr(standin::CreateBrushObject(config));
    }
    // Asks the engine for the realisation, which calls the driver if the brush has none yet. A
    // refusal comes back as null, so a test that goes on to read the result has to assert on it
    // first.
    const DEVBRUSH* Realized(BRUSHOBJ* pbo) { return static_cast<const DEVBRUSH*>(BRUSHOBJ_pvGetRbrush(pbo)); }
};

// ---- Realisation -------------------------------------------------------------------

TEST_F(BrushTest, EngineRealisesOnceThroughTheDriver) {
    BrushPtr grey = Solid(0x808080);
    void* first = BRUSHOBJ_pvGetRbrush(grey.get());
    ASSERT_NE(first, nullptr) << "a solid brush gets an empty realisation";
    // The second request has to return the pointer kept in pvRbrush. A new realisation would raise
    // the call count below to 2.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(grey.get()), first);
    EXPECT_EQ(standin::RealizeCalls(grey.get()), 1u);
    EXPECT_EQ(grey->pvRbrush, first);
}

TEST_F(BrushTest, HatchStylesBecomeThePrintersCrossHatches) {
    // Indexed by the engine's hatch style, with the PCL cross-hatch id as the value. The ids are
    // not simply style + 1: the two diagonals change places, style 2 (HS_FDIAGONAL) becoming 4 and
    // style 3 becoming 3.
    const LONG expected[] = {1, 2, 4, 3, 5, 6};  // HS_HORIZONTAL ... HS_DIAGCROSS
    for (ULONG style = 0; style < HS_DDI_MAX; ++style) {
        BrushPtr brush = Hatch(style);
        const DEVBRUSH* pdb = Realized(brush.get());
        ASSERT_NE(pdb, nullptr) << "style " << style;
        EXPECT_EQ(pdb->iKind, expected[style]) << "style " << style;
        // Sent() hands over what was written since the last call and starts afresh, so a call with
        // its result dropped clears the way for an exact comparison.
        Sent();
        EXPECT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), FALSE), BRUSH_PATTERN_HATCH);
        EXPECT_EQ(Sent(), Esc("*c" + std::to_string(expected[style]) + "G")) << "only the id for a hatch";
    }
}

// One bitmap shape to realise. The widths are mostly odd so that rows end inside a byte or a
// 32-bit word and the padding can be checked.
struct PatternCase {
    int bpp;
    bool topDown;
    int width;
    int height;
};

class PatternRealizeTest : public BrushTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternRealizeTest, RowsTopFirstPaddedAndThePalette) {
    const PatternCase c = GetParam();
    BitmapPtr bitmap =
        RandomBitmap(c.bpp, c.width, c.height, c.topDown, static_cast<std::uint32_t>(c.bpp * 7 + c.width));
    const std::vector<ULONG> table = RandomTable(c.bpp, 5);
    XlatePtr xlate(c.bpp <= 8 ? TableXlate(table).release() : nullptr);
    BrushPtr brush = Pattern(bitmap.get(), xlate.get());
    const DEVBRUSH* pdb = Realized(brush.get());
    ASSERT_NE(pdb, nullptr);
    const int rowBytes = (c.width * c.bpp + 7) / 8;
    const int stored = (rowBytes + 3) / 4 * 4;
    EXPECT_EQ(pdb->iKind, BRUSH_PATTERN_ID);
    EXPECT_EQ(pdb->cx, c.width);
    EXPECT_EQ(pdb->cy, c.height);
    EXPECT_EQ(pdb->iBitsPerPixel, c.bpp);
    EXPECT_NE(pdb->flBitmap & BMF_TOPDOWN, 0);
    EXPECT_EQ(pdb->cjBits, stored * c.height);
    EXPECT_EQ(pdb->cPalette, c.bpp <= 8 ? 1 << c.bpp : 0);
    EXPECT_EQ(pdb->dpPalette, static_cast<LONG>(sizeof(DEVBRUSH)) + stored * c.height);
    const auto* bits = reinterpret_cast<const BYTE*>(pdb + 1);
    for (int y = 0; y < c.height; ++y) {
        const BYTE* row = standin::BitmapRow(bitmap.get(), y);
        ASSERT_EQ(std::memcmp(bits + y * stored, row, static_cast<std::size_t>(rowBytes)), 0) << "row " << y;
        for (int k = rowBytes; k < stored; ++k) ASSERT_EQ(bits[y * stored + k], 0) << "padding of row " << y;
    }
    const auto* palette = reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(pdb) + pdb->dpPalette);
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(palette[i], table[i]) << "entry " << i;
}

// Both row orders appear, and 24 bpp has the same size in each, so a mistake in turning rows over
// shows apart from one in the row length.
INSTANTIATE_TEST_SUITE_P(Depths, PatternRealizeTest,
                         ::testing::Values(PatternCase{1, false, 8, 8}, PatternCase{1, true, 13, 5},
                                           PatternCase{4, false, 7, 3}, PatternCase{8, true, 5, 6},
                                           PatternCase{16, false, 3, 4}, PatternCase{24, false, 5, 2},
                                           PatternCase{24, true, 5, 2}, PatternCase{32, false, 2, 3}),
                         [](const auto& p) {
                             // GoogleTest needs a different name for each case. The height is left
                             // out here, so two cases that differ in height alone would clash.
                             return std::to_string(p.param.bpp) + "bpp_" + (p.param.topDown ? "TopDown" : "BottomUp") +
                                    std::to_string(p.param.width);
                         });

TEST_F(BrushTest, ShortOrMissingTranslationFillsThePalette) {
    BitmapPtr bitmap = RandomBitmap(4, 4, 4, false, 1);
    XlatePtr shortTable = TableXlate({0x112233, 0x445566, 0x778899});
    standin::XlateConfig paletteOnly;
    paletteOnly.flXlate = 0;
    paletteOnly.sourcePalette = {0xABCDEF, 0x123456};
    XlatePtr palette(standin::CreateXlateObject(paletteOnly));
    struct Case {
        XLATEOBJ* xlate;
        std::vector<ULONG> first;  // entries 0, 1, 2 and 15
    };
    for (const Case& c :
         {Case{shortTable.get(), {0x112233, 0x445566, 0x778899, 0}}, Case{palette.get(), {0xABCDEF, 0x123456, 0, 0}},
          Case{nullptr, {0x000000, 0x111111, 0x222222, 0xFFFFFF}}}) {
        BrushPtr brush = Pattern(bitmap.get(), c.xlate);
        const DEVBRUSH* pdb = Realized(brush.get());
        ASSERT_NE(pdb, nullptr);
        const auto* entries = reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(pdb) + pdb->dpPalette);
        EXPECT_EQ((std::vector<ULONG>{entries[0], entries[1], entries[2], entries[15]}), c.first);
    }
}

TEST_F(BrushTest, RefusedRealisations) {
    BitmapPtr bitmap = RandomBitmap(8, 4, 4, false, 1);
    {
        // The format is changed on the shared bitmap and put back at the end of this block, since
        // the last block hands the same bitmap to the driver again.
        bitmap->iBitmapFormat = 7;
        BrushPtr brush = Pattern(bitmap.get(), nullptr);
        EXPECT_EQ(Realized(brush.get()), nullptr) << "a format other than the six";
        EXPECT_EQ(brush->pvRbrush, nullptr);
        // The refusal left pvRbrush null, and the pattern code must report that as a failure
        // rather than read through it.
        EXPECT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), FALSE), BRUSH_PATTERN_FAILED);
        bitmap->iBitmapFormat = BMF_8BPP;
    }
    {
        // One row of 40000 pixels at 1 bpp is just 5000 bytes, so it is the width that is refused
        // here and not the amount of data.
        BitmapPtr wide(standin::CreateBitmap(SIZEL{40000, 1}, BMF_1BPP));
        BrushPtr brush = Pattern(wide.get(), nullptr);
        EXPECT_EQ(Realized(brush.get()), nullptr) << "wider than a pattern can be";
    }
    {
        BrushPtr brush = Solid(0x123456);
        // Armed after the brush is made, so that the failure strikes the realisation. Even a solid
        // brush needs memory for its empty one.
        standin::ArmFault(standin::Fault::RealizationMemory, 1);
        EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr) << "no engine memory";
        standin::ClearFaults();
    }
    {
        BRUSHOBJ onStack{SOLID_COLOR_NONE, nullptr, 0};
        SURFOBJ notOurs = *pso_;
        // Stands where a PDEV would be: zeros over at least its full size, so that the driver can
        // read its fields and find that they are not its own. The 64-bit elements keep it aligned,
        // and the + 1 covers the remainder of the division.
        std::vector<std::uint64_t> other(sizeof(PDEV) / 8 + 1, 0);
        notOurs.dhpdev = reinterpret_cast<DHPDEV>(other.data());
        EXPECT_FALSE(DrvRealizeBrush(&onStack, &notOurs, bitmap.get(), nullptr, nullptr, HS_DDI_MAX))
            << "a target that is not this driver's device";
        EXPECT_EQ(PCL_SetBrushPattern(pdev_, &onStack, FALSE), BRUSH_PATTERN_FAILED)
            << "a brush without engine state has no realisation";
    }
}

// ---- Grey cells ---------------------------------------------------------------------

TEST_F(BrushTest, GreyCellIsDownloadedOnceThenSelected) {
    // 0x808080 is grey level 64, and a cell's pattern id is its level + 10, hence 74 throughout
    // these tests.
    BrushPtr grey = Solid(0x808080);
    Sent();
    EXPECT_EQ(SelectCurrentPattern(pdev_, grey.get()), BRUSH_PATTERN_GREY_NEW);
    // The order matters to the printer: the id first, since the definition is stored under the
    // current id, then the definition, then "*v4T" to make the user pattern current.
    EXPECT_EQ(Sent(), Esc("*c74G") + Esc("*c36W") + kGreyCellHeader + Cell(pdev_, 64) + Esc("*v4T"));
    // The cache is indexed by level and holds the id the cell was sent under; 0 means that the
    // printer does not have it.
    EXPECT_EQ(pdev_->GreyPatternIdCache[64], 74);
    EXPECT_EQ(SelectCurrentPattern(pdev_, grey.get()), BRUSH_PATTERN_GREY_CACHED);
    EXPECT_EQ(Sent(), Esc("*c74G") + Esc("*v4T"));
    // The first three rows, two bytes each with the last four bits as padding. 0xF3 0xC0 reads
    // 1111 0011 1100, eight black pixels of twelve; 0xE3 0x80 reads 1110 0011 1000, six of twelve.
    const BYTE start64[] = {0xF3, 0xC0, 0xE3, 0x80, 0xF3, 0xC0};
    EXPECT_EQ(Cell(pdev_, 64).substr(0, 6), std::string(reinterpret_cast<const char*>(start64), 6));
}

TEST_F(BrushTest, ColoursChooseTheirGreyLevels) {
    struct Case {
        ULONG color;
        int id;
    };
    for (Case c : {Case{0x0000FF, 48}, Case{0x00FF00, 86}, Case{0xFF0000, 22}, Case{0xFAFFFF, 137}, Case{0x404040, 42},
                   Case{0x010101, 10}}) {
        BrushPtr brush = Solid(c.color);
        Sent();
        EXPECT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), FALSE), BRUSH_PATTERN_GREY_NEW) << std::hex << c.color;
        const std::string sent = Sent();
        EXPECT_EQ(sent.substr(0, sent.find('W') + 1), Esc("*c" + std::to_string(c.id) + "G") + Esc("*c36W"))
            << std::hex << c.color;
        if (c.id == 137) {
            EXPECT_EQ(sent.substr(sent.size() - 24), std::string(24, '\0')) << "an empty cell";
        }
    }
}

TEST_F(BrushTest, SolidBlackAndWhiteNeedNoPattern) {
    BrushPtr white = Solid(0xFFFFFF);
    BrushPtr black = Solid(0x000000);
    Sent();
    // For the two pure colours the pattern type alone is enough, "*v1T" for white and "*v0T" for
    // black: no id is sent and no cell is downloaded.
    EXPECT_EQ(SelectCurrentPattern(pdev_, white.get()), 0);
    EXPECT_EQ(SelectCurrentPattern(pdev_, black.get()), 0);
    EXPECT_EQ(Sent(), Esc("*v1T") + Esc("*v0T"));
    EXPECT_EQ(SelectCurrentPattern(pdev_, nullptr), -1);
    EXPECT_EQ(PCL_SetBrushPattern(pdev_, nullptr, FALSE), -1);
}

TEST_F(BrushTest, WatermarkLevelIsTakenAsItIsOnce) {
    BrushPtr brush = Solid(40);
    // While this is set the brush's colour is read as a grey level, so 40 gives id 50. One use
    // clears it.
    pdev_->bWatermarkDone = 1;
    Sent();
    EXPECT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), FALSE), BRUSH_PATTERN_GREY_NEW);
    EXPECT_EQ(Sent().substr(0, 6), Esc("*c50G"));
    EXPECT_EQ(pdev_->bWatermarkDone, 0);
    // The same brush is now an ordinary colour: 40 in the red byte is a dark red of level 6. That
    // is a different cell from level 40, so it counts as new again.
    EXPECT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), FALSE), BRUSH_PATTERN_GREY_NEW) << "now the colour's level, 6";
    EXPECT_EQ(Sent().substr(0, 6), Esc("*c16G"));
    BrushPtr outside = Solid(500);
    // Has to be set again, as the first use cleared it. Level 500 is held to 127, which gives id
    // 137.
    pdev_->bWatermarkDone = 1;
    EXPECT_EQ(PCL_SetBrushPattern(pdev_, outside.get(), FALSE), BRUSH_PATTERN_GREY_NEW);
    EXPECT_EQ(Sent().substr(0, 7), Esc("*c137G")) << "a level past the cells is the last cell";
}

// A download that fails part way is not remembered: the next use sends it
// again rather than select a pattern the printer never got.
TEST_F(BrushTest, FailedGreyDownloadIsForgotten) {
    BrushPtr grey = Solid(0x808080);
    // The result tells how far the download got. A failure on the id command gives
    // BRUSH_PATTERN_FAILED; once the id is out, a failure gives BRUSH_PATTERN_WRITE_FAILED. In
    // both cases the level's cache entry stays 0.
    struct Case {
        std::size_t offset;
        LONG result;
    };
    // c74G (6), c36W (6), 8 header bytes, 4 header bytes, the cell
    for (Case c : {Case{0, BRUSH_PATTERN_FAILED}, Case{6, BRUSH_PATTERN_WRITE_FAILED},
                   Case{12, BRUSH_PATTERN_WRITE_FAILED}, Case{24, BRUSH_PATTERN_WRITE_FAILED}}) {
        FailWriteAt(c.offset);
        EXPECT_EQ(PCL_SetBrushPattern(pdev_, grey.get(), FALSE), c.result) << "failing at " << c.offset;
        EXPECT_EQ(pdev_->GreyPatternIdCache[64], 0);
    }
    Sent();
    EXPECT_EQ(PCL_SetBrushPattern(pdev_, grey.get(), FALSE), BRUSH_PATTERN_GREY_NEW);
    EXPECT_EQ(PCL_SetBrushPattern(pdev_, grey.get(), FALSE), BRUSH_PATTERN_GREY_CACHED);
    // Needs a grey that has not been used yet: level 64 is cached by now and would be selected
    // without asking for memory.
    standin::ArmFault(standin::Fault::GlobalAlloc, 1);
    BrushPtr other = Solid(0x404040);
    EXPECT_EQ(PCL_SetBrushPattern(pdev_, other.get(), FALSE), BRUSH_PATTERN_FAILED) << "no memory for the cell";
    standin::ClearFaults();
    EXPECT_EQ(pdev_->GreyPatternIdCache[GreyLevelOf(0x404040)], 0);
}

// Selecting a grey whose cell fails to go out is a failure, not a solid
// fill: no pattern type follows the broken download.
TEST_F(BrushTest, FailedGreyDownloadSelectsNoPattern) {
    BrushPtr grey = Solid(0x808080);
    // c74G (6), then the size command fails
    FailWriteAt(6);
    // PCL_SetBrushPattern reports a failure at this offset as BRUSH_PATTERN_WRITE_FAILED;
    // SelectCurrentPattern turns it into the general failure.
    EXPECT_EQ(SelectCurrentPattern(pdev_, grey.get()), BRUSH_PATTERN_FAILED);
    EXPECT_EQ(Sent().find(Esc("*v")), std::string::npos);
    EXPECT_EQ(SelectCurrentPattern(pdev_, grey.get()), BRUSH_PATTERN_GREY_NEW) << "sent whole the next time";
    EXPECT_EQ(Sent(), Esc("*c74G") + Esc("*c36W") + kGreyCellHeader + Cell(pdev_, 64) + Esc("*v4T"));
}

// ---- Pattern bitmaps ------------------------------------------------------------------

// The pattern a download defines, decoded, against the halftone of the
// brush bitmap at its own origin.
void ExpectPatternIsTheHalftone(const rastercheck::UserPattern& pattern, const SURFOBJ* bitmap,
                                const std::vector<ULONG>& table, int factor) {
    const int bpp = static_cast<int>(standin::BitsPerPixel(bitmap->iBitmapFormat));
    auto grey = [&](int column, int row) { return GreyOf(ColorOfValue(PixelValue(bitmap, column, row), bpp, table)); };
    const int w = bitmap->sizlBitmap.cx * factor;
    const int h = bitmap->sizlBitmap.cy * factor;
    const MonoBitmap expected =
        ExpectedHalftone(grey, bitmap->sizlBitmap.cx, bitmap->sizlBitmap.cy, true, w, h, 0, 0, Thresholds(0));
    ASSERT_EQ(pattern.width, w);
    ASSERT_EQ(pattern.height, h);
    MonoBitmap decoded(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) decoded.Set(x, y, pattern.Black(x, y));
    }
    EXPECT_EQ(rastercheck::DescribeDifference(expected, decoded), "");
}

TEST_F(BrushTest, PatternBitmapIsHalftonedAndDownloaded) {
    BitmapPtr bitmap = RandomBitmap(1, 8, 8, false, 8);
    const std::vector<ULONG> table = {0x000000, 0xFFFFFF};
    XlatePtr xlate = TableXlate(table);
    BrushPtr brush = Pattern(bitmap.get(), xlate.get());
    for (BOOL enlarge : {FALSE, TRUE}) {
        Sent();
        EXPECT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), enlarge), BRUSH_PATTERN_BITMAP);
        const std::string sent = Sent();
        const std::string header = enlarge ? Esc("*c84W") + Bytes({0x14, 0, 1, 0, 0, 0x18, 0, 0x18, 2, 0x58, 2, 0x58})
                                           : Esc("*c20W") + Bytes({0x14, 0, 1, 0, 0, 0x08, 0, 0x08, 2, 0x58, 2, 0x58});
        EXPECT_EQ(sent.substr(0, 7 + header.size()), Esc("*c501G") + header);
        EXPECT_EQ(sent.size(), 7 + header.size() + (enlarge ? 72 : 8));
        rastercheck::RasterModel model = rastercheck::ModelRaster(sent, rastercheck::PageOptions{16, 16, 600});
        ASSERT_TRUE(model.ok()) << model.Report();
        ASSERT_EQ(model.patterns.count(501), 1u);
        ExpectPatternIsTheHalftone(model.patterns.at(501), bitmap.get(), table, enlarge ? 3 : 1);
    }
    EXPECT_EQ(standin::RealizeCalls(brush.get()), 1u) << "realised once, downloaded at every use";
}

TEST_F(BrushTest, PatternOfEveryDepthHalftonesAtItsOrigin) {
    for (int bpp : {4, 8, 16, 24, 32}) {
        BitmapPtr bitmap = RandomBitmap(bpp, 11, 6, bpp % 8 == 0, static_cast<std::uint32_t>(bpp));
        const std::vector<ULONG> table = RandomTable(bpp, 4);
        XlatePtr xlate(bpp <= 8 ? TableXlate(table).release() : nullptr);
        BrushPtr brush = Pattern(bitmap.get(), xlate.get());
        Sent();
        ASSERT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), FALSE), BRUSH_PATTERN_BITMAP);
        rastercheck::RasterModel model = rastercheck::ModelRaster(Sent(), rastercheck::PageOptions{16, 16, 600});
        ASSERT_TRUE(model.ok()) << model.Report();
        ASSERT_EQ(model.patterns.count(501), 1u) << bpp << " bpp";
        ExpectPatternIsTheHalftone(model.patterns.at(501), bitmap.get(), table, 1);
    }
}

TEST_F(BrushTest, PatternHeaderCarriesHeightThenWidth) {
    // Far from square, so that a swap of height and width shows. A row of 300 pixels is 38 bytes,
    // ten rows are 380, and the header makes it 392.
    BitmapPtr bitmap(standin::CreateBitmap(SIZEL{300, 10}, BMF_24BPP));
    BrushPtr brush = Pattern(bitmap.get(), nullptr);
    Sent();
    ASSERT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), FALSE), BRUSH_PATTERN_BITMAP);
    const std::string sent = Sent();
    const std::size_t header = sent.find('W') + 1;
    EXPECT_EQ(sent.substr(0, header), Esc("*c501G") + Esc("*c392W"));
    // Skips the header's first four bytes: then 0x000A is the height 10 and 0x012C the width 300.
    EXPECT_EQ(sent.substr(header + 4, 4), Bytes({0x00, 0x0A, 0x01, 0x2C}));
}

TEST_F(BrushTest, PatternDownloadWithoutMemoryStillReportsTheBitmap) {
    BitmapPtr bitmap = RandomBitmap(8, 4, 4, false, 2);
    BrushPtr brush = Pattern(bitmap.get(), nullptr);
    // Realises the brush before the fault is armed, so that the failing allocation is the
    // download's own.
    ASSERT_NE(Realized(brush.get()), nullptr);
    Sent();
    standin::ArmFault(standin::Fault::GlobalAlloc, 1);
    EXPECT_EQ(PCL_SetBrushPattern(pdev_, brush.get(), FALSE), BRUSH_PATTERN_BITMAP);
    standin::ClearFaults();
    EXPECT_EQ(Sent(), Esc("*c501G")) << "the id, then nothing";
}

TEST_F(BrushTest, PatternTooLargeForOneDownloadIsNotSent) {
    // 600 x 600 pixels at one bit are 45000 bytes: more than a PCL count holds.
    BitmapPtr bitmap(standin::CreateBitmap(SIZEL{600, 600}, BMF_1BPP));
    const std::vector<ULONG> table = {0x000000, 0xFFFFFF};
    XlatePtr xlate = TableXlate(table);
    BrushPtr brush = Pattern(bitmap.get(), xlate.get());
    Sent();
    PCL_SetBrushPattern(pdev_, brush.get(), FALSE);
    // The result is not looked at, just the bytes: without a "W" no data command has begun.
    EXPECT_EQ(Sent().find("W"), std::string::npos) << "no pattern data with a count the printer cannot read";
}

// ---- Rectangle fills ------------------------------------------------------------------

TEST_F(BrushTest, BlackAndWhiteRectangles) {
    const RECTL r{100, 200, 150, 230};
    Sent();
    EXPECT_TRUE(PCL_FillRectBlackWhite(0, &r, pdev_));
    EXPECT_TRUE(PCL_FillRectBlackWhite(0xFFFFFF, &r, pdev_));
    EXPECT_EQ(Sent(),
              Esc("*p100x200Y") + Esc("*c30b50A") + Esc("*c0P") + Esc("*p100x200Y") + Esc("*c30b50A") + Esc("*c1P"));
    FailWriteAt(0);
    EXPECT_FALSE(PCL_FillRectBlackWhite(0, &r, pdev_)) << "the cursor write decides";
}

TEST_F(BrushTest, BrushRectanglesByKind) {
    BrushPtr grey = Solid(0x808080);
    BrushPtr hatch = Hatch(HS_FDIAGONAL);
    BitmapPtr bitmap = RandomBitmap(1, 8, 8, false, 3);
    BrushPtr pattern = Pattern(bitmap.get(), nullptr);
    const RECTL reversed{150, 230, 100, 200};
    const RECTL flat{10, 20, 60, 20};
    struct Case {
        const char* what;
        ULONG color;
        BRUSHOBJ* brush;
        const RECTL* rect;
        std::string start;  // the cursor and size
        std::string end;    // how the fill ends
    };
    const std::string normal = Esc("*p100x200Y") + Esc("*c30b50A");
    for (const Case& c :
         {Case{"black", 0, grey.get(), &reversed, normal, Esc("*c0P")},
          Case{"white", 0xFFFFFF, grey.get(), &reversed, normal, Esc("*c1P")},
          Case{"zero height", 0, grey.get(), &flat, Esc("*p10x20Y") + Esc("*c1b50A"), Esc("*c0P")},
          Case{"new grey", 0x808080, grey.get(), &reversed, normal, Esc("*c4P")},
          Case{"cached grey", 0x808080, grey.get(), &reversed, normal, Esc("*c74G") + Esc("*v4T") + Esc("*c5P")},
          Case{"hatch", SOLID_COLOR_NONE, hatch.get(), &reversed, normal, Esc("*c4G") + Esc("*v3T") + Esc("*c5P")},
          Case{"pattern", SOLID_COLOR_NONE, pattern.get(), &reversed, normal, Esc("*c4P")}}) {
        Sent();
        EXPECT_TRUE(PCL_FillRectWithBrush(c.color, c.rect, pdev_, c.brush)) << c.what;
        const std::string sent = Sent();
        EXPECT_EQ(sent.substr(0, c.start.size()), c.start) << c.what;
        EXPECT_EQ(sent.substr(sent.size() - c.end.size()), c.end) << c.what;
    }
}

TEST_F(BrushTest, GreyFillTilesTheCellFromThePageOrigin) {
    BrushPtr grey = Solid(0x606060);
    const RECTL r{13, 7, 61, 40};
    Sent();
    ASSERT_TRUE(PCL_FillRectWithBrush(0x606060, &r, pdev_, grey.get()));
    ASSERT_TRUE(PCL_FillRectWithBrush(0x606060, &r, pdev_, grey.get())) << "the second fill selects the cell";
    rastercheck::RasterModel model =
        rastercheck::ModelRaster(Esc("&u600D") + Sent(), rastercheck::PageOptions{80, 50, 600});
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_EQ(model.fills.size(), 2u);
    const int level = GreyLevelOf(0x606060);
    MonoBitmap expected(80, 50);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            expected.Set(x, y, 2 * level < pdev_->DitherThresholds[(y % 12) * 12 + x % 12]);
        }
    }
    EXPECT_EQ(rastercheck::DescribeDifference(expected, model.pages.at(0)), "");
}

// ---- The cache over a document -----------------------------------------------------------

class ScratchTemp {
public:
    ScratchTemp() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vdra-brush-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place. If it fails, path_ stays empty and
        // the destructor has nothing to remove.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchTemp() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::u16string Wide() const {
        // Each byte becomes one UTF-16 unit, which holds for paths in plain ASCII.
        std::string s = path_.string();
        return std::u16string(s.begin(), s.end());
    }

private:
    std::filesystem::path path_;
};

// The parameter is reverse printing. When it is on, pages are stored and replayed last page first.
class GreyCacheDocumentTest : public BrushTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Calls Pcl5eJobTest's set-up by name, going past RasterJobTest's, because this test opens
        // the device itself with its own devmode. TEMP is set before the device is opened.
        testsupport::Pcl5eJobTest::SetUp();
        vdra::DRIVER_DEVMODE dm = testsupport::DefaultUserDevmode();
        dm.dmPrivate.bReversePrint = GetParam() ? 1 : 0;
        standin::SetEnvironmentValue(u"TEMP", temp_.Wide().c_str());
        OpenDevice(dm);
    }
    // A member, so the directory exists before SetUp runs and is removed after TearDown has
    // finished.
    ScratchTemp temp_;
};

TEST_P(GreyCacheDocumentTest, GreyOfTwoPagesIsDownloadedPerDocumentOrPerStoredPage) {
    BrushPtr grey = Solid(0x808080);
    std::u16string name = u"greys";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(DrvStartPage(pso_));
        const RECTL r{0, 0, 100, 100};
        ASSERT_TRUE(PCL_FillRectWithBrush(0x808080, &r, pdev_, grey.get()));
        ASSERT_TRUE(DrvSendPage(pso_));
    }
    ASSERT_TRUE(DrvEndDoc(pso_, 0));
    const std::string job = Output();
    // In normal order the first page downloads the cell and the second selects it. In reverse
    // order the second page reaches the printer first, so a cell sent just with page one would
    // come too late: each page carries its own download, and no fill relies on the cache.
    EXPECT_EQ(Count(job, Esc("*c74G") + Esc("*c36W")), GetParam() ? 2 : 1);
    EXPECT_EQ(Count(job, Esc("*c74G") + Esc("*v4T") + Esc("*c5P")), GetParam() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Printing, GreyCacheDocumentTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "ReverseOrder" : "Normal"); });

}  // namespace
