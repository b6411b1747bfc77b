// The cache of downloaded soft fonts.
#pragma once

#include "pdev.h"

namespace vdra::pcl5e {

// Removes every soft font from the printer and empties the cache.
void DeleteDownloadedFonts(PDEV* pdev);
// Frees the cache's arrays without writing anything.
void ReleaseDownloadedFonts(PDEV* pdev);

}  // namespace vdra::pcl5e
