// What the shared core needs from the renderer a driver library is built
// with. Each driver library links exactly one renderer, which defines these.
#pragma once

#include <cstddef>

#include "pdev_core.h"
#include "platform/gdi.h"
#include "variant.h"

namespace vdra {

struct RENDERER_INFO {
    DriverLanguage language;
    std::size_t cbPdev;      // size of the renderer's PDEV
    std::size_t cbDlFont;    // size of one DLFONT record
    FLONG flHooks;           // hook set of the device surface
    const DRVFN* pDdiTable;  // the function table handed to the engine
    ULONG cDdiEntries;
};

extern const RENDERER_INFO gRenderer;

// Before the PDEV goes away: leaves HP-GL/2 (writing nothing when not in
// it) and releases what an unfinished document still holds.
void RendererDisablePDEV(PDEV_CORE* pdev);

// The page-scale factors of the capability fill for N-up, zoom and
// fit-to-paper; false when the renderer does not scale the reported page.
bool RendererCapabilityScale(PDEV_CORE* pdev, float& sx, float& sy);

// Moves the renderer's part of the running document from old to new at a
// reset; plain is the 1-up case without booklet, fit or reverse order (the
// core moves its own fields itself).
BOOL RendererResetPDEV(PDEV_CORE* pdevOld, PDEV_CORE* pdevNew, bool plain);

}  // namespace vdra

namespace vdra {

// Writes bytes of the PJL job header into the renderer's output. False when
// the output has failed for good and the rest of the header is to be
// skipped.
bool RendererWriteRaw(PDEV_CORE* pdev, const char* bytes, DWORD count);

}  // namespace vdra
