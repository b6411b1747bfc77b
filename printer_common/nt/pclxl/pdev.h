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

// A work block of the image path, kept from one image to the next so that a
// page of images does not allocate (and fault in) its blocks anew each time.
struct XL_IMAGE_BLOCK {
    BYTE* pjBits;
    SIZE_T cjSize;
};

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
    // The image path's converted rows and their run-length form; freed at
    // the end of the document and when the PDEV goes.
    XL_IMAGE_BLOCK ImageRaw;
    XL_IMAGE_BLOCK ImagePacked;
};

inline PDEV* PdevOf(PDEV_CORE* core) { return static_cast<PDEV*>(core); }

}  // namespace vdra::pclxl
