#include "pcl_write.h"

#include "../common/booklet_store.h"
#include "../common/output_stream.h"

namespace vdra::pcl5e {

BOOL PCL_WriteFailed(PDEV* pdev) {
    if (pdev != nullptr) {
        pdev->bOutputFailed = 1;
    }
    return FALSE;
}

namespace {

BOOL Noted(PDEV* pdev, BOOL ok) {
    if (!ok) {
        return PCL_WriteFailed(pdev);
    }
    return ok;
}

}  // namespace

BOOL PCL_Write(PDEV* pdev, const void* bytes, DWORD n) {
    if (pdev == nullptr || bytes == nullptr) {
        return PCL_WriteFailed(pdev);
    }
    if (InBookletOrReverse(pdev)) {
        if (n == 0) {
            return TRUE;
        }
        return Noted(pdev,
                     Booklet_Reverse_StoreData(pdev, pdev->iBooklet_Reverse_State, static_cast<const BYTE*>(bytes), n));
    }
    DWORD written = 0;
    return Noted(pdev, StreamWritePrinter(&pdev->OutputStream, pdev->hPrinter, bytes, n, &written));
}

BOOL PCL_WriteString(PDEV* pdev, const char* text) {
    if (text == nullptr) {
        return PCL_WriteFailed(pdev);
    }
    return PCL_Write(pdev, text, static_cast<DWORD>(std::strlen(text))) != FALSE ? TRUE : FALSE;
}

BOOL FlushOutput(PDEV* pdev) { return Noted(pdev, FlushStream(&pdev->OutputStream, pdev->hPrinter)); }

}  // namespace vdra::pcl5e
