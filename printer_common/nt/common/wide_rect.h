// Rectangles: the engine's RECTL, and rectangles in 64 bits for the
// arithmetic on them: the side of a RECTL near the limits of 32 bits, or a
// RECTL moved by another's coordinates, takes 33 bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/types.h"

namespace vdra {

// True when the rectangle holds no pixel.
inline bool IsEmptyRectl(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// The overlap of two rectangles; {0, 0, 0, 0} when there is none.
inline RECTL IntersectRectl(const RECTL& a, const RECTL& b) {
    RECTL r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
            a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.left >= r.right || r.top >= r.bottom) {
        return RECTL{0, 0, 0, 0};
    }
    return r;
}

// The rectangle with left <= right and top <= bottom.
inline RECTL NormalizedRectl(RECTL r) {
    if (r.left > r.right) {
        std::swap(r.left, r.right);
    }
    if (r.top > r.bottom) {
        std::swap(r.top, r.bottom);
    }
    return r;
}

struct WIDE_RECT {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;
};

inline WIDE_RECT Widened(const RECTL& r) { return WIDE_RECT{r.left, r.top, r.right, r.bottom}; }

inline bool FitsLong(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Coordinates and sides within 32 bits.
inline bool FitsRectl(const WIDE_RECT& r) {
    return FitsLong(r.left) && FitsLong(r.top) && FitsLong(r.right) && FitsLong(r.bottom) &&
           FitsLong(r.right - r.left) && FitsLong(r.bottom - r.top);
}

// True when the rectangle holds no pixel.
inline bool IsEmptyWide(const WIDE_RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The overlap of two rectangles; empty (but not zeroed) when there is none.
inline WIDE_RECT IntersectWide(const WIDE_RECT& a, const WIDE_RECT& b) {
    return WIDE_RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
}

// A rectangle that fits 32 bits (FitsRectl) as a RECTL.
inline RECTL ToRectl(const WIDE_RECT& r) {
    return RECTL{static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
                 static_cast<LONG>(r.bottom)};
}

}  // namespace vdra
