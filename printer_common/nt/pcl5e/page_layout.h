// Placing logical pages on the sheet: N-up cells and their order, the
// fit-to-paper scale, and the frame around N-up pages.
#pragma once

#include "pdev.h"

namespace vdra::pcl5e {

// The cell (1..N) the next page takes; FALSE for a pages-per-sheet value
// without an order table.
BOOL GetPageNumberForNUp(const PDEV* pdev, LONG pagesPerSheet, LONG pageCount, LONG* cell, LONG order);

// The box and scale of a cell; FALSE for anything but 2, 4, 6, 8, 9 and 16
// pages per sheet. The sheet orientation changes for 2, 6 and 8 pages per
// sheet.
BOOL GetPageCoordinatesForNUp(const PDEV_CORE* pdev, RECTL* pageBox, RECTL* borderBox, RECTL* copyBox, FLOATL* scaleX,
                              FLOATL* scaleY, SHORT* orientation, LONG pagesPerSheet, LONG cell, LONG order);

void GetFitToPaperPageValues(PDEV_CORE* pdev, LONG* x, LONG* y, FLOATL* scaleX, FLOATL* scaleY, RECTL* pageBox);

BOOL DrawNupPageBorder(PDEV* pdev);

// Booklet and reverse-order pages keep their registration escapes in the
// page store's slots for the replay, then open their page file.
void StoreBookletRegistration(PDEV* pdev, LONG x, LONG y);
void StoreReverseRegistration(PDEV* pdev, LONG x, LONG y, BOOL backSide, SHORT orientation);

}  // namespace vdra::pcl5e
