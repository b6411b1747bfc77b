// Engine bitmaps and colour translations: the layout the drivers address in
// two ways (storage order through pvBits, top row first through pvScan0 and
// lDelta) and the colours a translation hands out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/objects.h"
#include "platform/standin.h"
#include "standin_test.h"

namespace {

using standintest::StandinTest;

// bpp is the pixel width belonging to format. The test works out its expected stride from it and
// also holds BitsPerPixel to it, so a wrong pair in the parameter list fails by itself.
struct Layout {
    ULONG format;
    int bpp;
    bool topDown;
};

class BitmapLayoutTest : public StandinTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(BitmapLayoutTest, BothAddressingsReachTheSamePixel) {
    const Layout c = GetParam();
    constexpr LONG kWidth = 13;
    constexpr LONG kHeight = 5;
    const long surfaces = standin::LiveCount(standin::Account::Surfaces);
    SURFOBJ* so = standin::CreateBitmap(SIZEL{kWidth, kHeight}, c.format, c.topDown);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::Surfaces), surfaces + 1);
    // Rows are padded to whole 32-bit words. Thirteen pixels at 24 bpp take 312 bits, (312 + 31) /
    // 32 gives 10 words, so a row is 40 bytes. The odd width leaves padding at every depth tested
    // below 32 bpp.
    const LONG stride = (kWidth * c.bpp + 31) / 32 * 4;
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->sizlBitmap.cx, kWidth);
    EXPECT_EQ(so->sizlBitmap.cy, kHeight);
    EXPECT_EQ(so->cjBits, static_cast<ULONG>(stride * kHeight));
    // A bottom-up bitmap has a negative lDelta: adding it to a row address goes one display row
    // down while moving backwards through the stored bits.
    EXPECT_EQ(so->lDelta, c.topDown ? stride : -stride);
    EXPECT_EQ((so->fjBitmap & BMF_TOPDOWN) != 0, c.topDown);
    EXPECT_EQ(standin::BitsPerPixel(c.format), static_cast<ULONG>(c.bpp));
    const auto* bits = static_cast<const BYTE*>(so->pvBits);
    // The search for the one changed byte further down relies on all the others being zero, so the
    // test stops here if they are not.
    for (BYTE b : std::vector<BYTE>(bits, bits + so->cjBits)) ASSERT_EQ(b, 0) << "bits start zeroed";

    // The last pixel of display row 1, set through pvScan0 and lDelta.
    const int y = 1;
    // Bit offset of pixel 12 within its row, counted from the high bit of the first byte. At 1 bpp
    // this is bit 12: byte 1, mask 0x80 >> 4 = 0x08. At 8 bpp and above the mask is 0x80 in the
    // first byte of the pixel.
    const std::size_t bit = static_cast<std::size_t>(kWidth - 1) * c.bpp;
    // The row number is widened to a signed type because lDelta may be negative; pvScan0 is the
    // address of display row 0 in both layouts.
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + static_cast<std::ptrdiff_t>(y) * so->lDelta;
    EXPECT_EQ(row, standin::BitmapRow(so, y));
    row[bit / 8] = static_cast<BYTE>(row[bit / 8] | (0x80 >> (bit % 8)));
    // Found in storage order: the bottom row is stored first unless top-down.
    const int stored = c.topDown ? y : kHeight - 1 - y;
    // Exactly one byte may differ from zero. At 8 bpp the stride is 16, so top-down it is byte 1 *
    // 16 + 12 = 28, and bottom-up, where display row 1 is stored row 3, byte 3 * 16 + 12 = 60.
    for (ULONG i = 0; i < so->cjBits; ++i) {
        const bool expected = i == static_cast<ULONG>(stored * stride) + bit / 8;
        EXPECT_EQ(bits[i] != 0, expected) << "byte " << i;
    }
    EXPECT_TRUE(standin::DeleteBitmap(so));
    EXPECT_FALSE(standin::DeleteBitmap(so)) << "deleted twice";
    EXPECT_EQ(standin::LiveCount(standin::Account::Surfaces), surfaces);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Formats, BitmapLayoutTest,
                         ::testing::Values(Layout{BMF_1BPP, 1, false}, Layout{BMF_1BPP, 1, true},
                                           Layout{BMF_4BPP, 4, false}, Layout{BMF_4BPP, 4, true},
                                           Layout{BMF_8BPP, 8, false}, Layout{BMF_8BPP, 8, true},
                                           Layout{BMF_16BPP, 16, false}, Layout{BMF_16BPP, 16, true},
                                           Layout{BMF_24BPP, 24, false}, Layout{BMF_24BPP, 24, true},
                                           Layout{BMF_32BPP, 32, false}, Layout{BMF_32BPP, 32, true}),
                         [](const auto& p) {
                             // Yields names such as 8bppTopDown. GoogleTest wants each name of a
                             // suite to be unique and free of punctuation.
                             return std::to_string(p.param.bpp) + "bpp" + (p.param.topDown ? "TopDown" : "BottomUp");
                             // clang-format on
                         });

TEST_F(StandinTest, BitmapsThatCannotBeMade) {
    EXPECT_EQ(standin::CreateBitmap(SIZEL{4, 4}, 0), nullptr);
    EXPECT_EQ(standin::CreateBitmap(SIZEL{4, 4}, 7), nullptr);
    EXPECT_EQ(standin::CreateBitmap(SIZEL{0, 4}, BMF_8BPP), nullptr);
    EXPECT_EQ(standin::CreateBitmap(SIZEL{4, -1}, BMF_8BPP), nullptr);
    // 65536 pixels of 4 bytes times 16384 rows is 2 to the 32nd, one more than the 32-bit cjBits
    // can hold; a wrapped size would come out as 0.
    EXPECT_EQ(standin::CreateBitmap(SIZEL{65536, 16384}, BMF_32BPP), nullptr) << "4 GiB of bits";
    SURFOBJ* row = standin::CreateBitmap(SIZEL{3, 2}, BMF_8BPP);
    // The bitmap has rows 0 and 1, so these are the nearest row numbers outside it on either side.
    EXPECT_EQ(standin::BitmapRow(row, 2), nullptr);
    EXPECT_EQ(standin::BitmapRow(row, -1), nullptr);
    standin::DeleteBitmap(row);
}

// ---- Translations -------------------------------------------------------------

class XlateTest : public StandinTest {
protected:
    // Whatever is made here is deleted in TearDown, so a test must not delete it itself, or the
    // check there fails.
    XLATEOBJ* Make(const standin::XlateConfig& config) {
        XLATEOBJ* pxlo = standin::CreateXlateObject(config);
        made_.push_back(pxlo);
        return pxlo;
    }
    // The objects go first, then the count is taken. It is compared with 0 and not with a starting
    // value, so a translation made without Make and left behind fails too.
    void TearDown() override {
        for (XLATEOBJ* pxlo : made_) EXPECT_TRUE(standin::DeleteXlateObject(pxlo));
        EXPECT_EQ(standin::LiveXlateObjects(), 0);
        StandinTest::TearDown();
    }
    std::vector<XLATEOBJ*> made_;
};

TEST_F(XlateTest, ColoursBySourceKind) {
    standin::XlateConfig table;
    table.flXlate = XO_TABLE;
    table.iSrcType = PAL_INDEXED;
    table.table = {0x112233, 0x445566};
    standin::XlateConfig bgr;
    bgr.flXlate = 0;
    bgr.iSrcType = PAL_BGR;
    standin::XlateConfig fiveBits;
    fiveBits.flXlate = 0;
    fiveBits.iSrcType = PAL_BITFIELDS;
    standin::XlateConfig trivial;
    XLATEOBJ* pTable = Make(table);
    XLATEOBJ* pBgr = Make(bgr);
    XLATEOBJ* pFive = Make(fiveBits);
    XLATEOBJ* pTrivial = Make(trivial);
    EXPECT_EQ(pTable->cEntries, 2u);
    EXPECT_NE(pTable->iUniq, pBgr->iUniq);
    struct Case {
        XLATEOBJ* xlate;
        ULONG in;
        ULONG out;
    };
    for (Case c : {Case{pTable, 1, 0x445566}, Case{pTable, 2, 0}, Case{pTable, 0xFFFFFFFF, 0},
                   // Blue-first sources: red and blue trade places, the top byte goes.
                   Case{pBgr, 0xFF, 0xFF0000}, Case{pBgr, 0xFF00, 0xFF00}, Case{pBgr, 0xFF0000, 0xFF},
                   Case{pBgr, 0xFF000000, 0}, Case{pBgr, 0x123456, 0x563412}, Case{pFive, 0x7FFF, 0xFFFFFF},
                   Case{pFive, 0x7C00, 0x0000FF}, Case{pFive, 0x001F, 0xFF0000}, Case{pFive, 0x0010 << 5, 0x008400},
                   Case{pTrivial, 0xABCDEF12, 0xABCDEF12}, Case{nullptr, 0x42, 0x42}}) {
        EXPECT_EQ(XLATEOBJ_iXlate(c.xlate, c.in), c.out) << std::hex << c.in;
    }
}

TEST_F(XlateTest, SourcePaletteUpToTheRoom) {
    standin::XlateConfig config;
    config.flXlate = XO_TABLE;
    config.table = {1, 2, 3};
    config.sourcePalette = {7, 8, 9};
    XLATEOBJ* pxlo = Make(config);
    // The 0xEE filler shows which entries a call left alone.
    ULONG out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 2, out), 2u);
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], 8u);
    EXPECT_EQ(out[2], 0xEEu);
    // Room for four but a palette of three: the result is the number copied, and the fourth entry
    // keeps its filler.
    EXPECT_EQ(XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 4, out), 3u);
    EXPECT_EQ(out[3], 0xEEu);
    EXPECT_EQ(XLATEOBJ_cGetPalette(pxlo, XO_DESTPALETTE, 4, out), 0u);
    EXPECT_EQ(XLATEOBJ_cGetPalette(nullptr, XO_SRCPALETTE, 4, out), 0u);
    XLATEOBJ* none = Make(standin::XlateConfig{});
    EXPECT_EQ(XLATEOBJ_cGetPalette(none, XO_SRCPALETTE, 4, out), 0u);
    XLATEOBJ onStack{};
    EXPECT_EQ(XLATEOBJ_cGetPalette(&onStack, XO_SRCPALETTE, 4, out), 0u) << "not the engine's";
}

}  // namespace
