// The values by which both printer languages name a paper and a paper
// source, one row per paper or tray, and the choice of a page's tray.
#pragma once

#include <iterator>

#include "devmode_private.h"
#include "platform/types.h"

namespace vdra {

// A paper the printer knows by name: its PCL5e page-size value (ESC&l#A),
// its PCL XL MediaSize value and its PJL name. Custom sizes have no row.
struct PAPER_CODE {
    SHORT paper;
    LONG pclPageSize;
    BYTE xlMediaSize;
    const char* pjlName;
};

// clang-format off
inline constexpr PAPER_CODE kPaperCodes[] = {
    {1, 2, 0, "LETTER"},
    {4, 6, 4, "LEDGER"},
    {5, 3, 1, "LEGAL"},
    {7, 1, 3, "EXECUTIVE"},
    {8, 27, 5, "A3"},
    {9, 26, 2, "A4"},
    {11, 25, 16, "A5"},
    {12, 46, 10, "JISB4"},
    {13, 45, 11, "JISB5"},
    {27, 90, 9, "DL"},
    {37, 80, 7, "MONARCH"},
    {43, 71, 14, "JPOST"},
    {60, 114, 19, "F4"},
    {69, 72, 15, "JPOSTD"},  // double Japanese postcard
    {70, 24, 17, "A6"},
    {71, 118, 24, "KAKU2"},
    {74, 117, 23, "CHOU4"},
    {257, 102, 20, "HALFLETTER"},
    {258, 81, 6, "COM10"},
    {259, 115, 21, "8K"},
    {260, 116, 22, "16K"},
};
// clang-format on

// The row of a paper code; nullptr when the printer has no name for it.
inline const PAPER_CODE* FindPaperCode(SHORT paper) {
    for (const PAPER_CODE& row : kPaperCodes) {
        if (row.paper == paper) {
            return &row;
        }
    }
    return nullptr;
}

// A paper source: its PCL5e value (ESC&l#H) and its PCL XL MediaSource
// value. The row is the tray number of the settings (the source code less
// 257); the first row is the automatic choice, which also stands for a
// number out of range and for an optional tray that is not installed.
struct TRAY_CODE {
    LONG pclSource;
    BYTE xlMediaSource;
};

inline constexpr TRAY_CODE kTrayCodes[] = {
    /* 0 */ {7, 1},   // automatic
    /* 1 */ {2, 2},   // manual tray
    /* 2 */ {1, 4},   // tray 1
    /* 3 */ {4, 5},   // tray 2
    /* 4 */ {5, 6},   // tray 3, when installed
    /* 5 */ {8, 7},   // tray 4, when installed
    /* 6 */ {10, 9},  // large tray, when installed
};
inline constexpr LONG TRAY_AUTOMATIC = 0;
inline constexpr LONG TRAY_3 = 4;
inline constexpr LONG TRAY_4 = 5;
inline constexpr LONG TRAY_LARGE = 6;
static_assert(std::size(kTrayCodes) == TRAY_LARGE + 1);

// The tray a page is fed from: the first-page source for the document's
// first page when one is set, otherwise the default source, whose tray
// number is kept in iInputTray.
inline const TRAY_CODE& SelectTray(PRIVATE_DEVMODE& priv, const DEVMODEW& pub, LONG pageCount) {
    priv.iInputTray = pub.dmDefaultSource - 257;
    LONG tray = (priv.bFirstPageSource != 0 && pageCount == 0) ? priv.iFirstPageSource : priv.iInputTray;
    const bool missing = (tray == TRAY_3 && priv.bTray3Installed != 1) ||
                         (tray == TRAY_4 && priv.bTray4Installed != 1) ||
                         (tray == TRAY_LARGE && priv.bLargeTrayInstalled != 1);
    if (tray < 0 || tray >= static_cast<LONG>(std::size(kTrayCodes)) || missing) {
        tray = TRAY_AUTOMATIC;
    }
    return kTrayCodes[tray];
}

}  // namespace vdra
