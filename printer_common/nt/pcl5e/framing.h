// Job and page framing: the job start, each sheet's page setup, the
// registration of each logical page, and the switches into and out of
// HP-GL/2.
#pragma once

#include "pdev.h"

namespace vdra::pcl5e {

BOOL EnterHPGL2(PDEV* pdev);
BOOL ExitHPGL2(PDEV* pdev);

BOOL SendPageSize(PDEV* pdev);
BOOL SendPaperSource(PDEV* pdev, LONG pageCount);
BOOL SendMediaType(PDEV* pdev);
BOOL PCL_SetOrientation(PDEV* pdev, SHORT orientation);
void MirrorBackSideOffsets(const PDEV* pdev, BOOL backSide, LONG* x, LONG* y, SHORT orientation);
BOOL HPGL_InitPage(PDEV* pdev);

// Releases what a document holds (its name, the soft fonts' arrays)
// without writing anything; for a device disabled in mid-document.
void ReleaseDocument(PDEV* pdev);

}  // namespace vdra::pcl5e
