// The watermark: the user's text in a resident font across the logical
// page, with the advances worked out here along its angle.
#pragma once

#include <cstddef>

#include "../common/device_fonts.h"
#include "../common/devmode_private.h"
#include "pdev.h"

namespace vdra::pclxl {

// The settings' text and face, copied within their fields and terminated.
inline constexpr std::size_t XL_WATERMARK_TEXT_UNITS = sizeof(PRIVATE_DEVMODE::wszWatermarkText) / sizeof(WCHAR);
inline constexpr std::size_t XL_WATERMARK_FACE_UNITS = sizeof(PRIVATE_DEVMODE::wszWatermarkFont) / sizeof(WCHAR);

struct WATERMARK_FONT {
    const WCHAR* face;
    const char* xlName;
    LONG font;  // the resident font number
};

inline constexpr int NUM_WATERMARK_FONTS = 80;
extern const WATERMARK_FONT WatermarkFontTable[NUM_WATERMARK_FONTS];

struct WATERMARK_JAPANESE_FONT {
    const WCHAR* latinName;
    const WCHAR* japaneseName;
    const char* xlName;
    const char* selectString;
};

extern const WATERMARK_JAPANESE_FONT WatermarkJapaneseFonts[NUM_JAPANESE_FONTS];

// A settings text copied within its field and always terminated: the
// settings may come without a terminator.
template <std::size_t N>
void CopyWatermarkField(WCHAR (&out)[N], const WCHAR (&field)[N]) {
    std::size_t i = 0;
    for (; i + 1 < N && field[i] != 0; ++i) {
        out[i] = field[i];
    }
    for (; i < N; ++i) {
        out[i] = 0;
    }
}

// Draws the text (characters outside the font's range are replaced in it)
// at angle degrees in grey (0 black ... 255 white), size in dots. Without a
// font for the face, text or size, only the clip and the page centre are
// sent.
void PrintWatermark(PDEV* pdev, SHORT angle, BYTE grey, const WCHAR (&face)[XL_WATERMARK_FACE_UNITS], FLOATL size,
                    WCHAR (&text)[XL_WATERMARK_TEXT_UNITS]);

}  // namespace vdra::pclxl
