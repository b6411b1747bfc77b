// The N-up page-order tables both drivers lay pages out by.
#pragma once

#include "platform/types.h"

namespace vdra {

// The cell (1..N) the page at position p (1..N) of a sheet takes, by order
// (1..4); cells run row by row from the top left. N is 2, 4, 6, 9 or 16;
// 6-up has portrait and landscape forms. FALSE for any other N, order or
// position.
BOOL NupPageOrderTables(LONG pagesPerSheet, BOOL landscape, LONG order, LONG position, LONG* cell);

// For 8-up the other way round: the page position that cell index j
// (0..7) shows, by row (landscape ? 4 : 0) + order - 1.
extern const LONG NupOrder8[8][8];

// The cell index of an 8-up cell, or -1.
LONG NupOrder8CellIndex(BOOL landscape, LONG order, LONG cell);

// An N-up order outside the tables counts as the first.
LONG SanitizedNupOrder(LONG order);

}  // namespace vdra
