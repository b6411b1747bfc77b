// The PCL5e renderer as the shared core sees it: its record sizes, hook set,
// function table and the few calls the core makes into it.
#include "../common/renderer.h"

#include <cstring>

#include "../common/ddi.h"
#include "../common/ddi_entries.h"
#include "../common/settings.h"
#include "framing.h"
#include "page_layout.h"
#include "pcl_write.h"
#include "pdev.h"

namespace vdra {
namespace {

const DRVFN kPcl5eDdiTable[] = {VDRA_DDI_ENTRIES(VDRA_DDI_FN, VDRA_DDI_FN)};
static_assert(sizeof(kPcl5eDdiTable) / sizeof(kPcl5eDdiTable[0]) == 26);

// Bit blits, stretch blits, text, strokes, fills and copies; lines and
// stroke-and-fill reach the driver as strokes and fills.
constexpr FLONG PCL5E_HOOKS =
    HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_COPYBITS;
static_assert(PCL5E_HOOKS == 0x46B);

}  // namespace

const RENDERER_INFO gRenderer = {
    DriverLanguage::Pcl5e, sizeof(pcl5e::PDEV), sizeof(pcl5e::DLFONT),
    PCL5E_HOOKS,           kPcl5eDdiTable,      static_cast<ULONG>(sizeof(kPcl5eDdiTable) / sizeof(kPcl5eDdiTable[0])),
};

void RendererDisablePDEV(PDEV_CORE* core) {
    pcl5e::PDEV* pdev = pcl5e::PdevOf(core);
    pcl5e::ExitHPGL2(pdev);
    pcl5e::ReleaseDocument(pdev);
}

bool RendererCapabilityScale(PDEV_CORE* pdev, float& sx, float& sy) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    if (priv.iPagesPerSheet == 1) {
        if (ZoomApplies(priv)) {
            sx = sy = static_cast<float>(priv.iZoom / 100.0);
            return true;
        }
        if (FitToPaperApplies(pdev)) {
            pcl5e::GetFitToPaperPageValues(pdev, nullptr, nullptr, &sx, &sy, nullptr);
            return true;
        }
        return false;
    }
    SHORT orientation = pdev->dm.dmPublic.dmOrientation;
    if (!pcl5e::GetPageCoordinatesForNUp(pdev, nullptr, nullptr, nullptr, &sx, &sy, &orientation, priv.iPagesPerSheet,
                                         1, priv.iNupOrder)) {
        sx = sy = 1.0f;
    }
    return true;
}

bool RendererWriteRaw(PDEV_CORE* pdev, const char* bytes, DWORD count) {
    pcl5e::PCL_Write(pcl5e::PdevOf(pdev), bytes, count);
    return true;
}

BOOL RendererResetPDEV(PDEV_CORE* pdevOld, PDEV_CORE* pdevNew, bool plain) {
    pcl5e::PDEV* old = pcl5e::PdevOf(pdevOld);
    pcl5e::PDEV* pdev = pcl5e::PdevOf(pdevNew);
    if (!plain) {
        pdev->OutputStream = old->OutputStream;
        old->OutputStream.count = 0;
    }
    return TRUE;
}

}  // namespace vdra
