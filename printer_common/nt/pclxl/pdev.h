// The PCL XL driver's per-device record: the shared core followed by the
// renderer's own state.
#pragma once

#include "../common/pdev_core.h"

namespace vdra::pclxl {

struct XL_STREAM;

// One downloaded soft font; the arrays live on the PDEV's allocation list
// and go with the font.
struct DLFONT : DLFONT_HEAD {
    char szXLFontName[100];
    // 1 once the printer has the font's header: only such a font is
    // selected, given characters or removed.
    LONG bHeaderSent;
};
using PDLFONT = DLFONT*;

struct PDEV : PDEV_CORE {
    XL_STREAM* pStream;
    // Placement of the current logical page.
    RECTL rclPageBox;
    RECTL rclBorderBox;
    RECTL rclPageArea;
    FLOATL fScaleX;
    FLOATL fScaleY;
    // 1 once the grey colour space has been sent.
    BYTE bGraySpaceSet;
    // 1 while DrvStretchBlt runs, when an image's source is a rectangle; 0
    // when it is a point.
    LONG bStretchBlt;
    // Set while a fill path is written; keeps its trace to one per fill.
    LONG bPolygonTraced;
};

inline PDEV* PdevOf(PDEV_CORE* core) {
    return static_cast<PDEV*>(core);
}

}  // namespace vdra::pclxl
