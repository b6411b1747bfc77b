#include "shape_raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/standin.h"

namespace player {
namespace {

constexpr ULONG kWhite = 0xFFFFFF;

// The engine's 8 x 8 hatch patterns, top row first, a set bit for the
// hatch's lines.
constexpr BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// 28.4 fixed point counts sixteenths of a pixel, so 40 becomes 2.5.
RasterPoint Pixels(const POINTFIX& p) { return RasterPoint{p.x / 16.0, p.y / 16.0}; }

// Shoelace sum, whose sign tells the turning direction: (0,0), (1,0), (1,1), (0,1) gives +1 and
// the same corners reversed give -1. Add relies on that sign, so it must not be made absolute
// here.
double Area(const RasterPolygon& polygon) {
    double sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const RasterPoint& a = polygon[i];
        const RasterPoint& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// Every piece of an outline turned one way, so the non-zero rule unites
// them instead of cutting holes where they overlap.
void Add(std::vector<RasterPolygon>& out, RasterPolygon polygon) {
    if (polygon.size() < 3) {
        return;
    }
    if (Area(polygon) < 0) {
        std::reverse(polygon.begin(), polygon.end());
    }
    out.push_back(std::move(polygon));
}

// One side for about two pixels of circumference, held between 8 and 64: a radius of 5 gives
// ceil(15.7) = 16 sides.
RasterPolygon Circle(RasterPoint c, double r) {
    const int n = std::clamp(static_cast<int>(std::ceil(2 * std::numbers::pi * r / 2)), 8, 64);
    RasterPolygon circle;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        circle.push_back(RasterPoint{c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return circle;
}

RasterPoint Plus(RasterPoint a, RasterPoint b, double k = 1) { return RasterPoint{a.x + k * b.x, a.y + k * b.y}; }

// Fills the wedge left between two segments meeting at v, with d1 and d2 the unit directions in
// and out. Both sides of the line get a bevel triangle; on the inner side it does no harm, because
// the fill takes the union. Only the outer side can be stretched to a mitre.
void AddJoin(std::vector<RasterPolygon>& out, RasterPoint v, RasterPoint d1, RasterPoint d2, double h,
             const ShapePen& pen) {
    if (pen.join == JOIN_ROUND) {
        Add(out, Circle(v, h));
        return;
    }
    const RasterPoint n1{-d1.y * h, d1.x * h};
    const RasterPoint n2{-d2.y * h, d2.x * h};
    for (double s : {1.0, -1.0}) {
        const RasterPoint p1 = Plus(v, n1, s);
        const RasterPoint p2 = Plus(v, n2, s);
        const RasterPoint sum{n1.x + n2.x, n1.y + n2.y};
        const double length = std::hypot(sum.x, sum.y);
        // The outer side of the turn is the one the offsets point away from.
        const bool outer = s * (sum.x * (d2.x - d1.x) + sum.y * (d2.y - d1.y)) < 0;
        // A line that doubles back has opposite offsets whose sum is zero; the length test keeps
        // that from being divided by and leaves the bevel.
        if (pen.join == JOIN_MITER && outer && length > 1e-9) {
            // Distance from v to the mitre's tip. For a right angle the sum is 1.414 h long, so
            // reach is 1.414 h and the mitre is kept when the limit is at least 1.414; beyond the
            // limit the join falls back to the bevel.
            const double reach = 2 * h * h / length;
            if (reach / h <= pen.miterLimit) {
                Add(out, RasterPolygon{v, p1, Plus(v, RasterPoint{sum.x / length, sum.y / length}, s * reach), p2});
                continue;
            }
        }
        Add(out, RasterPolygon{v, p1, p2});
    }
}

// Outward is a unit vector pointing away from the line. A round cap is a whole circle, half of it
// hidden under the segment, and a square cap a box reaching h further. Any other cap adds nothing,
// which leaves the end flat.
void AddCap(std::vector<RasterPolygon>& out, RasterPoint end, RasterPoint outward, double h, const ShapePen& pen) {
    if (pen.endCap == ENDCAP_ROUND) {
        Add(out, Circle(end, h));
    } else if (pen.endCap == ENDCAP_SQUARE) {
        const RasterPoint n{-outward.y * h, outward.x * h};
        const RasterPoint far = Plus(end, outward, h);
        Add(out, RasterPolygon{Plus(end, n), Plus(far, n), Plus(far, n, -1), Plus(end, n, -1)});
    }
}

ULONG BrushColor(const RasterPaint& paint, LONG x, LONG y) {
    if (!paint.brush.hatch) {
        return paint.brush.color;
    }
    // The remainder of a negative number is negative in C++, so 8 is added before the second
    // remainder: an offset of -3 gives column 5. The pattern thus repeats evenly on both sides of
    // the brush origin.
    const int col = static_cast<int>(((x - paint.brushOrigin.x) % 8 + 8) % 8);
    const int row = static_cast<int>(((y - paint.brushOrigin.y) % 8 + 8) % 8);
    const bool line = ((kHatchRows[paint.brush.hatchKind % 6][row] >> (7 - col)) & 1) != 0;
    // Pixels between the hatch lines are painted white through the ROP3, not skipped.
    return line ? paint.brush.color : kWhite;
}

// Takes x and y in page pixels. The brush is looked up with these and not with the bitmap's own
// coordinates, so a hatch keeps its phase whatever origin the bitmap has.
void Paint(SURFOBJ* bitmap, POINTL origin, LONG x, LONG y, const RasterPaint& paint) {
    const LONG bx = x - origin.x;
    const LONG by = y - origin.y;
    const ULONG d = standin::ReadBitmapColor(bitmap, bx, by);
    standin::WriteBitmapColor(bitmap, bx, by, standin::ApplyRop3(paint.rop3, BrushColor(paint, x, y), 0, d));
}

// The dots of one-pixel lines through the polylines' points, each segment
// without its end point, dashed by the style's on and off lengths.
template <typename Dot>
void WalkCosmeticLines(const std::vector<Polyline>& lines, const std::vector<LONG>& style, Dot dot) {
    long long period = 0;
    for (LONG e : style) {
        period += e;
    }
    for (const Polyline& line : lines) {
        std::vector<POINTFIX> pts = line.points;
        if (line.closed) {
            pts.push_back(pts.front());
        }
        long long step = 0;  // along the subpath, for the style
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            LONG x = pts[i].x >> 4;
            LONG y = pts[i].y >> 4;
            const LONG x2 = pts[i + 1].x >> 4;
            const LONG y2 = pts[i + 1].y >> 4;
            const LONG dx = std::abs(x2 - x);
            const LONG dy = -std::abs(y2 - y);
            const LONG sx = x < x2 ? 1 : -1;
            const LONG sy = y < y2 ? 1 : -1;
            LONG error = dx + dy;
            while (x != x2 || y != y2) {
                bool on = true;
                if (period > 0) {
                    long long at = step % period;
                    for (std::size_t k = 0; k < style.size(); ++k) {
                        if (at < style[k]) {
                            on = k % 2 == 0;
                            break;
                        }
                        at -= style[k];
                    }
                }
                if (on) {
                    dot(x, y);
                }
                ++step;
                const LONG e2 = 2 * error;
                if (e2 >= dy) {
                    error += dy;
                    x += sx;
                }
                if (e2 <= dx) {
                    error += dx;
                    y += sy;
                }
            }
        }
    }
}

}  // namespace

std::vector<Polyline> FlattenPath(const std::vector<ShapeSubpath>& path) {
    std::vector<Polyline> out;
    for (const ShapeSubpath& sub : path) {
        Polyline line;
        line.closed = sub.closed;
        line.points.push_back(sub.start);
        for (const ShapeSubpath::Part& part : sub.parts) {
            if (!part.curve) {
                line.points.insert(line.points.end(), part.points.begin(), part.points.end());
                continue;
            }
            for (std::size_t i = 0; i + 2 < part.points.size(); i += 3) {
                // A copy, since the push_back calls below can move the vector's storage.
                const POINTFIX p0 = line.points.back();
                const POINTFIX& c1 = part.points[i];
                const POINTFIX& c2 = part.points[i + 1];
                const POINTFIX& p3 = part.points[i + 2];
                const double span = std::hypot(c1.x - p0.x, c1.y - p0.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                                    std::hypot(p3.x - c2.x, p3.y - c2.y);
                // Lengths are in sixteenths, so this is about one piece for every two pixels of
                // the control polygon: a span of 320 (20 pixels) gives 11 pieces.
                const int pieces = std::clamp(static_cast<int>(span / 32) + 1, 1, 128);
                for (int k = 1; k < pieces; ++k) {
                    const double t = static_cast<double>(k) / pieces;
                    const double u = 1 - t;
                    const double x = u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x;
                    const double y = u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y;
                    line.points.push_back(POINTFIX{static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))});
                }
                // The end point is added as given, not computed, so the next part starts exactly
                // on it.
                line.points.push_back(p3);
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<RasterPolygon> StrokeOutline(const std::vector<Polyline>& lines, const ShapePen& pen) {
    std::vector<RasterPolygon> out;
    const double h = pen.width / 2;
    for (const Polyline& line : lines) {
        std::vector<RasterPoint> pts;
        for (const POINTFIX& p : line.points) {
            RasterPoint q = Pixels(p);
            // Repeated points are dropped, because a segment of zero length would divide by zero
            // when its direction is taken below.
            if (pts.empty() || std::hypot(q.x - pts.back().x, q.y - pts.back().y) > 1e-9) {
                pts.push_back(q);
            }
        }
        if (line.closed && pts.size() > 2 &&
            std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) < 1e-9) {
            pts.pop_back();
        }
        // A subpath that shrinks to one point has no direction, so only a round cap can show it,
        // as a dot.
        if (pts.size() == 1) {
            if (pen.endCap == ENDCAP_ROUND) {
                Add(out, Circle(pts[0], h));
            }
            continue;
        }
        // A closed figure with just two distinct points is stroked as an open line, with caps.
        const bool closed = line.closed && pts.size() > 2;
        const std::size_t segments = closed ? pts.size() : pts.size() - 1;
        std::vector<RasterPoint> dirs;
        for (std::size_t i = 0; i < segments; ++i) {
            const RasterPoint a = pts[i];
            const RasterPoint b = pts[(i + 1) % pts.size()];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            const RasterPoint d{(b.x - a.x) / length, (b.y - a.y) / length};
            dirs.push_back(d);
            const RasterPoint n{-d.y * h, d.x * h};
            Add(out, RasterPolygon{Plus(a, n), Plus(b, n), Plus(b, n, -1), Plus(a, n, -1)});
        }
        // Joins go at every point of a closed figure, where point 0 joins the last segment to the
        // first, but only at the inner points of an open one.
        for (std::size_t i = closed ? 0 : 1; i < (closed ? segments : pts.size() - 1); ++i) {
            const RasterPoint& in = dirs[(i + segments - 1) % segments];
            AddJoin(out, pts[i], in, dirs[i], h, pen);
        }
        if (!closed) {
            AddCap(out, pts.front(), RasterPoint{-dirs.front().x, -dirs.front().y}, h, pen);
            AddCap(out, pts.back(), dirs.back(), h, pen);
        }
    }
    return out;
}

std::vector<RECTL> PolygonSpans(const std::vector<RasterPolygon>& polygons, bool winding, const RECTL& area) {
    std::vector<RECTL> spans;
    if (area.left >= area.right || area.top >= area.bottom) {
        return spans;
    }
    // Each edge is active on the rows whose centres lie in [its top, its
    // bottom): the edges enter in the order of their first row and leave
    // after their last, so a row looks only at the edges that cross it.
    struct Edge {
        RasterPoint p;
        RasterPoint q;
        LONG first;
        LONG end;
        int direction;
    };
    auto row = [&](double y) {
        return static_cast<LONG>(
            std::clamp(std::ceil(y - 0.5), static_cast<double>(area.top), static_cast<double>(area.bottom)));
    };
    std::vector<Edge> edges;
    for (const RasterPolygon& polygon : polygons) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const RasterPoint& p = polygon[i];
            const RasterPoint& q = polygon[(i + 1) % polygon.size()];
            if (p.y == q.y) {
                continue;
            }
            const Edge edge{p, q, row(std::min(p.y, q.y)), row(std::max(p.y, q.y)), q.y > p.y ? 1 : -1};
            if (edge.first < edge.end) {
                edges.push_back(edge);
            }
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.first < b.first; });
    struct Crossing {
        double x;
        int direction;
    };
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    std::size_t next = 0;
    for (LONG y = edges.empty() ? area.bottom : edges.front().first; y < area.bottom; ++y) {
        std::erase_if(active, [y](const Edge* e) { return e->end <= y; });
        for (; next < edges.size() && edges[next].first <= y; ++next) {
            active.push_back(&edges[next]);
        }
        if (active.empty()) {
            if (next == edges.size()) {
                break;
            }
            y = edges[next].first - 1;
            continue;
        }
        const double yc = y + 0.5;
        crossings.clear();
        for (const Edge* e : active) {
            crossings.push_back({e->p.x + (yc - e->p.y) * (e->q.x - e->p.x) / (e->q.y - e->p.y), e->direction});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int inside = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            inside = winding ? inside + crossings[i].direction : inside ^ 1;
            if (inside == 0) {
                continue;
            }
            // The pixels whose centres lie in [a, b).
            auto column = [&](double x) {
                return static_cast<LONG>(
                    std::clamp(std::ceil(x - 0.5), static_cast<double>(area.left), static_cast<double>(area.right)));
            };
            const LONG from = column(crossings[i].x);
            const LONG to = column(crossings[i + 1].x);
            if (from >= to) {
                continue;
            }
            if (!spans.empty() && spans.back().top == y && spans.back().right == from) {
                spans.back().right = to;
            } else {
                spans.push_back(RECTL{from, y, to, y + 1});
            }
        }
    }
    return spans;
}

void FillPolygons(SURFOBJ* bitmap, POINTL origin, const std::vector<RasterPolygon>& polygons, bool winding,
                  const RasterPaint& paint) {
    const RECTL area{origin.x, origin.y, origin.x + bitmap->sizlBitmap.cx, origin.y + bitmap->sizlBitmap.cy};
    for (const RECTL& span : PolygonSpans(polygons, winding, area)) {
        for (LONG x = span.left; x < span.right; ++x) {
            Paint(bitmap, origin, x, span.top, paint);
        }
    }
}

void DrawCosmeticLines(SURFOBJ* bitmap, POINTL origin, const std::vector<Polyline>& lines,
                       const std::vector<LONG>& style, const RasterPaint& paint) {
    WalkCosmeticLines(lines, style, [&](LONG x, LONG y) { Paint(bitmap, origin, x, y, paint); });
}

std::vector<RECTL> CosmeticLineSpans(const std::vector<Polyline>& lines, const std::vector<LONG>& style,
                                     const RECTL& area) {
    std::vector<POINTL> dots;
    WalkCosmeticLines(lines, style, [&](LONG x, LONG y) {
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
            dots.push_back(POINTL{x, y});
        }
    });
    std::sort(dots.begin(), dots.end(),
              [](const POINTL& a, const POINTL& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<RECTL> spans;
    for (const POINTL& d : dots) {
        if (!spans.empty() && spans.back().top == d.y && spans.back().right >= d.x) {
            spans.back().right = std::max(spans.back().right, d.x + 1);
        } else {
            spans.push_back(RECTL{d.x, d.y, d.x + 1, d.y + 1});
        }
    }
    return spans;
}

bool DependsOnDestination(BYTE rop3) { return (((rop3 >> 1) & 0x55) | ((rop3 << 1) & 0xAA)) != rop3; }

// Spreads the mix's four-entry truth table over pen and destination to the eight entries of a
// ROP3, ignoring the source bit; this is why Paint can pass 0 as source. R2_COPYPEN (13) gives f =
// 12 and 0xF0, R2_XORPEN (7) gives f = 6 and 0x5A.
BYTE Rop3OfMix(MIX mix) {
    const ULONG f = ((mix & 0xFF) - 1) & 0xF;
    BYTE rop3 = 0;
    for (int i = 0; i < 8; ++i) {
        const int pen = (i >> 2) & 1;
        const int destination = i & 1;
        rop3 = static_cast<BYTE>(rop3 | (((f >> (2 * pen + destination)) & 1) << i));
    }
    return rop3;
}

}  // namespace player
