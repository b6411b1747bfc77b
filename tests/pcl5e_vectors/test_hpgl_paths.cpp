// Lines and paths in HP-GL/2: PE numbers, the path walk read back into
// points, line styles and pen widths, polygon fills, clips and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "hpgl_geometry.h"
#include "pcl5e/hpgl_paths.h"
#include "pcl5e/rops.h"
#include "vector_fixture.h"

namespace {

using namespace vdra::pcl5e;
using pclreader::MarkKind;
using pclreader::Point;
using vectors::Fix;
using vectors::VectorTest;

// Mix 13, copy pen, in both the foreground and the background byte; RopFromMix turns it into
// 0xF0F0.
constexpr MIX COPY_PEN = 0x0D0D;

struct PeCase {
    LONG n;
    std::string bytes;
};

TEST(PeNumbers, EncodeAsTheDecoderReadsThem) {
    const PeCase cases[] = {{0, "\xBF"},       {1, "\xC1"},  {-1, "\xC2"},  {31, "\xFD"},          {32, "\x3F\xC0"},
                            {-32, "\x40\xC0"}, {10, "\xD3"}, {-10, "\xD4"}, {4095, "\x7D\x7E\xC0"}};
    for (const PeCase& c : cases) {
        char out[PE_NUMBER_SIZE];
        LONG length = HPGL_EncodePENumber(c.n, out);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), c.bytes) << c.n;
        EXPECT_EQ(out[length], 0);
    }
    for (LONG n : {0, 1, -1, 63, -64, 1 << 27, -(1 << 27), 2147483647, -2147483647 - 1}) {
        char out[PE_NUMBER_SIZE];
        LONG length = HPGL_EncodePENumber(n, out);
        EXPECT_LE(length, 6);
        pclreader::PeData data = pclreader::DecodePe(std::string(out, static_cast<std::size_t>(length)) +
                                                     std::string(out, static_cast<std::size_t>(length)));
        ASSERT_FALSE(data.error) << n;
        ASSERT_EQ(data.items.size(), 2u);
        EXPECT_EQ(data.items[0].number, n);
    }
}

// A FIX value counts sixteenths of a dot. Adding 8 and rounding down sends 8 to 1 and 7 to 0, and
// on the negative side -8 to 0 and -9 to -1. Rounding halves away from zero would give -8 a
// different result and shift shapes that cross the origin.
TEST(FixToDots, HalvesRoundUp) {
    const std::pair<long long, LONG> cases[] = {
        {24, 2}, {8, 1}, {7, 0}, {-9, -1}, {-8, 0}, {-24, -1}, {0, 0}, {16, 1}, {-(1LL << 31), -(1 << 27)},
    };
    for (auto [fix, dots] : cases) {
        EXPECT_EQ(FixToHpglDots(fix), dots) << fix;
    }
}

TEST(MixRops, EachMixGivesItsRop3InBothBytes) {
    // A ROP2 is a function of pen P and destination D: bit (2P + D) of
    // mix - 1. The ROP3 takes the same value whatever the source.
    for (ULONG mix = 1; mix <= 16; ++mix) {
        const ULONG f = mix - 1;
        BYTE expected = 0;
        for (int i = 0; i < 8; ++i) {
            const int p = (i >> 2) & 1;
            const int d = i & 1;
            // Bit i of a ROP3 stands for P in bit 2 and D in bit 0 of i; bit 1, the source, is
            // ignored. For mix 13, f is 12, with bits 2 and 3 set, so the result is 1 wherever P
            // is 1: 0xF0.
            expected = static_cast<BYTE>(expected | (((f >> (2 * p + d)) & 1) << i));
        }
        // The table is indexed by the low four bits, so mix 16 is found at entry 0.
        EXPECT_EQ(vdra::Rop2ToRop3Table[mix & 0xF], expected) << "mix " << mix;
        EXPECT_EQ(vdra::RopFromMix(mix | (mix << 8)), static_cast<ULONG>(expected) * 0x101) << "mix " << mix;
    }
    // Different bytes show that the halves are not swapped: background mix 11 leaves the
    // destination, 0xAA, and foreground mix 13 copies the pen, 0xF0.
    EXPECT_EQ(vdra::RopFromMix(0x0B0D), 0xAAF0u) << "background in the high byte";
}

// The dot coordinate of a FIX value, rounded half up.
double Dots(FIX v) { return std::floor(v / 16.0 + 0.5); }

Point Dot(POINTFIX p) { return Point{Dots(p.x), Dots(p.y)}; }

// The fixture starts in HP-GL/2; the reader starts in PCL.
pclreader::HpglDrawing Read(const std::string& bytes) {
    pclreader::TokenStream stream = pclreader::Tokenize("\x1b%1B" + bytes);
    EXPECT_TRUE(stream.ok()) << pclreader::Describe(stream.errors);
    pclreader::HpglDrawing drawing = pclreader::ReadHpglDrawing(stream.tokens);
    EXPECT_TRUE(drawing.errors.empty()) << pclreader::Describe(drawing.errors);
    return drawing;
}

// The segments a path's points make in dots, the closing line included.
std::vector<pclreader::Subpath> ExpectedSubpaths(const standin::PathObjectConfig& config) {
    std::vector<pclreader::Subpath> out;
    for (const standin::SubpathConfig& s : config.subpaths) {
        pclreader::Subpath sub{Dot(s.start), {}};
        for (const standin::PathPart& part : s.parts) {
            if (part.bezier) {
                for (std::size_t i = 0; i + 2 < part.points.size(); i += 3) {
                    sub.segments.push_back(
                        {true, Dot(part.points[i]), Dot(part.points[i + 1]), Dot(part.points[i + 2])});
                }
            } else {
                for (const POINTFIX& p : part.points) {
                    sub.segments.push_back({false, {}, {}, Dot(p)});
                }
            }
        }
        if (s.closed) {
            sub.segments.push_back({false, {}, {}, sub.start});
        }
        out.push_back(sub);
    }
    return out;
}

void ExpectSameSubpaths(const std::vector<pclreader::Subpath>& got, const std::vector<pclreader::Subpath>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].start, expected[i].start) << "subpath " << i;
        ASSERT_EQ(got[i].segments.size(), expected[i].segments.size()) << "subpath " << i;
        for (std::size_t j = 0; j < got[i].segments.size(); ++j) {
            const auto& g = got[i].segments[j];
            const auto& e = expected[i].segments[j];
            EXPECT_EQ(g.curve, e.curve) << i << "/" << j;
            EXPECT_EQ(g.end, e.end) << i << "/" << j;
            if (e.curve) {
                EXPECT_EQ(g.c1, e.c1) << i << "/" << j;
                EXPECT_EQ(g.c2, e.c2) << i << "/" << j;
            }
        }
    }
}

// The stroke marks of a drawing, regrouped into subpaths where each starts
// with the pen-up move the path walk makes.
std::vector<pclreader::Subpath> StrokedSubpaths(const pclreader::HpglDrawing& drawing) {
    std::vector<pclreader::Subpath> out;
    for (const pclreader::Mark& mark : drawing.marks) {
        if (mark.kind != MarkKind::Line) {
            continue;
        }
        const pclreader::Subpath& s = mark.subpaths[0];
        Point last =
            out.empty() ? Point{} : (out.back().segments.empty() ? out.back().start : out.back().segments.back().end);
        if (out.empty() || !(last == s.start)) {
            out.push_back({s.start, {}});
        }
        out.back().segments.push_back(s.segments[0]);
    }
    return out;
}

// Three subpaths, so two separators between them: an open polyline, a closed figure that changes
// between lines and curves, and a closed triangle. The batch argument sets how many points the
// engine hands over at a time, which must not affect what is drawn.
standin::PathObjectConfig MixedPath(ULONG batch) {
    standin::PathObjectConfig config;
    config.batchPoints = batch;
    // An open polyline with fractions of a dot and negative coordinates.
    config.subpaths.push_back(
        {POINTFIX{-9, 24}, {{false, {POINTFIX{160, 7}, POINTFIX{330, 250}, POINTFIX{41, 888}}}}, false, false});
    // A closed figure of lines and curves.
    config.subpaths.push_back(
        {Fix(100, 100),
         {{false, {Fix(200, 100)}},
          {true, {Fix(220, 120), Fix(220, 180), Fix(200, 200), Fix(180, 220), Fix(120, 220), Fix(100, 200)}},
          {false, {Fix(90, 150)}}},
         true,
         false});
    // A lone closed triangle.
    config.subpaths.push_back({Fix(0, 0), {{false, {Fix(10, 0), Fix(10, 10)}}}, true, false});
    return config;
}

class PathBatchTest : public VectorTest, public ::testing::WithParamInterface<ULONG> {};

// Whatever the batch size, the stroke has to read back as the same points. A batch may end in the
// middle of a subpath, so the driver must carry its current point and the subpath's start over to
// the next batch.
TEST_P(PathBatchTest, StrokeReadsBackAsThePathsPoints) {
    standin::PathObjectConfig config = MixedPath(GetParam());
    PATHOBJ* ppo = Path(config);
    CLIPOBJ* pco = Clip(DC_TRIVIAL, RECTL{0, 0, 4800, 6400});
    LINEATTRS la{};
    la.elWidth.l = 1;
    ASSERT_TRUE(DrvStrokePath(pso_, ppo, pco, nullptr, Solid(0), nullptr, &la, COPY_PEN));
    std::string bytes = Written();
    ExpectSameSubpaths(StrokedSubpaths(Read(bytes)), ExpectedSubpaths(config));
    // Three subpaths need two PM1 separators. One after the last would announce a subpath that
    // never comes.
    EXPECT_EQ(testsupport::Count(bytes, "PM1;"), 2) << "between subpaths, none after the last";
    EXPECT_EQ(testsupport::Count(bytes, "PM0"), 0) << "a stroke opens no polygon";
}

TEST_P(PathBatchTest, FillReadsBackAsOnePolygon) {
    standin::PathObjectConfig config = MixedPath(GetParam());
    PATHOBJ* ppo = Path(config);
    ASSERT_TRUE(DrvFillPath(pso_, ppo, nullptr, Solid(0x808080), nullptr, COPY_PEN, FP_WINDINGMODE));
    pclreader::HpglDrawing drawing = Read(Written());
    ASSERT_EQ(drawing.marks.size(), 1u);
    EXPECT_EQ(drawing.marks[0].kind, MarkKind::Fill);
    EXPECT_TRUE(drawing.marks[0].winding);
    EXPECT_EQ(drawing.marks[0].state.fillType, "FT22,74");
    EXPECT_FALSE(drawing.polygonModeOpen);
    EXPECT_EQ(pdev_->bPolygonModeOpen, 0);
    ExpectSameSubpaths(drawing.marks[0].subpaths, ExpectedSubpaths(config));
}

// The sizes put batch ends at different places in the subpaths, some of them inside a run of lines
// or between two curves.
INSTANTIATE_TEST_SUITE_P(BatchSizes, PathBatchTest, ::testing::Values(0u, 1u, 2u, 3u, 5u));

using HpglPathTest = VectorTest;

TEST_F(HpglPathTest, OneCurveOrPointABatchChangesNothing) {
    standin::PathObjectConfig config = MixedPath(0);
    PATHOBJ* whole = Path(config);
    ASSERT_TRUE(DrvFillPath(pso_, whole, nullptr, Solid(0), nullptr, COPY_PEN, 0));
    std::string expected = Written();
    UpdatePrinterStateCache(pdev_, CACHE_ALL);
    standin::ArmFault(standin::Fault::PathBatchSplit, 1, true);
    ASSERT_TRUE(DrvFillPath(pso_, Path(config), nullptr, Solid(0), nullptr, COPY_PEN, 0));
    standin::ClearFaults();
    std::string split = Written();
    pclreader::HpglDrawing a = Read(split);
    pclreader::HpglDrawing b = Read(expected);
    ASSERT_EQ(a.marks.size(), 1u) << ::testing::PrintToString(split);
    ASSERT_EQ(b.marks.size(), 1u);
    ExpectSameSubpaths(a.marks[0].subpaths, b.marks[0].subpaths);
}

TEST_F(HpglPathTest, ClosedTriangleFillBytes) {
    standin::PathObjectConfig config;
    config.subpaths.push_back({POINTFIX{0, 0}, {{false, {POINTFIX{160, 0}, POINTFIX{160, 160}}}}, true, false});
    ASSERT_TRUE(DrvFillPath(pso_, Path(config), nullptr, Solid(0), nullptr, COPY_PEN, 0));
    // Flushed by the call itself.
    EXPECT_EQ(Output().substr(seen_), "MC1,240;IW;PE=<\xBF\xBF;PM0PE\xD3\xBF\xBF\xD3;PE\xD4\xD4;PM2SP1;FT10,100;FP");
}

// Mix 11 leaves the destination alone. The calls return TRUE because nothing is left to do; FALSE
// would make the engine draw the path itself.
TEST_F(HpglPathTest, NoOperationDrawsNothing) {
    standin::PathObjectConfig config = MixedPath(0);
    EXPECT_TRUE(DrvFillPath(pso_, Path(config), nullptr, Solid(0), nullptr, 0x0B0B, 0));
    EXPECT_TRUE(DrvStrokePath(pso_, Path(config), nullptr, nullptr, Solid(0), nullptr, nullptr, 0x0B0B));
    EXPECT_EQ(Written(), "");
}

TEST_F(HpglPathTest, GeometricStrokesAreLeftToTheEngine) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 10.0f;
    // FALSE hands the stroke back to the engine, so nothing may have been written before the
    // refusal, or the line would be drawn in part twice.
    EXPECT_FALSE(DrvStrokePath(pso_, Path(MixedPath(0)), nullptr, nullptr, Solid(0), nullptr, &la, COPY_PEN));
    EXPECT_EQ(Written(), "");
}

TEST_F(HpglPathTest, AMalformedCurveBatchClosesThePolygon) {
    standin::PathObjectConfig config = MixedPath(0);
    standin::ArmFault(standin::Fault::PathMalformedBatch, 1);
    EXPECT_FALSE(DrvFillPath(pso_, Path(config), nullptr, Solid(0), nullptr, COPY_PEN, 0));
    standin::ClearFaults();
    std::string bytes = Written();
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "PM2") << "later drawing must not land in the polygon";
    EXPECT_EQ(pdev_->bPolygonModeOpen, 0);
    EXPECT_FALSE(Read(bytes).polygonModeOpen);

    standin::ArmFault(standin::Fault::PathMalformedBatch, 1);
    EXPECT_FALSE(DrvStrokePath(pso_, Path(config), nullptr, nullptr, Solid(0), nullptr, nullptr, COPY_PEN));
    standin::ClearFaults();
    std::string stroke = Written();
    EXPECT_EQ(testsupport::Count(stroke, "PM1;"), 1) << "between the first two subpaths";
    EXPECT_EQ(testsupport::Count(stroke, "PM2"), 0) << "a stroke has no polygon to close";
}

// Every call that walks a path, once per walk of the call.
struct WalkCase {
    const char* name;
    bool line;  // a lone two-point path, as the engine sends a line
    // How often the call sends the whole path; multiplied by the separators in one path, it gives
    // the PM1 count to expect.
    int walks;
    // Takes the path as an argument so that one call can be repeated on a fresh path for each run.
    std::function<BOOL(PATHOBJ*)> draw;
};

class EmptyLastBatchTest : public VectorTest {
protected:
    // Each run starts from the same printer state, so that both write their
    // state in full; the brushes are solid black or white, which download no
    // pattern the second run would find cached. The clip walks of the calls
    // end with an empty batch as well.
    std::string Run(const WalkCase& c, ULONG batchPoints, bool emptyLast) {
        UpdatePrinterStateCache(pdev_, CACHE_ALL);
        // Drops output left from earlier runs, so that the returned text belongs to this call
        // alone.
        Written();
        standin::PathObjectConfig config = MixedPath(batchPoints);
        if (c.line) {
            config.subpaths = {{Fix(10, 20), {{false, {Fix(300, 400)}}}, false, false}};
        }
        PATHOBJ* ppo = Path(config);
        if (emptyLast) {
            standin::ArmFault(standin::Fault::PathEmptyLastBatch, 1, true);
            standin::ArmFault(standin::Fault::ClipEmptyLastBatch, 1, true);
        }
        EXPECT_TRUE(c.draw(ppo));
        // Disarmed before returning, since the faults would otherwise reach the plain run that
        // follows and make the comparison meaningless.
        standin::ClearFaults();
        return Written();
    }
};

// The engine may end a walk with a batch that holds no points. A driver that writes the separator
// as soon as a subpath ends, in the belief that more is coming, would leave a stray PM1 after the
// last one. The separator has to wait until another subpath really starts.
TEST_F(EmptyLastBatchTest, ChangesNoByteOfAnyPathCall) {
    const std::vector<RECTL> three{{0, 0, 100, 50}, {200, 0, 300, 50}, {0, 60, 300, 90}};
    LINEATTRS cosmetic{};
    cosmetic.elWidth.l = 1;
    const WalkCase cases[] = {
        {"stroke", false, 1,
         [&](PATHOBJ* ppo) {
             return DrvStrokePath(pso_, ppo, Clip(DC_TRIVIAL, RECTL{0, 0, 4800, 6400}), nullptr, Solid(0), nullptr,
                                  &cosmetic, COPY_PEN);
         }},
        {"stroke per clip rectangle", false, 3,
         [&](PATHOBJ* ppo) {
             return DrvStrokePath(pso_, ppo, Clip(DC_COMPLEX, {}, three), nullptr, Solid(0), nullptr, nullptr,
                                  COPY_PEN);
         }},
        {"line", true, 1,
         [&](PATHOBJ* ppo) {
             return DrvStrokePath(pso_, ppo, nullptr, nullptr, Solid(0), nullptr, &cosmetic, COPY_PEN);
         }},
        {"fill", false, 1,
         [&](PATHOBJ* ppo) { return DrvFillPath(pso_, ppo, nullptr, Solid(0), nullptr, COPY_PEN, FP_WINDINGMODE); }},
        {"fill in a rectangle", false, 1,
         [&](PATHOBJ* ppo) {
             return DrvFillPath(pso_, ppo, Clip(DC_RECT, RECTL{0, 0, 250, 250}), Solid(0), nullptr, COPY_PEN, 0);
         }},
        {"fill per clip rectangle", false, 1,
         [&](PATHOBJ* ppo) {
             // One walk for three rectangles: the polygon stays in the printer's buffer and is
             // filled again under each new window.
             return DrvFillPath(pso_, ppo, Clip(DC_COMPLEX, {}, three), Solid(0), nullptr, COPY_PEN, 0);
         }},
        {"fill and edge", false, 1,
         [&](PATHOBJ* ppo) {
             return DrvStrokeAndFillPath(pso_, ppo, nullptr, nullptr, Solid(0), &cosmetic, Solid(0xFFFFFF), nullptr,
                                         COPY_PEN, 0);
         }},
        {"fill and edge per clip rectangle", false, 3,
         [&](PATHOBJ* ppo) {
             // Unlike the plain fill, this call sends the path again for each rectangle, so two
             // separators per walk make six.
             return DrvStrokeAndFillPath(pso_, ppo, Clip(DC_COMPLEX, {}, three), nullptr, Solid(0), nullptr, Solid(0),
                                         nullptr, COPY_PEN, FP_WINDINGMODE);
         }},
    };
    for (const WalkCase& c : cases) {
        for (ULONG batchPoints : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + " batch " + std::to_string(batchPoints));
            const std::string plain = Run(c, batchPoints, false);
            const std::string emptyLast = Run(c, batchPoints, true);
            // PrintToString turns the binary PE bytes into readable escapes should the comparison
            // fail.
            EXPECT_EQ(::testing::PrintToString(emptyLast), ::testing::PrintToString(plain));
            // The lone line is one subpath and needs no separator; the mixed path has three and
            // needs two.
            const int between = c.line ? 0 : 2;
            EXPECT_EQ(testsupport::Count(emptyLast, "PM1;"), c.walks * between)
                << "between subpaths, none after the last";
            EXPECT_EQ(pdev_->bPolygonModeOpen, 0);
        }
    }
}

struct StyleCase {
    const char* name;
    FLONG fl;
    LONG width;
    // Lengths of dashes and gaps in turn, starting with a dash; empty for an unstyled line.
    std::vector<LONG> style;
    const char* commands;  // between the pen and the path
};

class CosmeticStyleTest : public VectorTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(CosmeticStyleTest, PenWidthAndLineType) {
    const StyleCase& c = GetParam();
    std::vector<FLOAT_LONG> entries;
    for (LONG e : c.style) {
        FLOAT_LONG v{};
        // Cosmetic styles use the integer member of the union; the float member belongs to
        // geometric lines.
        v.l = e;
        entries.push_back(v);
    }
    LINEATTRS la{};
    la.fl = c.fl;
    la.elWidth.l = c.width;
    la.cstyle = static_cast<ULONG>(entries.size());
    // The attributes point into the local vector, which has to outlive both strokes.
    la.pstyle = entries.empty() ? nullptr : entries.data();
    PATHOBJ* ppo = Path(MixedPath(0));
    ASSERT_TRUE(DrvStrokePath(pso_, ppo, nullptr, nullptr, Solid(0), nullptr, &la, COPY_PEN));
    // Pen choice, width and line type come first, then the window, then the path. A line type sent
    // after the path would not affect it.
    const std::string expected = std::string("MC1,240;SV;SP1;") + c.commands + "IW;PE=<";
    EXPECT_EQ(Written().substr(0, expected.size()), expected);
    ASSERT_TRUE(DrvStrokePath(pso_, ppo, nullptr, nullptr, Solid(0), nullptr, &la, COPY_PEN));
    // The second stroke repeats the raster operation and goes straight to the path; pen, width,
    // line type and window are unchanged and taken from the cache.
    EXPECT_EQ(Written().substr(0, 12), "MC1,240;PE=<") << "the same style again sends nothing";
}

// UL gives each entry as a percentage of the pattern: 3 and 1 are 75.00 and 25.00. Percentages are
// cut, not rounded, so 1 and 2 give 33.33 and 66.66, and the length 3.9996 is 99.99 percent of 4.
// A zero or negative entry, or 21 entries where UL takes at most 20, falls back to the solid LT.
// The alternate style sends no line type at all.
INSTANTIATE_TEST_SUITE_P(
    Styles, CosmeticStyleTest,
    ::testing::Values(StyleCase{"Solid", 0, 1, {}, "PW0.08;LT;"}, StyleCase{"WidthThree", 0, 3, {}, "PW0.104;LT;"},
                      StyleCase{"WidthTwo", 0, 2, {}, "PW2;LT;"},
                      StyleCase{"ThreeOne", LA_STYLED, 1, {3, 1}, "PW0.08;UL8,75.00,25.00;LT8,4.0000,1"},
                      StyleCase{"TwoOneOne", LA_STYLED, 1, {2, 1, 1}, "PW0.08;UL8,50.00,25.00,25.00;LT8,4.0000,1"},
                      StyleCase{"Thirds", LA_STYLED, 1, {1, 2}, "PW0.08;UL8,33.33,66.66;LT8,3.9996,1"},
                      StyleCase{"Alternate", LA_ALTERNATE, 1, {}, "PW0.08;"},
                      StyleCase{"ZeroGap", LA_STYLED, 1, {3, 0}, "PW0.08;LT;"},
                      StyleCase{"NegativeDash", LA_STYLED, 1, {-1, 2}, "PW0.08;LT;"},
                      StyleCase{"TooManyEntries", LA_STYLED, 1, std::vector<LONG>(21, 1), "PW0.08;LT;"}),
    [](const ::testing::TestParamInfo<StyleCase>& style) { return std::string(style.param.name); });

TEST_F(HpglPathTest, NoLineAttributesGiveTheDefaults) {
    RECTL clip{0, 0, 100, 100};
    // Calling the inner function directly allows a bare rectangle and a ROP in place of a mix.
    // With null attributes LA, PW and LT go out without parameters, which resets each to the
    // printer's default.
    ASSERT_TRUE(PCL_StrokePath(Path(MixedPath(0)), nullptr, Solid(0), nullptr, nullptr, 0xF0F0, &clip, pdev_));
    const std::string expected = "MC1,240;SV;SP1;LA;PW;LT;IW0,0,100,100;PE=<";
    EXPECT_EQ(Written().substr(0, expected.size()), expected);
}

TEST_F(HpglPathTest, GeometricPenFollowsTheTransformPerSubpath) {
    standin::PathObjectConfig config;
    config.subpaths.push_back({Fix(0, 0), {{false, {Fix(100, 0)}}}, false, false});
    config.subpaths.push_back({Fix(0, 0), {{false, {Fix(0, 100)}}}, false, false});
    XFORMOBJ* pxo = standin::CreateXformObject(XFORML{2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 10.0f;
    la.iJoin = JOIN_ROUND;
    la.iEndCap = ENDCAP_SQUARE;
    la.eMiterLimit = 10.7f;
    ASSERT_TRUE(
        DrvStrokeAndFillPath(pso_, Path(config), nullptr, pxo, Solid(0), &la, Solid(0xFFFFFF), nullptr, COPY_PEN, 0));
    EXPECT_TRUE(standin::DeleteXformObject(pxo));
    std::string bytes = Written();
    EXPECT_NE(bytes.find("LA1,2,2,4,3,10;PW0.84;"), std::string::npos) << "20 dots across a vertical line";
    pclreader::TokenStream stream = pclreader::Tokenize("\x1b%1B" + bytes);
    std::vector<std::string> widths;
    for (const pclreader::Token& t : stream.tokens) {
        if (t.mnemonic == "PW") {
            widths.push_back(t.numbers.at(0).text);
        }
    }
    EXPECT_EQ(widths, (std::vector<std::string>{"0.84", "0.42", "0.84"}))
        << "the style, then 10 dots for the horizontal subpath and 20 for the vertical one";
    EXPECT_NE(bytes.find("PM2EP;FT10,0;FP"), std::string::npos);
}

TEST_F(HpglPathTest, ScaledPenWidths) {
    XFORMOBJ* scale = standin::CreateXformObject(XFORML{3.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f});
    XFORMOBJ* offset = standin::CreateXformObject(XFORML{1.0f, 0.0f, 0.0f, 1.0f, 50.0f, 0.0f});
    // The thickness of a line is measured across it, so at 0 degrees the y scale counts, with its
    // sign dropped: 10 times 1. At 90 degrees it is 10 times 3, and 45 degrees falls midway at 20.
    EXPECT_EQ(GetScaledPenWidth(10.0f, scale, pdev_, 0), 10) << "along x the vertical scale counts";
    EXPECT_EQ(GetScaledPenWidth(10.0f, scale, pdev_, 90), 30);
    EXPECT_EQ(GetScaledPenWidth(10.0f, scale, pdev_, 45), 20);
    // The offset of 50 must not affect a width, and 10.5 is cut to 10. A null transform means no
    // scaling, and widths under one dot become 1 so that the line does not vanish.
    EXPECT_EQ(GetScaledPenWidth(10.5f, offset, pdev_, 90), 10);
    EXPECT_EQ(GetScaledPenWidth(7.9f, nullptr, pdev_, 90), 7);
    EXPECT_EQ(GetScaledPenWidth(0.2f, nullptr, pdev_, 0), 1) << "at least one dot";
    EXPECT_TRUE(standin::DeleteXformObject(scale));
    EXPECT_TRUE(standin::DeleteXformObject(offset));
}

TEST_F(HpglPathTest, MiterLimitsStayInRange) {
    // The limit is held between 1 and 32767. NaN fails every comparison, so a simple clamp could
    // let it through, and converting it or infinity to an integer is undefined in C++; they must
    // come out as 1 and 32767.
    for (auto [limit, text] : {std::pair{0.5f, "LA1,1,2,1,3,1;"}, std::pair{1e30f, "LA1,1,2,1,3,32767;"},
                               std::pair{std::numeric_limits<float>::quiet_NaN(), "LA1,1,2,1,3,1;"},
                               std::pair{std::numeric_limits<float>::infinity(), "LA1,1,2,1,3,32767;"}}) {
        // Without the reset, attributes equal to the cached ones would not be sent again and the
        // text could not be checked.
        UpdatePrinterStateCache(pdev_, CACHE_ALL);
        LINEATTRS la{};
        la.fl = LA_GEOMETRIC;
        la.elWidth.e = 1.0f;
        la.iJoin = JOIN_MITER;
        la.iEndCap = ENDCAP_BUTT;
        la.eMiterLimit = limit;
        HPGL_SetLineStyle(pdev_, &la, nullptr);
        EXPECT_EQ(Written().substr(0, std::strlen(text)), text);
    }
}

TEST_F(HpglPathTest, ComplexClipFillsOnePolygonPerRectangle) {
    const std::vector<RECTL> rects{{0, 0, 100, 50}, {200, 0, 300, 50}, {0, 60, 300, 90}};
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, rects);
    ASSERT_TRUE(DrvFillPath(pso_, Path(MixedPath(0)), pco, Hatch(HS_CROSS), nullptr, COPY_PEN, 0));
    pclreader::HpglDrawing drawing = Read(Written());
    ASSERT_EQ(drawing.marks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(drawing.marks[i].kind, MarkKind::Fill);
        EXPECT_EQ(drawing.marks[i].state.fillType, "FT21,5");
        ASSERT_TRUE(drawing.marks[i].state.window.has_value());
        EXPECT_EQ(*drawing.marks[i].state.window,
                  (pclreader::Window{static_cast<double>(rects[i].left), static_cast<double>(rects[i].top),
                                     static_cast<double>(rects[i].right), static_cast<double>(rects[i].bottom)}));
        EXPECT_EQ(drawing.marks[i].subpaths.size(), 3u);
    }
}

TEST_F(HpglPathTest, ComplexClipStrokesThePathPerRectangle) {
    const std::vector<RECTL> rects{{0, 0, 100, 50}, {200, 0, 300, 50}, {0, 60, 300, 90}};
    std::string bytes;
    ASSERT_TRUE(DrvStrokePath(pso_, Path(MixedPath(0)), Clip(DC_COMPLEX, {}, rects), nullptr, Solid(0), nullptr,
                              nullptr, COPY_PEN));
    bytes = Written();
    // PE=< is the pen-up move that starts a subpath, so 3 subpaths times 3 rectangles make 9. The
    // window of each rectangle must be sent exactly once.
    EXPECT_EQ(testsupport::Count(bytes, "PE=<"), 9) << "three subpaths for each rectangle";
    EXPECT_EQ(testsupport::Count(bytes, "IW0,0,100,50;"), 1);
    EXPECT_EQ(testsupport::Count(bytes, "IW200,0,300,50;"), 1);
    EXPECT_EQ(testsupport::Count(bytes, "IW0,60,300,90;"), 1);
}

TEST_F(HpglPathTest, GlyphOutlinesAreMovedByTheOriginOnce) {
    standin::PathObjectConfig config;
    config.subpaths.push_back({Fix(1, 2), {{false, {Fix(11, 2), Fix(11, 12)}}}, true, false});
    PATHOBJ* ppo = Path(config);
    pdev_->bGlyphPath = 1;
    pdev_->ptlGlyphOrigin = POINTL{100, 200};
    const std::vector<RECTL> rects{{0, 0, 1000, 100}, {0, 100, 1000, 1000}};
    ASSERT_TRUE(DrvStrokeAndFillPath(pso_, ppo, Clip(DC_COMPLEX, {}, rects), nullptr, Solid(0), nullptr, Solid(0),
                                     nullptr, COPY_PEN, 0));
    pdev_->bGlyphPath = 0;
    pclreader::HpglDrawing drawing = Read(Written());
    int fills = 0;
    for (const pclreader::Mark& mark : drawing.marks) {
        if (mark.kind != MarkKind::Fill) {
            continue;
        }
        ++fills;
        ASSERT_EQ(mark.subpaths.size(), 1u);
        EXPECT_EQ(mark.subpaths[0].start, (Point{101, 202}));
        EXPECT_EQ(mark.subpaths[0].segments.at(1).end, (Point{111, 212}));
    }
    EXPECT_EQ(fills, 2);
}

TEST_F(HpglPathTest, LineToDrawsInEveryClipPiece) {
    BRUSHOBJ* black = Solid(0);
    RECTL bounds{-20, -20, 500, 500};
    // The first piece starts at -10 and is skipped; the other two each get a window and the full
    // line from its start.
    CLIPOBJ* pco = Clip(DC_COMPLEX, {}, {{-10, 0, 5, 5}, {0, 10, 100, 20}, {0, 20, 50, 40}});
    ASSERT_TRUE(DrvLineTo(pso_, pco, black, 1, 2, 300, 400, &bounds, COPY_PEN));
    std::string bytes = Written();
    EXPECT_EQ(testsupport::Count(bytes, "PD300,400;"), 2) << "the piece with a negative edge is left out";
    EXPECT_NE(bytes.find("IW0,10,100,20;PU0,0;PU1,2;PD300,400;"), std::string::npos);
    EXPECT_NE(bytes.find("IW0,20,50,40;PU0,0;PU1,2;PD300,400;"), std::string::npos);
    // With no clip the bounds become the window, and here negative edges are sent as they are. The
    // pen commands are missing because the first call has already set them.
    ASSERT_TRUE(DrvLineTo(pso_, nullptr, black, 5, 6, 7, 8, &bounds, COPY_PEN));
    EXPECT_EQ(Written(), "MC1,240;IW-20,-20,500,500;PU0,0;PU5,6;PD7,8;");
}

class RasterModeRefusals : public VectorTest {
protected:
    // Set before the base set-up, so that the device starts in raster mode rather than in HP-GL/2.
    void SetUp() override {
        raster_ = true;
        VectorTest::SetUp();
    }
};

// These calls are refused in raster mode. A complex clip or an alternate style is enough to refuse
// a stroke that is otherwise plain.
TEST_F(RasterModeRefusals, FillsLinesAndUnusualStrokesGoBackToTheEngine) {
    PATHOBJ* ppo = Path(MixedPath(0));
    BRUSHOBJ* black = Solid(0);
    RECTL bounds{0, 0, 100, 100};
    EXPECT_FALSE(DrvFillPath(pso_, ppo, nullptr, black, nullptr, COPY_PEN, 0));
    EXPECT_FALSE(DrvLineTo(pso_, nullptr, black, 0, 0, 10, 10, &bounds, COPY_PEN));
    EXPECT_FALSE(DrvStrokeAndFillPath(pso_, ppo, nullptr, nullptr, black, nullptr, black, nullptr, COPY_PEN, 0));
    CLIPOBJ* complex = Clip(DC_COMPLEX, {}, {{0, 0, 10, 10}, {20, 0, 30, 10}});
    EXPECT_FALSE(DrvStrokePath(pso_, ppo, complex, nullptr, black, nullptr, nullptr, COPY_PEN));
    LINEATTRS alternate{};
    alternate.fl = LA_ALTERNATE;
    alternate.elWidth.l = 1;
    EXPECT_FALSE(DrvStrokePath(pso_, ppo, nullptr, nullptr, black, nullptr, &alternate, COPY_PEN));
    // One check at the end covers the five refusals: a stray byte from any of them would corrupt
    // what the engine then draws.
    EXPECT_EQ(Written(), "");
}

// A white line selects the white pen; what is filled or screened after it,
// on its page or the next, still draws in black.
TEST_F(HpglPathTest, FillsAndScreenedLinesAfterAWhiteLineDrawInTheBlackPen) {
    using pclreader::Ink;
    std::u16string name = u"pens";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    const std::size_t start = Output().size();
    standin::PathObjectConfig triangle;
    triangle.subpaths.push_back({Fix(700, 100), {{false, {Fix(900, 300), Fix(500, 300)}}}, true, false});
    standin::PathObjectConfig line;
    line.subpaths.push_back({Fix(100, 500), {{false, {Fix(900, 500)}}}, false, false});
    LINEATTRS cosmetic{};
    cosmetic.elWidth.l = 1;
    RECTL bounds{0, 0, 1000, 1000};
    RECTL square{100, 100, 200, 200};
    RECTL greySquare{300, 100, 400, 200};
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(DrvStartPage(pso_));
        if (page == 0) {
            ASSERT_TRUE(DrvLineTo(pso_, nullptr, Solid(0xFFFFFF), 0, 50, 900, 50, &bounds, COPY_PEN));
        }
        ASSERT_TRUE(
            DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &square, nullptr, nullptr, Solid(0), nullptr, 0xF0F0));
        ASSERT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &greySquare, nullptr, nullptr, Solid(0x808080),
                              nullptr, 0xF0F0));
        ASSERT_TRUE(DrvFillPath(pso_, Path(triangle), nullptr, Solid(0x808080), nullptr, COPY_PEN, 0));
        ASSERT_TRUE(DrvStrokePath(pso_, Path(line), nullptr, nullptr, Hatch(HS_CROSS), nullptr, &cosmetic, COPY_PEN));
        ASSERT_TRUE(DrvFillPath(pso_, Path(triangle), nullptr, Solid(0), nullptr, COPY_PEN, 0));
        if (page == 0) {
            // The page ends with the white pen in force.
            ASSERT_TRUE(DrvLineTo(pso_, nullptr, Solid(0xFFFFFF), 0, 60, 900, 60, &bounds, COPY_PEN));
        }
        ASSERT_TRUE(DrvSendPage(pso_));
    }
    ASSERT_TRUE(DrvEndDoc(pso_, 0));
    pclreader::TokenStream stream = pclreader::Tokenize(Output().substr(start));
    ASSERT_TRUE(stream.ok()) << pclreader::Describe(stream.errors);
    pclreader::HpglDrawing drawing = pclreader::ReadHpglDrawing(stream.tokens);
    EXPECT_TRUE(drawing.errors.empty()) << pclreader::Describe(drawing.errors);
    std::vector<Ink> inks;
    for (const pclreader::Mark& mark : drawing.marks) {
        inks.push_back(pclreader::InkOf(mark));
    }
    const std::vector<Ink> shapes{Ink::Black, Ink::Pattern, Ink::Pattern, Ink::Pattern, Ink::Black};
    std::vector<Ink> expected{Ink::White};
    expected.insert(expected.end(), shapes.begin(), shapes.end());
    expected.push_back(Ink::White);
    expected.insert(expected.end(), shapes.begin(), shapes.end());
    EXPECT_EQ(inks, expected) << "white line, black and grey squares, grey triangle, hatched line, black triangle";
}

}  // namespace
