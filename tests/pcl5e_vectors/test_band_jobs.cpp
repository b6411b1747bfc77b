// Whole jobs through the job player: shapes across band boundaries in raster
// mode, read back into the ink of the page, and the same shapes in vector
// mode, read back as HP-GL/2 geometry.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "hpgl_geometry.h"
#include "page_ink.h"
#include "raster_page.h"

namespace {

// Every shape crosses a band boundary (1100, 2200, 3300, 4400); none
// touches another.
const char* kScript =
    "page\n"
    "brush solid 000000\n"
    "rect 100 1050 300 1150\n"         // a pattern copy the engine draws
    "rect 400 2150 600 2250 rop 00\n"  // blackness
    "line 700 1000 900 1300\n"         // steep
    "line 1000 2190 3000 2210\n"       // shallow
    "fill M 1000 3250 L 1400 3250 L 1200 3400 Z\n"
    "pen width 30 cap butt join bevel\n"
    "stroke M 2000 4350 L 2000 4450\n"
    "brush solid 808080\n"
    "fill M 3000 1070 L 3120 1070 L 3120 1130 L 3000 1130 Z\n"
    "pen cosmetic\n"
    "brush hatch cross\n"
    "rect 3500 3280 3600 3320\n";

struct Played {
    std::string bytes;
    std::string messages;
    bool ok = false;
};

// Runs the job player on a script and collects its messages, exit state and output. The process id
// in the file names keeps test processes running side by side apart. Calls within one process
// reuse the names, so both files are removed before returning and no call can read the output of
// an earlier one.
Played Play(const std::vector<std::string>& settings, const std::string& text = kScript) {
    const std::string stem = "vdra-bands-" + std::to_string(::getpid());
    const std::filesystem::path script = std::filesystem::temp_directory_path() / (stem + ".txt");
    const std::filesystem::path out = std::filesystem::temp_directory_path() / (stem + ".prn");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the player opens it.
    std::ofstream(script) << text;
    std::string command =
        std::string(VDRA_BIN_DIR) + "/vdraprint --driver vdra5a -o " + out.string() + " " + script.string();
    for (const std::string& s : settings) {
        command += " --set " + s;
    }
    Played played;
    // popen reads standard output alone, so standard error is joined to it to catch the fault
    // messages as well.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return played;
    }
    char buffer[256];
    // Reads until the player closes its end, so a long report cannot block it on a full pipe
    // before pclose waits for it.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        played.messages += buffer;
    }
    const int status = pclose(pipe);
    played.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream file(out, std::ios::binary);
    // If the player wrote no file, the stream fails to open and the bytes stay empty.
    played.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    std::filesystem::remove(script);
    return played;
}

using Dot = std::pair<int, int>;

// The inked dots inside a region, with the times each was painted.
std::map<Dot, int> Region(const page_ink::InkPage& page, int left, int top, int right, int bottom) {
    std::map<Dot, int> out;
    for (const auto& [at, times] : page.dots) {
        const int x = at.second;
        const int y = at.first;
        if (x >= left && x < right && y >= top && y < bottom) {
            // The page's keys are (y, x), while the tests work with (x, y), so the pair is turned
            // round here. The right and bottom edges are exclusive.
            out[{x, y}] = times;
        }
    }
    return out;
}

void ExpectOnce(const std::map<Dot, int>& dots, const char* what) {
    for (const auto& [d, times] : dots) {
        EXPECT_EQ(times, 1) << what << ": dot " << d.first << "," << d.second << " painted " << times << " times";
    }
}

// Looks three dots beyond each edge so that strays show up. The right number of dots, none of them
// outside, means that the rectangle has no holes: 100 to 300 by 1050 to 1150 needs exactly 20000.
// Other shapes must stay clear of that margin.
void ExpectFilledRectangle(const page_ink::InkPage& page, int left, int top, int right, int bottom, const char* what) {
    const std::map<Dot, int> dots = Region(page, left - 3, top - 3, right + 3, bottom + 3);
    EXPECT_EQ(dots.size(), static_cast<std::size_t>((right - left) * (bottom - top))) << what;
    for (const auto& [d, times] : dots) {
        EXPECT_TRUE(d.first >= left && d.first < right && d.second >= top && d.second < bottom)
            << what << ": stray dot " << d.first << "," << d.second;
    }
    ExpectOnce(dots, what);
}

// Checks a one-dot line whose end point is left out, so the dot count equals the longer side: 300
// for (700, 1000) to (900, 1300). The region reaches two dots past the line on each side.
void ExpectLine(const page_ink::InkPage& page, int x1, int y1, int x2, int y2, const char* what) {
    const std::map<Dot, int> dots =
        Region(page, std::min(x1, x2) - 2, std::min(y1, y2) - 2, std::max(x1, x2) + 3, std::max(y1, y2) + 3);
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    EXPECT_EQ(dots.size(), static_cast<std::size_t>(std::max(std::abs(x2 - x1), std::abs(y2 - y1))))
        << what << ": one dot per step, none lost at a band boundary";
    EXPECT_EQ(dots.count({x1, y1}), 1u) << what;
    std::set<int> majors;
    for (const auto& [d, times] : dots) {
        // The fraction travelled along the longer axis gives the ideal place on the other one. On
        // the steep line, y 1150 is halfway, so x should be 800, give or take half a dot.
        const double t = xMajor ? (d.first - x1) / dx : (d.second - y1) / dy;
        const double ideal = xMajor ? y1 + t * dy : x1 + t * dx;
        EXPECT_LE(std::fabs((xMajor ? d.second : d.first) - ideal), 0.5)
            << what << " at " << d.first << "," << d.second;
        // Insertion fails on a second dot in the same step. Without this, a doubled step could
        // make up for a missing one in the count above.
        EXPECT_TRUE(majors.insert(xMajor ? d.first : d.second).second) << what;
    }
    ExpectOnce(dots, what);
}

TEST(RasterModeJob, EveryMarkLandsOnceAtItsPagePosition) {
    Played played = Play({"iGraphicsMode=1"});
    ASSERT_TRUE(played.ok) << played.messages;
    page_ink::InkReading reading = page_ink::ReadInk(played.bytes);
    ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
    ASSERT_GE(reading.pages.size(), 1u);
    const page_ink::InkPage& page = reading.pages.front();

    ExpectFilledRectangle(page, 100, 1050, 300, 1150, "pattern copy");
    ExpectFilledRectangle(page, 400, 2150, 600, 2250, "blackness");
    ExpectLine(page, 700, 1000, 900, 1300, "steep line");
    ExpectLine(page, 1000, 2190, 3000, 2210, "shallow line");
    // The wide vertical stroke: its outline is 30 dots wide, butt ends.
    ExpectFilledRectangle(page, 1985, 4350, 2015, 4450, "wide stroke");

    // The triangle: every dot whose centre lies clearly inside, none clearly
    // outside.
    const std::map<Dot, int> triangle = Region(page, 990, 3240, 1410, 3410);
    ExpectOnce(triangle, "triangle");
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        return ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / std::hypot(bx - ax, by - ay);
    };
    int inside = 0;
    for (int y = 3240; y < 3410; ++y) {
        for (int x = 990; x < 1410; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double d = std::min({side(1000, 3250, 1400, 3250, px, py), side(1400, 3250, 1200, 3400, px, py),
                                       side(1200, 3400, 1000, 3250, px, py)});
            if (d > 0.01) {
                ++inside;
                EXPECT_EQ(triangle.count({x, y}), 1u) << "triangle lost " << x << "," << y;
            } else if (d < -0.01) {
                EXPECT_EQ(triangle.count({x, y}), 0u) << "triangle grew at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(inside, 20000);

    // The grey square, filled in the brush through the triangle's region:
    // grey, and its pattern runs on across the boundary at 1100.
    ExpectOnce(Region(page, 3000, 1070, 3120, 1130), "grey");
    const rastercheck::RasterModel model = rastercheck::ModelRaster(played.bytes);
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_GE(model.pages.size(), 1u);
    const rastercheck::MonoBitmap grey = model.pages.front().Crop(3000, 1070, 120, 60);
    EXPECT_GT(grey.BlackPixels(), 2000u);
    EXPECT_LT(grey.BlackPixels(), 5000u);
    EXPECT_TRUE(std::any_of(model.fills.begin(), model.fills.end(), [](const rastercheck::RectFill& fill) {
        return fill.fill == rastercheck::Fill::UserPattern && fill.x >= 3000 && fill.x < 3120;
    })) << "the grey is a pattern fill";
    // The grey cells are 12 dots square.
    const int period = 12;
    for (int y = 0; y + period < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            ASSERT_EQ(grey.Black(x, y), grey.Black(x, y + period)) << "seam at " << x + 3000 << "," << y + 1070;
        }
    }

    // The hatch across 3300: PCL rectangles on both sides, none twice.
    ExpectFilledRectangle(page, 3500, 3280, 3600, 3320, "hatch fill");
}

TEST(VectorModeJob, TheSameShapesReadBackAsHpgl2) {
    Played played = Play({"iGraphicsMode=0"});
    ASSERT_TRUE(played.ok) << played.messages;
    pclreader::TokenStream stream = pclreader::Tokenize(played.bytes);
    ASSERT_TRUE(stream.ok()) << pclreader::Describe(stream.errors);
    pclreader::HpglDrawing drawing = pclreader::ReadHpglDrawing(stream.tokens);
    EXPECT_TRUE(drawing.errors.empty()) << pclreader::Describe(drawing.errors);
    EXPECT_FALSE(drawing.polygonModeOpen);
    int rects = 0;
    int fills = 0;
    std::vector<std::vector<pclreader::Point>> lines = pclreader::JoinedLines(drawing);
    for (const pclreader::Mark& mark : drawing.marks) {
        rects += mark.kind == pclreader::MarkKind::FillRect;
        fills += mark.kind == pclreader::MarkKind::Fill;
    }
    EXPECT_EQ(rects, 2) << "the pattern copy and the hatch";
    EXPECT_EQ(fills, 3) << "triangle, wide stroke outline, grey square";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<pclreader::Point>{{700, 1000}, {900, 1300}}));
    EXPECT_EQ(lines[1], (std::vector<pclreader::Point>{{1000, 2190}, {3000, 2210}}));
    page_ink::InkReading ink = page_ink::ReadInk(stream.tokens);
    EXPECT_EQ(Region(ink.pages.front(), 400, 2150, 600, 2250).size(), 200u * 100u) << "blackness in PCL";
}

// What the engine draws for a fill the driver refuses in raster mode: the
// triangle in its brush, over a black area, and nothing else of its
// bounding box changed.
struct RefusedFillCase {
    const char* name;
    const char* brush;
    double insideLo, insideHi;  // the share of the triangle's dots that print black
};

class RefusedFillTest : public ::testing::TestWithParam<RefusedFillCase> {};

TEST_P(RefusedFillTest, OnlyTheShapeTakesTheBrush) {
    const RefusedFillCase& c = GetParam();
    // Across the band boundary at 1100.
    const std::string script = std::string("page\nbrush solid 000000\nrect 100 900 1100 1400 rop 00\n") + c.brush +
                               "\nfill M 200 1000 L 1000 1000 L 600 1300 Z\n";
    Played played = Play({"iGraphicsMode=1"}, script);
    ASSERT_TRUE(played.ok) << played.messages;
    const rastercheck::RasterModel model = rastercheck::ModelRaster(played.bytes);
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_GE(model.pages.size(), 1u);
    const rastercheck::MonoBitmap& page = model.pages.front();
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        return ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / std::hypot(bx - ax, by - ay);
    };
    int inside = 0;
    int insideBlack = 0;
    int outside = 0;
    for (int y = 1000; y < 1300; ++y) {
        for (int x = 200; x < 1000; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double d = std::min({side(200, 1000, 1000, 1000, px, py), side(1000, 1000, 600, 1300, px, py),
                                       side(600, 1300, 200, 1000, px, py)});
            if (d > 1) {
                ++inside;
                insideBlack += page.Black(x, y) ? 1 : 0;
            } else if (d < -1) {
                ++outside;
                ASSERT_TRUE(page.Black(x, y)) << "the box around the triangle changed at " << x << "," << y;
            }
        }
    }
    ASSERT_GT(inside, 100000);
    ASSERT_GT(outside, 100000);
    const double share = static_cast<double>(insideBlack) / inside;
    EXPECT_GE(share, c.insideLo);
    EXPECT_LE(share, c.insideHi);
}

INSTANTIATE_TEST_SUITE_P(Brushes, RefusedFillTest,
                         ::testing::Values(RefusedFillCase{"White", "brush solid FFFFFF", 0, 0},
                                           RefusedFillCase{"Grey", "brush solid 808080", 0.3, 0.7},
                                           RefusedFillCase{"Hatch", "brush hatch cross", 0.02, 0.5},
                                           RefusedFillCase{"Black", "brush solid 000000", 1, 1},
                                           RefusedFillCase{"NotCopyPenOfWhite", "brush solid FFFFFF\nmix notcopypen", 1,
                                                           1}),
                         [](const auto& p) { return std::string(p.param.name); });

// A long cosmetic stroke in raster mode costs a rectangle per row each
// segment crosses, not one per dot: 200 segments of about 3,900 dots.
TEST(RasterModeJob, ALongStrokeStaysWithinABound) {
    std::string script = "page\nstroke M 100 100";
    for (int i = 1; i <= 200; ++i) {
        script += (i % 2 == 1 ? " L 4000 " : " L 100 ") + std::to_string(100 + 10 * i);
    }
    script += "\n";
    Played played = Play({"iGraphicsMode=1"}, script);
    ASSERT_TRUE(played.ok) << played.messages;
    const page_ink::InkReading reading = page_ink::ReadInk(played.bytes);
    ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
    ASSERT_GE(reading.pages.size(), 1u);
    EXPECT_GT(reading.pages.front().dots.size(), 700000u);
    // 11 rows a segment, under 40 bytes a rectangle, and the job's frame.
    EXPECT_LT(played.bytes.size(), 200u * 11u * 40u + 20000u);
}

// A mix that needs the page keeps the engine's read-back of the device
// surface, which is white: an XOR in white turns the triangle black.
TEST(RefusedFill, AMixOfThePageIsDrawnOverTheReadBack) {
    const std::string script = "page\nbrush solid FFFFFF\nmix xorpen\nfill M 200 1000 L 1000 1000 L 600 1300 Z\n";
    Played played = Play({"iGraphicsMode=1"}, script);
    ASSERT_TRUE(played.ok) << played.messages;
    const rastercheck::RasterModel model = rastercheck::ModelRaster(played.bytes);
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_GE(model.pages.size(), 1u);
    const rastercheck::MonoBitmap& page = model.pages.front();
    EXPECT_TRUE(page.Black(600, 1100) && page.Black(600, 1250)) << "inside, in both bands";
    EXPECT_FALSE(page.Black(250, 1250)) << "outside";
    EXPECT_FALSE(model.images.empty()) << "sent as a raster image";
}

struct BadScript {
    const char* text;
    const char* message;
};

TEST(ShapeScripts, FaultsAreNamedWithTheirLine) {
    const BadScript cases[] = {
        {"page\nbrush solid 12345\n", "line 2: brush takes 'solid RRGGBB'"},
        {"page\nbrush hatch plaid\n", "line 2: brush takes"},
        {"page\nclip 0 0 10 10 5 5 20 20\n", "line 2: clip rectangles must not overlap"},
        {"page\nclip 0 0 0 10\n", "line 2: a clip rectangle must not be empty"},
        {"page\n\nfill M 0 0 Q 1 1\n", "line 3: unknown path step 'Q'"},
        {"page\nstroke L 1 1\n", "line 2: a path starts with M x y"},
        {"page\nfill M 0 0 L 5 5 Z L 6 6\n", "line 2: after Z a new subpath starts with M"},
        {"page\nstroke M 0 0 C 1 1 2 2\n", "line 2: C takes three points"},
        {"page\npen width 0\n", "line 2: pen takes"},
        {"page\npen cosmetic style 3 -1\n", "line 2: style entries lie between 1 and 10000"},
        {"page\nmix 17\n", "line 2: mix takes"},
        {"page\nrect 0 0 10 10 rop 1FF\n", "line 2: rect takes L T R B [rop HH]"},
        {"page\nrect 10 0 0 10\n", "line 2: a rectangle needs L below R and T below B"},
        {"page\nline 0 0 1e9 0\n", "line 2: line takes X1 Y1 X2 Y2"},
        {"brush solid 000000\npage\n", "line 1: drawing before the first 'page' line"},
    };
    for (const BadScript& c : cases) {
        Played played = Play({}, c.text);
        EXPECT_FALSE(played.ok) << c.text;
        // A search for part of the text, so some cases give only the start of the message.
        EXPECT_NE(played.messages.find(c.message), std::string::npos) << c.text << " gave: " << played.messages;
        // A missing file and an empty one both pass, as Play returns no bytes for either.
        EXPECT_TRUE(played.bytes.empty()) << "no partial output for " << c.text;
    }
}

}  // namespace
