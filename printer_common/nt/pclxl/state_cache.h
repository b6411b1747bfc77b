// The PCL XL graphics-state cache kept in the settings record.
#pragma once

#include <cstddef>

#include "pdev.h"

namespace vdra::pclxl {

inline constexpr BYTE XL_CLIP_RECTANGLE = 1;
inline constexpr BYTE XL_CLIP_PAGE = 2;
inline constexpr BYTE XL_CLIP_PATH = 3;
inline constexpr BYTE XL_CLIP_INVALID = 255;

// Marks every cached state unknown; at every page start.
void ResetXLStateCache(PDEV* pdev);

// 0 when the printer already has this font (name, size and symbol set), 1
// when it changed and is now recorded; a NULL name empties the entry. A name
// of XL_FONT_NAME_SIZE bytes or more is never taken as cached, nor is a
// cached name without its terminator.
inline constexpr std::size_t XL_FONT_NAME_SIZE = sizeof(XL_STATE_CACHE::szFontName);
LONG XL_CheckFontCache(PDEV* pdev, const char* name, FLOATL size, LONG symbolSet);

// Sends ROP3 r unless the printer already has it.
void XL_SetROPCached(PDEV* pdev, LONG rop3);

// 0 when the clip of that kind (and rectangle or clip object) is already in
// force, 1 when it changed and is now recorded.
LONG XL_CheckClipCache(PDEV* pdev, BYTE kind, const void* object);

}  // namespace vdra::pclxl
