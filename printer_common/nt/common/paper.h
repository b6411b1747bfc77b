// The paper table: geometry of every supported paper in both orientations.
#pragma once

#include "platform/types.h"

namespace vdra {

struct PAPER_INFO {
    LONG iWidthMM;
    LONG iHeightMM;
    LONG iPrintableWidth;  // dots at 600 dpi
    LONG iPrintableHeight;
    LONG iPhysicalWidth;
    LONG iPhysicalHeight;
    LONG iLeftOffset;
    LONG iTopOffset;
};

inline constexpr int NUM_STANDARD_PAPERS = 21;
inline constexpr int PAPER_ROW_CUSTOM = 21;
inline constexpr int PAPER_ROW_FIT_USER = 22;
inline constexpr int PAPER_ROWS_PER_ORIENTATION = 23;
inline constexpr int PAPER_ROW_CUSTOM_LANDSCAPE = PAPER_ROW_CUSTOM + PAPER_ROWS_PER_ORIENTATION;
inline constexpr int PAPER_ROW_FIT_USER_LANDSCAPE = PAPER_ROW_FIT_USER + PAPER_ROWS_PER_ORIENTATION;
inline constexpr int NUM_PAPER_ROWS = 2 * PAPER_ROWS_PER_ORIENTATION;

// Rows 21, 22, 44 and 45 belong to each PDEV; these are their slots there.
inline constexpr int NUM_VARIABLE_PAPER_ROWS = 4;

struct PAPER_ID {
    SHORT sPaperCode;
    LONG iRow;
};

struct PAPER_LIST_ENTRY {
    SHORT sPaperCode;
    LONG iNumber;  // for the settings user interface only
};

// The constant rows: 0..20 portrait and 23..43 landscape. The variable rows
// are zero here; read rows through PaperRow.
extern const PAPER_INFO PaperTable[NUM_PAPER_ROWS];
// Code -> row, ended by {0, 0}.
extern const PAPER_ID PaperIdTable[NUM_STANDARD_PAPERS + 1];
extern const PAPER_LIST_ENTRY PaperListTable[NUM_STANDARD_PAPERS];

// Row 0..20 of a paper code, or -1.
int FindPaperRow(SHORT sPaperCode);
// Position 0..20 in PaperListTable, or -1.
int FindPaperListIndex(SHORT sPaperCode);
// Which slot of a PDEV's variable rows holds a row, or -1 for a constant row.
int VariablePaperSlot(int row);

}  // namespace vdra
