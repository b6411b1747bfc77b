#include "nup_tables.h"

namespace vdra {
namespace {

constexpr LONG kOrder2[4][2] = {{1, 2}, {2, 1}, {1, 2}, {2, 1}};
// Order 3 runs down the columns: page 2 takes cell 3, the left cell of the second row. Order 4
// does so from the right, with page 1 in cell 2.
constexpr LONG kOrder4[4][4] = {{1, 2, 3, 4}, {2, 1, 4, 3}, {1, 3, 2, 4}, {2, 4, 1, 3}};
// clang-format off
constexpr LONG kOrder6Portrait[4][6] = {
    {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, {1, 4, 2, 5, 3, 6}, {3, 6, 2, 5, 1, 4}};
constexpr LONG kOrder6Landscape[4][6] = {
    {1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}, {1, 3, 5, 2, 4, 6}, {2, 4, 6, 1, 3, 5}};
constexpr LONG kOrder9[4][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9},
                                {3, 2, 1, 6, 5, 4, 9, 8, 7},
                                {1, 4, 7, 2, 5, 8, 3, 6, 9},
                                {3, 6, 9, 2, 5, 8, 1, 4, 7}};
constexpr LONG kOrder16[4][16] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                                  {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13},
                                  {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16},
                                  {4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13}};

}  // namespace

// The first four rows are portrait, the last four landscape.
const LONG NupOrder8[8][8] = {
    {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}, {1, 3, 5, 7, 2, 4, 6, 8}, {7, 5, 3, 1, 8, 6, 4, 2},
    {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 4, 3, 6, 5, 8, 7}, {1, 5, 2, 6, 3, 7, 4, 8}, {5, 1, 6, 2, 7, 3, 8, 4},
};
// clang-format on

LONG SanitizedNupOrder(LONG order) { return (order >= 1 && order <= 4) ? order : 1; }

BOOL NupPageOrderTables(LONG pagesPerSheet, BOOL landscape, LONG order, LONG position, LONG* cell) {
    // The position is bounded by pagesPerSheet, which also selects the table, so the index stays
    // inside the chosen row. An order out of range fails here instead of counting as the first.
    if (cell == nullptr || order < 1 || order > 4 || position < 1 || position > pagesPerSheet) {
        return FALSE;
    }
    const LONG o = order - 1;
    const LONG p = position - 1;
    switch (pagesPerSheet) {
        case 2:
            *cell = kOrder2[o][p];
            return TRUE;
        case 4:
            *cell = kOrder4[o][p];
            return TRUE;
        case 6:
            *cell = landscape ? kOrder6Landscape[o][p] : kOrder6Portrait[o][p];
            return TRUE;
        case 9:
            *cell = kOrder9[o][p];
            return TRUE;
        case 16:
            *cell = kOrder16[o][p];
            return TRUE;
        // 8-up also ends here; its callers use NupOrder8CellIndex.
        default:
            return FALSE;
    }
}

LONG NupOrder8CellIndex(BOOL landscape, LONG order, LONG cell) {
    // Landscape with order 3 gives row 4 + 3 - 1 = 6, where cell 5 is found at index 1.
    LONG row = (landscape ? 4 : 0) + SanitizedNupOrder(order) - 1;
    for (LONG j = 0; j < 8; ++j) {
        if (NupOrder8[row][j] == cell) {
            return j;
        }
    }
    // Reached when the number asked for is not 1 to 8.
    return -1;
}

}  // namespace vdra
