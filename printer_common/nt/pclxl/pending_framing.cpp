// The PCL XL job framing is not built yet: each call refuses with its
// failure value, so that nothing claims to have printed.
#include "../common/ddi.h"

BOOL DrvStartDoc(SURFOBJ* /*pso*/, LPWSTR /*pwszDocName*/, DWORD /*dwJobId*/) {
    return FALSE;
}

BOOL DrvStartPage(SURFOBJ* /*pso*/) {
    return FALSE;
}

BOOL DrvSendPage(SURFOBJ* /*pso*/) {
    return FALSE;
}

BOOL DrvEndDoc(SURFOBJ* /*pso*/, FLONG /*fl*/) {
    return FALSE;
}
