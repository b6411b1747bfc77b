// The engine's own rasterising for refused calls: the pixels of filled
// polygons and of cosmetic lines as one-row spans, and the clip regions made
// of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/standin.h"
#include "shape_raster.h"

namespace {

using player::Polyline;
using player::RasterPoint;
using player::RasterPolygon;
using Pixel = std::pair<LONG, LONG>;  // (y, x)

// Inside by the crossings of every edge with the ray to the left of the
// pixel centre: the plain rule, for comparison.
std::set<Pixel> Reference(const std::vector<RasterPolygon>& polygons, bool winding, const RECTL& area) {
    std::set<Pixel> out;
    for (LONG y = area.top; y < area.bottom; ++y) {
        const double yc = y + 0.5;
        for (LONG x = area.left; x < area.right; ++x) {
            const double xc = x + 0.5;
            int count = 0;
            for (const RasterPolygon& polygon : polygons) {
                for (std::size_t i = 0; i < polygon.size(); ++i) {
                    const RasterPoint& p = polygon[i];
                    const RasterPoint& q = polygon[(i + 1) % polygon.size()];
                    if (p.y == q.y || yc < std::min(p.y, q.y) || yc >= std::max(p.y, q.y)) {
                        continue;
                    }
                    const double cx = p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y);
                    if (cx < xc) {
                        count += q.y > p.y ? 1 : -1;
                    }
                }
            }
            if (winding ? count != 0 : count % 2 != 0) {
                out.insert({y, x});
            }
        }
    }
    return out;
}

std::set<Pixel> Pixels(const std::vector<RECTL>& rects) {
    std::set<Pixel> out;
    for (const RECTL& r : rects) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                EXPECT_TRUE(out.insert({y, x}).second) << "pixel " << x << "," << y << " in two rectangles";
            }
        }
    }
    return out;
}

// Spans come row by row, left to right, one row high, none touching the
// next.
void ExpectOrderedSpans(const std::vector<RECTL>& spans) {
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i].bottom, spans[i].top + 1);
        EXPECT_LT(spans[i].left, spans[i].right);
        if (i > 0) {
            const RECTL& a = spans[i - 1];
            EXPECT_TRUE(a.top < spans[i].top || (a.top == spans[i].top && a.right < spans[i].left))
                << "span " << i << " out of order or touching the one before";
        }
    }
}

RasterPolygon Star(double cx, double cy, double r) {
    RasterPolygon star;
    for (int i = 0; i < 5; ++i) {
        const double a = (i * 144.0 - 90.0) * 3.14159265358979 / 180.0;
        star.push_back(RasterPoint{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return star;
}

struct PolygonCase {
    const char* name;
    std::vector<RasterPolygon> polygons;
    RECTL area;
};

TEST(PolygonSpans, TheSamePixelsAsEveryEdgeOnEveryRow) {
    const PolygonCase cases[] = {
        {"triangle", {{{10.25, 5.25}, {60.75, 12.5}, {30.5, 70.25}}}, {0, 0, 80, 80}},
        {"star", {Star(40.3, 40.2, 35.1)}, {0, 0, 80, 80}},
        {"overlapping squares",
         {{{5.25, 5.25}, {50.25, 5.25}, {50.25, 50.25}, {5.25, 50.25}},
          {{25.25, 25.25}, {70.25, 25.25}, {70.25, 70.25}, {25.25, 70.25}}},
         {0, 0, 80, 80}},
        {"square with a reversed hole",
         {{{5.25, 5.25}, {70.25, 5.25}, {70.25, 70.25}, {5.25, 70.25}},
          {{20.25, 20.25}, {20.25, 50.25}, {50.25, 50.25}, {50.25, 20.25}}},
         {0, 0, 80, 80}},
        {"cut by the area", {Star(40.3, 40.2, 60.1)}, {10, 15, 60, 55}},
        {"outside the area", {{{100.25, 100.25}, {120.25, 100.25}, {110.25, 130.25}}}, {0, 0, 80, 80}},
    };
    for (const PolygonCase& c : cases) {
        for (bool winding : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (winding ? ", winding" : ", even-odd"));
            const std::vector<RECTL> spans = player::PolygonSpans(c.polygons, winding, c.area);
            ExpectOrderedSpans(spans);
            EXPECT_EQ(Pixels(spans), Reference(c.polygons, winding, c.area));
        }
    }
    // The rules differ where the star's points overlap.
    const RECTL area{0, 0, 80, 80};
    EXPECT_NE(Pixels(player::PolygonSpans({Star(40.3, 40.2, 35.1)}, false, area)),
              Pixels(player::PolygonSpans({Star(40.3, 40.2, 35.1)}, true, area)));
}

TEST(PolygonSpans, ManyEdgesOnFewRowsAndFewEdgesOnManyRows) {
    // A comb of 300 teeth, each a thin triangle: the rows see only the
    // edges that cross them.
    std::vector<RasterPolygon> comb;
    for (int i = 0; i < 300; ++i) {
        const double x = i * 3.0 + 0.25;
        comb.push_back({{x, 0.25}, {x + 2, 0.25}, {x + 1, 20.25}});
    }
    const RECTL area{0, 0, 900, 30};
    const std::vector<RECTL> spans = player::PolygonSpans(comb, false, area);
    ExpectOrderedSpans(spans);
    EXPECT_EQ(Pixels(spans), Reference(comb, false, area));
    // One tall sliver over 100,000 rows.
    const std::vector<RasterPolygon> sliver{{{10.25, 0.25}, {12.25, 0.25}, {12.25, 100000.25}, {10.25, 100000.25}}};
    const std::vector<RECTL> rows = player::PolygonSpans(sliver, true, RECTL{0, 0, 20, 100001});
    ASSERT_EQ(rows.size(), 100000u);
    EXPECT_EQ(rows.front().left, 10);
    EXPECT_EQ(rows.front().right, 12);
}

TEST(CosmeticLineSpans, TheDotsTheLinesPaint) {
    std::vector<Polyline> lines;
    Polyline zigzag;
    for (int i = 0; i < 6; ++i) {
        zigzag.points.push_back(POINTFIX{(5 + i * 12) * 16, (i % 2 == 0 ? 5 : 40) * 16});
    }
    lines.push_back(zigzag);
    Polyline box{{{10 * 16, 50 * 16}, {70 * 16, 50 * 16}, {70 * 16, 58 * 16}}, true};
    lines.push_back(box);
    for (const std::vector<LONG>& style : {std::vector<LONG>{}, std::vector<LONG>{3, 2}}) {
        SURFOBJ* bitmap = standin::CreateBitmap(SIZEL{80, 64}, BMF_24BPP);
        ASSERT_NE(bitmap, nullptr);
        for (LONG y = 0; y < 64; ++y) {
            for (LONG x = 0; x < 80; ++x) {
                standin::WriteBitmapColor(bitmap, x, y, 0xFFFFFF);
            }
        }
        player::RasterPaint paint;
        player::DrawCosmeticLines(bitmap, POINTL{0, 0}, lines, style, paint);
        std::set<Pixel> painted;
        for (LONG y = 0; y < 64; ++y) {
            for (LONG x = 0; x < 80; ++x) {
                if (standin::ReadBitmapColor(bitmap, x, y) == 0) {
                    painted.insert({y, x});
                }
            }
        }
        standin::DeleteBitmap(bitmap);
        const std::vector<RECTL> spans = player::CosmeticLineSpans(lines, style, RECTL{0, 0, 80, 64});
        ExpectOrderedSpans(spans);
        EXPECT_FALSE(painted.empty());
        EXPECT_EQ(Pixels(spans), painted) << (style.empty() ? "solid" : "styled");
        EXPECT_LT(spans.size(), painted.size()) << "dots next to each other on a row make one span";
    }
}

std::vector<RECTL> RowsOf(const std::vector<RECTL>& rects) {
    std::vector<RECTL> rows;
    for (const RECTL& r : rects) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            rows.push_back(RECTL{r.left, y, r.right, y + 1});
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const RECTL& a, const RECTL& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    return rows;
}

TEST(RegionClip, TheRegionCutByTheClipInFewRectangles) {
    const RECTL area{0, 0, 80, 80};
    const std::vector<RECTL> star = player::PolygonSpans({Star(40.3, 40.2, 35.1)}, false, area);
    // Two blocks of one width with a gap between them.
    const std::vector<RECTL> blocks = RowsOf({{10, 10, 30, 20}, {10, 25, 30, 40}});
    standin::ClipConfig trivial;
    trivial.rclBounds = area;
    standin::ClipConfig rect;
    rect.iDComplexity = DC_RECT;
    rect.rclBounds = RECTL{20, 15, 60, 35};
    standin::ClipConfig complex;
    complex.iDComplexity = DC_COMPLEX;
    complex.rects = {{0, 0, 40, 30}, {45, 20, 80, 80}};
    struct Case {
        const char* name;
        const std::vector<RECTL>* spans;
        const standin::ClipConfig* clip;
    };
    const Case cases[] = {{"star, trivial", &star, &trivial},
                          {"star, rectangle", &star, &rect},
                          {"star, complex", &star, &complex},
                          {"blocks, trivial", &blocks, &trivial},
                          {"blocks, complex", &blocks, &complex}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const standin::ClipConfig region = standin::RegionClip(*c.spans, *c.clip);
        const std::vector<RECTL> rects =
            region.iDComplexity == DC_RECT ? std::vector<RECTL>{region.rclBounds} : region.rects;
        std::set<Pixel> expected;
        const std::vector<RECTL> clipRects =
            c.clip->iDComplexity == DC_COMPLEX ? c.clip->rects : std::vector<RECTL>{c.clip->rclBounds};
        for (const Pixel& p : Pixels(*c.spans)) {
            for (const RECTL& r : clipRects) {
                if (p.second >= r.left && p.second < r.right && p.first >= r.top && p.first < r.bottom) {
                    expected.insert(p);
                }
            }
        }
        EXPECT_EQ(Pixels(rects), expected);
        EXPECT_FALSE(region.cacheable);
        CLIPOBJ* pco = standin::CreateClipObject(region);
        ASSERT_NE(pco, nullptr) << "disjoint, non-empty rectangles";
        EXPECT_TRUE(standin::DeleteClipObject(pco));
    }
    // Rows of the same pieces are joined; a gap ends the rectangle.
    const standin::ClipConfig joined = standin::RegionClip(blocks, trivial);
    ASSERT_EQ(joined.iDComplexity, DC_COMPLEX);
    std::vector<RECTL> two = joined.rects;
    std::sort(two.begin(), two.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].top, 10);
    EXPECT_EQ(two[0].bottom, 20);
    EXPECT_EQ(two[1].top, 25);
    EXPECT_EQ(two[1].bottom, 40);
    const standin::ClipConfig one = standin::RegionClip(RowsOf({{5, 5, 9, 60}}), trivial);
    EXPECT_EQ(one.iDComplexity, DC_RECT);
    EXPECT_EQ(one.rclBounds.top, 5);
    EXPECT_EQ(one.rclBounds.bottom, 60);
    standin::ClipConfig away;
    away.iDComplexity = DC_RECT;
    away.rclBounds = RECTL{70, 70, 75, 75};
    const standin::ClipConfig none = standin::RegionClip(blocks, away);
    EXPECT_EQ(none.iDComplexity, DC_COMPLEX);
    EXPECT_TRUE(none.rects.empty());
}

}  // namespace
