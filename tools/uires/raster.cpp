/*
 * Draws shapes and digit text into an in-memory grid of RGB pixels, with a parallel grid of flags
 * for what has been drawn. The shape and text methods reduce their figures to single pixels and
 * hand each one to plot(), directly or through another primitive. That makes plot() the one place
 * where clipping happens and where colour and flag change together. Later drawing replaces earlier
 * colours, so call order decides what stays visible, while a flag once set is not cleared.
 */
#include "raster.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>

namespace uires {

namespace {

struct Glyph {
    char ch;
    std::array<const char*, 7> rows;  // '#' is ink; the small font uses 5 rows
};

constexpr Glyph kLarge[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
};

// Each row is three characters wide, which the advance of 4 in text() and text_width() relies on;
// a wider glyph would touch its neighbour.
constexpr Glyph kSmall[] = {
    {'0', {"###", "# #", "# #", "# #", "###", "", ""}}, {'1', {" # ", "## ", " # ", " # ", "###", "", ""}},
    {'2', {"## ", "  #", " # ", "#  ", "###", "", ""}}, {'3', {"## ", "  #", " # ", "  #", "## ", "", ""}},
    {'4', {"# #", "# #", "###", "  #", "  #", "", ""}}, {'5', {"###", "#  ", "## ", "  #", "## ", "", ""}},
    {'6', {" ##", "#  ", "###", "# #", "###", "", ""}}, {'7', {"###", "  #", " # ", " # ", " # ", "", ""}},
    {'8', {"###", "# #", "###", "# #", "###", "", ""}}, {'9', {"###", "# #", "###", "  #", "## ", "", ""}},
};

// A linear search is enough for ten entries. There is no fallback shape: an unknown character
// throws, and whatever text() drew before it stays on the surface.
const Glyph& glyph(char ch, bool small) {
    for (const Glyph& g : small ? std::span<const Glyph>(kSmall) : std::span<const Glyph>(kLarge))
        if (g.ch == ch) return g;
    throw std::invalid_argument(std::string("no glyph for '") + ch + "'");
}

}  // namespace

// painted_ takes its size from pixels_, so pixels_ must stay declared before it in the class. The
// background leaves the flags at 0 and so does not count as drawn.
Raster::Raster(int width, int height, Rgb background)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background),
      painted_(pixels_.size(), 0) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("empty raster");
}

Rgb Raster::at(int x, int y) const {
    // Only the flat index is checked, so callers must keep x within the row: on a surface 10 wide,
    // at(10, 0) gives the pixel at (0, 1).
    return pixels_.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x));
}

bool Raster::painted(int x, int y) const {
    return painted_.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) !=
           0;
}

void Raster::plot(int x, int y, Rgb c) {
    // This test must precede the index calculation, where a negative coordinate would turn into a
    // huge unsigned value.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    pixels_[i] = c;
    // Set even if c equals the background colour, so the mask can tell a drawn pixel from an
    // untouched one.
    painted_[i] = 1;
}

void Raster::fill(Rect r, Rgb c) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) plot(x, y, c);
}

void Raster::frame(Rect r, Rgb c) {
    // hline() and vline() sort their ends, so a width of 0 would otherwise still draw two columns,
    // x - 1 and x.
    if (r.w <= 0 || r.h <= 0) return;
    hline(r.x, r.x + r.w - 1, r.y, c);
    hline(r.x, r.x + r.w - 1, r.y + r.h - 1, c);
    vline(r.x, r.y, r.y + r.h - 1, c);
    vline(r.x + r.w - 1, r.y, r.y + r.h - 1, c);
}

void Raster::box(Rect r, Rgb fill_colour, Rgb edge) {
    fill(r, fill_colour);
    frame(r, edge);
}

void Raster::hline(int x0, int x1, int y, Rgb c) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) plot(x, y, c);
}

void Raster::vline(int x, int y0, int y1, Rgb c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) plot(x, y, c);
}

void Raster::line(int x0, int y0, int x1, int y1, Rgb c, int thickness) {
    // Bresenham; a thick line stamps a square at every step.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // An even thickness puts its extra pixel to the right and below: 2 gives offsets 0 to 1, 3
    // gives -1 to 1, 4 gives -1 to 2.
    const int lo = -(thickness - 1) / 2, hi = thickness / 2;
    int err = dx + dy;
    for (;;) {
        for (int oy = lo; oy <= hi; ++oy)
            for (int ox = lo; ox <= hi; ++ox) plot(x0 + ox, y0 + oy, c);
        if (x0 == x1 && y0 == y1) break;
        // Both tests use the error from before this step, so x and y can advance together. From
        // (0, 0) to (3, 1) the error starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3,
        // 1).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Raster::dashed_frame(Rect r, Rgb c, int dash, int gap) {
    // The dash pattern runs on around the corners so that they stay closed.
    const int period = dash + gap;
    int step = 0;
    auto dot = [&](int x, int y) {
        // The step counts in gaps too, which keeps the pattern in phase. dash + gap must not be 0,
        // as it is the divisor.
        if (step++ % period < dash) plot(x, y, c);
    };
    // Each side stops one pixel short and leaves that corner to the next side, so no corner is
    // counted twice. A 4 by 3 frame takes 3 + 2 + 3 + 2 = 10 steps.
    for (int x = r.x; x < r.x + r.w - 1; ++x) dot(x, r.y);
    for (int y = r.y; y < r.y + r.h - 1; ++y) dot(r.x + r.w - 1, y);
    for (int x = r.x + r.w - 1; x > r.x; --x) dot(x, r.y + r.h - 1);
    for (int y = r.y + r.h - 1; y > r.y; --y) dot(r.x, y);
}

// The limit r * r + r is close to (r + 0.5) squared, which rounds the outline better than r * r.
// For radius 2 it is 6, so offset (2, 1) with 5 is inside and (2, 2) with 8 is not.
void Raster::disc(int cx, int cy, int radius, Rgb c) {
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius + radius) plot(cx + x, cy + y, c);
}

void Raster::ring(int cx, int cy, int radius, Rgb c) {
    const int outer = radius * radius + radius;
    // This is the limit disc() uses for radius - 1, so a ring fits around that smaller disc
    // without gap or overlap. Radius 0 draws nothing.
    const int inner = (radius - 1) * (radius - 1) + (radius - 1);
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x) {
            const int d = x * x + y * y;
            if (d <= outer && d > inner) plot(cx + x, cy + y, c);
        }
}

void Raster::polygon(const std::vector<std::pair<int, int>>& points, Rgb c) {
    // Even-odd fill sampled at pixel centres, so that shared edges of
    // neighbouring polygons are drawn once.
    if (points.size() < 3) return;
    int top = points[0].second, bottom = top;
    for (const auto& p : points) {
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    for (int y = top; y <= bottom; ++y) {
        const double sy = y + 0.5;
        std::vector<double> xs;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [ax, ay] = points[i];
            // The modulo joins the last point to the first, so callers need not repeat the
            // starting point.
            const auto [bx, by] = points[(i + 1) % points.size()];
            // Horizontal edges fail both halves of this test, which also keeps the division below
            // from dividing by zero.
            if ((ay <= sy && by > sy) || (by <= sy && ay > sy))
                xs.push_back(ax + (sy - ay) * (bx - ax) / static_cast<double>(by - ay));
        }
        // Crossings arrive in edge order; the fill needs them left to right to pair each entry
        // with its exit. Corners (2, 1) and (5, 4) of a square fill x 2 to 4 and y 1 to 3, so
        // unlike hline() the far side is left out.
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = static_cast<int>(xs[i] + 0.5); x + 0.5 < xs[i + 1]; ++x) plot(x, y, c);
    }
}

void Raster::text(int x, int y, std::string_view s, Rgb c, bool small) {
    const int advance = small ? 4 : 6;
    for (char ch : s) {
        if (ch != ' ') {
            const Glyph& g = glyph(ch, small);
            for (int row = 0; row < text_height(small); ++row)
                for (int col = 0; g.rows[static_cast<std::size_t>(row)][col] != '\0'; ++col)
                    if (g.rows[static_cast<std::size_t>(row)][col] == '#') plot(x + col, y + row, c);
        }
        x += advance;
    }
}

int Raster::text_width(std::string_view s, bool small) {
    if (s.empty()) return 0;
    // The last character has no gap after it, hence the - 1: two large digits take 11 pixels, two
    // small ones 7.
    return static_cast<int>(s.size()) * (small ? 4 : 6) - 1;
}

int Raster::text_height(bool small) { return small ? 5 : 7; }

}  // namespace uires
