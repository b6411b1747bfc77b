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

#include "platform/gdi.h"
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

}  // namespace vdra
