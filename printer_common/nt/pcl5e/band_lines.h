// The dots of a one-dot-wide line in raster mode, solid or dashed, as both
// drivers draw band lines: each dot becomes one filled rectangle of the
// driver's own kind.
#pragma once

#include <utility>

#include "platform/types.h"

namespace vdra {

namespace band_lines_detail {

inline long long CeilDiv(long long n, long long d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }

inline long long Max(long long a, long long b) { return a > b ? a : b; }

inline long long Min(long long a, long long b) { return a < b ? a : b; }

}  // namespace band_lines_detail

// Calls dot(x, y) for the points of the line from (x1, y1) to (x2, y2) that
// lie inside box (right and bottom exclusive), each once, the end point
// (x2, y2) left out so that joined segments share no dot. Dashes of dash
// points alternate with gaps of gap points, counted along the major axis
// from the line's smaller end; gap 0 or less draws solid. The points are
// those of a Bresenham walk from the smaller end, the same whichever way
// the line is drawn, and only the part inside the box is walked, so a long
// line far outside costs nothing.
template <typename Dot>
void WalkBandLine(LONG x1, LONG y1, LONG x2, LONG y2, const RECTL& box, LONG dash, LONG gap, Dot dot) {
    using namespace band_lines_detail;
    if (x1 == x2 && y1 == y2) {
        return;
    }
    if (box.left >= box.right || box.top >= box.bottom) {
        return;
    }
    const long long ax = x2 > x1 ? static_cast<long long>(x2) - x1 : static_cast<long long>(x1) - x2;
    const long long ay = y2 > y1 ? static_cast<long long>(y2) - y1 : static_cast<long long>(y1) - y2;
    const bool xMajor = ax >= ay;
    // Major coordinate a, minor b; ordered so that a grows.
    long long a0 = xMajor ? x1 : y1;
    long long b0 = xMajor ? y1 : x1;
    long long a1 = xMajor ? x2 : y2;
    long long b1 = xMajor ? y2 : x2;
    bool swapped = false;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
        swapped = true;
    }
    const long long da = a1 - a0;
    const long long db = b1 > b0 ? b1 - b0 : b0 - b1;
    const long long step = b1 >= b0 ? 1 : -1;
    // The minor offset after k major steps of the walk: the steps taken so
    // far, ceil((2 db k - da) / (2 da)).
    auto minorAt = [&](long long k) { return b0 + step * CeilDiv(2 * db * k - da, 2 * da); };

    const long long majorLo = xMajor ? box.left : box.top;
    const long long majorHi = xMajor ? box.right : box.bottom;
    const long long minorLo = xMajor ? box.top : box.left;
    const long long minorHi = xMajor ? box.bottom : box.right;
    long long kLo = Max(0, majorLo - a0);
    long long kHi = Min(da, majorHi - 1 - a0);
    if (kLo > kHi) {
        return;
    }
    // The minor coordinate moves one way only: narrow the walk to the steps
    // whose minor coordinate lies in the box.
    auto inMinorOrPast = [&](long long k) {
        long long b = minorAt(k);
        return step > 0 ? b >= minorLo : b < minorHi;
    };
    auto beforeMinorEnd = [&](long long k) {
        long long b = minorAt(k);
        return step > 0 ? b < minorHi : b >= minorLo;
    };
    long long lo = kLo;
    long long hi = kHi + 1;
    while (lo < hi) {
        long long mid = lo + (hi - lo) / 2;
        if (inMinorOrPast(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    kLo = lo;
    lo = kLo;
    hi = kHi + 1;
    while (lo < hi) {
        long long mid = lo + (hi - lo) / 2;
        if (beforeMinorEnd(mid)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    kHi = lo - 1;

    const long long endStep = swapped ? 0 : da;
    const bool dashed = gap > 0 && dash >= 0;
    const long long period = dashed ? static_cast<long long>(dash) + gap : 0;
    for (long long k = kLo; k <= kHi; ++k) {
        if (k == endStep) {
            continue;
        }
        if (dashed && k % period >= dash) {
            continue;
        }
        const long long a = a0 + k;
        const long long b = minorAt(k);
        if (b < minorLo || b >= minorHi) {
            continue;
        }
        if (xMajor) {
            dot(static_cast<LONG>(a), static_cast<LONG>(b));
        } else {
            dot(static_cast<LONG>(b), static_cast<LONG>(a));
        }
    }
}

}  // namespace vdra
