// A 1-bit page model of PCL5e raster output: the pages a monochrome printer
// would mark from raster graphics (compression methods 0, 2 and 3, y
// offsets) and rectangle fills, with the user-defined patterns and every
// raster image and fill recorded on the way. Each dot is painted as PCL
// does, under the logical operation in force (ESC*l#O) of the pattern, the
// source and the page: a rectangle is an all-black source whose fill is the
// pattern; raster graphics are the source under the current pattern
// (ESC*v#T). A white source pixel of a transparent source, and a white
// pattern pixel of a transparent pattern, leave the page alone; a white
// fill (ESC*c1P) is opaque. Shadings and cross-hatches are of the model's
// own drawing (an ordered dither of the percentage; lines 16 dots apart at
// 300 dpi), not of a printer's.
//
// Positions are device dots at the model's resolution; PCL units convert by
// the unit of measure (ESC&u#D). Raster graphics must come at the model's
// resolution (ESC*t#R), since scaling is not modelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rastercheck {

struct PageOptions {
    int width = 5100;  // dots
    int height = 6600;
    int dpi = 600;
};

// 1 bit a pixel, rows of (width + 7) / 8 bytes, the leftmost pixel in the
// most significant bit, a set bit black.
struct MonoBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;

    MonoBitmap() = default;
    MonoBitmap(int w, int h);
    int Stride() const { return (width + 7) / 8; }
    bool Black(int x, int y) const;
    void Set(int x, int y, bool black);
    // The pixels of a rectangle of this bitmap, as a bitmap of its own.
    MonoBitmap Crop(int left, int top, int w, int h) const;
    std::size_t BlackPixels() const;
    friend bool operator==(const MonoBitmap&, const MonoBitmap&) = default;
};

// A description of the first difference for test messages; empty when the
// two are equal.
std::string DescribeDifference(const MonoBitmap& expected, const MonoBitmap& actual);

struct RasterImage {
    std::size_t offset = 0;  // of ESC*r#A in the stream
    int x = 0;
    int y = 0;
    std::optional<int> width;   // ESC*r#S
    std::optional<int> height;  // ESC*r#T
    std::vector<int> modes;     // the compression method of each row sent
    int rows = 0;               // rows placed, y offsets included
    int repeatedRows = 0;       // delta rows without data: the seed again
    bool ended = false;
};

struct UserPattern {
    int format = 0;  // 0, or 20 with resolution
    int width = 0;
    int height = 0;
    int xResolution = 0;
    int yResolution = 0;
    std::vector<std::uint8_t> bits;  // rows of (width + 7) / 8 bytes
    bool Black(int x, int y) const;
};

enum class Fill { Black, White, Shading, CrossHatch, UserPattern };

struct RectFill {
    std::size_t offset = 0;  // of ESC*c#P
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Fill fill = Fill::Black;
    int patternId = 0;  // the area fill id of a shading, cross-hatch or user pattern
};

struct ModelFault {
    std::size_t offset = 0;
    std::string message;
};

struct RasterModel {
    std::vector<MonoBitmap> pages;
    std::vector<RasterImage> images;
    std::vector<RectFill> fills;
    std::map<int, UserPattern> patterns;  // as they stood at the end of the stream
    std::vector<ModelFault> faults;

    bool ok() const { return faults.empty(); }
    std::string Report() const;
};

RasterModel ModelRaster(std::span<const std::uint8_t> bytes, const PageOptions& options = {});
RasterModel ModelRaster(std::string_view bytes, const PageOptions& options = {});

}  // namespace rastercheck
