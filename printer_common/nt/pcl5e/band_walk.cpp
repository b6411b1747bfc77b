// The band walk of a banded page: 1100 lines at a time until the page is
// covered, then the page goes out.
#include "../common/ddi.h"
#include "../common/pdev_core.h"

using namespace vdra;

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    if (pso == nullptr || pso->dhpdev == nullptr || pptl == nullptr) {
        return FALSE;
    }
    PDEV_CORE* pdev = CoreOf(pso->dhpdev);
    if (pdev->rclBand.bottom < static_cast<LONG>(pdev->ulVertRes)) {
        pdev->ptlBandOrigin.y += BAND_HEIGHT;
        pdev->ptlBandOrigin.x = 0;
        *pptl = POINTL{0, pdev->ptlBandOrigin.y};
        pdev->rclBand.top += BAND_HEIGHT;
        pdev->rclBand.bottom += BAND_HEIGHT;
        return TRUE;
    }
    *pptl = POINTL{-1, -1};
    pdev->ptlBandOrigin = POINTL{0, 0};
    pdev->rclBand = RECTL{0, 0, static_cast<LONG>(pdev->ulHorzRes), BAND_HEIGHT};
    // The band loop ends whatever the page's own result.
    DrvSendPage(pso);
    return TRUE;
}
