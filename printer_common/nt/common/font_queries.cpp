// The font queries of the resident fonts, answered from the metric records
// loaded with the PDEV. Both drivers build this file.
#include <algorithm>

#include "ddi.h"
#include "device_fonts.h"
#include "pdev_core.h"
#include "platform/fonts.h"

namespace vdra {
namespace {

// Font 1 is loaded and the face lies in 1..last. The last face never
// exceeds what was loaded, whatever the counts say.
bool FaceInRange(const PDEV_CORE* pdev, ULONG iFace, LONG last) {
    if (pdev->pDeviceFonts == nullptr || pdev->cFonts < 1 || pdev->pDeviceFonts[1].pPfmResource == nullptr) {
        return false;
    }
    last = std::min(last, pdev->cFonts);
    return last >= 1 && iFace >= 1 && iFace <= static_cast<ULONG>(last);
}

// Offered to the engine only in TrueType mode 0.
bool OfferedFace(const PDEV_CORE* pdev, ULONG iFace) { return FaceInRange(pdev, iFace, pdev->cDeviceFonts); }

// The metrics of every loaded face also serve the watermark when the
// engine is offered none.
bool MeasuredFace(const PDEV_CORE* pdev, ULONG iFace) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const LONG last = (priv.TrueTypeMode != 0 && priv.bWatermark != 0) ? NUM_DEVICE_FONTS : pdev->cDeviceFonts;
    return FaceInRange(pdev, iFace, last);
}

}  // namespace
}  // namespace vdra

using namespace vdra;

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR /*iFile*/, ULONG iFace, ULONG_PTR* /*pid*/) {
    PDEV_CORE* pdev = CoreOf(dhpdev);
    if (!bValidatePDEV(pdev) || !OfferedFace(pdev, iFace)) {
        return nullptr;
    }
    FillDeviceFontWidths(pdev, iFace);
    return FillupIFIMETRICSStruct(pdev, iFace);
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR /*iFile*/, ULONG iFace, ULONG iMode, ULONG_PTR* /*pid*/) {
    PDEV_CORE* pdev = CoreOf(dhpdev);
    if (!bValidatePDEV(pdev) || !MeasuredFace(pdev, iFace)) {
        return nullptr;
    }
    switch (iMode) {
        case QFT_GLYPHSET:
            return gpGlyphSet;
        case QFT_KERNPAIRS:
            // No record has a pair-kern table, and the load refuses one that
            // claims pairs.
            return nullptr;
        default:
            return nullptr;
    }
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
    PDEV_CORE* pdev = CoreOf(dhpdev);
    if (!bValidatePDEV(pdev) || pfo == nullptr || !MeasuredFace(pdev, pfo->iFace)) {
        return FD_ERROR;
    }
    switch (iMode) {
        case QFD_GLYPHANDBITMAP:
        case QFD_GLYPHANDOUTLINE:
            // A handle outside the codes names no glyph, also when only the
            // size of its bitmap or outline is asked.
            if (hg >= NUM_DEVICE_FONT_GLYPHS) {
                return FD_ERROR;
            }
            if (pgd != nullptr && FillupGLYPHDATAStruct(pdev, pfo, hg, pgd) != 0) {
                return FD_ERROR;
            }
            // Metrics only: the printer draws the glyphs, so there is no
            // bitmap or outline to put into pv.
            return pv == nullptr ? 0 : FD_ERROR;
        case QFD_MAXEXTENTS:
            if (pgd != nullptr) {
                return FD_ERROR;
            }
            if (pv == nullptr) {
                return static_cast<LONG>(sizeof(FD_DEVICEMETRICS));
            }
            if (cjSize < sizeof(FD_DEVICEMETRICS) ||
                FillupDeviceMetricsStruct(pdev, pfo, static_cast<FD_DEVICEMETRICS*>(pv)) != 0) {
                return FD_ERROR;
            }
            return static_cast<LONG>(sizeof(FD_DEVICEMETRICS));
        default:
            return FD_ERROR;
    }
}
