#include "xl_device_fonts.h"

#include <cstring>

#include "../common/pfm.h"

namespace vdra::pclxl {

const char XLDeviceFontNames[NUM_XL_DEVICE_FONTS][XL_FONT_NAME_LENGTH + 1] = {
    /*  1 */ "Coronet         ",
    /*  2 */ "AntiqOlive      ",
    /*  3 */ "Albertus      Xb",
    /*  4 */ "Albertus      Md",
    /*  5 */ "AntiqOlive    Bd",
    /*  6 */ "AntiqOlive    It",
    /*  7 */ "Arial           ",
    /*  8 */ "Arial         Bd",
    /*  9 */ "Arial       BdIt",
    /* 10 */ "Arial         It",
    /* 11 */ "ITCAvantGard  Bk",
    /* 12 */ "ITCAvantGardBkOb",
    /* 13 */ "ITCAvantGard  Db",
    /* 14 */ "ITCAvantGardDbOb",
    /* 15 */ "ITCBookman    Db",
    /* 16 */ "ITCBookman  DbIt",
    /* 17 */ "ITCBookman    Lt",
    /* 18 */ "ITCBookman  LtIt",
    /* 19 */ "CG Omega        ",
    /* 20 */ "CG Omega      Bd",
    /* 21 */ "CG Omega    BdIt",
    /* 22 */ "CG Omega      It",
    /* 23 */ "CG Times        ",
    /* 24 */ "CG Times      Bd",
    /* 25 */ "CG Times    BdIt",
    /* 26 */ "CG Times      It",
    /* 27 */ "Clarendon   CdBd",
    /* 28 */ "Courier         ",
    /* 29 */ "Courier       Bd",
    /* 30 */ "Courier     BdIt",
    /* 31 */ "Courier       It",
    /* 32 */ "CourierPS     Bd",
    /* 33 */ "CourierPS   BdOb",
    /* 34 */ "CourierPS     Ob",
    /* 35 */ "Garamond Antiqua",
    /* 36 */ "Garamond     Hlb",
    /* 37 */ "Garamond    Krsv",
    /* 38 */ "Garamond KrsvHlb",
    /* 39 */ "Helvetica       ",
    /* 40 */ "Helvetica     Bd",
    /* 41 */ "Helvetica   BdOb",
    /* 42 */ "Helvetica     Nr",
    /* 43 */ "Helvetica   NrBd",
    /* 44 */ "Helvetica NrBdOb",
    /* 45 */ "Helvetica   NrOb",
    /* 46 */ "Helvetica     Ob",
    /* 47 */ "LetterGothic    ",
    /* 48 */ "LetterGothic  Bd",
    /* 49 */ "LetterGothic  It",
    /* 50 */ "Marigold        ",
    /* 51 */ "NwCentSchlbk  Bd",
    /* 52 */ "NwCentSchlbkBdIt",
    /* 53 */ "NwCentSchlbk  It",
    /* 54 */ "NwCentSchlbk Rmn",
    /* 55 */ "Palatino      Bd",
    /* 56 */ "Palatino    BdIt",
    /* 57 */ "Palatino      It",
    /* 58 */ "Palatino     Rmn",
    /* 59 */ "Symbol          ",
    /* 60 */ "TimesNewRmn     ",
    /* 61 */ "TimesNewRmn   Bd",
    /* 62 */ "TimesNewRmn BdIt",
    /* 63 */ "TimesNewRmn   It",
    /* 64 */ "Times         Bd",
    /* 65 */ "Times       BdIt",
    /* 66 */ "Times         It",
    /* 67 */ "Times        Rmn",
    /* 68 */ "Univers       Bd",
    /* 69 */ "Univers     BdIt",
    /* 70 */ "Univers     CdBd",
    /* 71 */ "Univers   CdBdIt",
    /* 72 */ "Univers     CdMd",
    /* 73 */ "Univers   CdMdIt",
    /* 74 */ "Univers       Md",
    /* 75 */ "Univers     MdIt",
    /* 76 */ "Wingdings       ",
    /* 77 */ "ZapfChanceryMdIt",
    /* 78 */ "ZapfDingbats    ",
    /* 79 */ "MS Mincho       ",
    /* 80 */ "MS Gothic       ",
    /* 81 */ "MS PMincho      ",
    /* 82 */ "MS PGothic      ",
};

BOOL GetDeviceFontSelectString(PDEV* pdev, LONG n, char (&buffer)[XL_SELECT_STRING_SIZE]) {
    std::memset(buffer, 0, sizeof(buffer));
    if (pdev == nullptr || pdev->pDeviceFonts == nullptr || n < 1 || n > NUM_DEVICE_FONTS || n > pdev->cFonts) {
        return FALSE;
    }
    const DEVICE_FONT_ENTRY& entry = pdev->pDeviceFonts[n];
    PFM_VIEW view;
    if (entry.pPfmResource == nullptr || !OpenPfmRecord(entry.pPfmResource, entry.cbPfmResource, view)) {
        return FALSE;
    }
    // The record was checked to end its select string inside itself.
    const char* select = reinterpret_cast<const char*>(view.pData + view.offSelectString);
    std::size_t length = 0;
    while (length < XL_SELECT_STRING_LENGTH && select[length] != 0) {
        ++length;
    }
    std::memcpy(buffer, select, length);
    return TRUE;
}

}  // namespace vdra::pclxl
