// The PCL5e driver's per-device record: the shared core followed by the
// renderer's own state.
#pragma once

#include "../common/output_stream.h"
#include "../common/pdev_core.h"

namespace vdra::pcl5e {

inline constexpr int GREY_PATTERN_CACHE_SIZE = 257;

// One downloaded soft font.
struct DLFONT {
    ULONG iUniq;
    ULONG_PTR iTTUniq;
    FLONG flDLFont;
    ULONG cFontGlyphs;
    HGLYPH* phgVector;
    LONG iPointSize;
    char szFaceName[80];
    BYTE* DefinedGlyphs;
    ULONG iFontId;
    USHORT wCmapState;
    DWORD* adwMappedIndex;
    USHORT* pwCodeMap;
    USHORT wNextCode;
};
using PDLFONT = DLFONT*;

struct PDEV : PDEV_CORE {
    LONG bWatermarkDone;
    LONG GreyPatternIdCache[GREY_PATTERN_CACHE_SIZE];
    OUTPUT_STREAM OutputStream;
    LONG bInHPGL2;
};

inline PDEV* PdevOf(DHPDEV dhpdev) {
    return static_cast<PDEV*>(CoreOf(dhpdev));
}

inline PDEV* PdevOf(PDEV_CORE* core) {
    return static_cast<PDEV*>(core);
}

}  // namespace vdra::pcl5e
