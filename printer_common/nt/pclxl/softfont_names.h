// The names PCL XL soft fonts are known by.
#pragma once

#include "pdev.h"

namespace vdra::pclxl {

// Writes the entry's szXLFontName: "OT" or "BM", the realisation's identity
// in lower-case hexadecimal, the face, and the simulation suffix.
void ConstructTTFName(DLFONT* font, BOOL outline);

}  // namespace vdra::pclxl
