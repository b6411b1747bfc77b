// Drawing calls of job scripts other than text and pictures: rectangles,
// lines and paths with the brush, pen, mix and clip in force on their line.
//
//   brush solid RRGGBB | brush hatch KIND [RRGGBB]   KIND: horizontal,
//                                                    vertical, fdiagonal,
//                                                    bdiagonal, cross,
//                                                    diagcross
//   pen cosmetic [style N N ...]
//   pen width W [cap round|square|butt] [join round|bevel|miter] [miter M]
//   mix NAME | mix N        a GDI mix by name (copypen, xorpen, ...) or 1..16
//   clip none | clip L T R B [L T R B ...]
//   rect L T R B [rop HH]   a pattern blit; HH the ROP3 in hex (default F0)
//   line X1 Y1 X2 Y2
//   stroke PATH | fill [winding] PATH | strokefill [winding] PATH
//     PATH: M x y, then L x y, C x1 y1 x2 y2 x y, Z (close) in any order;
//     another M starts a new subpath.
//
// Coordinates are page pixels and may have fractions (1/16 pixel is kept).
// Every page starts with a solid black brush, a cosmetic pen, copypen and no
// clip.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace player {

struct ShapeBrush {
    bool hatch = false;
    ULONG hatchKind = 0;  // HS_*
    ULONG color = 0;      // 0x00BBGGRR: the solid colour or the hatch's lines
};

struct ShapePen {
    bool geometric = false;
    double width = 1;
    ULONG endCap = ENDCAP_ROUND;
    ULONG join = JOIN_ROUND;
    double miterLimit = 10;
    std::vector<LONG> style;  // cosmetic only
};

struct ShapeSubpath {
    POINTFIX start{};
    // Runs of lines or curves, as the engine's path objects hold them.
    struct Part {
        bool curve = false;
        std::vector<POINTFIX> points;
    };
    std::vector<Part> parts;
    bool closed = false;
};

enum class ShapeKind { Rect, Stroke, Fill, StrokeFill };

struct ShapeCall {
    int line = 0;
    ShapeKind kind = ShapeKind::Rect;
    RECTL rect{};      // Rect
    BYTE rop3 = 0xF0;  // Rect
    std::vector<ShapeSubpath> path;
    bool winding = false;  // Fill and StrokeFill
    ShapeBrush brush;
    ShapePen pen;
    MIX mix = 0x0D0D;
    std::vector<RECTL> clip;  // page pixels; empty: none
};

// What the state commands have set so far on a page.
struct ShapeState {
    ShapeBrush brush;
    ShapePen pen;
    MIX mix = 0x0D0D;
    std::vector<RECTL> clip;
};

// Reads one script line whose command is a state or drawing command of
// this kind. Returns false when the command is not one of them (handled is
// then false) or the line is wrong (handled true, error "line N: ...").
bool ParseShapeLine(const std::string& command, std::istringstream& words, int lineNumber, ShapeState& state,
                    std::vector<ShapeCall>& calls, bool& handled, std::string& error);

}  // namespace player
