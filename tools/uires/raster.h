// A small RGB drawing surface for the settings-UI pictures, with just the
// primitives the pictures need. Every pixel also records whether anything was
// drawn there, which gives the transparency mask of the icons.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace uires {

struct Rgb {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The sixteen colours of the standard 4-bit palette, in palette order.
namespace vga {
inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb maroon{128, 0, 0};
inline constexpr Rgb green{0, 128, 0};
inline constexpr Rgb olive{128, 128, 0};
inline constexpr Rgb navy{0, 0, 128};
inline constexpr Rgb purple{128, 0, 128};
inline constexpr Rgb teal{0, 128, 128};
inline constexpr Rgb silver{192, 192, 192};
inline constexpr Rgb grey{128, 128, 128};
inline constexpr Rgb red{255, 0, 0};
inline constexpr Rgb lime{0, 255, 0};
inline constexpr Rgb yellow{255, 255, 0};
inline constexpr Rgb blue{0, 0, 255};
inline constexpr Rgb fuchsia{255, 0, 255};
inline constexpr Rgb cyan{0, 255, 255};
inline constexpr Rgb white{255, 255, 255};
}  // namespace vga

// Softer shades for the 8- and 24-bit pictures; all lie on the colour cube of
// the 8-bit palette, so they map exactly.
namespace shade {
inline constexpr Rgb mist{204, 204, 204};
inline constexpr Rgb sky{153, 204, 255};
inline constexpr Rgb cream{255, 255, 204};
inline constexpr Rgb slate{102, 102, 153};
}  // namespace shade

struct Rect {
    int x, y, w, h;
};

class Raster {
public:
    Raster(int width, int height, Rgb background);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const;
    bool painted(int x, int y) const;

    // Drawing outside the surface is clipped silently: the pictures place
    // shapes by eye and some run over an edge on purpose.
    void plot(int x, int y, Rgb c);
    void fill(Rect r, Rgb c);
    void frame(Rect r, Rgb c);
    void box(Rect r, Rgb fill_colour, Rgb edge);  // filled with a frame
    void hline(int x0, int x1, int y, Rgb c);
    void vline(int x, int y0, int y1, Rgb c);
    void line(int x0, int y0, int x1, int y1, Rgb c, int thickness = 1);
    void dashed_frame(Rect r, Rgb c, int dash, int gap);
    void disc(int cx, int cy, int radius, Rgb c);
    void ring(int cx, int cy, int radius, Rgb c);
    void polygon(const std::vector<std::pair<int, int>>& points, Rgb c);

    // Text in one of two pixel fonts: 5 x 7 digits, or 3 x 5 digits for the
    // smallest pictures. Only the characters the pictures use exist.
    void text(int x, int y, std::string_view s, Rgb c, bool small = false);
    static int text_width(std::string_view s, bool small = false);
    static int text_height(bool small = false);

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
    std::vector<std::uint8_t> painted_;
};

}  // namespace uires
