#include "page_layout.h"

#include "../common/helpers.h"
#include "../common/nup_tables.h"
#include "../common/paper.h"
#include "debug_trace.h"

namespace vdra::pclxl {
namespace {

struct Row {
    LONG pw, ph, physw, physh, left, top;
};

Row RowOf(const PAPER_INFO& p) {
    return Row{p.iPrintableWidth, p.iPrintableHeight, p.iPhysicalWidth, p.iPhysicalHeight, p.iLeftOffset, p.iTopOffset};
}

// A paper code that is not found gives row 0 whatever the orientation. Landscape rows lie
// PAPER_ROWS_PER_ORIENTATION after their portrait twins.
int LayoutRow(SHORT code, SHORT orientation) {
    int row = FindPaperRow(code);
    if (row < 0) {
        return 0;
    }
    return orientation == DMORIENT_LANDSCAPE ? row + PAPER_ROWS_PER_ORIENTATION : row;
}

// A zero denominator counts as a ratio of 1, so an empty table entry cannot cause a division by
// zero.
float Ratio(LONG numerator, LONG denominator) {
    return denominator != 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 1.0f;
}

float Smaller(float a, float b, bool aOnTie) {
    if (a == b) {
        return aOnTie ? a : b;
    }
    return a < b ? a : b;
}

// s x v in single precision.
double Scaled(float s, LONG v) { return static_cast<double>(s * static_cast<float>(v)); }

LONG Trunc(double v) { return SaturateToLong(v); }

LONG AtLeast(LONG v, LONG least) { return v > least ? v : least; }

// Scales page P to fit one half of sheet S and centres it there. The frame is turned a quarter
// against the table row, so horizontal edges come from the sheet's height and vertical ones from
// its width. P and S differ only for a booklet, where the page is laid out for dmPaperSize but
// printed on iBookletPaperSize.
void TwoUp(const PDEV* pdev, LONG h, RECTL& page, RECTL& border, float& s, BYTE& orientation) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    Row P = RowOf(PaperTable[LayoutRow(pdev->sPaperCode, pub.dmOrientation)]);
    Row S = P;
    if (priv.bBooklet != 0) {
        P = RowOf(PaperTable[LayoutRow(pub.dmPaperSize, pub.dmOrientation)]);
        S = RowOf(PaperTable[LayoutRow(SaturateToShort(priv.iBookletPaperSize), pub.dmOrientation)]);
    }
    // With bBooklet 0 or 2, h 0 takes the first half and h 1 the second; other booklet values swap
    // the halves.
    const bool second = (priv.bBooklet == 0 || priv.bBooklet == 2) ? (h & 1) != 0 : (h & 1) == 0;
    // The least margin kept on each side of a page, for example 100 units when iResolution is 600.
    const LONG m0 = pdev->iResolution / 6;
    if (pdev->ulHorzRes > pdev->ulVertRes) {
        orientation = XL_PORTRAIT;
        s = Smaller(Ratio(S.ph, P.pw), Ratio(S.pw / 2 - S.left, P.ph), true);
        LONG t = AtLeast(Trunc((S.physw / 2 - Scaled(s, P.ph)) / 2), m0);
        if (!second) {
            page.top = border.top = t;
            border.bottom = S.physw / 2 - t;
        } else {
            page.top = border.top = t + S.physw / 2;
            border.bottom = S.physw - t;
        }
        LONG l = AtLeast(Trunc((S.physh - Scaled(s, P.pw)) / 2), m0);
        page.left = border.left = l;
        page.right = border.right = S.physh - l;
    } else {
        orientation = XL_LANDSCAPE;
        s = Smaller(Ratio(S.pw, P.ph), Ratio(S.ph / 2 - S.top, P.pw), true);
        // With S.physh 6600 and a scaled page width of 3000, the spare 300 units of the half give
        // l = 150. The first page then spans 150 to 3150 and the second 3450 to 6450.
        LONG l = AtLeast(Trunc((S.physh / 2 - Scaled(s, P.pw)) / 2), m0);
        if (!second) {
            page.left = border.left = l;
            border.right = S.physh / 2 - l;
        } else {
            page.left = border.left = l + S.physh / 2;
            border.right = S.physh - l;
        }
        LONG t = AtLeast(Trunc((S.physw - Scaled(s, P.ph)) / 2), m0);
        page.top = border.top = t;
        page.bottom = border.bottom = S.physw - t;
    }
}

// The tighter axis sets the scale, and the slack on the other is halved to centre the page in its
// cell. With pw 4800, left 300, ph 6400 and top 200, a is 0.46875 and b is 0.484375. So s is a, dv
// is 0.015625 * 6400 / 2 = 50 and dh is 2400 - 2250 = 150.
void FourUp(const PDEV* pdev, const Row& r, LONG h, RECTL& page, float& s) {
    float a = Ratio((r.pw - r.left) / 2, r.pw);
    float b = Ratio((r.ph - r.top) / 2, r.ph);
    s = Smaller(a, b, false);
    LONG dv;
    LONG dh;
    if (b > a) {
        dv = Trunc(static_cast<double>((b - a) * static_cast<float>(r.ph) / 2));
        dh = Trunc(r.pw / 2 - Scaled(s, r.pw));
    } else {
        dh = Trunc(static_cast<double>((a - b) * static_cast<float>(r.pw) / 2));
        dv = Trunc(r.ph / 2 - Scaled(s, r.ph));
    }
    // Cells run left to right, then down: h 2 is the lower left one.
    const bool rightColumn = (h & 1) != 0;
    const bool lowerRow = h >= 2;
    // On a wide device dh moves both columns but dv only the lower row. Otherwise dv moves both
    // rows and dh only the right column.
    if (pdev->ulHorzRes > pdev->ulVertRes) {
        page.top = lowerRow ? r.ph / 2 + r.top + dv : r.top;
        page.left = rightColumn ? r.physw / 2 + r.left / 2 + dh : r.left + dh;
    } else {
        page.left = rightColumn ? r.left + r.pw / 2 + dh : r.left;
        page.top = lowerRow ? r.physh / 2 + r.top / 2 + dv : r.top + dv;
    }
    page.right = Trunc(page.left + Scaled(s, r.pw));
    page.bottom = Trunc(page.top + Scaled(s, r.ph));
}

// 6, 9 and 16 pages per sheet: the page is scaled by the 4-up rule for c
// columns and r rows, and the cells are spread evenly over the sheet's
// printable area, the outer ones on its edges as 4-up's columns are. (The
// 4-up offsets carried on cell by cell would put the last column and row
// past the printable area from three cells on.) The sheet row is in the
// sheet's own frame; the page is pageW x pageH.
void GridUp(const Row& sheet, LONG pageW, LONG pageH, LONG columns, LONG rows, LONG h, RECTL& page, float& s) {
    float a = Ratio((sheet.pw - sheet.left) / columns, pageW);
    float b = Ratio((sheet.ph - sheet.top) / rows, pageH);
    s = Smaller(a, b, false);
    const double cellW = Scaled(s, pageW);
    const double cellH = Scaled(s, pageH);
    const LONG column = h % columns;
    const LONG row = h / columns;
    page.left = sheet.left + Trunc(column * (sheet.pw - cellW) / (columns - 1));
    page.top = sheet.top + Trunc(row * (sheet.ph - cellH) / (rows - 1));
    page.right = Trunc(page.left + cellW);
    page.bottom = Trunc(page.top + cellH);
}

// 6-up turns the sheet as 2-up does: three across and two down on a
// landscape sheet for a portrait page, two across and three down on a
// portrait sheet for a landscape page.
void SixUp(const PDEV* pdev, const Row& r, LONG h, RECTL& page, float& s, BYTE& orientation) {
    const bool landscapePage = pdev->ulHorzRes > pdev->ulVertRes;
    orientation = landscapePage ? XL_PORTRAIT : XL_LANDSCAPE;
    const Row sheet{r.ph, r.pw, r.physh, r.physw, r.top, r.left};
    GridUp(sheet, r.pw, r.ph, landscapePage ? 2 : 3, landscapePage ? 3 : 2, h, page, s);
}

// The pages lie turned on the sheet, so a page's width is measured against the sheet's height and
// its height against the sheet's width. The eight cells form two columns of four rows on a wide
// device, and two rows of four columns otherwise.
void EightUp(const PDEV* pdev, const Row& r, LONG h, RECTL& page, float& s, BYTE& orientation) {
    if (pdev->ulHorzRes > pdev->ulVertRes) {
        orientation = XL_PORTRAIT;
        float a = Ratio((r.ph - r.top) / 2, r.pw);
        float b = Ratio((r.pw - 3 * r.left) / 4, r.ph);
        s = Smaller(a, b, false);
        // k is the row and the low bit of h the column, so h 5 is the right-hand page of row 2.
        const LONG k = h / 2;
        LONG e;
        if (b > a) {
            e = Trunc((r.ph / 2 - Scaled(s, r.pw)) / 2);
            LONG d = Trunc(static_cast<double>((b - a) * static_cast<float>(r.ph) / 2));
            page.top = k * (r.left / 4 + r.pw / 4) + r.left + d;
        } else {
            e = Trunc(static_cast<double>((a - b) * static_cast<float>(r.pw) / 2));
            // Spreads four rows over the whole printable width. With pw 4800 and left 200 the
            // scaled height is 1050, so d is (1200 - 1050) / 3 = 50 and rows start 1250 apart.
            // That leaves gaps of 200, and the last row ends 4800 after the first begins.
            LONG d = Trunc((r.pw / 4 - Scaled(s, r.ph)) / 3);
            page.top = k * (r.pw / 4 + d) + r.left;
        }
        page.left = (h & 1) == 0 ? r.top : r.physh / 2 + r.top / 2;
        if (a > b) {
            page.left += e;
        }
    } else {
        orientation = XL_LANDSCAPE;
        float a = Ratio((r.ph - 3 * r.top) / 4, r.pw);
        float b = Ratio((r.pw - r.left) / 2, r.ph);
        s = Smaller(a, b, false);
        const bool lowerRow = h >= 4;
        const LONG c = lowerRow ? h - 4 : h;
        LONG dv = 0;
        LONG dh;
        if (b > a) {
            dv = Trunc(static_cast<double>((b - a) * static_cast<float>(r.ph) / 2));
            dh = Trunc((r.ph / 4 - Scaled(s, r.pw)) / 3);
        } else {
            dh = Trunc(static_cast<double>((a - b) * static_cast<float>(r.pw) / 2));
        }
        page.top = lowerRow ? r.physw / 2 + r.left / 2 : r.left;
        if (b > a) {
            page.top += dv;
            page.left = c * (r.ph / 4 + dh) + r.top;
        } else {
            page.left = c * (r.top / 4 + r.ph / 4) + r.top + dh;
        }
    }
    page.right = Trunc(page.left + Scaled(s, r.pw));
    page.bottom = Trunc(page.top + Scaled(s, r.ph));
}

}  // namespace

BOOL GetPageNumberForNUp(LONG pagesPerSheet, LONG pageCount, SHORT orientation, LONG* cell, LONG order) {
    if (cell == nullptr || pagesPerSheet < 1) {
        return FALSE;
    }
    LONG p = static_cast<LONG>((static_cast<long long>(pageCount) + 1) % pagesPerSheet);
    if (p == 0) {
        p = pagesPerSheet;
    }
    switch (pagesPerSheet) {
        case 8:
            *cell = p;
            return TRUE;
        case 2:
        case 4:
        case 6:
        case 9:
        case 16:
            return NupPageOrderTables(pagesPerSheet, orientation == DMORIENT_LANDSCAPE, SanitizedNupOrder(order), p,
                                      cell);
        default:
            DebugTrace("Warning: None of the specified n-up page location options \n");
            return FALSE;
    }
}

BOOL GetPageCoordinatesForNUp(const PDEV* pdev, RECTL* pageBox, RECTL* borderBox, RECTL* copyBox, FLOATL* scaleX,
                              FLOATL* scaleY, BYTE* orientation, LONG pagesPerSheet, LONG cell) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    const Row r = RowOf(PaperTable[LayoutRow(pdev->sPaperCode, pub.dmOrientation)]);
    const auto w = static_cast<LONG>(pdev->ulHorzRes);
    const auto hgt = static_cast<LONG>(pdev->ulVertRes);
    RECTL page{w, hgt, w, hgt};
    RECTL border{w, hgt, w, hgt};
    float s = 1.0f;
    BYTE sheet = orientation != nullptr ? *orientation : XL_PORTRAIT;
    switch (pagesPerSheet) {
        case 2:
            if (cell < 1 || cell > 2) {
                return FALSE;
            }
            TwoUp(pdev, cell - 1, page, border, s, sheet);
            break;
        case 4:
            if (cell < 1 || cell > 4) {
                return FALSE;
            }
            FourUp(pdev, r, cell - 1, page, s);
            border = page;
            break;
        case 8: {
            LONG h = NupOrder8CellIndex(pub.dmOrientation == DMORIENT_LANDSCAPE, pdev->dm.dmPrivate.iNupOrder, cell);
            if (h < 0) {
                return FALSE;
            }
            EightUp(pdev, r, h, page, s, sheet);
            border = page;
            break;
        }
        case 6:
            if (cell < 1 || cell > 6) {
                return FALSE;
            }
            SixUp(pdev, r, cell - 1, page, s, sheet);
            border = page;
            break;
        case 9:
        case 16: {
            const LONG n = pagesPerSheet == 9 ? 3 : 4;
            if (cell < 1 || cell > pagesPerSheet) {
                return FALSE;
            }
            GridUp(r, r.pw, r.ph, n, n, cell - 1, page, s);
            border = page;
            break;
        }
        default:
            DebugTrace("Warning: None of the specified n-up options \n");
            return FALSE;
    }
    if (pdev->iResolution == 300) {
        page = RECTL{page.left / 2, page.top / 2, page.right / 2, page.bottom / 2};
        border = RECTL{border.left / 2, border.top / 2, border.right / 2, border.bottom / 2};
    }
    if (pageBox != nullptr) {
        *pageBox = page;
    }
    if (borderBox != nullptr) {
        *borderBox = border;
    }
    if (copyBox != nullptr) {
        *copyBox = page;
    }
    if (scaleX != nullptr) {
        *scaleX = s;
    }
    if (scaleY != nullptr) {
        *scaleY = s;
    }
    if (orientation != nullptr) {
        *orientation = sheet;
    }
    return TRUE;
}

void GetFitToPaperPageValues(PDEV* pdev, SHORT* x, SHORT* y, FLOATL* scaleX, FLOATL* scaleY, RECTL* box) {
    DebugTrace("Entering GetFitToPaperPageValues\n");
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    int source = 0;
    int target = 0;
    FitToPaperRows(pdev, source, target);
    Row src = RowOf(PaperRow(pdev, source));
    Row dst = RowOf(PaperRow(pdev, target));
    // Both papers are halved before the ratios are taken, so the scale is hardly affected but the
    // origin comes out in 300 units.
    if (pdev->iResolution == 300) {
        src = Row{src.pw / 2, src.ph / 2, src.physw / 2, src.physh / 2, src.left / 2, src.top / 2};
        dst = Row{dst.pw / 2, dst.ph / 2, dst.physw / 2, dst.physh / 2, dst.left / 2, dst.top / 2};
    }
    LONG px = 0;
    LONG py = 0;
    float s = 1.0f;
    switch (priv.iFitMode) {
        case 0:
            px = src.left;
            py = src.top;
            break;
        // Fits the source inside the target and centres it on the slack axis. From 4800 x 6400 to
        // 2400 x 4800, xs is 0.5 and ys 0.75, so s is 0.5 and py is 0.25 * 6400 / 2 = 800 plus the
        // top offset.
        case 1: {
            float xs = Ratio(dst.pw, src.pw);
            float ys = Ratio(dst.ph, src.ph);
            if (ys > xs) {
                s = xs;
                px = dst.left;
                py = Trunc(static_cast<double>((ys - xs) * static_cast<float>(src.ph) / 2) + dst.top);
            } else {
                s = ys;
                px = Trunc(static_cast<double>((xs - ys) * static_cast<float>(src.pw) / 2) + dst.left);
                py = dst.top;
            }
            break;
        }
        default:
            DebugTrace("Warning: For Scale to Fit - It should not come here.\n");
            break;
    }
    if (x != nullptr) {
        *x = SaturateToShort(px);
    }
    if (y != nullptr) {
        *y = SaturateToShort(py);
    }
    if (scaleX != nullptr) {
        *scaleX = s;
    }
    if (scaleY != nullptr) {
        *scaleY = s;
    }
    // The box is the target's printable size from a zero origin, whichever mode was chosen.
    if (box != nullptr) {
        *box = RECTL{0, 0, dst.pw, dst.ph};
    }
    DebugTrace("Exiting GetFitToPaperPageValues\n");
}

}  // namespace vdra::pclxl
