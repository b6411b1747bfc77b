// The dots of a one-dot-wide band line, solid or dashed, as both drivers
// draw cosmetic lines in raster mode. The walker hands out runs: dots next
// to each other on one row, so that a driver sends one rectangle of its own
// kind per run instead of one per dot.
//
//     BAND_LINE_WALKER walker(x1, y1, x2, y2, box, dash, gap);
//     BAND_RUN run{};
//     while (walker.Next(&run)) {
//         // fill the row run.y from run.xStart up to, not including, run.xEnd
//     }
//
// The dots: those of a Bresenham walk from the line's smaller end (the same
// whichever way the line is given) that lie inside box (right and bottom
// exclusive), each once, the end point (x2, y2) left out so that joined
// segments share no dot. Dashes of dash points alternate with gaps of gap
// points, counted along the major axis from the line's smaller end; gap 0
// or less draws solid. Only the part inside the box is walked, so a long
// line far outside costs nothing. Runs come in walking order and never
// overlap; a run is never empty.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/gdi.h"
#include "platform/objects.h"
#include "platform/types.h"

namespace vdra {

struct BAND_RUN {
    LONG y;
    LONG xStart;
    LONG xEnd;  // exclusive
};

class BAND_LINE_WALKER {
public:
    BAND_LINE_WALKER(LONG x1, LONG y1, LONG x2, LONG y2, const RECTL& box, LONG dash, LONG gap);

    // The next run; FALSE when the line has no more.
    BOOL Next(BAND_RUN* run);

private:
    long long MinorAt(long long k) const;
    // The last step from k on whose minor coordinate is that of k.
    long long LastOnMinor(long long k) const;

    bool xMajor_ = true;
    long long a0_ = 0;  // major coordinate of the smaller end
    long long b0_ = 0;  // its minor coordinate
    long long da_ = 0;
    long long db_ = 0;
    long long step_ = 1;  // the way the minor coordinate moves
    long long minorLo_ = 0;
    long long minorHi_ = 0;
    long long endStep_ = 0;  // the step of the end point, left out
    long long period_ = 0;   // 0: solid
    long long dash_ = 0;
    long long k_ = 1;  // the next step to look at
    long long kHi_ = 0;
};

// The dash and gap of a cosmetic line's style, for the walker: exactly
// LA_STYLED with two entries or more gives the first two entries in percent
// of the sum of all (3, 1 give 75, 25); anything else, a sum not above 0 or
// a negative first share draws solid (dash and gap 0). The line attributes
// are only read.
void BandLineDashes(const LINEATTRS* pla, LONG* dash, LONG* gap);

// A cubic from p0 through c1 and c2 to p3 (28.4) as points in dots, in
// enough pieces that none spans more than about four dots, and at most
// maxPieces; each point after p0 goes to point(x, y).
template <typename Point>
void FlattenBandCurve(const POINTFIX& p0, const POINTFIX& c1, const POINTFIX& c2, const POINTFIX& p3, int maxPieces,
                      Point point) {
    auto span = [](const POINTFIX& a, const POINTFIX& b) {
        return std::fabs(static_cast<double>(a.x) - b.x) + std::fabs(static_cast<double>(a.y) - b.y);
    };
    const double length = span(p0, c1) + span(c1, c2) + span(c2, p3);
    const int pieces = static_cast<int>(std::min(static_cast<double>(maxPieces - 1), length / (16.0 * 4.0))) + 1;
    for (int i = 1; i <= pieces; ++i) {
        const double t = static_cast<double>(i) / pieces;
        const double u = 1.0 - t;
        const double a = u * u * u;
        const double b = 3 * u * u * t;
        const double c = 3 * u * t * t;
        const double d = t * t * t;
        point(static_cast<LONG>(std::floor((a * p0.x + b * c1.x + c * c2.x + d * p3.x) / 16.0)),
              static_cast<LONG>(std::floor((a * p0.y + b * c1.y + c * c2.y + d * p3.y) / 16.0)));
    }
}

// A path's strokes as band lines, in page dots (offset added to every y):
// moveTo(start) at the start of each subpath, then segment(from, to) for
// each line, each piece of a flattened curve and each closing line. FALSE
// when moveTo fails or a batch of curves has a count that is no multiple of
// three.
template <typename MoveTo, typename Segment>
BOOL WalkBandPath(PATHOBJ* ppo, LONG offset, int maxCurvePieces, MoveTo moveTo, Segment segment) {
    auto toPage = [&](const POINTFIX& p) { return POINTL{p.x >> 4, (p.y >> 4) + offset}; };
    PATHOBJ_vEnumStart(ppo);
    POINTL start{};
    POINTL current{};
    POINTFIX currentFix{};
    BOOL more = FALSE;
    do {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.count == 0 || pd.pptfx == nullptr) {
            continue;
        }
        ULONG first = 0;
        if ((pd.flags & PD_BEGINSUBPATH) != 0) {
            start = current = toPage(pd.pptfx[0]);
            currentFix = pd.pptfx[0];
            if (!moveTo(current)) {
                return FALSE;
            }
            first = 1;
        }
        if ((pd.flags & PD_BEZIERS) != 0) {
            if ((pd.count - first) % 3 != 0) {
                return FALSE;
            }
            for (ULONG i = first; i < pd.count; i += 3) {
                FlattenBandCurve(currentFix, pd.pptfx[i], pd.pptfx[i + 1], pd.pptfx[i + 2], maxCurvePieces,
                                 [&](LONG x, LONG y) {
                                     const POINTL p{x, y + offset};
                                     segment(current, p);
                                     current = p;
                                 });
                currentFix = pd.pptfx[i + 2];
                current = toPage(currentFix);
            }
        } else {
            for (ULONG i = first; i < pd.count; ++i) {
                const POINTL p = toPage(pd.pptfx[i]);
                segment(current, p);
                current = p;
                currentFix = pd.pptfx[i];
            }
        }
        if ((pd.flags & PD_ENDSUBPATH) != 0 && (pd.flags & PD_CLOSEFIGURE) != 0) {
            // Back to the start, whose dot the first segment drew.
            segment(current, start);
            current = start;
        }
    } while (more);
    return TRUE;
}

}  // namespace vdra
