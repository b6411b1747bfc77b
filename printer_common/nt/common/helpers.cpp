/*
 * Bounded string copying, bitmap depth lookup and saturating number conversion, each free of
 * shared state. Null text counts as empty.
 */
#include "helpers.h"

#include <cmath>
#include <cstdint>

#include "platform/gdi.h"

namespace vdra {

void WStrCopyPad(WCHAR* dst, const WCHAR* src, std::size_t count) {
    if (dst == nullptr || count == 0) {
        return;
    }
    std::size_t i = 0;
    if (src != nullptr) {
        // The test on i + 1 keeps the last place free: with count 4, "abcdef" is stored as a, b, c
        // and a zero.
        for (; i + 1 < count && src[i] != 0; ++i) {
            dst[i] = src[i];
        }
    }
    for (; i < count; ++i) {
        dst[i] = 0;
    }
}

std::size_t WStrLen(const WCHAR* text) {
    std::size_t n = 0;
    if (text != nullptr) {
        while (text[n] != 0) {
            ++n;
        }
    }
    return n;
}

ULONG BitsPerPixelOf(ULONG iFormat) {
    switch (iFormat) {
        case BMF_1BPP:
            return 1;
        case BMF_4BPP:
            return 4;
        case BMF_8BPP:
            return 8;
        case BMF_16BPP:
            return 16;
        case BMF_24BPP:
            return 24;
        case BMF_32BPP:
            return 32;
        default:
            return 0;
    }
}

LONG SaturateToLong(double value) {
    // NaN fails every comparison below and would reach the cast, whose result is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // The limits are tested before the cast because converting a double outside the type's range
    // is undefined. Values inside are cut toward zero: -2.7 gives -2.
    if (value >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    if (value <= static_cast<double>(INT32_MIN)) {
        return INT32_MIN;
    }
    return static_cast<LONG>(value);
}

SHORT SaturateToShort(LONG value) {
    if (value > INT16_MAX) {
        return INT16_MAX;
    }
    if (value < INT16_MIN) {
        return INT16_MIN;
    }
    return static_cast<SHORT>(value);
}

ULONG SaturateToUlong(double value) {
    // Negative values end at 0 instead of wrapping.
    if (std::isnan(value) || value <= 0.0) {
        return 0;
    }
    if (value >= static_cast<double>(UINT32_MAX)) {
        return UINT32_MAX;
    }
    return static_cast<ULONG>(value);
}

}  // namespace vdra
