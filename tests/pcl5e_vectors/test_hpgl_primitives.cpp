// HP-GL/2 primitives: merge control, fill types and pens from brushes,
// rectangle fills with and without clips, lines, curves, pen widths and
// fixed-point numbers.
#include <gtest/gtest.h>

#include <functional>

#include "pcl5e/brush.h"
#include "pcl5e/hpgl_primitives.h"
#include "vector_fixture.h"

namespace {

using namespace vdra::pcl5e;
using vectors::VectorTest;

// Compares the exact bytes and the return values of the HP-GL/2 primitives with literal command
// strings, after a few checks of the number formatter on its own. A test makes its brushes and
// clips through the fixture, calls a primitive and reads the new output with Written(). The device
// remembers what it last sent, so the same call can write fewer commands the second time, and the
// order of calls within a test is part of what is expected. The brush and clip tests take their
// input and expected strings from tables, where a new case is one more row.
struct FixedPointCase {
    ULONG v;
    ULONG n;
    const char* text;
};

class FormatFixedPointTest : public ::testing::TestWithParam<FixedPointCase> {};

TEST_P(FormatFixedPointTest, WritesExactlyNFractionDigits) {
    const FixedPointCase& c = GetParam();
    char buffer[24];
    LONG length = FormatFixedPoint(c.v, buffer, c.n);
    EXPECT_STREQ(buffer, c.text);
    // The returned length leaves out the NUL: "1.23" gives 4.
    EXPECT_EQ(length, static_cast<LONG>(std::strlen(c.text)));
}

// The value is counted in units of 10 to the power of minus n, so 104 with n = 3 is 0.104. The
// rows hold the edge cases: n = 0 still writes the point ("123."), a value shorter than its
// fraction gets leading zeros (7 with n = 6 is "0.000007"), and 4294967295 fails if the value is
// treated as signed on the way.
INSTANTIATE_TEST_SUITE_P(Values, FormatFixedPointTest,
                         ::testing::Values(FixedPointCase{123, 2, "1.23"}, FixedPointCase{123, 0, "123."},
                                           FixedPointCase{5, 2, "0.05"}, FixedPointCase{104, 3, "0.104"},
                                           FixedPointCase{0, 2, "0.00"}, FixedPointCase{0, 0, "0."},
                                           FixedPointCase{42, 2, "0.42"}, FixedPointCase{150, 2, "1.50"},
                                           FixedPointCase{12, 2, "0.12"}, FixedPointCase{40000, 4, "4.0000"},
                                           FixedPointCase{4294967295u, 2, "42949672.95"},
                                           FixedPointCase{7, 6, "0.000007"}));

TEST(FormatFixedPointLimits, RefusesATextThatDoesNotFit) {
    char small[5];
    // "123.45" needs six characters and a NUL, more than the five bytes here. The refusal also
    // leaves an empty string, so the buffer never shows half a number.
    EXPECT_EQ(FormatFixedPoint(12345, small, 2), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(FormatFixedPoint(123, small, 2), 4) << "\"1.23\" and its NUL fill the buffer exactly";
    EXPECT_STREQ(small, "1.23");
}

using HpglPrimitiveTest = VectorTest;

// Each kind of brush: the fill type a rectangle fill sends, and the
// screened-vector pen it gives a line.
struct BrushCase {
    // Becomes the suffix of the test name, so it has to be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    // A function and not a finished brush, because the table is built before a fixture exists. It
    // runs inside the test, after SetUp has opened the device, and can also prepare the device's
    // caches.
    std::function<BRUSHOBJ*(VectorTest&)> make;
    const char* downloadPrefix;  // the PCL bytes between leaving and re-entering HP-GL/2
    // Compared together with the rectangle commands as the end of the output, so nothing may come
    // between fill type and rectangle.
    const char* fillType;
    // Compared with the end of the output only, since merge control or a download may precede it.
    const char* pen;
};

class BrushKindTest : public VectorTest, public ::testing::WithParamInterface<BrushCase> {
protected:
    BRUSHOBJ* Make() { return GetParam().make(*this); }
};

TEST_P(BrushKindTest, FillTypeOfTheRectangle) {
    const BrushCase& c = GetParam();
    BRUSHOBJ* pbo = Make();
    // Right and bottom are exclusive: 110 - 10 and 70 - 20 give the RR100,50 expected below.
    RECTL rect{10, 20, 110, 70};
    // The operation 0xF0 is 240 in decimal, the number seen in MC1,240.
    EXPECT_GT(HPGL_FillRect(pdev_, pbo, rect, FALSE, 0xF0), 0);
    std::string bytes = Written();
    std::string expectedEnd = std::string(c.fillType) + "PU10,20;RR100,50;";
    ASSERT_GE(bytes.size(), expectedEnd.size());
    // Eleven characters: eight for "MC1,240;" and three for "IW;". The checks below start from
    // this offset.
    EXPECT_EQ(bytes.substr(0, 11), "MC1,240;IW;");
    EXPECT_EQ(bytes.substr(bytes.size() - expectedEnd.size()), expectedEnd);
    // An empty prefix stands for a brush that needs nothing from PCL, and then the whole output is
    // compared. Otherwise the bytes from offset 11 must be the four of the switch to PCL followed
    // by the prefix; pattern data after the prefix is not compared.
    if (c.downloadPrefix[0] != 0) {
        EXPECT_EQ(bytes.substr(11, 4 + std::strlen(c.downloadPrefix)), std::string("\x1b%1A") + c.downloadPrefix);
        EXPECT_NE(bytes.find("\x1b%1B" + std::string(c.fillType)), std::string::npos) << "HP-GL/2 again before FT";
    } else {
        EXPECT_EQ(bytes, "MC1,240;IW;" + expectedEnd) << "nothing downloaded";
    }
}

TEST_P(BrushKindTest, PenOfTheLine) {
    const BrushCase& c = GetParam();
    BRUSHOBJ* pbo = Make();
    EXPECT_TRUE(HPGL_SetPenPattern(pdev_, pbo, 0xF0));
    std::string bytes = Written();
    ASSERT_GE(bytes.size(), std::strlen(c.pen));
    // The size check above keeps this subtraction from wrapping around when the output is too
    // short.
    EXPECT_EQ(bytes.substr(bytes.size() - std::strlen(c.pen)), c.pen);
}

INSTANTIATE_TEST_SUITE_P(
    Brushes, BrushKindTest,
    ::testing::Values(
        BrushCase{"White", [](VectorTest& fixture) { return fixture.Solid(0xFFFFFF); }, "", "FT10,0;", "SV;SP0;"},
        BrushCase{"Black", [](VectorTest& fixture) { return fixture.Solid(0x000000); }, "", "SP1;FT10,100;", "SV;SP1;"},
        // A grey that a previous fill downloaded as pattern 74 (level 64).
        BrushCase{"CachedGrey",
                  [](VectorTest& fixture) {
                      fixture.pdev_->GreyPatternIdCache[64] = 74;
                      return fixture.Solid(0x808080);
                  },
                  "", "SP1;FT22,74;", "SP1;SV22,74;"},
        // A grey not downloaded yet: its cell goes out in PCL first.
        BrushCase{"NewGrey", [](VectorTest& fixture) { return fixture.Solid(0x808080); }, "\x1b*c74G\x1b*c36W",
                  "SP1;FT22,74;", "SP1;SV22,74;"},
        BrushCase{"Hatch", [](VectorTest& fixture) { return fixture.Hatch(HS_BDIAGONAL); }, "\x1b*c3G", "SP1;FT21,3;",
                  "SP1;SV21,3;"},
        BrushCase{"PatternBitmap", [](VectorTest& fixture) { return fixture.Pattern(); }, "\x1b*c501G", "SP1;FT22,501;",
                  "SP1;SV22,501;"}),
    [](const ::testing::TestParamInfo<BrushCase>& brush) { return std::string(brush.param.name); });

TEST_F(HpglPrimitiveTest, TheSameFillTypeIsNotSentTwice) {
    BRUSHOBJ* pbo = Hatch(HS_CROSS);
    RECTL rect{0, 0, 10, 10};
    EXPECT_GT(HPGL_FillRect(pdev_, pbo, rect, FALSE, 0xF0), 0);
    // HS_CROSS has the value 4 but is sent as 5, so the engine's hatch number is not the one the
    // printer gets. Reading the output here also means that the next comparison sees the second
    // fill alone.
    EXPECT_NE(Written().find("FT21,5;"), std::string::npos);
    EXPECT_GT(HPGL_FillRect(pdev_, pbo, rect, FALSE, 0xF0), 0);
    EXPECT_EQ(Written(), "MC1,240;\x1b%1A\x1b*c5G\x1b%1BPU0,0;RR10,10;")
        << "merge control and the rectangle again, the hatch id in PCL, no FT";
}

TEST_F(HpglPrimitiveTest, ANegativeCornerDrawsNothing) {
    BRUSHOBJ* pbo = Solid(0);
    // A refusal gives -1 where a drawn rectangle gives a positive value. The output stays empty,
    // without even merge control, so the corners have to be checked before the first byte is
    // written.
    EXPECT_EQ(HPGL_FillRect(pdev_, pbo, RECTL{-1, 5, 10, 10}, FALSE, 0xF0), -1);
    EXPECT_EQ(HPGL_FillRect(pdev_, pbo, RECTL{5, -1, 10, 10}, FALSE, 0xF0), -1);
    EXPECT_EQ(Written(), "");
}

TEST_F(HpglPrimitiveTest, ABrushWithoutRealisationStopsAfterMergeControl) {
    BRUSHOBJ* pbo = Hatch(HS_CROSS);
    standin::ArmFault(standin::Fault::RealizationRefused, 1);
    EXPECT_EQ(HPGL_FillRect(pdev_, pbo, RECTL{0, 0, 10, 10}, FALSE, 0xF0), -1);
    // HP-GL/2 has already been left when the realisation is refused. The closing \x1b%1B shows
    // that the call enters it again before returning -1; without that, the next HP-GL/2 command
    // would reach the printer in PCL mode.
    EXPECT_EQ(Written(), "MC1,240;IW;\x1b%1A\x1b%1B");
    standin::ClearFaults();
}

// A grey whose cell did not reach the printer gives no fill type naming it.
TEST_F(HpglPrimitiveTest, AGreyWhoseDownloadFailedIsNoFill) {
    BRUSHOBJ* grey = Solid(0x808080);
    // MC1,240; (8), IW; (3), leaving HP-GL/2 (4), the id (6); the size fails.
    Written();
    // 8 + 3 + 4 + 6 = 21, the offset where the size command begins. A change to the commands in
    // front of it moves this number.
    testsupport::FailWriteAt(pdev_, 21);
    EXPECT_EQ(HPGL_FillRect(pdev_, grey, RECTL{0, 0, 10, 10}, FALSE, 0xF0), -1);
    // Cleared before Written(), which flushes the buffer and needs a working spooler.
    standin::ClearFaults();
    EXPECT_EQ(Written().find("FT22"), std::string::npos);
    // The entry must stay 0 after the failure. If it were set, the next fill would name a pattern
    // the printer does not have, instead of downloading it as checked below.
    EXPECT_EQ(pdev_->GreyPatternIdCache[64], 0);
    EXPECT_GT(HPGL_FillRect(pdev_, grey, RECTL{0, 0, 10, 10}, FALSE, 0xF0), 0);
    EXPECT_NE(Written().find("\x1b*c74G\x1b*c36W"), std::string::npos) << "downloaded again";
}

TEST_F(HpglPrimitiveTest, MergeControlFollowsTheBackgroundOperation) {
    // A known value to start from, so that the change to unknown can be seen.
    pdev_->StateCache.iRop = 204;
    // The low byte is the operation, 0xF0 = 240, and the high byte is the one for the background.
    // 0xAA leaves the destination alone and gives MC0; the high bytes 0xF0 and 0 in the next calls
    // give MC1.
    EXPECT_TRUE(HPGL_SetMergeControl(pdev_, nullptr, 0xAAF0));
    EXPECT_EQ(pdev_->StateCache.iRop, PCL_CACHE_UNKNOWN) << "the PCL operation is no longer known";
    EXPECT_TRUE(HPGL_SetMergeControl(pdev_, nullptr, 0xF0F0));
    // With a brush the call also chooses the pen, hence SV;SP1; at the end of the output. 0x5A is
    // 90.
    EXPECT_TRUE(HPGL_SetMergeControl(pdev_, Solid(0), 0x5A));
    EXPECT_EQ(Written(), "MC0,240;MC1,240;MC1,90;SV;SP1;");
}

TEST_F(HpglPrimitiveTest, MergeControlEntersHpgl2) {
    // The fixture starts with this flag set; clearing it makes the call write the switch to
    // HP-GL/2 itself.
    pdev_->StateCache.bInHPGL2 = 0;
    EXPECT_TRUE(HPGL_SetMergeControl(pdev_, nullptr, 0x0D));
    EXPECT_EQ(Written(), "\x1b%1BMC1,13;");
}

struct ClipCase {
    const char* name;
    BYTE complexity;
    RECTL bounds;
    std::vector<RECTL> rects;
    RECTL target;
    BOOL result;
    const char* pieces;  // what follows merge control, pen and fill type
};

class ClippedFillTest : public VectorTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClippedFillTest, EachVisiblePieceIsFilledOnce) {
    const ClipCase& c = GetParam();
    CLIPOBJ* pco = Clip(c.complexity, c.bounds, c.rects);
    ASSERT_NE(pco, nullptr);
    for (bool oneByOne : {false, true}) {
        UpdatePrinterStateCache(pdev_, CACHE_ALL);
        if (oneByOne) {
            // Batches of one and an empty last batch: the same rectangles.
            standin::ArmFault(standin::Fault::ClipBatchOne, 1, true);
            standin::ArmFault(standin::Fault::ClipEmptyLastBatch, 1, true);
        }
        RECTL target = c.target;
        EXPECT_EQ(HPGL_FillClippedRect(pco, Solid(0), nullptr, pdev_, &target, 0xF0, FALSE), c.result);
        standin::ClearFaults();
        EXPECT_EQ(Written(), std::string("MC1,240;SP1;FT10,100;") + c.pieces) << (oneByOne ? "in batches of one" : "");
    }
}

// A rectangle joins the previous one when left and right edges agree and it starts where the other
// ends. In ThreeRunsCutByTheTarget the first rectangle stands alone because its neighbour on the
// right comes next; the last two join to 0,10 - 50,30, which the target cuts to 10,10 - 50,25, so
// RR40,15.
INSTANTIATE_TEST_SUITE_P(
    Clips, ClippedFillTest,
    ::testing::Values(
        ClipCase{"Adjoining",
                 DC_COMPLEX,
                 {},
                 {{0, 0, 100, 10}, {0, 10, 100, 20}},
                 {0, 0, 100, 20},
                 TRUE,
                 "IW;PU0,0;RR100,20;"},
        ClipCase{"OtherLeftEdge",
                 DC_COMPLEX,
                 {},
                 {{0, 0, 100, 10}, {50, 10, 100, 20}},
                 {0, 0, 100, 20},
                 TRUE,
                 "IW;PU0,0;RR100,10;PU50,10;RR50,10;"},
        // A gap between two equal rectangles stays unpainted.
        ClipCase{"Gap",
                 DC_COMPLEX,
                 {},
                 {{0, 0, 100, 10}, {0, 20, 100, 30}},
                 {0, 0, 100, 30},
                 TRUE,
                 "IW;PU0,0;RR100,10;PU0,20;RR100,10;"},
        ClipCase{"ThreeRunsCutByTheTarget",
                 DC_COMPLEX,
                 {},
                 {{0, 0, 50, 10}, {60, 0, 100, 10}, {0, 10, 50, 20}, {0, 20, 50, 30}},
                 {10, 5, 100, 25},
                 TRUE,
                 "IW;PU10,5;RR40,5;PU60,5;RR40,5;PU10,10;RR40,15;"},
        ClipCase{"ComplexMissingTheTarget",
                 DC_COMPLEX,
                 {},
                 {{0, 0, 10, 10}, {20, 0, 30, 10}},
                 {40, 40, 50, 50},
                 TRUE,
                 "IW;"},
        ClipCase{"RectangleCut", DC_RECT, {20, 20, 60, 40}, {}, {0, 0, 50, 50}, TRUE, "IW;PU20,20;RR30,20;"},
        ClipCase{"RectangleMissingTheTarget", DC_RECT, {100, 100, 120, 120}, {}, {0, 0, 50, 50}, FALSE, ""},
        ClipCase{"Trivial", DC_TRIVIAL, {0, 0, 4000, 6000}, {}, {5, 6, 7, 8}, TRUE, "IW;PU5,6;RR2,2;"}),
    [](const ::testing::TestParamInfo<ClipCase>& clip) { return std::string(clip.param.name); });

TEST_F(HpglPrimitiveTest, NoClipObjectFillsTheWholeTarget) {
    RECTL target{10, 20, 110, 70};
    EXPECT_TRUE(HPGL_FillClippedRect(nullptr, Solid(0xFFFFFF), nullptr, pdev_, &target, 0xF0, FALSE));
    // IW comes before FT here, as in a plain rectangle fill, whereas the clipped cases above send
    // FT first.
    EXPECT_EQ(Written(), "MC1,240;IW;FT10,0;PU10,20;RR100,50;");
    RECTL negative{-5, 0, 10, 10};
    EXPECT_FALSE(HPGL_FillClippedRect(nullptr, Solid(0xFFFFFF), nullptr, pdev_, &negative, 0xF0, FALSE));
}

TEST_F(HpglPrimitiveTest, LineSetsItsInputWindowOnce) {
    BRUSHOBJ* black = Solid(0);
    // The first four numbers are the input window, the next four the line's start and end.
    EXPECT_TRUE(HPGL_LineTo(pdev_, 0, 0, 100, 200, 5, 6, 70, 80, 0x0D0D, black));
    EXPECT_TRUE(HPGL_LineTo(pdev_, 0, 0, 100, 200, 1, 2, 3, 4, 0x0D0D, black));
    // Pen and window are missing from the second line because they have not changed, but merge
    // control and PU0,0 are repeated each time.
    EXPECT_EQ(Written(),
              "MC1,13;SV;SP1;IW0,0,100,200;PU0,0;PU5,6;PD70,80;"
              "MC1,13;PU0,0;PU1,2;PD3,4;");
}

TEST_F(HpglPrimitiveTest, BezierWithAndWithoutClip) {
    RECTL clip{1, 2, 300, 400};
    // The control points and the end are absolute, and the curve starts wherever the pen is. A
    // negative coordinate is accepted, unlike the corner of a rectangle.
    EXPECT_TRUE(HPGL_Bezier(pdev_, POINTL{1, 2}, POINTL{3, 4}, POINTL{5, -6}, &clip));
    EXPECT_TRUE(HPGL_Bezier(pdev_, POINTL{7, 8}, POINTL{9, 10}, POINTL{11, 12}, &clip));
    // Without a clip no IW is sent, so the window of the earlier curves stays in force.
    EXPECT_TRUE(HPGL_Bezier(pdev_, POINTL{0, 0}, POINTL{0, 0}, POINTL{1, 1}, nullptr));
    EXPECT_EQ(Written(), "IW1,2,300,400;PD;BZ1,2,3,4,5,-6;PD;BZ7,8,9,10,11,12;PD;BZ0,0,0,0,1,1;");
}

TEST_F(HpglPrimitiveTest, PenWidthIsSentWhenItChanges) {
    // Widths are in hundredths: 42 is sent as 0.42 and 150 as 1.50.
    EXPECT_TRUE(HPGL_SelectPenWidth(pdev_, 42));
    EXPECT_TRUE(HPGL_SelectPenWidth(pdev_, 42));
    EXPECT_TRUE(HPGL_SelectPenWidth(pdev_, 150));
    EXPECT_TRUE(HPGL_SelectPenWidth(pdev_, 5));
    EXPECT_EQ(Written(), "PW0.42;PW1.50;PW0.05;");
    // The cache holds the text that followed PW, including the semicolon.
    EXPECT_STREQ(pdev_->StateCache.szPenWidth, "0.05;");
}

TEST_F(HpglPrimitiveTest, AFailedWriteIsReported) {
    // The buffer is nearly full, so the next command's bytes go to a
    // spooler that fails.
    std::string fill(995, 'y');
    pdev_->StateCache.iRop = 204;
    PCL_Write(pdev_, fill.data(), static_cast<DWORD>(fill.size()));
    standin::ArmFault(standin::Fault::WritePrinter, 1, true);
    EXPECT_FALSE(HPGL_SetMergeControl(pdev_, nullptr, 0xF0));
    EXPECT_EQ(pdev_->StateCache.iRop, 204) << "not sent, so not changed";
    // Fills the buffer again, so that the rectangle fill meets the failing spooler too.
    PCL_Write(pdev_, fill.data(), static_cast<DWORD>(fill.size()));
    // The result is 0 here, not the -1 of a negative corner; success is only a value above 0.
    EXPECT_EQ(HPGL_FillRect(pdev_, Solid(0), RECTL{0, 0, 5, 5}, FALSE, 0xF0), 0);
    standin::ClearFaults();
}

}  // namespace
