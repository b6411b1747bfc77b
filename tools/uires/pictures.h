// The bitmaps and icons of the settings-UI resource libraries. Each picture
// is drawn from code, so the files come out the same on every build.
#pragma once

#include <string>
#include <vector>

#include "raster.h"

namespace uires {

struct Picture {
    std::string file;  // name that the resource script refers to
    int bits;          // 4, 8 or 24 for bitmaps; icons are always 4
    Raster image;
};

std::vector<Picture> draw_bitmaps();
std::vector<Picture> draw_icons();

}  // namespace uires
