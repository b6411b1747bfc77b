// The PCL5e driver's per-device record: the shared core followed by the
// renderer's own state.
#pragma once

#include "../common/output_stream.h"
#include "../common/pdev_core.h"

namespace vdra::pcl5e {

inline constexpr int GREY_PATTERN_CACHE_SIZE = 257;
// The halftone screen: 12 x 12 thresholds; 128 grey fill cells of 12 rows
// of 2 bytes.
inline constexpr int DITHER_SIZE = 12;
inline constexpr int DITHER_CELLS = DITHER_SIZE * DITHER_SIZE;
inline constexpr int GREY_LEVELS = 128;
inline constexpr int GREY_CELL_BYTES = 24;

// One downloaded soft font; its arrays are global blocks the record owns.
struct DLFONT : DLFONT_HEAD {
    USHORT* pwCodeMap;
    USHORT wNextCode;
    // The outline font's file was missing or failed a check when the font
    // was made: none of its glyphs is sent.
    LONG bNoFontFile;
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

    // The watermark's one-shot flag: the next solid brush's colour is a grey
    // level itself.
    LONG bWatermarkDone;
    LONG GreyPatternIdCache[GREY_PATTERN_CACHE_SIZE];
    OUTPUT_STREAM OutputStream;
    // A write of this document did not reach the printer or the page store:
    // the document is not reported as printed.
    LONG bOutputFailed;
    PCL_STATE_CACHE StateCache;

    // The halftone state, rebuilt from the density before every use.
    BYTE DitherThresholds[DITHER_CELLS];
    BYTE GreyPatterns[GREY_LEVELS][GREY_CELL_BYTES];

    // HP-GL/2 polygon mode has been entered for the path being sent.
    LONG bPolygonModeOpen;
    // While glyph outlines are drawn: their origin on the page in dots,
    // added to every path point.
    LONG bGlyphPath;
    POINTL ptlGlyphOrigin;
    // The last resident selection was of a fixed-pitch font.
    LONG bFixedPitch;
    // The ANSI face name of the current string, '@' included.
    char szTextFaceName[80];
};

inline PDEV* PdevOf(DHPDEV dhpdev) { return static_cast<PDEV*>(CoreOf(dhpdev)); }

inline PDEV* PdevOf(PDEV_CORE* core) { return static_cast<PDEV*>(core); }

}  // namespace vdra::pcl5e
