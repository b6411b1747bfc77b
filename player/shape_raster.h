// The engine's own rasterising for what a driver refuses: polygons filled
// with the even-odd or non-zero rule, one-pixel lines with their style,
// and wide strokes turned into the outline polygons a fill can draw.
#pragma once

#include <vector>

#include "platform/gdi.h"
#include "shape_calls.h"

namespace player {

// A polygon in page pixels with fractions.
struct RasterPoint {
    double x = 0;
    double y = 0;
};
using RasterPolygon = std::vector<RasterPoint>;

// A subpath as a polyline in 28.4: curves flattened into lines.
struct Polyline {
    std::vector<POINTFIX> points;
    bool closed = false;
};
std::vector<Polyline> FlattenPath(const std::vector<ShapeSubpath>& path);

// The outline of a wide stroke: a polygon for every segment, cap and join,
// all turned the same way, so that filling them with the non-zero rule
// gives their union.
std::vector<RasterPolygon> StrokeOutline(const std::vector<Polyline>& lines, const ShapePen& pen);

// How the pixels are painted: the brush (a solid colour or a hatch drawn
// from the brush origin), combined with what is there by the ROP3 of the
// mix.
struct RasterPaint {
    ShapeBrush brush;
    POINTL brushOrigin{};
    BYTE rop3 = 0xF0;
};

// The pixels whose centres lie inside the polygons (device coordinates)
// within the area, as one-row rectangles, row by row and left to right,
// none touching another. The edges are kept in an active list, so the cost
// grows with rows plus edges, not with their product.
std::vector<RECTL> PolygonSpans(const std::vector<RasterPolygon>& polygons, bool winding, const RECTL& area);

// Paints the pixels whose centres lie inside the polygons (device
// coordinates) into a 24-bpp bitmap whose top left lies at origin.
void FillPolygons(SURFOBJ* bitmap, POINTL origin, const std::vector<RasterPolygon>& polygons, bool winding,
                  const RasterPaint& paint);

// Paints one-pixel lines through the polylines' points (device pixels),
// each segment without its end point, dashed by the style's on and off
// lengths when one is given.
void DrawCosmeticLines(SURFOBJ* bitmap, POINTL origin, const std::vector<Polyline>& lines,
                       const std::vector<LONG>& style, const RasterPaint& paint);

// The dots DrawCosmeticLines paints within the area, as PolygonSpans gives
// its pixels.
std::vector<RECTL> CosmeticLineSpans(const std::vector<Polyline>& lines, const std::vector<LONG>& style,
                                     const RECTL& area);

// Whether the ROP3's result depends on what is already there.
bool DependsOnDestination(BYTE rop3);

// The ROP3 of a GDI mix's foreground.
BYTE Rop3OfMix(MIX mix);

}  // namespace player
