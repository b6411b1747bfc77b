// The driver entry points the graphics engine calls.
#pragma once

#include "platform/devmode.h"
#include "platform/gdi.h"
#include "platform/types.h"

// C linkage keeps the names unmangled, so they can be found by name, and default visibility
// exports them even when the build hides symbols by default.
#define VDRA_DDI extern "C" __attribute__((visibility("default")))

VDRA_DDI BOOL DllEntryPoint(HINSTANCE hModule, ULONG ulReason, PVOID pvReserved);
// The engine learns the other functions from the table returned through pded, so this entry has to
// be reachable by name.
VDRA_DDI BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
VDRA_DDI void DrvDisableDriver();
VDRA_DDI BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, DWORD* pcbNeeded);

VDRA_DDI DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver);
VDRA_DDI void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
VDRA_DDI BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
VDRA_DDI void DrvDisablePDEV(DHPDEV dhpdev);
VDRA_DDI HSURF DrvEnableSurface(DHPDEV dhpdev);
VDRA_DDI void DrvDisableSurface(DHPDEV dhpdev);
VDRA_DDI BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
VDRA_DDI BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl);

// A document runs from here through pairs of DrvStartPage and DrvSendPage to DrvEndDoc.
VDRA_DDI BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
VDRA_DDI BOOL DrvStartPage(SURFOBJ* pso);
VDRA_DDI BOOL DrvSendPage(SURFOBJ* pso);
VDRA_DDI BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);

VDRA_DDI BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
VDRA_DDI BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode);
VDRA_DDI BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc);
VDRA_DDI BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix);
VDRA_DDI BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
VDRA_DDI BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions);
VDRA_DDI BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions);
// Reached through the function table only, so it is not exported.
extern "C" ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
VDRA_DDI BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                              ULONG iHatch);
VDRA_DDI BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
VDRA_DDI ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
VDRA_DDI IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
VDRA_DDI PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
VDRA_DDI LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize);
