// Bit-block transfers: every ROP3 in vector and raster mode, the engine's
// fallbacks, sources in both row orders, and copies to and from the device.
#include <gtest/gtest.h>

#include <set>

#include "page_ink.h"
#include "pcl5e/blits.h"
#include "pcl5e/rops.h"
#include "vector_fixture.h"

namespace {

using namespace vdra::pcl5e;
using vectors::VectorTest;

// The operands a ROP3 depends on, found by evaluating it: an operand counts
// when flipping it changes the result for some input.
struct Operands {
    bool p = false;
    bool s = false;
    bool d = false;
};

// Bit i of a ROP3 code is the result for the inputs P = bit 2, S = bit 1 and D = bit 0 of i. XOR
// with 4, 2 or 1 therefore flips one operand, and a differing bit proves that the operand matters.
// For 0xCC (11001100) only the i ^ 2 comparison ever differs, so the code depends on the source
// alone.
Operands OperandsOf(int rop) {
    Operands o;
    for (int i = 0; i < 8; ++i) {
        const int bit = (rop >> i) & 1;
        o.p = o.p || bit != ((rop >> (i ^ 4)) & 1);
        o.s = o.s || bit != ((rop >> (i ^ 2)) & 1);
        o.d = o.d || bit != ((rop >> (i ^ 1)) & 1);
    }
    return o;
}

// Checks the classifier against the truth table instead of a second list of codes. The seven
// expected counts add up to 256, so each code has to land in one of the named classes. The 228 of
// PatternSource is what remains after the 16 codes that ignore the pattern and the 12 that use the
// pattern but not the source.
TEST(Rop3Classes, TheClassesCountAsTheirOperandsSay) {
    int counts[7] = {};
    for (int r = 0; r < 256; ++r) {
        const Operands o = OperandsOf(r);
        const vdra::ROP3_CLASS c = vdra::ClassifyRop3(static_cast<BYTE>(r));
        // The class value indexes the array directly, so the enumerators have to stay within 0 to
        // 6.
        ++counts[static_cast<int>(c)];
        EXPECT_EQ(vdra::Rop3UsesPattern(static_cast<BYTE>(r)), o.p) << r;
        EXPECT_EQ(vdra::Rop3UsesSource(static_cast<BYTE>(r)), o.s) << r;
        EXPECT_EQ(vdra::Rop3UsesDestination(static_cast<BYTE>(r)), o.d) << r;
    }
    EXPECT_EQ(counts[static_cast<int>(vdra::ROP3_CLASS::Constant)], 2);
    EXPECT_EQ(counts[static_cast<int>(vdra::ROP3_CLASS::DestinationOnly)], 1);
    EXPECT_EQ(counts[static_cast<int>(vdra::ROP3_CLASS::DestinationInverted)], 1);
    EXPECT_EQ(counts[static_cast<int>(vdra::ROP3_CLASS::Source)], 12);
    EXPECT_EQ(counts[static_cast<int>(vdra::ROP3_CLASS::PatternCopy)], 2);
    EXPECT_EQ(counts[static_cast<int>(vdra::ROP3_CLASS::PatternDestination)], 10);
    EXPECT_EQ(counts[static_cast<int>(vdra::ROP3_CLASS::PatternSource)], 228);
}

TEST(StagingRows, WholeBytesRoundedToAnEvenCount) {
    EXPECT_EQ(StagingRowBytes(1), 2);
    EXPECT_EQ(StagingRowBytes(9), 2);
    EXPECT_EQ(StagingRowBytes(16), 2);
    // 17 pixels at one bit each need three bytes, and the even count makes that four. 24 pixels
    // fill three bytes exactly and are still padded to four.
    EXPECT_EQ(StagingRowBytes(17), 4);
    EXPECT_EQ(StagingRowBytes(24), 4);
    EXPECT_EQ(StagingRowBytes(25), 4);
}

// What a stream holds, by command family.
struct Families {
    int rasterImages = 0;         // ESC*r1A
    int pclFills = 0;             // ESC*c#P
    int hpglFills = 0;            // RR
    int mergeControls = 0;        // MC
    // Kept in stream order, because the table test compares the first operation sent with the ROP
    // and ignores later ones.
    std::vector<int> logicalOps;  // ESC*l#O
    int patternTypes = 0;         // ESC*v#T
};

Families Read(const std::string& bytes) {
    Families f;
    pclreader::TokenStream stream = pclreader::Tokenize(bytes);
    EXPECT_TRUE(stream.ok()) << pclreader::Describe(stream.errors);
    for (const pclreader::Token& t : stream.tokens) {
        if (t.kind == pclreader::TokenKind::HpglCommand) {
            f.hpglFills += t.mnemonic == "RR";
            f.mergeControls += t.mnemonic == "MC";
        }
        if (const pclreader::PclParameter* p = pclreader::FindParameter(t, '*', 'r', 'A')) {
            f.rasterImages += p->IntValue() == 1;
        }
        f.pclFills += pclreader::FindParameter(t, '*', 'c', 'P') != nullptr;
        if (const pclreader::PclParameter* p = pclreader::FindParameter(t, '*', 'l', 'O')) {
            f.logicalOps.push_back(p->IntValue());
        }
        f.patternTypes += pclreader::FindParameter(t, '*', 'v', 'T') != nullptr;
    }
    return f;
}

class BlitTest : public VectorTest {
protected:
    // A 16 x 16 24-bpp source, black on its left half.
    SURFOBJ* Source() {
        SURFOBJ* pso = Bitmap(SIZEL{16, 16}, BMF_24BPP);
        for (LONG y = 0; y < 16; ++y) {
            // A row is 16 pixels of three bytes, so offset 24 is pixel 8. Only the right half is
            // written; the left half is black because Bitmap's own contents are left in place
            // there.
            std::memset(standin::BitmapRow(pso, y) + 24, 0xFF, 24);
        }
        return pso;
    }
    // The stream as the reader sees it, which starts in PCL.
    std::string Stream() { return (raster_ ? "" : std::string("\x1b%1B")) + Written(); }
};

class RopTableTest : public BlitTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {
protected:
    // The mode is chosen before the base SetUp runs so that the fixture can take it into account,
    // and pdev_ is touched only afterwards. Clearing bInHPGL2 makes a raster case start in PCL, so
    // its output carries no command for leaving HP-GL/2.
    void SetUp() override {
        raster_ = std::get<0>(GetParam());
        BlitTest::SetUp();
        if (raster_) {
            pdev_->StateCache.bInHPGL2 = 0;
        }
    }
};

// Runs each ROP in both modes and derives the expected route from the operands it uses. The
// branches are ordered: constants first, then the two codes that use only the destination, then
// everything with a source. What reaches the last two branches is the twelve codes that use the
// pattern without the source.
TEST_P(RopTableTest, EachClassTakesItsRoad) {
    const int rop = std::get<1>(GetParam());
    const Operands o = OperandsOf(rop);
    SURFOBJ* src = Source();
    BRUSHOBJ* brush = Hatch(HS_CROSS);
    RECTL target{10, 20, 26, 36};
    POINTL origin{0, 0};
    // Foreground and background get the same code, for example 0x5A becomes 0x5A5A. Differing
    // bytes would send the call to the engine and no class would be exercised.
    const ROP4 rop4 = static_cast<ROP4>(rop | (rop << 8));
    const std::size_t before = standin::JobBytes(job_).size();
    ASSERT_TRUE(DrvBitBlt(pso_, src, nullptr, nullptr, SwapXlate(), &target, &origin, nullptr, brush, nullptr, rop4));
    // Measured before Stream() collects the output, so it shows what DrvBitBlt itself pushed
    // through to the job.
    const bool flushed = standin::JobBytes(job_).size() > before;
    Families f = Read(Stream());
    const auto& fallbacks = standin::FallbackCalls();

    if (!o.p && !o.s && !o.d) {  // black or white
        EXPECT_EQ(f.pclFills, 1);
        EXPECT_EQ(f.rasterImages + f.hpglFills, 0);
        EXPECT_TRUE(flushed);
    } else if (!o.p && !o.s && rop == 0xAA) {  // the destination as it is
        EXPECT_EQ(f.pclFills + f.rasterImages + f.hpglFills, 0);
        EXPECT_TRUE(flushed);
        EXPECT_TRUE(fallbacks.empty());
    } else if (!o.p && !o.s) {  // the destination inverted
        ASSERT_EQ(fallbacks.size(), 1u);
        EXPECT_EQ(fallbacks[0].kind, standin::FallbackKind::BitBlt);
        EXPECT_EQ(fallbacks[0].rop4, rop4);
        EXPECT_EQ(fallbacks[0].mask, nullptr);
        EXPECT_EQ(f.pclFills + f.rasterImages + f.hpglFills, 0);
    } else if (o.s) {  // a raster image under the operation
        EXPECT_EQ(f.rasterImages, 1);
        EXPECT_EQ(f.hpglFills, 0);
        // Codes such as 0xCC use no pattern and must not select one, even though a hatch brush is
        // passed to each call here.
        EXPECT_EQ(f.patternTypes, o.p ? 1 : 0) << "the brush becomes the current pattern";
        EXPECT_TRUE(fallbacks.empty());
    } else if (!raster_) {  // pattern fills in HP-GL/2
        EXPECT_EQ(f.hpglFills, 1);
        EXPECT_EQ(f.mergeControls, 1);
        EXPECT_EQ(f.pclFills + f.rasterImages, 0);
        EXPECT_TRUE(flushed);
    } else {  // pattern fills as PCL rectangles
        EXPECT_EQ(f.pclFills, 1);
        EXPECT_EQ(f.hpglFills + f.rasterImages, 0);
    }
    // The printer runs the operation itself: under the logical-operation
    // command in PCL, under merge control in HP-GL/2.
    const bool viaMergeControl = !raster_ && (rop == 0x0F || rop == 0x5A || rop == 0xF0);
    if (viaMergeControl) {
        EXPECT_TRUE(f.logicalOps.empty());
    } else {
        ASSERT_FALSE(f.logicalOps.empty());
        // This also covers 0x55 and 0xAA: the operation is sent even when the engine does the
        // drawing or when nothing is painted.
        EXPECT_EQ(f.logicalOps.front(), rop);
    }
}

INSTANTIATE_TEST_SUITE_P(AllRops, RopTableTest, ::testing::Combine(::testing::Bool(), ::testing::Range(0, 256)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& rop) {
                             // The pair (true, 90) is named Raster_90, so the number is the
                             // decimal ROP code and 90 stands for 0x5A.
                             return std::string(std::get<0>(rop.param) ? "Raster" : "Vector") + "_" +
                                    std::to_string(std::get<1>(rop.param));
                         });

using VectorBlitTest = BlitTest;

class RasterBlitTest : public BlitTest {
protected:
    void SetUp() override {
        raster_ = true;
        BlitTest::SetUp();
        pdev_->StateCache.bInHPGL2 = 0;
    }
    // Places the band on the page. Targets and clips in these tests are relative to the band, and
    // ptlBandOrigin is what moves them: with top 2200, row 10 is page row 2210.
    void SetBand(LONG top) {
        pdev_->rclBand = RECTL{0, top, static_cast<LONG>(pdev_->ulHorzRes), top + vdra::BAND_HEIGHT};
        pdev_->ptlBandOrigin = POINTL{0, top};
    }
};

// Two separate reasons lead to the engine: unequal ROP bytes (0xCCAA) and a mask, here even with
// equal bytes (0xCCCC). The choice has to come before any printer state is sent, since the output
// must stay empty without so much as a switch out of HP-GL/2.
TEST_F(VectorBlitTest, DifferingRopBytesAndMasksGoToTheEngineUntouched) {
    SURFOBJ* src = Source();
    SURFOBJ* mask = Bitmap(SIZEL{16, 16}, BMF_1BPP);
    BRUSHOBJ* brush = Solid(0);
    XLATEOBJ* xlate = SwapXlate();
    RECTL target{0, 0, 16, 16};
    POINTL origin{1, 2};
    POINTL maskAt{3, 4};
    EXPECT_TRUE(DrvBitBlt(pso_, src, nullptr, nullptr, xlate, &target, &origin, &maskAt, brush, nullptr, 0xCCAA));
    EXPECT_TRUE(DrvBitBlt(pso_, src, mask, nullptr, xlate, &target, &origin, &maskAt, brush, nullptr, 0xCCCC));
    standin::SetFallbackResult(standin::FallbackKind::BitBlt, FALSE);
    EXPECT_FALSE(DrvBitBlt(pso_, src, nullptr, nullptr, xlate, &target, &origin, &maskAt, brush, nullptr, 0xCCAA))
        << "the engine's result is passed on";
    EXPECT_EQ(Written(), "");
    const auto& calls = standin::FallbackCalls();
    // The call that the engine refused is recorded as well, which makes three.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rop4, 0xCCAAu);
    EXPECT_EQ(calls[0].source, src);
    EXPECT_EQ(calls[0].xlate, xlate);
    EXPECT_EQ(calls[0].brush, brush);
    EXPECT_EQ(calls[0].maskPoint.x, 3);
    EXPECT_EQ(calls[0].sourcePoint.y, 2);
    EXPECT_EQ(calls[1].mask, mask);
}

// The printer's pixels cannot be read back, so a blit or stretch whose source is the device
// surface must not become a raster image. Unlike the mask case, the output is not required to be
// empty, only free of images.
TEST_F(VectorBlitTest, ADeviceSourceGoesToTheEngine) {
    RECTL target{0, 0, 16, 16};
    POINTL origin{0, 0};
    EXPECT_TRUE(DrvBitBlt(pso_, pso_, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    RECTL src{0, 0, 8, 8};
    EXPECT_TRUE(DrvStretchBlt(pso_, pso_, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &src, nullptr, 3));
    const auto& calls = standin::FallbackCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, standin::FallbackKind::BitBlt);
    EXPECT_EQ(calls[1].kind, standin::FallbackKind::StretchBlt);
    EXPECT_EQ(Read(Stream()).rasterImages, 0);
}

TEST_F(VectorBlitTest, KeepingTheDestinationSendsStateAndFlushes) {
    RECTL target{0, 0, 16, 16};
    const std::size_t before = standin::JobBytes(job_).size();
    EXPECT_TRUE(
        DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, nullptr, nullptr, 0xAAAA));
    // Takes the bytes straight from the job rather than through Written(), so the comparison holds
    // only if the call flushed by itself. The final 170 is 0xAA in decimal.
    std::string bytes(standin::JobBytes(job_).begin() + static_cast<std::ptrdiff_t>(before),
                      standin::JobBytes(job_).end());
    EXPECT_EQ(bytes, "\x1b%1A\x1b*v1N\x1b*v1O\x1b*l170O");
}

// The target spans columns 5 to 24 and rows 2 to 7, and the clip leaves columns 5 to 9 and 20 to
// 24, which makes 60 dots. Comparing whole sets catches missing dots as well as stray ones.
TEST_F(VectorBlitTest, BlackAndWhiteKeepToTheClip) {
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {{0, 0, 10, 10}, {20, 0, 30, 10}});
    RECTL target{5, 2, 25, 8};
    EXPECT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, pco, nullptr, &target, nullptr, nullptr, nullptr, nullptr, 0));
    page_ink::InkPage ink = page_ink::ReadInk(Stream()).pages.front();
    std::set<std::pair<int, int>> expected;
    for (int y = 2; y < 8; ++y) {
        for (int x = 5; x < 25; ++x) {
            if (x < 10 || x >= 20) {
                expected.insert({x, y});
            }
        }
    }
    std::vector<std::pair<int, int>> dots = ink.Dots();
    const std::set<std::pair<int, int>> drawn(dots.begin(), dots.end());
    EXPECT_EQ(drawn, expected) << "nothing painted between the clip rectangles";
}

// Row 10 of the band at 2200 becomes 2210, and the 50 by 10 size is sent height first. A white
// fill ends in 1P, where the solid black one in the XOR test ends in 0P.
TEST_F(RasterBlitTest, WhiteInABandMovesToThePage) {
    SetBand(2200);
    RECTL target{0, 10, 50, 20};
    EXPECT_TRUE(
        DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
    EXPECT_EQ(Written(), "\x1b*v1N\x1b*v1O\x1b*l255O\x1b*p0x2210Y\x1b*c10b50A\x1b*c1P");
}

TEST_F(VectorBlitTest, XorWithThePatternStaysInHpgl2) {
    RECTL target{0, 0, 16, 16};
    EXPECT_TRUE(
        DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, Solid(0), nullptr, 0x5A5A));
    EXPECT_EQ(Written(), "MC1,90;IW;SP1;FT10,100;PU0,0;RR16,16;");
}

TEST_F(RasterBlitTest, XorWithThePatternAsPclRectangles) {
    RECTL target{0, 0, 16, 16};
    EXPECT_TRUE(
        DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, Solid(0), nullptr, 0x5A5A));
    EXPECT_EQ(Written(), "\x1b*v1N\x1b*v1O\x1b*l90O\x1b*p0x0Y\x1b*c16b16A\x1b*c0P");
}

// The engine's answer decides who draws. On TRUE no PCL fill may follow, or the area would be
// painted twice. On FALSE the driver fills the rectangle itself and still returns success. The
// recorded fallback calls add up over the test while Written() yields only new bytes, hence sizes
// of 1, 2 and 2 against separate fill counts.
TEST_F(RasterBlitTest, SolidPatternCopiesAskTheEngineFirst) {
    RECTL target{0, 0, 16, 16};
    BRUSHOBJ* white = Solid(0xFFFFFF);
    EXPECT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, white, nullptr, 0x0F0F));
    EXPECT_EQ(standin::FallbackCalls().size(), 1u);
    EXPECT_EQ(Read(Written()).pclFills, 0) << "the engine drew it";
    standin::SetFallbackResult(standin::FallbackKind::BitBlt, FALSE);
    EXPECT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, white, nullptr, 0x0F0F));
    EXPECT_EQ(standin::FallbackCalls().size(), 2u);
    EXPECT_EQ(Read(Written()).pclFills, 1) << "the engine could not: PCL rectangles";
    EXPECT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, Hatch(HS_CROSS), nullptr,
                          0x0F0F));
    EXPECT_EQ(standin::FallbackCalls().size(), 2u) << "other brushes never go to the engine";
}

// The image a clip piece that misses the target still makes.
std::string EmptyImage(int y, const char* mode) {
    // Height and width are zero, but the image is still opened and closed, with its compression
    // mode set in between. The column is fixed at 0; the row is the page top or the band's top.
    return "\x1b*p0x" + std::to_string(y) + "Y\x1b*r0T\x1b*r0S\x1b*r1A" + mode + "\x1b*r0C";
}

TEST_F(VectorBlitTest, ClipPiecesMissingTheTargetSendEmptyImages) {
    SURFOBJ* src = Source();
    RECTL target{10, 20, 26, 36};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvBitBlt(pso_, src, nullptr, Clip(DC_RECT, RECTL{100, 100, 120, 120}), SwapXlate(), &target, &origin,
                          nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(Written(), "\x1b%1A\x1b*v1N\x1b*v1O\x1b*l204O" + EmptyImage(0, "\x1b*b3M"));
    RECTL row{10, 20, 26, 21};
    ASSERT_TRUE(DrvBitBlt(pso_, src, nullptr, Clip(DC_RECT, RECTL{0, 0, 5, 5}), SwapXlate(), &row, &origin, nullptr,
                          nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(Written(), EmptyImage(0, "\x1b*b0M")) << "a one-row target sends unencoded rows";

    // Among the pieces of a complex clip the missing one is an image too.
    CLIPOBJ* pco = Clip(DC_COMPLEX, RECTL{0, 0, 26, 36}, {{0, 0, 5, 5}, {10, 20, 18, 36}});
    ASSERT_TRUE(DrvBitBlt(pso_, src, nullptr, pco, SwapXlate(), &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    const std::string bytes = Written();
    EXPECT_EQ(testsupport::Count(bytes, "\x1b*r1A"), 2);
    EXPECT_EQ(bytes.find(EmptyImage(0, "\x1b*b3M")), 0u);
    EXPECT_NE(bytes.find("\x1b*p10x20Y\x1b*r16T\x1b*r8S\x1b*r1A"), std::string::npos);
}

TEST_F(RasterBlitTest, ClipPiecesMissingTheTargetSendEmptyImagesAtTheBandsTop) {
    SetBand(2200);
    SURFOBJ* src = Source();
    RECTL target{10, 20, 26, 36};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvBitBlt(pso_, src, nullptr, Clip(DC_RECT, RECTL{100, 100, 120, 120}), SwapXlate(), &target, &origin,
                          nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(Written(), "\x1b*v1N\x1b*v1O\x1b*l204O" + EmptyImage(2200, "\x1b*b3M"));
    // A target wholly below the band leaves an empty piece as well.
    RECTL below{10, 1200, 26, 1216};
    ASSERT_TRUE(
        DrvBitBlt(pso_, src, nullptr, nullptr, SwapXlate(), &below, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(Written(), EmptyImage(2200, "\x1b*b3M"));
}

// A clip piece whose image cannot be sent ends the call: the pieces after
// it are not sent, and the call fails.
TEST_F(VectorBlitTest, AComplexClipStopsAtThePieceThatFails) {
    SURFOBJ* src = Source();
    RECTL target{10, 20, 26, 36};
    POINTL origin{0, 0};
    const std::vector<RECTL> pieces{{10, 20, 14, 36}, {14, 20, 18, 36}, {18, 20, 22, 36}, {22, 20, 26, 36}};
    // Resets the state cache and the mode before each call so that both runs produce the same
    // bytes. Otherwise an offset measured in the first run would point somewhere else in the
    // second.
    auto blit = [&]() {
        UpdatePrinterStateCache(pdev_, CACHE_ALL);
        pdev_->StateCache.bInHPGL2 = 1;
        return DrvBitBlt(pso_, src, nullptr, Clip(DC_COMPLEX, {}, pieces), SwapXlate(), &target, &origin, nullptr,
                         nullptr, nullptr, 0xCCCC);
    };
    ASSERT_TRUE(blit());
    const std::string whole = Written();
    ASSERT_EQ(testsupport::Count(whole, "\x1b*r1A"), 4);
    // The pieces are four columns wide, so the third starts at column 18. Its position command
    // marks where the second run must fail: after two complete images, with the fourth still to
    // come.
    const std::size_t third = whole.find("\x1b*p18x20Y");
    ASSERT_NE(third, std::string::npos);
    Written();
    testsupport::FailWriteAt(pdev_, third);
    EXPECT_FALSE(blit());
    // The fault is lifted before the output is collected, so that collecting it cannot run into
    // the same failure.
    standin::ClearFaults();
    EXPECT_EQ(Written().find("\x1b*p22x20Y"), std::string::npos) << "the fourth piece is not sent";
}

// The pixels to copy cannot be had from a printer, so the call reports success after having the
// target erased to 0xFFFFFFFF. The printer's stream stays empty.
TEST_F(VectorBlitTest, CopiesBetweenDevicesAreErased) {
    RECTL rect{0, 0, 10, 10};
    POINTL origin{0, 0};
    EXPECT_TRUE(DrvCopyBits(pso_, pso_, nullptr, nullptr, &rect, &origin));
    ASSERT_EQ(standin::FallbackCalls().size(), 1u);
    EXPECT_EQ(standin::FallbackCalls()[0].kind, standin::FallbackKind::EraseSurface);
    EXPECT_EQ(standin::FallbackCalls()[0].target, pso_);
    EXPECT_EQ(standin::FallbackCalls()[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(Written(), "");
}

// The printer combines an image with whatever pattern is current, so the selection has to come
// before the image starts. 226 is 0xE2, a code that uses pattern, source and destination.
TEST_F(VectorBlitTest, PatternAndSourceSelectThePatternFirst) {
    RECTL target{0, 0, 16, 16};
    POINTL origin{0, 0};
    EXPECT_TRUE(DrvBitBlt(pso_, Source(), nullptr, nullptr, SwapXlate(), &target, &origin, nullptr, Hatch(HS_BDIAGONAL),
                          nullptr, 0xE2E2));
    std::string bytes = Written();
    const std::size_t pattern = bytes.find("\x1b*c3G\x1b*v3T");
    const std::size_t image = bytes.find("\x1b*r1A");
    ASSERT_NE(pattern, std::string::npos);
    ASSERT_NE(image, std::string::npos);
    EXPECT_LT(pattern, image);
    EXPECT_NE(bytes.find("\x1b*l226O"), std::string::npos);
}

// A 24-bpp source of 8 x 100 whose row y (counted from the top) is black
// when y is a multiple of 7.
SURFOBJ* Striped(VectorTest& test, bool topDown) {
    SURFOBJ* pso = test.Bitmap(SIZEL{8, 100}, BMF_24BPP, topDown);
    for (LONG y = 0; y < 100; ++y) {
        // BitmapRow finds rows counted from the top in either storage order, so both variants hold
        // the same picture and can share one expectation. The 24 bytes are a full row of eight
        // pixels.
        std::memset(standin::BitmapRow(pso, y), y % 7 == 0 ? 0x00 : 0xFF, 24);
    }
    return pso;
}

// Starting at source row 10, the 20 copied rows include the black rows 14, 21 and 28, which must
// appear at page rows 204, 211 and 218. Each row has a single colour, so looking at one column is
// enough. The stretch uses equal sizes and must give the same result as the blit.
TEST_F(VectorBlitTest, SourceRowsComeFromTheSourcePointInBothOrders) {
    for (bool topDown : {false, true}) {
        SURFOBJ* src = Striped(*this, topDown);
        RECTL target{100, 200, 108, 220};
        POINTL origin{0, 10};
        ASSERT_TRUE(
            DrvBitBlt(pso_, src, nullptr, nullptr, SwapXlate(), &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
        page_ink::InkPage ink = page_ink::ReadInk(Stream()).pages.front();
        for (int row = 0; row < 20; ++row) {
            EXPECT_EQ(ink.Inked(100, 200 + row), (10 + row) % 7 == 0) << "row " << row << (topDown ? " top-down" : "");
        }
        RECTL stretchSrc{0, 10, 8, 30};
        ASSERT_TRUE(DrvStretchBlt(pso_, src, nullptr, nullptr, SwapXlate(), nullptr, nullptr, &target, &stretchSrc,
                                  nullptr, 3));
        ink = page_ink::ReadInk(Stream()).pages.front();
        for (int row = 0; row < 20; ++row) {
            EXPECT_EQ(ink.Inked(100, 200 + row), (10 + row) % 7 == 0)
                << "stretch row " << row << (topDown ? " top-down" : "");
        }
    }
    // For a bottom-up bitmap the rectangle is counted from the bottom: 100 rows less the 10
    // skipped and the 20 taken leaves 70.
    EXPECT_EQ(SourceRectFromPoint(Striped(*this, false), 0, 10, 8, 20).top, 70);
}

TEST_F(VectorBlitTest, StretchingDoublesEveryRow) {
    SURFOBJ* src = Striped(*this, false);
    RECTL target{0, 0, 16, 40};
    RECTL source{0, 0, 8, 20};
    ASSERT_TRUE(
        DrvStretchBlt(pso_, src, nullptr, nullptr, SwapXlate(), nullptr, nullptr, &target, &source, nullptr, 3));
    page_ink::InkPage ink = page_ink::ReadInk(Stream()).pages.front();
    for (int row = 0; row < 40; ++row) {
        // Source row 7 is black and has to fill target rows 14 and 15. Column 15 is the last one
        // of the doubled width, so this also shows that the stretch reaches the right edge.
        EXPECT_EQ(ink.Inked(15, row), (row / 2) % 7 == 0) << row;
    }
}

// The inked dots of a stream, as (x, y).
std::set<std::pair<int, int>> InkedDots(const std::string& stream) {
    const std::vector<std::pair<int, int>> dots = page_ink::ReadInk(stream).pages.front().Dots();
    return std::set<std::pair<int, int>>(dots.begin(), dots.end());
}

// The right and bottom edges are excluded, as in a RECTL, so tests can give the rectangle in the
// driver's own terms.
std::set<std::pair<int, int>> Block(int left, int top, int right, int bottom) {
    std::set<std::pair<int, int>> dots;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            dots.insert({x, y});
        }
    }
    return dots;
}

// The part of the source that exists must not be stretched to fill the whole target. In the second
// case 8 source units map to 16 dots, so the four columns and four rows that exist cover 8 by 8
// dots.
TEST_F(VectorBlitTest, SourcesPastTheBitmapKeepTheirScale) {
    SURFOBJ* black = Bitmap(SIZEL{8, 8}, BMF_24BPP);
    // One to one from column 4: the bitmap's last four columns, nothing
    // beside them.
    RECTL target{100, 200, 108, 208};
    POINTL origin{4, 0};
    ASSERT_TRUE(
        DrvBitBlt(pso_, black, nullptr, nullptr, SwapXlate(), &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(InkedDots(Stream()), Block(100, 200, 104, 208));
    // Twice the size: each of those columns two wide, and the rows past the
    // bitmap's bottom left out as well.
    RECTL wide{100, 200, 116, 216};
    RECTL source{4, 4, 12, 12};
    ASSERT_TRUE(
        DrvStretchBlt(pso_, black, nullptr, nullptr, SwapXlate(), nullptr, nullptr, &wide, &source, nullptr, 3));
    EXPECT_EQ(InkedDots(Stream()), Block(100, 200, 108, 208));
}

// A target with top 40 and bottom 0 asks for a flipped image. The engine gets the rectangle
// unchanged, but only after the image state has gone out, and buffers taken before that decision
// have to be released again.
TEST_F(VectorBlitTest, AnInvertedStretchIsTheEngines) {
    SURFOBJ* src = Striped(*this, false);
    RECTL target{0, 40, 16, 0};
    RECTL source{0, 0, 8, 20};
    standin::AccountSnapshot before = standin::TakeSnapshot();
    EXPECT_TRUE(DrvStretchBlt(pso_, src, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr, 3));
    EXPECT_EQ(before, standin::TakeSnapshot()) << "no buffer left behind";
    EXPECT_EQ(Written(), "\x1b%1A\x1b*v1N\x1b*v1O\x1b*l204O") << "HP-GL/2 left and the image state set first";
    ASSERT_EQ(standin::FallbackCalls().size(), 1u);
    EXPECT_EQ(standin::FallbackCalls()[0].kind, standin::FallbackKind::StretchBlt);
    EXPECT_EQ(standin::FallbackCalls()[0].targetRect.top, 40);
}

TEST_F(VectorBlitTest, AStretchWithoutItsBuffersFailsBeforeTheState) {
    SURFOBJ* src = Striped(*this, false);
    RECTL source{0, 0, 8, 20};
    // Upright and inverted alike; the record or the buffer may be missing.
    for (RECTL target : {RECTL{0, 0, 16, 40}, RECTL{0, 40, 16, 0}}) {
        // Failing the second allocation is the harder case: the first has succeeded by then and
        // must be released, which the equal snapshots show.
        for (unsigned failing : {1u, 2u}) {
            // Each of the four rounds starts in HP-GL/2 with the cache reset. Otherwise only the
            // first would send the command that leaves the mode, and the expected bytes would
            // differ from round to round.
            pdev_->StateCache.bInHPGL2 = 1;
            UpdatePrinterStateCache(pdev_, CACHE_ALL);
            const std::size_t sent = standin::JobBytes(job_).size();
            standin::AccountSnapshot before = standin::TakeSnapshot();
            standin::ArmFault(standin::Fault::GlobalAlloc, failing);
            EXPECT_FALSE(
                DrvStretchBlt(pso_, src, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr, 3));
            standin::ClearFaults();
            EXPECT_EQ(before, standin::TakeSnapshot()) << "allocation " << failing;
            const std::vector<BYTE>& job = standin::JobBytes(job_);
            EXPECT_EQ(std::string(job.begin() + static_cast<std::ptrdiff_t>(sent), job.end()), "\x1b%1A")
                << "HP-GL/2 left and flushed, no state for the image; allocation " << failing;
            EXPECT_TRUE(standin::FallbackCalls().empty()) << "nothing handed to the engine";
            // Drops this round's output so that it does not carry over into the next.
            Written();
        }
    }
}

TEST_F(VectorBlitTest, CopiesFromTheDeviceAreErasedAndToBitmapsRefused) {
    RECTL rect{0, 0, 10, 10};
    POINTL origin{0, 0};
    SURFOBJ* bitmap = Bitmap(SIZEL{10, 10}, BMF_24BPP);
    EXPECT_TRUE(DrvCopyBits(bitmap, pso_, nullptr, nullptr, &rect, &origin));
    ASSERT_EQ(standin::FallbackCalls().size(), 1u);
    EXPECT_EQ(standin::FallbackCalls()[0].kind, standin::FallbackKind::EraseSurface);
    EXPECT_EQ(standin::FallbackCalls()[0].target, bitmap);
    EXPECT_EQ(standin::FallbackCalls()[0].color, 0xFFFFFFFFu);
    // Clears any earlier error, so the code checked below must come from the refused copy.
    SetLastError(0);
    EXPECT_FALSE(DrvCopyBits(bitmap, Source(), nullptr, nullptr, &rect, &origin));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Written(), "");
}

// Band row 10 lands on page row 1110. The count of 64 together with the two opposite corners fixes
// the 8 by 8 square.
TEST_F(RasterBlitTest, CopiesGoToTheBandsPlaceOnThePage) {
    SetBand(1100);
    SURFOBJ* src = Bitmap(SIZEL{8, 8}, BMF_24BPP);  // black
    RECTL rect{4, 10, 12, 18};
    POINTL origin{0, 0};
    EXPECT_TRUE(DrvCopyBits(pso_, src, nullptr, SwapXlate(), &rect, &origin));
    page_ink::InkPage ink = page_ink::ReadInk(Written()).pages.front();
    EXPECT_EQ(ink.dots.size(), 64u);
    EXPECT_TRUE(ink.Inked(4, 1110));
    EXPECT_TRUE(ink.Inked(11, 1117));
}

// From the point (4, 2) the bitmap still has four columns and six rows, so ink ends at column 8
// and row 1116. The declared 8 by 8 size must stay, since shrinking it would change the scale.
TEST_F(RasterBlitTest, CopiesPastTheBitmapAreCutToIt) {
    SetBand(1100);
    SURFOBJ* src = Bitmap(SIZEL{8, 8}, BMF_24BPP);  // black
    RECTL rect{4, 10, 12, 18};
    POINTL origin{4, 2};
    ASSERT_TRUE(DrvCopyBits(pso_, src, nullptr, SwapXlate(), &rect, &origin));
    const std::string bytes = Written();
    EXPECT_NE(bytes.find("\x1b*p4x1110Y\x1b*r8T\x1b*r8S\x1b*r1A"), std::string::npos)
        << "the image keeps the size of the copy";
    EXPECT_EQ(InkedDots(bytes), Block(4, 1110, 8, 1116)) << "only what the bitmap holds, one to one";
}

// The target runs from band row 1090 to 1130 and the band ends at 1100, so 10 rows of 8 dots
// remain, on page rows 2190 to 2199. A trivial clip and a missing clip have to give the same cut.
TEST_F(RasterBlitTest, SourceImagesInABandKeepToIt) {
    SetBand(1100);
    SURFOBJ* src = Bitmap(SIZEL{8, 40}, BMF_24BPP);  // black
    RECTL target{0, 1090, 8, 1130};
    POINTL origin{0, 0};
    CLIPOBJ* band = Clip(DC_TRIVIAL, RECTL{0, 0, static_cast<LONG>(pdev_->ulHorzRes), vdra::BAND_HEIGHT});
    // The cast gives both list elements the same type, without which the loop's initializer list
    // could not be deduced.
    for (CLIPOBJ* pco : {band, static_cast<CLIPOBJ*>(nullptr)}) {
        EXPECT_TRUE(
            DrvBitBlt(pso_, src, nullptr, pco, SwapXlate(), &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
        page_ink::InkPage ink = page_ink::ReadInk(Written()).pages.front();
        EXPECT_EQ(ink.dots.size(), 80u) << "the ten rows inside the band" << (pco == nullptr ? ", no clip" : "");
        EXPECT_TRUE(ink.Inked(0, 2190));
        EXPECT_FALSE(ink.Inked(0, 2200));
    }
}

// DCR_HALFTONE tells GDI to halftone the colour itself. No brush is realized then, so the result
// must keep its marker value, and the null device shows that no state is needed for the answer.
TEST(DitherColor, AlwaysHalftone) {
    ULONG result = 0x1234;
    EXPECT_EQ(DrvDitherColor(nullptr, 0, 0x808080, &result), DCR_HALFTONE);
    EXPECT_EQ(result, 0x1234u);
}

}  // namespace
