#include "paper.h"

namespace vdra {
namespace {

// Portrait rows; the landscape rows are derived from them.
struct StandardPaper {
    SHORT code;
    PAPER_INFO info;
};

// clang-format off
constexpr StandardPaper kStandardPapers[NUM_STANDARD_PAPERS] = {
    /*  0 */ {1, {216, 280, 4900, 6400, 5100, 6600, 100, 100}},     // Letter
    /*  1 */ {257, {140, 216, 3100, 4900, 3300, 5100, 100, 100}},   // Half Letter
    /*  2 */ {5, {216, 356, 4900, 8200, 5100, 8400, 100, 100}},     // Legal
    /*  3 */ {4, {280, 432, 6400, 10000, 6600, 10200, 100, 100}},   // Ledger
    /*  4 */ {8, {298, 420, 6814, 9720, 7014, 9920, 100, 100}},     // A3
    /*  5 */ {9, {210, 297, 4760, 6814, 4960, 7014, 100, 100}},     // A4
    /*  6 */ {11, {148, 210, 3296, 4760, 3496, 4960, 100, 100}},    // A5
    /*  7 */ {70, {105, 148, 2280, 3296, 2480, 3496, 100, 100}},    // A6
    /*  8 */ {12, {257, 364, 5870, 8400, 6070, 8600, 100, 100}},    // JIS B4
    /*  9 */ {13, {182, 257, 4100, 5870, 4300, 6070, 100, 100}},    // JIS B5
    /* 10 */ {60, {210, 330, 4760, 7596, 4960, 7796, 100, 100}},    // F4
    /* 11 */ {7, {185, 267, 4150, 6100, 4350, 6300, 100, 100}},     // Executive
    /* 12 */ {43, {100, 148, 2162, 3296, 2362, 3496, 100, 100}},    // Japanese postcard
    /* 13 */ {69, {148, 200, 3296, 4524, 3496, 4724, 100, 100}},    // Double Japanese postcard
    /* 14 */ {27, {110, 220, 2398, 4996, 2598, 5196, 100, 100}},    // DL envelope
    /* 15 */ {258, {105, 242, 2274, 5500, 2474, 5700, 100, 100}},   // Com-10 envelope
    /* 16 */ {37, {98, 191, 2124, 4300, 2324, 4500, 100, 100}},     // Monarch envelope
    /* 17 */ {259, {270, 390, 6176, 9012, 6376, 9212, 100, 100}},   // 8K
    /* 18 */ {260, {195, 270, 4406, 6176, 4606, 6376, 100, 100}},   // 16K
    /* 19 */ {74, {90, 205, 1924, 4642, 2124, 4842, 100, 100}},     // Chou 4 envelope
    /* 20 */ {71, {240, 332, 5468, 7642, 5668, 7842, 100, 100}},    // Kaku 2 envelope
};
// clang-format on

constexpr PAPER_INFO Landscape(const PAPER_INFO& p) {
    return PAPER_INFO{p.iHeightMM,       p.iWidthMM,       p.iPrintableHeight, p.iPrintableWidth,
                      p.iPhysicalHeight, p.iPhysicalWidth, p.iLeftOffset,      p.iTopOffset};
}

constexpr auto BuildTable() {
    struct Table {
        PAPER_INFO rows[NUM_PAPER_ROWS];
    } table{};
    // The loop stops at row 20, so rows 21, 22, 44 and 45 keep the zeros from the initialisation
    // of table.
    for (int i = 0; i < NUM_STANDARD_PAPERS; ++i) {
        table.rows[i] = kStandardPapers[i].info;
        table.rows[i + PAPER_ROWS_PER_ORIENTATION] = Landscape(kStandardPapers[i].info);
    }
    return table;
}

constexpr auto kTable = BuildTable();

}  // namespace

const PAPER_INFO PaperTable[NUM_PAPER_ROWS] = {
#define ROW(i) kTable.rows[i]
    ROW(0),  ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),  ROW(8),  ROW(9),  ROW(10), ROW(11),
    ROW(12), ROW(13), ROW(14), ROW(15), ROW(16), ROW(17), ROW(18), ROW(19), ROW(20), ROW(21), ROW(22), ROW(23),
    ROW(24), ROW(25), ROW(26), ROW(27), ROW(28), ROW(29), ROW(30), ROW(31), ROW(32), ROW(33), ROW(34), ROW(35),
    ROW(36), ROW(37), ROW(38), ROW(39), ROW(40), ROW(41), ROW(42), ROW(43), ROW(44), ROW(45),
#undef ROW
};

// clang-format off
const PAPER_ID PaperIdTable[NUM_STANDARD_PAPERS + 1] = {
    {1, 0},   {257, 1}, {5, 2},   {4, 3},   {8, 4},   {9, 5},   {11, 6},  {70, 7},
    {12, 8},  {13, 9},  {60, 10}, {7, 11},  {43, 12}, {69, 13}, {27, 14}, {258, 15},
    {37, 16}, {259, 17}, {260, 18}, {74, 19}, {71, 20}, {0, 0},
};
// clang-format on

// clang-format off
const PAPER_LIST_ENTRY PaperListTable[NUM_STANDARD_PAPERS] = {
    {1, 1},   {257, 2}, {5, 3},   {4, 4},   {8, 5},   {9, 6},    {11, 0},
    {70, 7},  {12, 8},  {13, 9},  {60, 10}, {259, 11}, {260, 12}, {7, 13},
    {43, 1},  {69, 14}, {27, 15}, {258, 16}, {37, 17}, {74, 18},  {71, 0},
};
// clang-format on

int FindPaperRow(SHORT sPaperCode) {
    for (const PAPER_ID& id : PaperIdTable) {
        // Stopping at the end marker makes code 0 give -1 instead of the marker's row 0, which is
        // Letter.
        if (id.sPaperCode == 0) {
            break;
        }
        if (id.sPaperCode == sPaperCode) {
            return id.iRow;
        }
    }
    return -1;
}

// The position differs from the row: code 259 is row 17 but position 11.
int FindPaperListIndex(SHORT sPaperCode) {
    for (int i = 0; i < NUM_STANDARD_PAPERS; ++i) {
        if (PaperListTable[i].sPaperCode == sPaperCode) {
            return i;
        }
    }
    return -1;
}

int VariablePaperSlot(int row) {
    switch (row) {
        case PAPER_ROW_CUSTOM:
            return 0;
        case PAPER_ROW_FIT_USER:
            return 1;
        case PAPER_ROW_CUSTOM_LANDSCAPE:
            return 2;
        case PAPER_ROW_FIT_USER_LANDSCAPE:
            return 3;
        default:
            // Numbers outside the table also end here, so -1 does not prove that a row exists.
            return -1;
    }
}

}  // namespace vdra
