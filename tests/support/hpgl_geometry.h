// What the HP-GL/2 of a PCL5e stream draws: the pen's lines and curves, the
// polygons filled and edged, the rectangles filled, each with the drawing
// state it was drawn with. Coordinates are user units (the driver's page
// frame makes one unit one dot, y down); the frame's scaling commands are
// not applied.
//
// Read: PU, PD, PA, PR, PE (with pen-up, absolute, pen and fraction flags),
// BZ, BR, PM, FP, EP, RR, RA, ER, EA, IW, MC, FT, SV, SP, PW, LT, UL, LA and
// IN (which keeps the selected pen, as printers do). Other commands change
// nothing here.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pcl_tokenizer.h"

namespace pclreader {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Window {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    friend bool operator==(const Window&, const Window&) = default;
};

// The state a mark is drawn with, each command as last given ("FT22,74",
// "SV21,3", "LT", "UL8,75.00,25.00 LT8,4.0000,1"); empty when never given
// since IN.
struct DrawState {
    int pen = 1;
    double penWidth = 0;  // from PW; 0 when never given
    std::string fillType;
    std::string screenedVector;
    std::string lineType;
    std::string lineAttributes;
    int mergeBackground = -1;      // MC's first value: 0 or 1; -1 when never given
    int mergeRop = 252;            // MC's raster operation
    std::optional<Window> window;  // IW; none: the whole page
};

// A path of the polygon buffer or of a stroke: its start and what follows,
// lines to points or cubic curves (two controls, then the end).
struct Segment {
    bool curve = false;
    Point c1;
    Point c2;
    Point end;
};

struct Subpath {
    Point start;
    std::vector<Segment> segments;
};

enum class MarkKind {
    Line,     // one pen-down line or curve outside polygon mode
    Fill,     // FP: the polygon buffer filled
    Edge,     // EP: the polygon buffer's pen-down edges
    FillRect  // RR or RA
};

struct Mark {
    MarkKind kind = MarkKind::Line;
    DrawState state;
    std::size_t token = 0;  // of the command that drew it
    // Line: one subpath with one segment. Fill and Edge: the polygon
    // buffer. FillRect: a rectangle as one closed subpath of four lines.
    std::vector<Subpath> subpaths;
    bool winding = false;  // Fill: FP1 (non-zero); otherwise even-odd
};

struct HpglDrawing {
    std::vector<Mark> marks;
    std::vector<Error> errors;     // commands the reader could not follow
    bool polygonModeOpen = false;  // still in polygon mode at the end
};

// Follows the HP-GL/2 tokens of the stream in order; the state carries over
// where the stream leaves HP-GL/2 and comes back.
HpglDrawing ReadHpglDrawing(const std::vector<Token>& tokens);

// What a mark puts on the page in its pen: pen 0 is white whatever it
// draws; pen 1 draws black, or a pattern for a screened line (SV21, SV22)
// or a shading, cross-hatch or user-pattern fill; a shading of 0 is white.
// Merge control is not applied.
enum class Ink { White, Black, Pattern };
Ink InkOf(const Mark& mark);
std::ostream& operator<<(std::ostream& out, Ink ink);

// The polyline of a run of consecutive line marks that join end to start:
// the subpaths a pen drew, for comparing with the points of a path.
std::vector<std::vector<Point>> JoinedLines(const HpglDrawing& drawing);

}  // namespace pclreader
