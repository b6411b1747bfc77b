// The loops a full-page picture spends its time in on the PCL XL image
// path: the greys of a row of direct pixels, and the count of bytes of a
// row that differ from the byte before them. Both give the same result on
// every processor; where byte shuffles in vector registers are at hand they
// are used.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace vdra::pclxl {

// The greys (3 red + 6 green + blue) div 10 of n blue-green-red pixels,
// bytesPerPixel (3 or 4) apart, into n bytes at out. nextRow is the
// distance from row to the row that will be converted next (0 when there
// is none): its bytes are asked for ahead, which a picture stored bottom
// up, whose rows run down through memory, needs to be read at full speed.
// Nothing is read from that row.
void XlGreysOfDirectRow(const BYTE* row, std::size_t bytesPerPixel, BYTE* out, std::size_t n, std::ptrdiff_t nextRow);

// How many of the n bytes of a row differ from the byte before them.
std::size_t XlByteChanges(const BYTE* row, std::size_t n);

// The same without vector registers, for processors that lack them (and
// for the tests that hold the two to the same result).
void XlGreysOfDirectRowPortable(const BYTE* row, std::size_t bytesPerPixel, BYTE* out, std::size_t n);
std::size_t XlByteChangesPortable(const BYTE* row, std::size_t n);

}  // namespace vdra::pclxl
