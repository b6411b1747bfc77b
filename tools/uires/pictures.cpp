/*
 * Draws the bitmaps and icons of the settings dialogs from code and returns them with their file
 * names and colour depths. Small helpers for sheets, text lines, bindings, staples and cassettes
 * paint onto a Raster; later shapes cover earlier ones, so the order of the calls decides what is
 * in front. The two functions at the end pair each drawing with a resource id, often computed from
 * loop counters, so the order of a table there is part of the result. The depth given with a
 * bitmap must offer each colour used in it, since encode_bmp throws on a colour outside its
 * palette.
 */
#include "pictures.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace uires {

namespace {

constexpr Rgb kInk = vga::black;
constexpr Rgb kPaper = vga::white;
constexpr Rgb kFace = vga::silver;     // the dialog face behind page pictures
constexpr Rgb kHighlight = vga::cyan;  // chosen option parts
// 64 is neither a multiple of 51 nor of the form 8 + 10i, so neither the cube nor the greys of
// palette8 contain this colour. Pictures that use it have to be added with 24 bits.
constexpr Rgb kStaple{64, 64, 64};     // 24-bit only

enum class Edge { left, right, top, bottom };

std::string bitmap_file(int id) { return "bitmap_" + std::to_string(id) + ".bmp"; }
std::string icon_file(int id) { return "icon_" + std::to_string(id) + ".ico"; }

// A sheet of paper with a one-pixel shadow on the right and at the bottom.
void sheet(Raster& r, Rect s, Rgb shadow = vga::grey) {
    // The shadow lies outside s, so a sheet covers one column and one row more than its rectangle.
    // Both strips start one pixel in, which leaves the top-right and bottom-left corners open and
    // makes the sheet look raised.
    r.fill({s.x + 1, s.y + s.h, s.w, 1}, shadow);
    r.fill({s.x + s.w, s.y + 1, 1, s.h}, shadow);
    r.box(s, kPaper, kInk);
}

// Grey lines of text inside a page.
void text_lines(Raster& r, Rect inner, Rgb c, int spacing = 3) {
    // The spacing has to be positive, as it is both the step and a divisor. An area with no height
    // gets no lines.
    for (int y = inner.y; y < inner.y + inner.h; y += spacing) {
        // Every fourth line is shorter, as at the end of a paragraph.
        const int row = (y - inner.y) / spacing;
        // With a width of 14 and a height of 12 at spacing 3, the lines fall at offsets 0, 3, 6
        // and 9, and the last one is 14 * 3 / 5 = 8 pixels long.
        const int w = row % 4 == 3 ? inner.w * 3 / 5 : inner.w;
        r.hline(inner.x, inner.x + w - 1, y, c);
    }
}

// A sheet divided into cols x rows logical pages, each with its page number.
void numbered_sheet(Raster& r, Rect s, int cols, int rows, const std::vector<int>& numbers) {
    // The numbers are read row by row from the top left, and there must be at least cols * rows of
    // them.
    sheet(r, s);
    const int gap = 2, margin = 3;
    // Cells share what the margins and gaps leave, rounded down; spare pixels end up at the right
    // and bottom. A 48 x 68 picture with 2 x 2 pages has a 45 x 65 sheet, so a cell is (45 - 6 -
    // 2) / 2 = 18 wide and (65 - 6 - 2) / 2 = 28 high.
    const int cw = (s.w - 2 * margin - gap * (cols - 1)) / cols;
    const int ch = (s.h - 2 * margin - gap * (rows - 1)) / rows;
    // Cells too tight for the normal digits switch to the small ones, for the whole sheet at once,
    // so that all its numbers have the same size.
    const bool small = cw < 9 || ch < 11;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            const Rect cell{s.x + margin + col * (cw + gap), s.y + margin + row * (ch + gap), cw, ch};
            r.frame(cell, vga::grey);
            const std::string label = std::to_string(numbers[static_cast<std::size_t>(row * cols + col)]);
            // The + 1 rounds the left and top space up: five spare pixels become three before the
            // label and two after it.
            r.text(cell.x + (cell.w - Raster::text_width(label, small) + 1) / 2,
                   cell.y + (cell.h - Raster::text_height(small) + 1) / 2, label, vga::navy, small);
        }
}

Raster page_order(int w, int h, int cols, int rows, const std::vector<int>& numbers) {
    Raster r(w, h, kFace);
    // Taking 3 off leaves one pixel of face colour on every side once the shadow is counted: at
    // width 48 the sheet covers 1 to 45, the shadow 46, and column 47 stays free.
    numbered_sheet(r, {1, 1, w - 3, h - 3}, cols, rows, numbers);
    return r;
}

// A page drawn with a binding strip and rings along one edge.
void bound_page(Raster& r, Rect p, Edge edge, Rgb strip) {
    // The sheet comes first because the strip lies on top of it, inside the page rectangle, and
    // replaces the page outline along that edge.
    sheet(r, p);
    const bool vertical = edge == Edge::left || edge == Edge::right;
    Rect band{};
    switch (edge) {
        case Edge::left:
            band = {p.x, p.y, 4, p.h};
            break;
        case Edge::right:
            band = {p.x + p.w - 4, p.y, 4, p.h};
            break;
        case Edge::top:
            band = {p.x, p.y, p.w, 4};
            break;
        case Edge::bottom:
            band = {p.x, p.y + p.h - 4, p.w, 4};
            break;
    }
    r.box(band, strip, kInk);
    const int length = vertical ? p.h : p.w;
    // The rings sit five pixels apart and keep clear of both ends of the strip. A length of 26
    // gives rings at 4, 9, 14 and 19. Each is two pixels long, which is what the ink outline
    // leaves of the four-pixel strip.
    for (int t = 4; t < length - 3; t += 5) {
        if (vertical)
            r.hline(band.x + 1, band.x + 2, p.y + t, kPaper);
        else
            r.vline(band.x + t, band.y + 1, band.y + 2, kPaper);
    }
    // Text stays 3 pixels inside the page, and the switch adds 3 more on the bound side. It
    // therefore starts 6 pixels from that edge, two clear of the strip.
    Rect inner{p.x + 3, p.y + 3, p.w - 6, p.h - 6};
    switch (edge) {
        case Edge::left:
            inner.x += 3;
            inner.w -= 3;
            break;
        case Edge::right:
            inner.w -= 3;
            break;
        case Edge::top:
            inner.y += 3;
            inner.h -= 3;
            break;
        case Edge::bottom:
            inner.h -= 3;
            break;
    }
    text_lines(r, inner, vga::grey);
}

// Staples: a short heavy bar, slanted across a corner or along an edge.
void corner_staple(Raster& r, Rect p, Edge vertical_side, Edge horizontal_side, Rgb c) {
    // The first edge must be left or right and the second top or bottom. Anything other than left
    // counts as right and anything other than top as bottom, so swapped arguments would land in
    // the bottom-right corner.
    const bool left = vertical_side == Edge::left, top = horizontal_side == Edge::top;
    // The end points are mirrored for each corner so that the staple cuts across it. On the page
    // {2, 2, 26, 34} the top-left staple runs from (5, 9) to (9, 5), the bottom-right one from
    // (24, 28) to (20, 32).
    const int x0 = left ? p.x + 3 : p.x + p.w - 4, y0 = top ? p.y + 7 : p.y + p.h - 8;
    const int x1 = left ? p.x + 7 : p.x + p.w - 8, y1 = top ? p.y + 3 : p.y + p.h - 4;
    r.line(x0, y0, x1, y1, c, 2);
}

void edge_staples(Raster& r, Rect p, Edge edge, Rgb c) {
    // The staples are centred at one third and two thirds of the edge; the - 3 is half their
    // length of 6. On a page 34 high that starts at y = 2, they begin at 10 and 21. Far edges use
    // - 5 because the bar is 2 thick and must leave 3 pixels clear, as on the near side.
    for (int k = 1; k <= 2; ++k) {
        switch (edge) {
            case Edge::left:
            case Edge::right: {
                const int x = edge == Edge::left ? p.x + 3 : p.x + p.w - 5;
                const int y = p.y + p.h * k / 3 - 3;
                r.fill({x, y, 2, 6}, c);
                break;
            }
            case Edge::top:
            case Edge::bottom: {
                const int y = edge == Edge::top ? p.y + 3 : p.y + p.h - 5;
                const int x = p.x + p.w * k / 3 - 3;
                r.fill({x, y, 6, 2}, c);
                break;
            }
        }
    }
}

void punch_holes(Raster& r, Rect p, Edge edge, int holes) {
    for (int k = 1; k <= holes; ++k) {
        // Dividing by holes + 1 gives equal gaps, the ends included. Three holes on a page 34 high
        // from y = 2 fall at 10, 19 and 27. Only one of the two values is used, depending on the
        // edge.
        const int along_v = p.y + p.h * k / (holes + 1);
        const int along_h = p.x + p.w * k / (holes + 1);
        switch (edge) {
            case Edge::left:
                r.disc(p.x + 4, along_v, 2, kInk);
                break;
            case Edge::right:
                r.disc(p.x + p.w - 5, along_v, 2, kInk);
                break;
            case Edge::top:
                r.disc(along_h, p.y + 4, 2, kInk);
                break;
            case Edge::bottom:
                r.disc(along_h, p.y + p.h - 5, 2, kInk);
                break;
        }
    }
}

// The text area of a small page picture, kept clear of staples and holes.
Rect page_text_area(Rect p) { return {p.x + 8, p.y + 8, p.w - 16, p.h - 15}; }

// The page plus its shadow leaves two pixels of face colour on every side: for a width of 31 the
// page covers 2 to 27 and the shadow 28.
Rect small_page(int w, int h) { return {2, 2, w - 5, h - 5}; }

// The desktop printer in front view. Its parts sit at fixed places, so that
// the pictures of the option combinations line up when the user switches.
struct PrinterOptions {
    // draw_bitmaps sets these by name, and C++ requires such initialisers in the order of
    // declaration, so moving a member means changing that call as well.
    bool finisher = false;
    bool bypass_open = false;
    bool second_cassette = false;
};

void cassette(Raster& r, Rect c, Rgb body) {
    r.box(c, body, kInk);
    // The handle is 16 x 3 and centred from the rectangle, so it follows cassettes of any size:
    // for {20, 92, 80, 14} it starts at (52, 98).
    r.box({c.x + c.w / 2 - 8, c.y + c.h / 2 - 1, 16, 3}, vga::grey, kInk);
}

void option_printer(Raster& r, PrinterOptions o) {
    const Rect body{20, 42, 80, 50};
    if (o.finisher) {
        r.box({28, 18, 64, 24}, kHighlight, kInk);
        r.fill({34, 25, 52, 3}, kInk);         // exit slot
        r.box({12, 27, 18, 3}, kPaper, kInk);  // its tray
        r.polygon({{12, 27}, {28, 22}, {28, 25}, {12, 30}}, kPaper);
        r.line(12, 27, 28, 22, kInk);
    }
    r.box(body, vga::silver, kInk);
    r.box({30, 46, 44, 7}, vga::grey, kInk);  // output tray on top
    r.fill({34, 47, 36, 4}, kPaper);
    r.box({78, 46, 16, 8}, vga::navy, kInk);  // control panel
    r.plot(91, 48, vga::lime);
    r.hline(21, 98, 62, vga::grey);  // front cover
    cassette(r, {20, 92, 80, 14}, vga::silver);
    if (o.second_cassette) cassette(r, {20, 106, 80, 14}, kHighlight);
    // The feet go under the lowest cassette, at 92 + 14 = 106 with one and 106 + 14 = 120 with
    // two. The body itself does not move, so the picture only grows downwards.
    const int floor = o.second_cassette ? 120 : 106;
    r.fill({24, floor, 6, 3}, kInk);
    r.fill({90, floor, 6, 3}, kInk);
    if (o.bypass_open) {
        // Open or closed, the tray is hinged at x = 100, the first column to the right of the
        // body. Open, it reaches x = 117, which still fits the 120-pixel width that draw_bitmaps
        // uses.
        r.polygon({{100, 70}, {117, 80}, {117, 84}, {100, 75}}, kHighlight);
        r.line(100, 70, 117, 80, kInk);
        r.line(100, 75, 117, 84, kInk);
        r.vline(117, 80, 84, kInk);
        r.line(102, 69, 113, 75, kPaper, 2);  // paper on the tray
    } else {
        r.box({100, 64, 4, 22}, vga::silver, kInk);
    }
}

// Has its own coordinates and a larger body than option_printer, so a change to the one does not
// carry over to the other.
Raster desktop_printer() {
    Raster r(150, 150, kPaper);
    const Rect body{25, 45, 100, 60};
    r.box(body, vga::silver, kInk);
    r.box({35, 49, 62, 10}, kHighlight, kInk);  // the output tray, highlighted
    r.fill({40, 51, 52, 5}, kPaper);
    // An area 3 high at spacing 2 gives two lines, at y = 52 and 54, both on the paper filled in
    // just before.
    text_lines(r, {43, 52, 46, 3}, vga::grey, 2);
    r.box({102, 49, 18, 10}, vga::navy, kInk);  // control panel
    r.plot(117, 52, vga::lime);
    r.plot(117, 55, vga::yellow);
    r.hline(26, 123, 68, vga::grey);
    r.box({125, 70, 4, 26}, vga::silver, kInk);  // closed bypass tray
    cassette(r, {25, 105, 100, 16}, vga::silver);
    cassette(r, {25, 121, 100, 16}, vga::silver);
    r.fill({30, 137, 8, 3}, kInk);
    r.fill({112, 137, 8, 3}, kInk);
    return r;
}

// The units are stacked without gaps: each starts where the one above ends, at 14, 22, 44, 60,
// 116, 132 and 148. Changing one height means moving everything below it, down to the castors at
// 183.
Raster scanner_machine() {
    Raster r(114, 195, kPaper);
    r.box({12, 14, 90, 8}, vga::silver, kInk);   // document cover
    r.box({12, 22, 90, 22}, vga::silver, kInk);  // scanner unit
    r.box({20, 26, 30, 6}, vga::navy, kInk);     // control panel
    r.plot(46, 28, vga::lime);
    r.fill({13, 44, 88, 16}, vga::grey);  // output space under the scanner
    r.frame({12, 44, 90, 16}, kInk);
    r.fill({26, 52, 50, 5}, kPaper);
    r.box({12, 60, 90, 56}, vga::silver, kInk);  // printer
    r.hline(13, 100, 80, vga::grey);
    cassette(r, {12, 116, 90, 16}, vga::silver);
    cassette(r, {12, 132, 90, 16}, vga::silver);
    r.box({16, 148, 82, 32}, vga::grey, kInk);  // stand
    r.disc(24, 183, 3, kInk);
    r.disc(90, 183, 3, kInk);
    return r;
}

Raster printable_area() {
    Raster r(96, 96, kFace);
    sheet(r, {14, 4, 67, 87});
    // The dashed frame is inset by 6 pixels on all four sides: 67 - 12 = 55 and 87 - 12 = 75.
    r.dashed_frame({20, 10, 55, 75}, vga::blue, 3, 2);
    return r;
}

Raster nup_borders(bool joined) {
    Raster r(64, 64, kFace);
    const Rect s{4, 2, 55, 59};
    sheet(r, s);
    if (joined) {
        // Both variants cover the same area, columns 8 to 54 and rows 6 to 56. Joined pages share
        // the lines through the middle, at column and row 31; separate pages are 22 x 24 with
        // three pixels between them.
        const Rect grid{8, 6, 47, 51};
        r.frame(grid, kInk);
        r.vline(grid.x + grid.w / 2, grid.y, grid.y + grid.h - 1, kInk);
        r.hline(grid.x, grid.x + grid.w - 1, grid.y + grid.h / 2, kInk);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                text_lines(r, {grid.x + 4 + col * 23, grid.y + 4 + row * 25, 15, 17}, vga::grey);
    } else {
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                const Rect page{8 + col * 25, 6 + row * 27, 22, 24};
                r.frame(page, kInk);
                text_lines(r, {page.x + 4, page.y + 4, page.w - 8, page.h - 7}, vga::grey);
            }
    }
    return r;
}

// An id without a case of its own gets the picture of 218, with no error. A new part therefore
// needs its case here before its id joins the list in draw_bitmaps. The size of the picture
// depends on the part.
Raster option_part(int id) {
    switch (id) {
        case 207: {  // one-cassette unit
            Raster r(75, 22, kPaper);
            cassette(r, {1, 1, 73, 17}, vga::silver);
            r.fill({5, 18, 5, 3}, kInk);
            r.fill({65, 18, 5, 3}, kInk);
            return r;
        }
        case 209: {  // two-cassette unit
            Raster r(75, 41, kPaper);
            cassette(r, {1, 1, 73, 18}, vga::silver);
            cassette(r, {1, 19, 73, 18}, vga::silver);
            r.fill({5, 37, 5, 3}, kInk);
            r.fill({65, 37, 5, 3}, kInk);
            return r;
        }
        case 210: {  // bypass tray flap, seen from the side
            Raster r(12, 26, kPaper);
            r.polygon({{1, 1}, {5, 1}, {10, 24}, {6, 24}}, vga::silver);
            r.line(1, 1, 6, 24, kInk);
            r.line(5, 1, 10, 24, kInk);
            r.hline(1, 5, 1, kInk);
            r.hline(6, 10, 24, kInk);
            return r;
        }
        case 208: {  // cassette stopper
            Raster r(13, 6, kPaper);
            r.box({1, 1, 11, 4}, vga::grey, kInk);
            return r;
        }
        default: {  // 218: side unit with its paper path
            Raster r(56, 29, kPaper);
            r.box({2, 3, 36, 24}, vga::silver, kInk);
            r.box({38, 9, 16, 3}, vga::silver, kInk);  // its tray
            // Paper path, from the printer on the left out to the tray.
            r.hline(3, 26, 21, vga::red);
            // The path rises to row 8 because the top of the tray is at 9, so the sheet is seen to
            // come out just above it.
            r.vline(26, 8, 21, vga::red);
            r.hline(26, 46, 8, vga::red);
            r.line(44, 6, 46, 8, vga::red);
            r.line(44, 10, 46, 8, vga::red);
            return r;
        }
    }
}

// Four copies of a two-page document, side by side.
Raster copies(const std::array<int, 4>& order) {
    Raster r(45, 25, kFace);
    for (int k = 0; k < 4; ++k) {
        // A page is 10 wide and its shadow one more, so a step of 11 puts the pages edge to edge;
        // the last shadow falls on column 44, the last of the picture.
        const int x = 1 + k * 11;
        const Rect p{x, 2, 10, 15};
        sheet(r, p);
        r.text(x + 4, 7, std::to_string(order[static_cast<std::size_t>(k)]), vga::navy, true);
    }
    // Brackets under the sets that leave the printer together.
    const bool collated = order[1] == 2;
    for (int set = 0; set < 2; ++set) {
        // A bracket spans two neighbouring pages, 1 to 21 and 23 to 43. With 1, 2, 1, 2 the pair
        // is a complete document and the bracket blue; with 1, 1, 2, 2 it is two copies of one
        // page and maroon.
        const int x0 = 1 + set * 22, x1 = x0 + 20;
        r.hline(x0 + 1, x1, 21, collated ? vga::blue : vga::maroon);
        r.vline(x0 + 1, 19, 21, collated ? vga::blue : vga::maroon);
        r.vline(x1, 19, 21, collated ? vga::blue : vga::maroon);
    }
    return r;
}

// A stack of sheets seen from above the front; shifted stacking offsets every
// other set.
Raster stacking(bool shifted) {
    Raster r(32, 32, kFace);
    // Drawn from the bottom sheet up, so that each covers most of the one below and leaves its
    // front edge visible. Shifted sets move 5 to the right, where their far corner reaches column
    // 31, the last one.
    for (int k = 0; k < 5; ++k) {
        const int y = 25 - k * 4;
        const int x = 2 + (shifted && k % 2 == 1 ? 5 : 0);
        const std::vector<std::pair<int, int>> outline{{x + 4, y}, {x + 24, y}, {x + 20, y + 5}, {x, y + 5}};
        r.polygon(outline, k % 2 == 1 && shifted ? shade::cream : kPaper);
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const auto [ax, ay] = outline[i];
            // The modulo joins the last corner back to the first and closes the outline.
            const auto [bx, by] = outline[(i + 1) % outline.size()];
            r.line(ax, ay, bx, by, kInk);
        }
    }
    return r;
}

Raster criss_cross(bool crossed) {
    Raster r(25, 24, kFace);
    for (int k = 0; k < 3; ++k) {
        const bool turned = crossed && k % 2 == 1;
        // Only the middle sheet is turned. Upright sheets are centred on column 12, 6 + 6, and the
        // turned one as well, 2 + 10, so they cross in the middle. Each sheet sits two rows higher
        // than the one below.
        const Rect s = turned ? Rect{2, 8 - k * 2 + 4, 20, 10} : Rect{6, 4 - k * 2 + 4, 12, 16};
        r.box(s, k % 2 == 1 ? shade::sky : kPaper, kInk);
    }
    return r;
}

Raster booklet(bool stacked, bool opens_left) {
    Raster r(50, 50, kFace);
    if (stacked) {
        // Three printed sheets waiting to be folded at the dashed line; the
        // outer sheet carries the last and the first page.
        for (int k = 2; k >= 0; --k) {
            const Rect s{3 + k * 3, 11 - k * 3, 38, 26};
            sheet(r, s);
            for (int y = s.y + 2; y < s.y + s.h - 2; y += 3) r.plot(s.x + s.w / 2, y, vga::grey);
        }
        const Rect top{3, 11, 38, 26};
        r.text(top.x + 7, top.y + 10, opens_left ? "4" : "1", vga::navy);
        r.text(top.x + 26, top.y + 10, opens_left ? "1" : "4", vga::navy);
    } else {
        // The folded booklet, with its spine on the side it opens from.
        const Rect cover{12, 6, 26, 36};
        // The inner sheets show on the side away from the spine, so the offset changes sign with
        // the opening side. They are drawn first, the furthest one before the other, so that the
        // cover lies on top.
        for (int k = 2; k >= 1; --k)
            sheet(r, {cover.x + (opens_left ? k : -k), cover.y + k, cover.w, cover.h}, vga::grey);
        sheet(r, cover);
        const int spine = opens_left ? cover.x : cover.x + cover.w - 3;
        r.box({spine, cover.y, 3, cover.h}, shade::slate, kInk);
        r.text(cover.x + 10, cover.y + 14, "1", vga::navy);
        // Arrow: the direction in which the cover turns.
        const int y = 46, x0 = opens_left ? 18 : 32, x1 = opens_left ? 32 : 18;
        // The barbs start two pixels behind the tip, which is to the left of it when the arrow
        // points right and to the right when it points left.
        const int head = opens_left ? -2 : 2;
        r.hline(x0, x1, y, vga::red);
        r.line(x1 + head, y - 2, x1, y, vga::red);
        r.line(x1 + head, y + 2, x1, y, vga::red);
    }
    return r;
}

// Icons start on a transparent surface: anything left undrawn lets the screen
// show through.
Raster icon_surface() { return Raster(32, 32, vga::black); }

// The letter R in a 16 x 18 cell, as strokes of the given width.
void letter_r(Raster& r, int x, int y, Rgb c, int width) {
    // One stroke for the stem, five for the bowl, the last for the leg. The end points span 12 x
    // 18 pixels, and wider strokes need room beyond that.
    r.line(x, y, x, y + 17, c, width);
    r.line(x, y, x + 8, y, c, width);
    r.line(x + 8, y, x + 11, y + 3, c, width);
    r.line(x + 11, y + 3, x + 11, y + 5, c, width);
    r.line(x + 11, y + 5, x + 8, y + 8, c, width);
    r.line(x + 8, y + 8, x, y + 8, c, width);
    r.line(x + 5, y + 8, x + 11, y + 17, c, width);
}

enum class RStyle { regular, bold, shadowed, light, outline, bold_shadowed, outline_shadowed };

Raster r_icon(RStyle style) {
    Raster r = icon_surface();
    sheet(r, {4, 1, 23, 29});
    const int x = 9, y = 6;
    const bool shadow =
        style == RStyle::shadowed || style == RStyle::bold_shadowed || style == RStyle::outline_shadowed;
    const bool heavy = style == RStyle::bold || style == RStyle::bold_shadowed || style == RStyle::outline ||
                       style == RStyle::outline_shadowed;
    // The outline styles count as heavy because their inside is left as paper: a stroke three
    // pixels wide still has a middle once both borders are inked, a thinner one would be solid.
    const int width = style == RStyle::light ? 1 : heavy ? 3 : 2;
    // The shadow has to come before the letter, which then covers all but the part showing to the
    // right and below.
    if (shadow) letter_r(r, x + 2, y + 2, vga::grey, width);
    if (style == RStyle::outline || style == RStyle::outline_shadowed) {
        // The letter goes onto a scratch surface first, so that painted() tells its pixels apart
        // from the sheet already drawn on the icon. The colours used there do not matter.
        Raster mask(32, 32, vga::black);
        letter_r(mask, x, y, vga::white, width);
        // Stays one pixel inside the surface because the test looks at the four neighbours. A
        // letter pixel with an unpainted neighbour becomes ink, any other paper, which also hides
        // the shadow inside the strokes.
        for (int py = 1; py < 31; ++py)
            for (int px = 1; px < 31; ++px) {
                if (!mask.painted(px, py)) continue;
                const bool edge = !mask.painted(px - 1, py) || !mask.painted(px + 1, py) || !mask.painted(px, py - 1) ||
                                  !mask.painted(px, py + 1);
                r.plot(px, py, edge ? kInk : kPaper);
            }
    } else {
        letter_r(r, x, y, style == RStyle::light ? vga::grey : kInk, width);
    }
    return r;
}

// A page with its top-right corner folded over.
void icon_page(Raster& r, Rect p) {
    const int right = p.x + p.w - 1, bottom = p.y + p.h - 1, fold = 5;
    const std::vector<std::pair<int, int>> outline{
        {p.x, p.y}, {right - fold, p.y}, {right, p.y + fold}, {right, bottom}, {p.x, bottom}};
    // Paper is filled one pixel further right and down than the outline, so the ink lines have to
    // follow it. The fold comes after both and gets its own two edges.
    r.polygon(
        {{p.x, p.y}, {right - fold + 1, p.y}, {right + 1, p.y + fold}, {right + 1, bottom + 1}, {p.x, bottom + 1}},
        kPaper);
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto [ax, ay] = outline[i];
        const auto [bx, by] = outline[(i + 1) % outline.size()];
        r.line(ax, ay, bx, by, kInk);
    }
    r.polygon({{right - fold, p.y + 1}, {right, p.y + fold + 1}, {right - fold, p.y + fold + 1}}, vga::silver);
    r.vline(right - fold, p.y, p.y + fold, kInk);
    r.hline(right - fold, right, p.y + fold, kInk);
    text_lines(r, {p.x + 3, p.y + fold + 3, p.w - 6, p.h - fold - 5}, vga::navy, 3);
}

Raster icon_stack(bool shifted) {
    Raster r = icon_surface();
    for (int k = 3; k >= 0; --k) {
        // Counts from the back, so k = 0 is the front sheet at the top left and the only one with
        // dark text. Shifted, every other sheet moves by 4; otherwise each is 2 further right than
        // the one in front.
        const int dx = shifted ? (k % 2 == 0 ? 0 : 4) : k * 2;
        sheet(r, {3 + dx, 2 + k * 3, 20, 17});
        text_lines(r, {6 + dx, 5 + k * 3, 14, 12}, k == 0 ? vga::navy : vga::silver, 3);
    }
    return r;
}

Raster icon_bound(bool portrait, Edge edge) {
    Raster r = icon_surface();
    const Rect back = portrait ? Rect{9, 1, 19, 26} : Rect{5, 5, 25, 19};
    const Rect front = portrait ? Rect{4, 4, 19, 26} : Rect{1, 9, 25, 19};
    sheet(r, back);
    // The plain sheet behind shows above and to the right, so the bound page has to be drawn
    // second. The strip is vga::blue since icons have only the 16 colours; the bitmaps use
    // shade::slate and are written with 8 or 24 bits.
    bound_page(r, front, edge, vga::blue);
    return r;
}

Raster icon_document(bool portrait, bool small) {
    Raster r = icon_surface();
    Rect p = portrait ? Rect{5, 1, 21, 29} : Rect{1, 5, 29, 21};
    if (small) p = portrait ? Rect{8, 6, 15, 20} : Rect{6, 8, 20, 15};
    icon_page(r, p);
    return r;
}

Raster icon_stamp() {
    Raster r = icon_surface();
    icon_page(r, {5, 1, 21, 29});
    // Two rings of neighbouring radius give a line two pixels thick, matched by the double bar
    // across the middle.
    r.ring(15, 17, 7, vga::red);
    r.ring(15, 17, 6, vga::red);
    r.hline(11, 19, 17, vga::red);
    r.hline(11, 19, 18, vga::red);
    return r;
}

Raster icon_copies(const std::array<int, 4>& order) {
    Raster r = icon_surface();
    for (int k = 0; k < 4; ++k) {
        // Each page covers the one before from 6 across and 4 down, so the
        // numbers sit in the top-left corner to stay visible.
        const Rect p{1 + k * 6, 2 + k * 4, 14, 18};
        sheet(r, p);
        r.text(p.x + 2, p.y + 2, std::to_string(order[static_cast<std::size_t>(k)]), vga::navy, true);
    }
    return r;
}

}  // namespace

// The file names have to be unique, because main writes all of them to one folder and a later
// picture would replace an earlier one.
std::vector<Picture> draw_bitmaps() {
    std::vector<Picture> out;
    auto add = [&](std::string file, int bits, Raster image) {
        out.push_back({std::move(file), bits, std::move(image)});
    };

    add(bitmap_file(102), 4, desktop_printer());

    // The eight option combinations: bit 0 the second cassette, bit 1 the
    // open bypass tray, bit 2 the finisher.
    constexpr std::array<int, 8> kCombos = {116, 131, 132, 133, 134, 135, 213, 214};
    for (std::size_t k = 0; k < kCombos.size(); ++k) {
        Raster r(120, 140, kPaper);
        option_printer(r, {.finisher = (k & 4) != 0, .bypass_open = (k & 2) != 0, .second_cassette = (k & 1) != 0});
        add(bitmap_file(kCombos[k]), 4, std::move(r));
    }

    add(bitmap_file(206), 4, scanner_machine());
    // Named by hand because id 213 is already taken by a printer combination above;
    // bitmap_file(213) would give both the same file.
    add("bitmap_213_neutral.bmp", 4, printable_area());
    add(bitmap_file(159), 4, nup_borders(true));
    add(bitmap_file(161), 4, nup_borders(false));

    // Row by row: along the rows from the left, along them from the right, down the columns from
    // the left, down them from the right. The ids 198 to 201 and, for landscape sheets, 11004 to
    // 11007 follow this order.
    const std::array<std::vector<int>, 4> four_up = {
        std::vector<int>{1, 2, 3, 4}, {2, 1, 4, 3}, {1, 3, 2, 4}, {3, 1, 4, 2}};
    for (int k = 0; k < 4; ++k)
        add(bitmap_file(198 + k), 4, page_order(48, 68, 2, 2, four_up[static_cast<std::size_t>(k)]));

    // Bound portrait pages; the side bindings are a row taller so that the
    // rings come out even.
    constexpr std::array<Edge, 4> kEdges = {Edge::left, Edge::right, Edge::top, Edge::bottom};
    for (int k = 0; k < 4; ++k) {
        const int h = k < 2 ? 40 : 39;
        Raster r(31, h, kFace);
        bound_page(r, small_page(31, h), kEdges[static_cast<std::size_t>(k)], shade::slate);
        add(bitmap_file(202 + k), 24, std::move(r));
    }

    for (int id : {207, 209, 210, 208, 218}) add(bitmap_file(id), 4, option_part(id));

    add(bitmap_file(219), 8, copies({1, 2, 1, 2}));
    add(bitmap_file(220), 8, copies({1, 1, 2, 2}));
    add(bitmap_file(221), 8, stacking(true));
    add(bitmap_file(222), 8, stacking(false));
    add(bitmap_file(223), 24, criss_cross(true));
    add(bitmap_file(224), 24, criss_cross(false));

    for (int k = 0; k < 4; ++k) {
        Raster r(39, 31, kFace);
        bound_page(r, small_page(39, 31), kEdges[static_cast<std::size_t>(k)], shade::slate);
        add(bitmap_file(300 + k), 24, std::move(r));
    }

    // Staples: a corner staple top-left, top-right, bottom-left (the
    // bottom-right one is a picture of its own), then two staples along each
    // edge; portrait first, then landscape.
    const std::array<std::pair<Edge, Edge>, 3> corners = {
        std::pair{Edge::left, Edge::top}, {Edge::right, Edge::top}, {Edge::left, Edge::bottom}};
    for (int landscape = 0; landscape < 2; ++landscape)
        for (int k = 0; k < 3; ++k) {
            const int w = landscape ? 39 : 31, h = landscape ? 31 : 39;
            Raster r(w, h, kFace);
            const Rect p = small_page(w, h);
            sheet(r, p);
            text_lines(r, page_text_area(p), vga::grey);
            corner_staple(r, p, corners[static_cast<std::size_t>(k)].first, corners[static_cast<std::size_t>(k)].second,
                          kStaple);
            // Three ids for each orientation: 304 to 306 are portrait, 307 to 309 landscape.
            add(bitmap_file(304 + landscape * 3 + k), 24, std::move(r));
        }
    for (int landscape = 0; landscape < 2; ++landscape)
        for (int k = 0; k < 4; ++k) {
            const int w = landscape ? 39 : 31, h = landscape ? 31 : 39;
            Raster r(w, h, kFace);
            const Rect p = small_page(w, h);
            sheet(r, p);
            text_lines(r, page_text_area(p), vga::grey);
            edge_staples(r, p, kEdges[static_cast<std::size_t>(k)], kStaple);
            add(bitmap_file(310 + landscape * 4 + k), 24, std::move(r));
        }

    for (int landscape = 0; landscape < 2; ++landscape) {
        const int w = landscape ? 39 : 31, h = landscape ? 31 : 39;
        Raster r(w, h, kFace);
        const Rect p = small_page(w, h);
        sheet(r, p);
        text_lines(r, page_text_area(p), vga::grey);
        // Grey instead of kStaple, because these two pictures are written with 8 bits and that
        // colour would make encode_bmp throw.
        corner_staple(r, p, Edge::right, Edge::bottom, vga::grey);
        add(bitmap_file(420 + landscape), 8, std::move(r));
    }

    // Punch holes: two, then three holes along each edge; portrait first.
    for (int landscape = 0; landscape < 2; ++landscape)
        for (int holes = 2; holes <= 3; ++holes)
            for (int k = 0; k < 4; ++k) {
                const int w = landscape ? 39 : 31, h = landscape ? 31 : 39;
                Raster r(w, h, kFace);
                const Rect p = small_page(w, h);
                sheet(r, p);
                text_lines(r, page_text_area(p), vga::grey);
                punch_holes(r, p, kEdges[static_cast<std::size_t>(k)], holes);
                // Eight ids for each orientation, four for each number of holes: landscape with
                // three holes at the top is 422 + 8 + 4 + 2 = 436.
                add(bitmap_file(422 + landscape * 8 + (holes - 2) * 4 + k), 8, std::move(r));
            }

    add(bitmap_file(11000), 4, page_order(47, 37, 2, 1, {1, 2}));
    add(bitmap_file(11001), 4, page_order(47, 37, 2, 1, {2, 1}));
    add(bitmap_file(11002), 4, page_order(37, 47, 1, 2, {1, 2}));
    add(bitmap_file(11003), 4, page_order(37, 47, 1, 2, {2, 1}));
    for (int k = 0; k < 4; ++k)
        add(bitmap_file(11004 + k), 4, page_order(68, 48, 2, 2, four_up[static_cast<std::size_t>(k)]));

    // Eight-up: the even ids are landscape sheets of 4 x 2 pages, the odd ids
    // portrait sheets of 2 x 4 pages, in the same reading order.
    const std::array<std::vector<int>, 4> eight_landscape = {std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8},
                                                             {4, 3, 2, 1, 8, 7, 6, 5},
                                                             {1, 3, 5, 7, 2, 4, 6, 8},
                                                             {7, 5, 3, 1, 8, 6, 4, 2}};
    const std::array<std::vector<int>, 4> eight_portrait = {std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8},
                                                            {2, 1, 4, 3, 6, 5, 8, 7},
                                                            {1, 5, 2, 6, 3, 7, 4, 8},
                                                            {5, 1, 6, 2, 7, 3, 8, 4}};
    // The two tables must agree index by index, as each pass adds one landscape and one portrait
    // sheet with neighbouring ids, 11008 and 11009 up to 11014 and 11015.
    for (int k = 0; k < 4; ++k) {
        add(bitmap_file(11008 + 2 * k), 4, page_order(86, 68, 4, 2, eight_landscape[static_cast<std::size_t>(k)]));
        add(bitmap_file(11009 + 2 * k), 4, page_order(68, 86, 2, 4, eight_portrait[static_cast<std::size_t>(k)]));
    }

    add(bitmap_file(11016), 8, booklet(true, true));
    add(bitmap_file(11017), 8, booklet(false, true));
    add(bitmap_file(11018), 8, booklet(true, false));
    add(bitmap_file(11019), 8, booklet(false, false));
    return out;
}

// Each icon must be 32 x 32 and keep to the 16 colours, or encode_icon throws. The depth of 4
// recorded here is not passed on by main, since encode_icon has that depth built in.
std::vector<Picture> draw_icons() {
    std::vector<Picture> out;
    auto add = [&](int id, Raster image) { out.push_back({icon_file(id), 4, std::move(image)}); };
    add(105, icon_stack(false));
    add(106, icon_stack(true));
    add(108, icon_bound(true, Edge::left));
    add(110, icon_bound(true, Edge::top));
    add(117, icon_bound(false, Edge::top));
    add(118, icon_bound(false, Edge::left));
    add(109, icon_document(true, true));
    add(119, icon_document(false, true));
    add(111, icon_document(true, false));
    add(112, icon_document(false, false));
    add(113, icon_stamp());
    add(121, icon_copies({1, 1, 2, 2}));
    add(295, icon_copies({1, 2, 1, 2}));
    add(114, r_icon(RStyle::regular));
    add(115, r_icon(RStyle::bold));
    add(120, r_icon(RStyle::shadowed));
    add(122, r_icon(RStyle::light));
    add(123, r_icon(RStyle::outline));
    add(124, r_icon(RStyle::bold_shadowed));
    add(125, r_icon(RStyle::outline_shadowed));
    return out;
}

}  // namespace uires
