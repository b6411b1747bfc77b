// What a decoded PCL XL stream draws: its images (CompressMode 0 and 1 read
// back into grey pixels through their palette, or, direct, scaled from
// their depth to 0..255), raster patterns,
// rectangles, paths and text operators, each with the brush, pen, ROP and
// clip in force, page by page; and a grey raster of a page drawn from them
// (without the text).
//
// Written from the published language, not from the encoder: a drawing is
// what a printer would make of the operators, so that a test can compare
// the page with the job it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "pclxl_decoder.h"

namespace xlcheck {

// Run-length data (CompressMode 1) unpacked: a control n below 128 copies
// the n + 1 bytes after it, 128 does nothing, above 128 repeats the next
// byte 257 - n times. Nothing when the data ends inside a run.
std::optional<std::vector<std::uint8_t>> UnpackRunLength(std::span<const std::uint8_t> data);

struct Paint {
    enum class Kind : std::uint8_t { Null, Grey, Pattern };
    Kind kind = Kind::Grey;
    std::uint8_t grey = 0;
    std::int64_t patternId = 0;
    // Index into PageModel::definitions of the pattern selected, -1 for an
    // id that named none.
    std::int64_t definition = -1;

    bool operator==(const Paint&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;
};

struct Subpath {
    std::vector<Point> points;
    bool closed = false;
};

struct ClipState {
    enum class Kind : std::uint8_t { Page, Rectangle, Path };
    Kind kind = Kind::Page;
    // Rectangle: left, top, right, bottom; the interior is [left, right) x
    // [top, bottom).
    std::int64_t box[4] = {0, 0, 0, 0};
    std::vector<Subpath> path;
    bool evenOdd = true;
};

// A pixel image or a raster pattern, read back.
struct Raster {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> grey;

    std::uint8_t At(std::size_t x, std::size_t y) const { return grey[y * width + x]; }
};

struct ImageMark {
    std::size_t page = 0;
    std::size_t operation = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t destWidth = 0;
    std::size_t destHeight = 0;
    std::int64_t colorMapping = 0;
    std::int64_t colorDepth = 0;
    std::vector<std::uint8_t> palette;
    std::vector<std::int64_t> compressModes;
    Raster pixels;
    Paint brush;
    std::uint8_t rop = 0xFC;
    ClipState clip;
};

struct PatternMark {
    std::int64_t id = 0;
    std::size_t destWidth = 0;
    std::size_t destHeight = 0;
    Raster pixels;
};

struct ShapeMark {
    enum class Kind : std::uint8_t { Rectangle, Path };
    Kind kind = Kind::Path;
    std::size_t page = 0;
    std::size_t operation = 0;
    std::vector<Subpath> subpaths;
    // Rectangle: the bounding box as sent (not put in order).
    std::int64_t box[4] = {0, 0, 0, 0};
    Paint brush;
    Paint pen;
    double penWidth = 1;
    std::uint8_t rop = 0xFC;
    bool evenOdd = true;
    ClipState clip;
};

// A Text operator with the brush, ROP and clip it prints in.
struct TextMark {
    std::size_t page = 0;
    std::size_t operation = 0;
    Paint brush;
    std::uint8_t rop = 0xFC;
    ClipState clip;
};

struct PageModel {
    std::size_t pages = 0;
    std::vector<ImageMark> images;
    std::vector<ShapeMark> shapes;
    std::vector<TextMark> texts;
    // Every pattern definition in stream order, and the latest of each id.
    std::vector<PatternMark> definitions;
    std::map<std::int64_t, std::size_t> patterns;
    std::vector<Diagnostic> errors;

    bool ok() const { return errors.empty(); }
    std::string Report() const;
};

// The marks of the decoded operations. A stream with no BeginPage (a
// fragment) is one page, 0.
PageModel BuildPageModel(const Decoded& decoded);

// Page page drawn on white: images scaled to their destination (nearest
// pixel), brush fills of rectangles and paths, one-dot pen strokes, all
// through their clip and ROP (bitwise on the grey levels).
Raster RenderPage(const PageModel& model, std::size_t page, std::size_t width, std::size_t height);

}  // namespace xlcheck
