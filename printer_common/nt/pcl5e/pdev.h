// The PCL5e driver's per-device record: the shared core followed by the
// renderer's own state.
#pragma once

#include "../common/output_stream.h"
#include "../common/pdev_core.h"

namespace vdra::pcl5e {

inline constexpr int GREY_PATTERN_CACHE_SIZE = 257;

// One downloaded soft font; its arrays are global blocks the record owns.
struct DLFONT : DLFONT_HEAD {
    USHORT* pwCodeMap;
    USHORT wNextCode;
};
using PDLFONT = DLFONT*;

inline constexpr LONG PCL_CACHE_UNKNOWN = -999;

// What the printer was last sent, so that a setting goes out only when it
// changes. Emptied at every page start.
struct PCL_STATE_CACHE {
    char szFontSelect[100];
    LONG iCursorX;
    LONG iCursorY;
    LONG iTextParsing;
    LONG iRop;
    LONG iSourceTransparency;
    LONG iPatternTransparency;
    LONG bInHPGL2;
    char szPen[20];
    char szInputWindow[50];
    char szLineAttributes[20];
    char szScreenedVector[10];
    char szFillType[10];
    char szLineType[100];
    char szPenWidth[20];
    char szLabelMode[6];
};

struct PDEV : PDEV_CORE {
    // Placement of the current logical page on the sheet.
    RECTL rclPageBox;
    RECTL rclBorderBox;
    FLOATL fScaleX;
    FLOATL fScaleY;
    POINTL ptlRegistration;
    SHORT sSheetOrientation;

    LONG bWatermarkDone;
    LONG GreyPatternIdCache[GREY_PATTERN_CACHE_SIZE];
    OUTPUT_STREAM OutputStream;
    PCL_STATE_CACHE StateCache;
};

inline PDEV* PdevOf(DHPDEV dhpdev) {
    return static_cast<PDEV*>(CoreOf(dhpdev));
}

inline PDEV* PdevOf(PDEV_CORE* core) {
    return static_cast<PDEV*>(core);
}

}  // namespace vdra::pcl5e
