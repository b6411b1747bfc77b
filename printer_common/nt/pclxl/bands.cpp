// The band walk of the PCL XL driver. The test is on the band's top, so a
// page of height H gets one band more than the page needs, the last
// beginning at or below the page's end.
#include "../common/ddi.h"
#include "../common/pdev_core.h"
#include "debug_trace.h"

using namespace vdra;

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    if (pso == nullptr || pso->dhpdev == nullptr || pptl == nullptr) {
        return FALSE;
    }
    PDEV_CORE* pdev = CoreOf(pso->dhpdev);
    if (static_cast<ULONG>(pdev->ptlBandOrigin.y) < pdev->ulVertRes) {
        pdev->ptlBandOrigin = POINTL{0, pdev->ptlBandOrigin.y + BAND_HEIGHT};
        *pptl = POINTL{0, pdev->ptlBandOrigin.y};
        pdev->rclBand.top += BAND_HEIGHT;
        pdev->rclBand.bottom += BAND_HEIGHT;
        pclxl::DebugTrace("Band = %d %d %d %d \n", static_cast<int>(pdev->rclBand.left),
                          static_cast<int>(pdev->rclBand.top), static_cast<int>(pdev->rclBand.right),
                          static_cast<int>(pdev->rclBand.bottom));
        return TRUE;
    }
    *pptl = POINTL{-1, -1};
    pdev->ptlBandOrigin = POINTL{0, 0};
    pdev->rclBand = RECTL{0, 0, static_cast<LONG>(pdev->ulHorzRes), BAND_HEIGHT};
    DrvSendPage(pso);
    pclxl::DebugTrace("End of all bands. Sending -1,-1");
    return TRUE;
}
