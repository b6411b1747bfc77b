// Loading the resident fonts' metric records into a PDEV.
#pragma once

#include "pdev_core.h"

namespace vdra {

// Allocates cFonts + 1 entries and loads resource n of type 258 into entry n.
// False when a record is missing, bad, or an allocation fails.
BOOL LoadDeviceFonts(PDEV_CORE* pdev);

}  // namespace vdra
