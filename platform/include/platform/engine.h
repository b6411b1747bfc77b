// Graphics-engine services the drivers call.
#pragma once

#include <cstdarg>

#include "platform/gdi.h"
#include "platform/types.h"

// The drivers' debug output: the prefix, then the message formatted as
// printf formats it. Dropped unless the engine side switches it on.
void EngDebugPrint(const char* prefix, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// Surfaces.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormat);
BOOL EngMarkBandingSurface(HSURF hsurf);
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL EngDeleteSurface(HSURF hsurf);

// Palettes.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);

// Glyph sets. A code page of 0 is the ANSI code page. The set is one block,
// released with EngFreeMem.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
void EngFreeMem(PVOID pv);

// Releases a module reference taken with LoadLibraryW.
BOOL EngFreeModule(HANDLE h);

// Code pages.
void EngGetCurrentCodePage(USHORT* pOemCodePage, USHORT* pAnsiCodePage);
void EngMultiByteToUnicodeN(LPWSTR pwszOut, ULONG cjOut, ULONG* pcjWritten, const char* pszIn, ULONG cjIn);
void EngUnicodeToMultiByteN(char* pszOut, ULONG cjOut, ULONG* pcjWritten, LPCWSTR pwszIn, ULONG cjIn);
INT EngWideCharToMultiByte(UINT codePage, LPCWSTR pwszIn, INT cjIn, char* pszOut, INT cjOut);

// The engine's own drawing, for what a driver hands back. On an engine
// bitmap they draw into it; on the device surface they draw into a bitmap
// of the area and copy it to the device through the driver's DrvCopyBits.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
// Fills the rectangle with the colour (0xFFFFFFFF white).
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
