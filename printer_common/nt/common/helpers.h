// Small string and geometry helpers shared by both drivers.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace vdra {

// Copies at most count - 1 characters and fills the rest of the field with
// zeros, so the field always ends in NUL.
void WStrCopyPad(WCHAR* dst, const WCHAR* src, std::size_t count);
std::size_t WStrLen(const WCHAR* text);

// Bits per pixel of a bitmap format (BMF_*), 0 for an unknown one.
ULONG BitsPerPixelOf(ULONG iFormat);

// A float converted to an integer, saturated at the type's limits; NaN gives 0.
LONG SaturateToLong(double value);
SHORT SaturateToShort(LONG value);
ULONG SaturateToUlong(double value);

}  // namespace vdra
