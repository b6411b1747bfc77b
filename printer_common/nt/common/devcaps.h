// Device capabilities: the GDIINFO and DEVINFO of a PDEV, and its variable
// paper rows.
#pragma once

#include "pdev_core.h"
#include "platform/gdi.h"
#include "platform/types.h"

namespace vdra {

void UpdateCustomPaperEntries(PDEV_CORE* pdev);
BOOL FillPclDevCaps(PDEV_CORE* pdev, ULONG cjCaps, ULONG* pdevcaps, LPCWSTR pwszLogAddress);
BOOL FillPclDevInfo(PDEV_CORE* pdev, ULONG cjDevInfo, DEVINFO* pdi);

// True when the device context prints (the logical address names the
// printer's port), as opposed to one that only asks for information.
bool IsPrintingContext(PDEV_CORE* pdev, LPCWSTR pwszLogAddress);

// The process-wide in-document flag, set at the start of a document and
// cleared at its first page.
void SetInStartDoc(bool inStartDoc);
bool InStartDoc();

}  // namespace vdra
