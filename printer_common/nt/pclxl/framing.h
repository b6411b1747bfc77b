// PCL XL job and page framing: the job header, each sheet's BeginPage, the
// page origin and scale of each logical page, and the job's end.
#pragma once

#include "pdev.h"
#include "xl_stream.h"

namespace vdra::pclxl {

void XL_SendJobHeader(PDEV* pdev);
BOOL XL_BeginPage(PDEV* pdev, BYTE landscape);
void XL_RemoveDownloadedFonts(PDEV* pdev);

// The page store of a booklet or reverse-order document, on the stream's
// output route.
BOOL InitBooklet_Reverseprint(XL_OUTPUT_ROUTE* route);
BOOL XL_StorePageData(XL_OUTPUT_ROUTE* route, LONG state, const BYTE* bytes, DWORD n);

// Releases what an unfinished document holds, writing nothing.
void ReleaseDocument(PDEV* pdev);

}  // namespace vdra::pclxl
