// The test-side readers on hand-written streams: HP-GL/2 geometry and the
// ink of PCL rectangles and raster graphics.
#include <gtest/gtest.h>

#include "hpgl_geometry.h"
#include "page_ink.h"

namespace {

using pclreader::MarkKind;
using pclreader::Point;

pclreader::HpglDrawing Draw(const std::string& hpgl) {
    pclreader::TokenStream stream = pclreader::Tokenize("\x1b%1B" + hpgl);
    EXPECT_TRUE(stream.ok()) << pclreader::Describe(stream.errors);
    return pclreader::ReadHpglDrawing(stream.tokens);
}

std::vector<std::vector<Point>> Lines(const std::string& hpgl) { return pclreader::JoinedLines(Draw(hpgl)); }

using Polylines = std::vector<std::vector<Point>>;

TEST(HpglGeometry, PenMovesInAbsoluteAndRelativeMode) {
    // PD with two pairs draws two segments. After PU, the relative move of 5,0 goes from 30,50 to
    // 35,50 and starts a new polyline, and PD0,10 is still relative, so it ends at 35,60.
    EXPECT_EQ(Lines("PU10,20;PD30,20,30,50;PU;PR5,0;PD0,10;"),
              (Polylines{{{10, 20}, {30, 20}, {30, 50}}, {{35, 50}, {35, 60}}}));
    EXPECT_EQ(Lines("PA;PU0,0;PD;PA5,5;"), (Polylines{{{0, 0}, {5, 5}}})) << "PA draws while the pen is down";
    EXPECT_TRUE(Lines("PU10,10,20,20;").empty());
}

TEST(HpglGeometry, EncodedPolylinesWithTheirFlags) {
    // "=<" an absolute pen-up move to (2, 3); then relative (+1, 0) and
    // (0, -2) with the pen down; a pen-up '<' move of (+5, 0); (0, +1).
    std::string pe = "PE=<\xC3\xC5\xC1\xBF\xBF\xC4<\xC9\xBF\xBF\xC1;";
    EXPECT_EQ(Lines(pe), (Polylines{{{2, 3}, {3, 3}, {3, 1}}, {{8, 1}, {8, 2}}}));
    // '>' gives fraction bits: 1 bit halves every coordinate; ':' selects a
    // pen.
    pclreader::HpglDrawing drawing = Draw("PE>\xC1:\xC3=<\xC3\xC5\xC3\xBF;");
    ASSERT_EQ(drawing.marks.size(), 1u);
    EXPECT_EQ(drawing.marks[0].state.pen, 2);
    EXPECT_EQ(drawing.marks[0].subpaths[0].start, (Point{1, 1.5}));
    EXPECT_EQ(drawing.marks[0].subpaths[0].segments[0].end, (Point{2, 1.5}));
}

TEST(HpglGeometry, CurvesAbsoluteAndRelative) {
    pclreader::HpglDrawing drawing = Draw("PU0,0;PD;BZ1,2,3,4,5,6;BR1,1,2,2,3,3;");
    ASSERT_EQ(drawing.marks.size(), 2u);
    EXPECT_TRUE(drawing.marks[0].subpaths[0].segments[0].curve);
    EXPECT_EQ(drawing.marks[0].subpaths[0].segments[0].c2, (Point{3, 4}));
    EXPECT_EQ(drawing.marks[1].subpaths[0].start, (Point{5, 6}));
    EXPECT_EQ(drawing.marks[1].subpaths[0].segments[0].end, (Point{8, 9}));
    EXPECT_TRUE(Draw("PU0,0;BZ1,2,3,4,5,6;").marks.empty()) << "a pen-up curve only moves";
}

TEST(HpglGeometry, PolygonsAreFilledAndEdgedWithTheirSubpaths) {
    pclreader::HpglDrawing drawing = Draw("FT21,3;PU0,0;PM0;PD10,0,10,10;PM1;PU20,0;PD30,0,30,10;PM2;FP1;EP;FP;");
    ASSERT_EQ(drawing.marks.size(), 3u);
    EXPECT_EQ(drawing.marks[0].kind, MarkKind::Fill);
    EXPECT_TRUE(drawing.marks[0].winding);
    EXPECT_EQ(drawing.marks[0].state.fillType, "FT21,3");
    ASSERT_EQ(drawing.marks[0].subpaths.size(), 2u);
    EXPECT_EQ(drawing.marks[0].subpaths[1].start, (Point{20, 0}));
    EXPECT_EQ(drawing.marks[0].subpaths[1].segments.size(), 2u);
    EXPECT_EQ(drawing.marks[1].kind, MarkKind::Edge);
    EXPECT_FALSE(drawing.marks[2].winding);
    EXPECT_FALSE(drawing.polygonModeOpen);
    EXPECT_TRUE(Draw("PM0;PD5,5;").polygonModeOpen);
    EXPECT_FALSE(Draw("PM2;").errors.empty()) << "closing a polygon that is not open";
}

TEST(HpglGeometry, RectanglesAndTheDrawingState) {
    pclreader::HpglDrawing drawing = Draw(
        "MC1,90;IW1,2,300,400;FT10,100;SV22,74;SP0;PW0.42;UL8,75.00,25.00;LT8,4.0000,1LA1,4,2,5;"
        "PU10,20;RR100,50;RA5,5;ER1,1;IN;PU0,0;RR1,1;");
    ASSERT_EQ(drawing.marks.size(), 4u);
    const pclreader::DrawState& s = drawing.marks[0].state;
    EXPECT_EQ(s.mergeBackground, 1);
    EXPECT_EQ(s.mergeRop, 90);
    ASSERT_TRUE(s.window.has_value());
    EXPECT_EQ(*s.window, (pclreader::Window{1, 2, 300, 400}));
    EXPECT_EQ(s.fillType, "FT10,100");
    EXPECT_EQ(s.screenedVector, "SV22,74");
    EXPECT_EQ(s.pen, 0);
    EXPECT_DOUBLE_EQ(s.penWidth, 0.42);
    EXPECT_EQ(s.lineType, "UL8,75.00,25.00 LT8,4.0000,1");
    EXPECT_EQ(s.lineAttributes, "LA1,4,2,5");
    EXPECT_EQ(drawing.marks[0].kind, MarkKind::FillRect);
    EXPECT_EQ(drawing.marks[0].subpaths[0].segments[1].end, (Point{110, 70}));
    EXPECT_EQ(drawing.marks[1].subpaths[0].segments[1].end, (Point{5, 5})) << "RA to an absolute corner";
    EXPECT_EQ(drawing.marks[2].kind, MarkKind::Edge);
    EXPECT_FALSE(drawing.marks[3].state.window.has_value()) << "IN resets the state";
    EXPECT_EQ(drawing.marks[3].state.mergeBackground, -1);
}

TEST(PageInk, RectanglesInkAndWhiteClears) {
    page_ink::InkReading ink =
        page_ink::ReadInk("\x1b*p10x20Y\x1b*c3a2B\x1b*c0P\x1b*p+1X\x1b*c1a1B\x1b*c1P\x1b*c5P\f\x1b*p0x0Y\x1b*c1P");
    ASSERT_TRUE(ink.errors.empty());
    ASSERT_EQ(ink.pages.size(), 2u);
    const page_ink::InkPage& page = ink.pages[0];
    EXPECT_EQ(page.rectangles, 3);
    EXPECT_EQ(page.dots.size(), 6u);
    EXPECT_EQ(page.Times(11, 20), 1) << "cleared by the white fill, inked again by the pattern fill";
    EXPECT_EQ(page.Times(10, 21), 1);
    EXPECT_EQ(page.Times(13, 20), 0);
}

TEST(PageInk, RasterRowsRawAndDeltaCompressed) {
    // Row 1 raw, then delta rows: offset 31 needs one extra byte, a repeat,
    // and an offset of 40 bytes.
    std::string stream = "\x1b*p100x200Y\x1b*r400S\x1b*r1A\x1b*b0M\x1b*b2W\x80\x01\x1b*b3M";
    // The lengths are given because the first block contains a NUL, which would end a plain
    // literal: five bytes of command and three of data make 8. Offset 31 is written as 31 + 0 and
    // offset 40 as 31 + 9.
    stream += std::string("\x1b*b3W\x1f\x00\xFF", 8) + "\x1b*b0W" + std::string("\x1b*b3W\x1f\x09\x0F", 8);
    stream += "\x1b*r0C";
    page_ink::InkReading ink = page_ink::ReadInk(stream);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(ink.errors.empty()) << ink.errors.front();
    const page_ink::InkPage& page = ink.pages[0];
    EXPECT_EQ(page.raster_images, 1);
    EXPECT_TRUE(page.Inked(100, 200));
    EXPECT_TRUE(page.Inked(115, 200));
    // Byte 31 of the row covers the dots 248 to 255, which is x = 348 to 355 from the left edge at
    // 100.
    for (int x = 100 + 31 * 8; x < 100 + 32 * 8; ++x) {
        EXPECT_TRUE(page.Inked(x, 201)) << x;
        EXPECT_TRUE(page.Inked(x, 202)) << "the repeated row " << x;
    }
    EXPECT_TRUE(page.Inked(100, 201)) << "the seed keeps the first row's bytes";
    // 0x0F sets the last four dots of byte 40, so dot 4 is inked and dot 3, checked next, is not.
    EXPECT_TRUE(page.Inked(100 + 40 * 8 + 4, 203));
    EXPECT_FALSE(page.Inked(100 + 40 * 8 + 3, 203));
    // 2 on the first row, 10 on the next two (the seed keeps what is not
    // replaced), 14 on the last.
    EXPECT_EQ(page.Dots().size(), 36u);
}

}  // namespace
