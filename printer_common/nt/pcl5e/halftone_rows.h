// The two loops a full-page picture spends its time in: the grey sums of a
// row of direct pixels, and the ink bits of a row of sums against the
// screen. Both give the same result on every processor; where byte shuffles
// or 16-bit compares in vector registers are at hand they are used.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace vdra::pcl5e {

// A pixel's grey sum, 3 red + 6 green + blue (0 ... 2550).
using HT_SUM = std::uint16_t;

// The grey sums of n blue-green-red pixels, bytesPerPixel (3 or 4) apart.
void HtSumsOfDirectRow(const BYTE* row, int bytesPerPixel, HT_SUM* sums, LONG n);

// The length of the threshold line HtInkBytes takes: the screen's 12
// columns repeated to a whole number of vector steps.
inline constexpr int HT_INK_LINE = 48;

// cBytes bytes of ink bits for the first 8 x cBytes sums, the first pixel
// in each byte's most significant bit; a pixel inks when its sum lies below
// line[x % HT_INK_LINE], line repeating the row's 12 thresholds.
void HtInkBytes(const HT_SUM* sums, const HT_SUM* line, BYTE* out, LONG cBytes);

// The same without vector registers, for processors that lack them (and
// for the tests that hold the two to the same result).
void HtSumsOfDirectRowPortable(const BYTE* row, int bytesPerPixel, HT_SUM* sums, LONG n);
void HtInkBytesPortable(const HT_SUM* sums, const HT_SUM* line, BYTE* out, LONG cBytes);

}  // namespace vdra::pcl5e
