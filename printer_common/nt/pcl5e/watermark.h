// The watermark: the user's text across the logical page as one HP-GL/2
// label in a resident font.
#pragma once

#include "pdev.h"

namespace vdra::pcl5e {

// Writes the watermark of the PDEV's settings; FALSE when nothing was drawn
// (a face that matches no resident font, an empty text, a size of no
// points).
BOOL PrintWatermark(PDEV* pdev);

}  // namespace vdra::pcl5e
