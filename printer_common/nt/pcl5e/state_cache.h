// Setters that send a PCL or HP-GL/2 state only when the printer does not
// already have it.
#pragma once

#include "pdev.h"

namespace vdra::pcl5e {

// Unlike the other PCL setters here, this one sends its command on every call.
BOOL PCL_SetCursorX(PDEV* pdev, LONG x);
BOOL PCL_SetCursorY(PDEV* pdev, LONG y);
BOOL PCL_SetTextParsing(PDEV* pdev, LONG method);
BOOL PCL_SetRop(PDEV* pdev, LONG rop);
BOOL PCL_SetSourceTransparency(PDEV* pdev, LONG mode);
BOOL PCL_SetPatternTransparency(PDEV* pdev);

void HPGL_SelectPen(PDEV* pdev, const char* text);
// Pen 1 without touching the screened vectors, unless it is known to be in
// force: fills and screened lines paint in the pen in force, which a white
// line leaves at pen 0, and which a new page does not reset.
void HPGL_SelectBlackPen(PDEV* pdev);
void HPGL_SetInputWindow(PDEV* pdev, const char* text);
void HPGL_SetLineAttributes(PDEV* pdev, const char* text);
void HPGL_SetScreenedVector(PDEV* pdev, const char* text);
void HPGL_SetFillType(PDEV* pdev, const char* text);
void HPGL_SetLineType(PDEV* pdev, const char* text);
void HPGL_SetPenWidth(PDEV* pdev, const char* text);
void HPGL_SetLabelMode(PDEV* pdev, const char* text);

// Values for the type argument of UpdatePrinterStateCache.
inline constexpr LONG CACHE_CURSOR_X = 1;
inline constexpr LONG CACHE_CURSOR_Y = 2;
inline constexpr LONG CACHE_TEXT_PARSING = 3;
inline constexpr LONG CACHE_FONT_SELECT = 5;
inline constexpr LONG CACHE_ROP = 6;
inline constexpr LONG CACHE_SOURCE_TRANSPARENCY = 7;
inline constexpr LONG CACHE_PATTERN_TRANSPARENCY = 8;
inline constexpr LONG CACHE_ALL = 100;

// Sends nothing. CACHE_FONT_SELECT and CACHE_ALL ignore the value and mark their settings unknown.
void UpdatePrinterStateCache(PDEV* pdev, LONG type, LONG value = 0);

}  // namespace vdra::pcl5e
