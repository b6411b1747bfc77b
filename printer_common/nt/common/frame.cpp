// The driver frame: entry point, function table, PDEV lifecycle, surface and
// bands.
#include <cstring>

#include "ddi.h"
#include "devcaps.h"
#include "font_loading.h"
#include "pdev_core.h"
#include "platform/engine.h"
#include "platform/system.h"
#include "renderer.h"
#include "settings.h"
#include "variant.h"

namespace vdra {

// Set to 1 by DrvEnableDriver when the engine reports at least the 5.01 interface, otherwise 0.
LONG gbEngineVersion3 = 0;
// One glyph set shared by all PDEVs: made in DrvEnableDriver, handed out by DrvQueryFontTree,
// freed in DrvDisableDriver.
FD_GLYPHSET* gpGlyphSet = nullptr;
HINSTANCE ghModule = nullptr;

namespace {

constexpr ULONG DLL_PROCESS_ATTACH = 1;

// Undoes a DrvEnablePDEV that failed part way: the palette, the module
// reference and every block of the list.
DHPDEV FailEnablePDEV(PDEV_CORE* pdev) {
    // The palette handle is stored inside the PDEV, so it must be deleted before FreePDEVResources
    // releases that memory. A null handle means the failure came before any palette existed.
    if (pdev->hpalDefault != nullptr) {
        EngDeletePalette(pdev->hpalDefault);
        pdev->hpalDefault = nullptr;
    }
    FreePDEVResources(pdev);
    return nullptr;
}

// Whether two settings lay a document's pages out on its sheets alike: as
// many pages to a sheet, in the same order, booklet order in both or in
// neither.
bool SameSheetLayout(const PRIVATE_DEVMODE& a, const PRIVATE_DEVMODE& b) {
    // The booklet flags are compared as zero or nonzero, since two different nonzero values mean
    // the same setting.
    if (a.iPagesPerSheet != b.iPagesPerSheet || (a.bBooklet != 0) != (b.bBooklet != 0)) {
        return false;
    }
    // The N-up order matters only with several pages to a sheet outside booklet mode: 4-up with
    // orders 1 and 3 differs, 1-up with the same orders does not.
    return a.iPagesPerSheet == 1 || a.bBooklet != 0 || a.iNupOrder == b.iNupOrder;
}

// Puts the band back at the top left of the page, full width and BAND_HEIGHT high.
void ResetBands(PDEV_CORE* pdev) {
    pdev->ptlBandOrigin = POINTL{0, 0};
    pdev->rclBand = RECTL{0, 0, static_cast<LONG>(pdev->ulHorzRes), BAND_HEIGHT};
}

}  // namespace
}  // namespace vdra

using namespace vdra;

BOOL DllEntryPoint(HINSTANCE hModule, ULONG ulReason, PVOID /*pvReserved*/) {
    if (ulReason == DLL_PROCESS_ATTACH) {
        ghModule = hModule;
    }
    return TRUE;
}

BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    // Recorded before the checks, so it is updated even when the call is refused.
    gbEngineVersion3 = iEngineVersion >= DDI_DRIVER_VERSION_NT5_01 ? 1 : 0;
    if (iEngineVersion < DDI_DRIVER_VERSION_NT5 || cj < sizeof(DRVENABLEDATA) || pded == nullptr) {
        return FALSE;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    pded->c = gRenderer.cDdiEntries;
    pded->pdrvfn = const_cast<DRVFN*>(gRenderer.pDdiTable);
    // A second enable replaces the set instead of leaking it.
    if (gpGlyphSet != nullptr) {
        EngFreeMem(gpGlyphSet);
        gpGlyphSet = nullptr;
    }
    // Covers 256 characters starting at code 0. Without the set DrvQueryFontTree would have
    // nothing to return, so its failure fails the enable.
    gpGlyphSet = EngComputeGlyphSet(0, 0, 256);
    return gpGlyphSet != nullptr ? TRUE : FALSE;
}

void DrvDisableDriver() {
    if (gpGlyphSet != nullptr) {
        EngFreeMem(gpGlyphSet);
        gpGlyphSet = nullptr;
    }
}

BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, DWORD* pcbNeeded) {
    if (dwMode != DRVQUERY_USERMODE) {
        return FALSE;
    }
    if (pcbNeeded != nullptr) {
        *pcbNeeded = sizeof(DWORD);
    }
    // The needed size has already been reported, so a caller can pass a null buffer first to learn
    // it, even though that call returns FALSE.
    if (pBuffer == nullptr || cbBuf < sizeof(DWORD)) {
        return FALSE;
    }
    DWORD userMode = 1;
    std::memcpy(pBuffer, &userMode, sizeof(userMode));
    return TRUE;
}

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV /*hdev*/, LPWSTR /*pwszDeviceName*/,
                     HANDLE hDriver) {
    HEAP_LIST* list = HEAPCREATE();
    if (list == nullptr) {
        return nullptr;
    }
    // The PDEV is itself a block of its own list, so releasing the list releases the PDEV too. The
    // size is the renderer's, which lets its own structure be allocated here.
    auto* pdev = static_cast<PDEV_CORE*>(HEAPALLOC(list, gRenderer.cbPdev));
    if (pdev == nullptr) {
        FreeHeapList(list);
        return nullptr;
    }
    // Zeroing makes every later failure path work: FailEnablePDEV and FreePDEVResources tell by
    // null handles what was never acquired.
    std::memset(static_cast<void*>(pdev), 0, gRenderer.cbPdev);
    pdev->pwszDocName = nullptr;
    pdev->hHeap = list;
    pdev->hPrinter = hDriver;
    pdev->iDitherFormat = BMF_24BPP;

    FillPclDevData(pdev, pdm);
    if (!FillPclDevCaps(pdev, cjCaps, pdevcaps, pwszLogAddress)) {
        return FailEnablePDEV(pdev);
    }
    // In other TrueType modes the engine is offered no resident fonts. LoadDeviceFonts goes by
    // cFonts instead, so their metrics can still be loaded for the watermark.
    pdev->cDeviceFonts = pdev->dm.dmPrivate.TrueTypeMode != 0 ? 0 : NUM_DEVICE_FONTS;
    if (!FillPclDevInfo(pdev, cjDevInfo, pdi)) {
        return FailEnablePDEV(pdev);
    }

    pdev->cDLFontsUsed = 0;
    pdev->iNextDLFontSlot = 0;
    pdev->cDLFontSlots = DLFONT_SLOTS;
    pdev->iNextDLFontId = FIRST_SOFTFONT_ID;
    pdev->pDLFonts = HEAPALLOC(pdev->hHeap, gRenderer.cbDlFont * DLFONT_SLOTS);
    if (pdev->pDLFonts == nullptr) {
        return FailEnablePDEV(pdev);
    }
    // DrvResetPDEV copies entries of this table bytewise, so it is sized and cleared with the
    // renderer's entry size, not with a type known here.
    std::memset(pdev->pDLFonts, 0, gRenderer.cbDlFont * DLFONT_SLOTS);

    // The engine's own hatch patterns serve: every standard pattern stays NULL.
    if (phsurfPatterns != nullptr) {
        for (ULONG i = 0; i < cPat; ++i) {
            phsurfPatterns[i] = nullptr;
        }
    }

    // The font entries keep pointers into this module's resources, so the reference is held for
    // the PDEV's whole life and given back in FreePDEVResources.
    pdev->hFontModule = LoadLibraryW(gVariant.pwszModuleName);
    if (pdev->hFontModule == nullptr) {
        return FailEnablePDEV(pdev);
    }
    if (!LoadDeviceFonts(pdev)) {
        return FailEnablePDEV(pdev);
    }
    return HandleOf(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    if (dhpdev != nullptr) {
        // DrvEnableSurface needs this engine handle to associate its surface, so it must be stored
        // before that call.
        CoreOf(dhpdev)->hdev = hdev;
    }
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    PDEV_CORE* old = CoreOf(dhpdevOld);
    PDEV_CORE* pdev = CoreOf(dhpdevNew);
    // Both PDEVs are checked before anything moves, so a refusal leaves each of them unchanged.
    if (!bValidatePDEV(old) || !bValidatePDEV(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PRIVATE_DEVMODE& oldPriv = old->dm.dmPrivate;
    PRIVATE_DEVMODE& newPriv = pdev->dm.dmPrivate;
    // The pages of a running document are counted into sheets of its
    // layout and, in booklet order, filed in its page store: settings that
    // lay them out otherwise cannot take it over. The engine keeps the old
    // PDEV, and the document goes on as it began.
    if (old->iPageCount != 0 && !SameSheetLayout(oldPriv, newPriv)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // What is carried over below is decided by the old PDEV's layout, not by the new settings.
    const LONG pagesPerSheet = oldPriv.iPagesPerSheet;
    const bool booklet = oldPriv.bBooklet != 0;
    const bool fitToPaper = oldPriv.bFitToPaper != 0;
    const LONG reversePrint = oldPriv.bReversePrint;

    // Once a surface exists, the page order chosen for it stays in force, whatever the new
    // settings ask.
    if (old->hsurf != nullptr) {
        newPriv.bReversePrint = oldPriv.bReversePrint;
    }
    // A nonzero page count means the document has begun, so the new PDEV continues its count and
    // keeps the mark of what was already sent.
    if (old->iPageCount != 0) {
        newPriv.bPJLSent = oldPriv.bPJLSent;
        pdev->iPageCount = old->iPageCount;
    }
    // The count is checked against DLFONT_SLOTS because it sets the length of the copy below; both
    // tables hold exactly that many entries.
    if (old->cDLFontsUsed >= 1 && old->cDLFontsUsed <= DLFONT_SLOTS && old->pDLFonts != nullptr &&
        pdev->pDLFonts != nullptr) {
        pdev->cDLFontsUsed = old->cDLFontsUsed;
        pdev->iNextDLFontSlot = old->iNextDLFontSlot;
        pdev->iNextDLFontId = old->iNextDLFontId;
        pdev->cDLFontSlots = old->cDLFontSlots;
        // The copy is shallow: until the old entries are cleared further down, both tables refer
        // to the same font data.
        std::memcpy(pdev->pDLFonts, old->pDLFonts, gRenderer.cbDlFont * static_cast<std::size_t>(old->cDLFontsUsed));
    }

    const bool plain = pagesPerSheet == 1 && !booklet && !fitToPaper && reversePrint == 0;
    const DEVMODEW& newPub = pdev->dm.dmPublic;
    if (plain) {
        pdev->sPaperCode = newPub.dmPaperSize;
        // The public fields are in tenths of a millimetre and these in whole ones: 2970 becomes
        // 297, and 2794 is cut to 279.
        pdev->iPaperLength = newPub.dmPaperLength / 10;
        pdev->iPaperWidth = newPub.dmPaperWidth / 10;
    } else {
        // Reverse printing on its own takes the new paper code; the other layouts keep the old
        // code if one was set.
        if (reversePrint == 1 && pagesPerSheet == 1 && !booklet && !fitToPaper) {
            pdev->sPaperCode = newPub.dmPaperSize;
        } else if (old->sPaperCode != 0) {
            pdev->sPaperCode = old->sPaperCode;
        }
        // Zero means the old PDEV has no length, so the new PDEV's own value stands. The width
        // follows the same rule.
        if (old->iPaperLength != 0) {
            pdev->iPaperLength = old->iPaperLength;
        }
        if (old->iPaperWidth != 0) {
            pdev->iPaperWidth = old->iPaperWidth;
        }
        // Stored pages and their progress go together, so the state is taken over along with the
        // pointer to the store.
        if (booklet || reversePrint != 0) {
            pdev->iBooklet_Reverse_State = old->iBooklet_Reverse_State;
            if (old->pBooklet_Reverse_Info != nullptr) {
                pdev->pBooklet_Reverse_Info = old->pBooklet_Reverse_Info;
            }
        }
    }
    // The renderer runs while the old PDEV still holds its fonts and page store, so it can read
    // both sides before they are cleared.
    BOOL result = RendererResetPDEV(old, pdev, plain);

    // What moved now belongs to the new PDEV alone: disabling the old one
    // must not touch it.
    if (pdev->cDLFontsUsed == old->cDLFontsUsed && pdev->cDLFontsUsed != 0) {
        // Clearing the entries as well as the count leaves the old PDEV no reference to font data
        // that the new one now uses.
        std::memset(old->pDLFonts, 0, gRenderer.cbDlFont * static_cast<std::size_t>(old->cDLFontsUsed));
        old->cDLFontsUsed = 0;
    }
    // Equal pointers show that the store was handed over; if they differ, the old PDEV keeps its
    // own.
    if (pdev->pBooklet_Reverse_Info != nullptr && pdev->pBooklet_Reverse_Info == old->pBooklet_Reverse_Info) {
        old->pBooklet_Reverse_Info = nullptr;
    }
    return result;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
    PDEV_CORE* pdev = CoreOf(dhpdev);
    if (!bValidatePDEV(pdev)) {
        return;
    }
    // The renderer goes first, while the PDEV is still whole. The palette follows, and the memory
    // holding its handle goes last.
    RendererDisablePDEV(pdev);
    if (pdev->hpalDefault != nullptr) {
        EngDeletePalette(pdev->hpalDefault);
        pdev->hpalDefault = nullptr;
    }
    FreePDEVResources(pdev);
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
    PDEV_CORE* pdev = CoreOf(dhpdev);
    if (!bValidatePDEV(pdev)) {
        return nullptr;
    }
    const bool banding = pdev->dm.dmPrivate.iGraphicsMode != 0;
    // When banding, the surface is one band high and is used again for each band; otherwise it
    // covers the full page.
    SIZEL size{static_cast<LONG>(pdev->ulHorzRes), banding ? BAND_HEIGHT : static_cast<LONG>(pdev->ulVertRes)};
    HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, static_cast<ULONG>(pdev->iDitherFormat));
    pdev->hsurf = hsurf;
    if (hsurf == nullptr) {
        return nullptr;
    }
    // The banding mark is asked for only in banding mode, and success here still depends on the
    // association that follows.
    bool marked = !banding || EngMarkBandingSurface(hsurf);
    if (!marked || !EngAssociateSurface(hsurf, pdev->hdev, gRenderer.flHooks)) {
        // The handle was already stored in the PDEV, so it is cleared too; otherwise
        // DrvDisableSurface would delete the surface a second time.
        EngDeleteSurface(hsurf);
        pdev->hsurf = nullptr;
        return nullptr;
    }
    return hsurf;
}

void DrvDisableSurface(DHPDEV dhpdev) {
    PDEV_CORE* pdev = CoreOf(dhpdev);
    // The cleared handle makes a repeated call do nothing.
    if (pdev != nullptr && pdev->hsurf != nullptr) {
        EngDeleteSurface(pdev->hsurf);
        pdev->hsurf = nullptr;
    }
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    if (pso == nullptr || pso->dhpdev == nullptr || pptl == nullptr) {
        return FALSE;
    }
    PDEV_CORE* pdev = CoreOf(pso->dhpdev);
    *pptl = POINTL{0, 0};
    // The origin given to the engine and the PDEV's own band must agree, so both start at 0, 0.
    ResetBands(pdev);
    return TRUE;
}
