// Windows bitmap and icon files, written byte for byte by us so that the
// output never depends on an image library's version.
#pragma once

#include <cstdint>
#include <vector>

#include "raster.h"

namespace uires {

// The 8-bit palette: the sixteen 4-bit colours, a 6 x 6 x 6 colour cube and
// 24 greys.
const std::vector<Rgb>& palette8();

// A BMP file (file header, BITMAPINFOHEADER, palette, bottom-up rows) of
// 4, 8 or 24 bits per pixel. A colour that the palette of the depth lacks is
// an error, not a nearest match, so a picture never changes colour unseen.
std::vector<std::uint8_t> encode_bmp(const Raster& image, int bits_per_pixel);

// An ICO file with one 32 x 32 image of 16 colours; pixels never drawn on are
// transparent.
std::vector<std::uint8_t> encode_icon(const Raster& image);

}  // namespace uires
