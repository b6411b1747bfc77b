// The ink that the PCL side of a PCL5e stream puts on each page: rectangle
// fills and raster graphics, dot by dot, with how often each dot was
// painted, so that a test sees both where marks land and whether a mark was
// sent twice. HP-GL/2 is read by hpgl_geometry.h instead.
//
// Read: cursor positions (ESC*p#X, #Y, absolute or signed relative, in
// dots), rectangle sizes (ESC*c#A, #B) and fills (ESC*c#P: 1 white clears,
// every other fill inks), raster graphics (ESC*r#A, #S, #T, #C, B; ESC*b#M
// with methods 0 and 3; ESC*b#W, #Y), page ends (FF) and ESC E.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pcl_tokenizer.h"

namespace page_ink {

struct InkPage {
    // (y, x) -> times painted since last cleared.
    std::map<std::pair<int, int>, int> dots;
    int rectangles = 0;
    int raster_images = 0;

    int Times(int x, int y) const;
    bool Inked(int x, int y) const { return Times(x, y) > 0; }
    int MostTimes() const;
    // The inked dots in row order.
    std::vector<std::pair<int, int>> Dots() const;
};

struct InkReading {
    std::vector<InkPage> pages;  // the last one even when no FF ends it
    std::vector<std::string> errors;
};

InkReading ReadInk(const std::vector<pclreader::Token>& tokens);
InkReading ReadInk(const std::string& bytes);

}  // namespace page_ink
