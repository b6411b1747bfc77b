#include "band_line_walker.h"

#include <utility>

#include "helpers.h"

namespace vdra {
namespace {

// Steps times lengths of a line across the whole 32-bit plane reach past 64
// bits.
__extension__ typedef __int128 WIDE;

long long CeilDiv(WIDE n, WIDE d) { return static_cast<long long>(n >= 0 ? (n + d - 1) / d : -((-n) / d)); }

long long Max(long long a, long long b) { return a > b ? a : b; }

long long Min(long long a, long long b) { return a < b ? a : b; }

}  // namespace

BAND_LINE_WALKER::BAND_LINE_WALKER(LONG x1, LONG y1, LONG x2, LONG y2, const RECTL& box, LONG dash, LONG gap) {
    if ((x1 == x2 && y1 == y2) || box.left >= box.right || box.top >= box.bottom) {
        return;
    }
    const long long ax = x2 > x1 ? static_cast<long long>(x2) - x1 : static_cast<long long>(x1) - x2;
    const long long ay = y2 > y1 ? static_cast<long long>(y2) - y1 : static_cast<long long>(y1) - y2;
    xMajor_ = ax >= ay;
    // Major coordinate a, minor b; ordered so that a grows.
    long long a0 = xMajor_ ? x1 : y1;
    long long b0 = xMajor_ ? y1 : x1;
    long long a1 = xMajor_ ? x2 : y2;
    long long b1 = xMajor_ ? y2 : x2;
    bool swapped = false;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
        swapped = true;
    }
    a0_ = a0;
    b0_ = b0;
    da_ = a1 - a0;
    db_ = b1 > b0 ? b1 - b0 : b0 - b1;
    step_ = b1 >= b0 ? 1 : -1;

    const long long majorLo = xMajor_ ? box.left : box.top;
    const long long majorHi = xMajor_ ? box.right : box.bottom;
    minorLo_ = xMajor_ ? box.top : box.left;
    minorHi_ = xMajor_ ? box.bottom : box.right;
    long long kLo = Max(0, majorLo - a0);
    long long kHi = Min(da_, majorHi - 1 - a0);
    if (kLo > kHi) {
        return;
    }
    // The minor coordinate moves one way only: narrow the walk to the steps
    // whose minor coordinate lies in the box.
    auto inMinorOrPast = [&](long long k) {
        const long long b = MinorAt(k);
        return step_ > 0 ? b >= minorLo_ : b < minorHi_;
    };
    auto beforeMinorEnd = [&](long long k) {
        const long long b = MinorAt(k);
        return step_ > 0 ? b < minorHi_ : b >= minorLo_;
    };
    long long lo = kLo;
    long long hi = kHi + 1;
    while (lo < hi) {
        const long long mid = lo + (hi - lo) / 2;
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
        const long long mid = lo + (hi - lo) / 2;
        if (beforeMinorEnd(mid)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    kHi = lo - 1;

    endStep_ = swapped ? 0 : da_;
    if (gap > 0 && dash >= 0) {
        dash_ = dash;
        period_ = static_cast<long long>(dash) + gap;
    }
    k_ = kLo;
    kHi_ = kHi;
}

// The minor offset after k major steps of the walk: the steps taken so far,
// ceil((2 db k - da) / (2 da)).
long long BAND_LINE_WALKER::MinorAt(long long k) const {
    return b0_ + step_ * CeilDiv(WIDE{2} * db_ * k - da_, WIDE{2} * da_);
}

long long BAND_LINE_WALKER::LastOnMinor(long long k) const {
    if (db_ == 0) {
        return kHi_;
    }
    // The offset m stays while 2 db j - da <= 2 da m.
    const long long m = CeilDiv(WIDE{2} * db_ * k - da_, WIDE{2} * da_);
    return static_cast<long long>((WIDE{2} * da_ * m + da_) / (WIDE{2} * db_));
}

BOOL BAND_LINE_WALKER::Next(BAND_RUN* run) {
    while (k_ <= kHi_) {
        const long long k = k_;
        if (k == endStep_) {
            ++k_;
            continue;
        }
        long long last = kHi_;
        if (period_ > 0) {
            const long long dashStart = k - k % period_;
            if (k - dashStart >= dash_) {
                k_ = dashStart + period_;
                continue;
            }
            last = Min(last, dashStart + dash_ - 1);
        }
        const long long b = MinorAt(k);
        if (b < minorLo_ || b >= minorHi_) {
            ++k_;
            continue;
        }
        if (endStep_ > k) {
            last = Min(last, endStep_ - 1);
        }
        last = xMajor_ ? Min(last, LastOnMinor(k)) : k;
        k_ = last + 1;
        if (xMajor_) {
            *run = BAND_RUN{static_cast<LONG>(b), static_cast<LONG>(a0_ + k), static_cast<LONG>(a0_ + last + 1)};
        } else {
            *run = BAND_RUN{static_cast<LONG>(a0_ + k), static_cast<LONG>(b), static_cast<LONG>(b + 1)};
        }
        return TRUE;
    }
    return FALSE;
}

void BandLineDashes(const LINEATTRS* pla, LONG* dash, LONG* gap) {
    *dash = 0;
    *gap = 0;
    if (pla == nullptr || pla->fl != LA_STYLED || pla->pstyle == nullptr || pla->cstyle < 2) {
        return;
    }
    long long sum = 0;
    for (ULONG i = 0; i < pla->cstyle; ++i) {
        sum += pla->pstyle[i].l;
    }
    // A style without a positive length draws solid.
    if (sum <= 0) {
        return;
    }
    // Entries of either sign can make a share far past 100 percent, and
    // past 32 bits: held there.
    const float total = static_cast<float>(sum);
    const LONG d = SaturateToLong(static_cast<float>(pla->pstyle[0].l) * 100.0f / total);
    const LONG g = SaturateToLong(static_cast<float>(pla->pstyle[1].l) * 100.0f / total);
    if (d >= 0) {
        *dash = d;
        *gap = g;
    }
}

}  // namespace vdra
