// The printer's resident fonts as the PCL XL driver names and selects them.
#pragma once

#include <cstddef>

#include "../common/device_fonts.h"
#include "pdev.h"

namespace vdra::pclxl {

// The 78 resident fonts and the four Japanese ones.
inline constexpr int NUM_XL_DEVICE_FONTS = NUM_DEVICE_FONTS + NUM_JAPANESE_FONTS;
// A PCL XL font name: exactly this many characters, blank-padded, sent
// without a terminator.
inline constexpr std::size_t XL_FONT_NAME_LENGTH = 16;

// Entry n - 1 names font n; the Japanese fonts follow the resident ones.
extern const char XLDeviceFontNames[NUM_XL_DEVICE_FONTS][XL_FONT_NAME_LENGTH + 1];

inline constexpr std::size_t XL_SELECT_STRING_SIZE = 512;
// Only the symbol set at its start is used.
inline constexpr std::size_t XL_SELECT_STRING_LENGTH = 20;

// The PCL select string of resident font n (1 ... 78), cut at 20
// characters; FALSE, with the buffer empty, for a font that is not loaded.
BOOL GetDeviceFontSelectString(PDEV* pdev, LONG n, char (&buffer)[XL_SELECT_STRING_SIZE]);

}  // namespace vdra::pclxl
