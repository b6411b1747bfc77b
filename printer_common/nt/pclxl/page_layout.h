// Placing logical pages on the sheet for PCL XL: the page is placed by the
// stream's page origin and scale, so the boxes lie in the physical-page
// frame with margins of their own.
#pragma once

#include "pdev.h"
#include "xl_wire.h"

namespace vdra::pclxl {

// The sheet orientations the layout chooses between.
inline constexpr BYTE XL_PORTRAIT = enums::Orientation::ePortraitOrientation;
inline constexpr BYTE XL_LANDSCAPE = enums::Orientation::eLandscapeOrientation;

BOOL GetPageNumberForNUp(LONG pagesPerSheet, LONG pageCount, SHORT orientation, LONG* cell, LONG order);
BOOL GetPageCoordinatesForNUp(const PDEV* pdev, RECTL* pageBox, RECTL* borderBox, RECTL* copyBox, FLOATL* scaleX,
                              FLOATL* scaleY, BYTE* orientation, LONG pagesPerSheet, LONG cell);
void GetFitToPaperPageValues(PDEV* pdev, SHORT* x, SHORT* y, FLOATL* scaleX, FLOATL* scaleY, RECTL* box);

}  // namespace vdra::pclxl
