#include "page_layout.h"

#include <cmath>

#include "../common/booklet_store.h"
#include "../common/helpers.h"
#include "../common/nup_tables.h"
#include "../common/paper.h"
#include "framing.h"
#include "pcl_write.h"
#include "state_cache.h"

namespace vdra::pcl5e {
namespace {

struct Geometry {
    double pw;
    double ph;
    double left;
    double top;
};

Geometry GeometryOf(const PAPER_INFO& row) {
    return Geometry{static_cast<double>(row.iPrintableWidth), static_cast<double>(row.iPrintableHeight),
                    static_cast<double>(row.iLeftOffset), static_cast<double>(row.iTopOffset)};
}

// The constant row of a paper code in the page's orientation, Letter
// portrait when the code is not listed.
int LayoutRow(SHORT code, SHORT orientation) {
    int row = FindPaperRow(code);
    // The fallback ignores the orientation, so an unlisted code gives row 0 for landscape pages
    // too.
    if (row < 0) {
        return 0;
    }
    return orientation == DMORIENT_LANDSCAPE ? row + PAPER_ROWS_PER_ORIENTATION : row;
}

LONG Trunc(double v) { return SaturateToLong(v); }

LONG Rnd(double v) { return SaturateToLong(v + 0.5); }

float Smaller(float first, float second, bool firstOnTie) {
    if (first == second) {
        return firstOnTie ? first : second;
    }
    return first < second ? first : second;
}

// A zero page dimension gives a neutral scale of 1 instead of a division by zero.
float Ratio(double numerator, double denominator) {
    if (denominator == 0.0) {
        return 1.0f;
    }
    return static_cast<float>(numerator / denominator);
}

// P is the logical page and S the sheet. They differ only for booklets, where S comes from
// iBookletPaperSize. An upright page goes on a sheet turned to landscape, so the box's x axis runs
// along S.ph and its y axis along S.pw.
void TwoUp(const PDEV_CORE* pdev, LONG h, RECTL& box, float& s, SHORT& orientation) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    int row = LayoutRow(pdev->sPaperCode, pub.dmOrientation);
    Geometry P = GeometryOf(PaperTable[row]);
    Geometry S = P;
    if (priv.bBooklet != 0) {
        P = GeometryOf(PaperTable[LayoutRow(pub.dmPaperSize, pub.dmOrientation)]);
        S = GeometryOf(PaperTable[LayoutRow(SaturateToShort(priv.iBookletPaperSize), pub.dmOrientation)]);
    }
    // Odd h is the second half of the sheet for plain 2-up and booklet value 2; any other booklet
    // value swaps the halves.
    bool second = (priv.bBooklet == 0 || priv.bBooklet == 2) ? (h & 1) != 0 : (h & 1) == 0;
    if (pdev->cxPrintable <= pdev->cyPrintable) {
        orientation = DMORIENT_LANDSCAPE;
        // With a 4800 x 6400 page and sheet and offsets of 200, the ratios are 3000 / 4800 = 0.625
        // and 4600 / 6400 = 0.719, so s is 0.625. Then hm is (6400 - 6000) / 4 = 100, the first
        // box spans x 240 to 3240, and the second starts at 3440, two margins further on.
        s = Smaller(Ratio(std::trunc(S.ph / 2) - S.top, P.pw), Ratio(S.pw - S.left, P.ph), true);
        LONG hm = Trunc((S.ph - 2 * static_cast<double>(s) * P.pw) / 4);
        LONG vm = Trunc((S.pw - s * P.ph) / 2);
        if (!second) {
            box.left = Trunc(hm + S.left - 60);
            box.right = box.left + Rnd(s * P.pw);
        } else {
            box.left = Rnd(hm + s * P.pw + 2.0 * hm + S.left - 60);
            box.right = Rnd(box.left + s * P.pw);
        }
        box.top = Trunc(vm + S.top - 100);
        box.bottom = box.top + Rnd(s * P.ph);
    } else {
        // A wide page is stacked in two halves on an upright sheet, so the long side S.pw is now
        // split vertically and the second box starts one scaled height and three margins below the
        // sheet's offset.
        orientation = DMORIENT_PORTRAIT;
        s = Smaller(Ratio(S.ph - S.top, P.pw), Ratio(std::trunc(S.pw / 2) - S.left, P.ph), true);
        LONG hm = Rnd((S.ph - s * P.pw) / 2);
        LONG vm = Rnd((S.pw - 2 * static_cast<double>(s) * P.ph) / 4);
        box.left = Trunc(hm + S.left - 60);
        box.right = Rnd(box.left + s * P.pw);
        box.top = second ? Rnd(vm + s * P.ph + 2.0 * vm + S.top - 100) : Trunc(vm + S.top - 100);
        box.bottom = Rnd(box.top + s * P.ph);
    }
}

// A grid of equal cells on a sheet, each holding a page of the given size;
// all in the sheet's frame, x across and y down.
struct Grid {
    double sheetWidth;
    double sheetHeight;
    double sheetLeft;
    double sheetTop;
    double pageWidth;
    double pageHeight;
    LONG columns;
    LONG rows;
};

// The 4-up rule for any grid: the page is scaled to fit a cell less the
// sheet's offsets, and the room left is shared out as equal margins on both
// sides of every cell. h counts the cells row by row from the top left.
void GridUp(const Grid& g, LONG h, RECTL& box, float& s) {
    s = Smaller(Ratio(std::trunc(g.sheetWidth / g.columns) - g.sheetLeft, g.pageWidth),
                Ratio(std::trunc(g.sheetHeight / g.rows) - g.sheetTop, g.pageHeight), false);
    LONG hm = Trunc((g.sheetWidth - g.columns * g.pageWidth * s) / (2.0 * g.columns));
    LONG vm = Trunc((g.sheetHeight - g.rows * g.pageHeight * s) / (2.0 * g.rows));
    const LONG column = h % g.columns;
    const LONG row = h / g.columns;
    box.left = Trunc((2 * column + 1) * hm + g.sheetLeft - 60 + column * static_cast<double>(s) * g.pageWidth);
    box.right = Trunc(box.left + s * g.pageWidth);
    box.top = Trunc((2 * row + 1) * vm + g.sheetTop - 100 + row * static_cast<double>(s) * g.pageHeight);
    box.bottom = Trunc(box.top + s * g.pageHeight);
}

void FourUp(const Geometry& g, LONG h, RECTL& box, float& s) {
    GridUp(Grid{g.pw, g.ph, g.left, g.top, g.pw, g.ph, 2, 2}, h, box, s);
}

// 6-up turns the sheet as 2-up does: a portrait page goes three across and
// two down on a landscape sheet, a landscape page two across and three down
// on a portrait sheet. The sheet's axes are the page row's exchanged.
void SixUp(const PDEV_CORE* pdev, const Geometry& g, LONG h, RECTL& box, float& s, SHORT& orientation) {
    const bool portraitPage = pdev->cxPrintable <= pdev->cyPrintable;
    orientation = portraitPage ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    GridUp(Grid{g.ph, g.pw, g.top, g.left, g.pw, g.ph, portraitPage ? 3 : 2, portraitPage ? 2 : 3}, h, box, s);
}

// 9-up and 16-up keep the sheet: a square grid of n x n cells.
void SquareUp(const Geometry& g, LONG n, LONG h, RECTL& box, float& s) {
    GridUp(Grid{g.pw, g.ph, g.left, g.top, g.pw, g.ph, n, n}, h, box, s);
}

// Expects h from 0 to 7. Upright pages form four columns by two rows on a landscape sheet; wide
// pages form two columns by four rows on a portrait one.
void EightUp(const PDEV_CORE* pdev, const Geometry& g, LONG h, RECTL& box, float& s, SHORT& orientation) {
    if (pdev->cxPrintable <= pdev->cyPrintable) {
        orientation = DMORIENT_LANDSCAPE;
        s = Smaller(Ratio(std::trunc(g.ph / 4) - g.top, g.pw), Ratio(std::trunc(g.pw / 2) - g.left, g.ph), false);
        LONG vm = Rnd((g.pw - 2 * static_cast<double>(s) * g.ph) / 4);
        LONG hm = Rnd((g.ph - 4 * static_cast<double>(s) * g.pw) / 8);
        if (h < 4) {
            box.top = Trunc(vm + g.top - 100);
        } else {
            box.top = Trunc(vm + g.top - 100 + s * g.ph + 2.0 * vm);
        }
        box.bottom = box.top + Trunc(s * g.ph);
        LONG column = h & 3;
        // The column pitch is rounded once and then multiplied, so the columns stay evenly spaced.
        box.left = column * Rnd(2.0 * hm + s * g.pw) + Trunc(hm + g.left - 60);
        box.right = box.left + Trunc(s * g.pw);
    } else {
        orientation = DMORIENT_PORTRAIT;
        s = Smaller(Ratio(std::trunc(g.ph / 2) - g.left, g.pw), Ratio(std::trunc(g.pw / 4) - g.top, g.ph), false);
        LONG m = Trunc((g.ph - 2 * static_cast<double>(s) * g.pw) / 4);
        LONG n = Trunc((g.pw - 4 * static_cast<double>(s) * g.ph) / 8);
        // Rows fill in pairs: h = 5 gives row 2, and its low bit picks the right column.
        LONG k = h / 2;
        box.top = k == 0 ? Trunc(n + g.top - 100) : k * static_cast<LONG>(g.pw) / 4 + n;
        box.bottom = box.top + Trunc(s * g.ph);
        box.left = (h & 1) == 0 ? Trunc(m + g.left - 60) : Trunc(2.0 * m + s * g.pw + g.left - 60) + m;
        box.right = box.left + Trunc(s * g.pw);
    }
}

}  // namespace

BOOL GetPageNumberForNUp(const PDEV* pdev, LONG pagesPerSheet, LONG pageCount, LONG* cell, LONG order) {
    if (cell == nullptr || pagesPerSheet < 1) {
        return FALSE;
    }
    const DEVMODEW& pub = pdev->dm.dmPublic;
    const BOOL landscape = pub.dmOrientation == DMORIENT_LANDSCAPE ? TRUE : FALSE;
    LONG o = SanitizedNupOrder(order);
    // A booklet overrides the caller's order, because its page sequence depends on a fixed left
    // and right half.
    if (pdev->dm.dmPrivate.bBooklet != 0) {
        o = landscape ? 3 : 1;
    }
    // Position of the page within its sheet, from 1. At 4 pages per sheet, a count of 3 gives 4 %
    // 4 = 0 and so position 4, and a count of 4 gives 1 on the next sheet. The wider type keeps
    // the + 1 from overflowing.
    LONG p = static_cast<LONG>((static_cast<long long>(pageCount) + 1) % pagesPerSheet);
    if (p == 0) {
        p = pagesPerSheet;
    }
    if (pagesPerSheet == 8) {
        // The 8-up order is applied by the geometry.
        *cell = p;
        return TRUE;
    }
    return NupPageOrderTables(pagesPerSheet, landscape, o, p, cell);
}

BOOL GetPageCoordinatesForNUp(const PDEV_CORE* pdev, RECTL* pageBox, RECTL* borderBox, RECTL* copyBox, FLOATL* scaleX,
                              FLOATL* scaleY, SHORT* orientation, LONG pagesPerSheet, LONG cell, LONG order) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    Geometry g = GeometryOf(PaperTable[LayoutRow(pdev->sPaperCode, pub.dmOrientation)]);
    RECTL box{};
    float s = 1.0f;
    SHORT sheet = orientation != nullptr ? *orientation : pub.dmOrientation;
    switch (pagesPerSheet) {
        case 2:
            if (cell < 1 || cell > 2) {
                return FALSE;
            }
            TwoUp(pdev, cell - 1, box, s, sheet);
            break;
        case 4:
            if (cell < 1 || cell > 4) {
                return FALSE;
            }
            FourUp(g, cell - 1, box, s);
            break;
        case 6:
            if (cell < 1 || cell > 6) {
                return FALSE;
            }
            SixUp(pdev, g, cell - 1, box, s, sheet);
            break;
        case 8: {
            LONG h = NupOrder8CellIndex(pub.dmOrientation == DMORIENT_LANDSCAPE, order, cell);
            if (h < 0) {
                return FALSE;
            }
            EightUp(pdev, g, h, box, s, sheet);
            break;
        }
        case 9:
        case 16: {
            const LONG n = pagesPerSheet == 9 ? 3 : 4;
            if (cell < 1 || cell > pagesPerSheet) {
                return FALSE;
            }
            SquareUp(g, n, cell - 1, box, s);
            break;
        }
        default:
            return FALSE;
    }
    if (pdev->iResolution == 300) {
        box = RECTL{box.left / 2, box.top / 2, box.right / 2, box.bottom / 2};
    }
    if (pageBox != nullptr) {
        *pageBox = box;
    }
    if (borderBox != nullptr) {
        *borderBox = box;
    }
    if (copyBox != nullptr) {
        *copyBox = box;
    }
    if (scaleX != nullptr) {
        *scaleX = s;
    }
    if (scaleY != nullptr) {
        *scaleY = s;
    }
    if (orientation != nullptr && (pagesPerSheet == 2 || pagesPerSheet == 6 || pagesPerSheet == 8)) {
        *orientation = sheet;
    }
    return TRUE;
}

// Besides filling the optional outputs, this leaves the target's printable size in cxFitPrintable
// and cyFitPrintable, whatever the fit mode.
void GetFitToPaperPageValues(PDEV_CORE* pdev, LONG* x, LONG* y, FLOATL* scaleX, FLOATL* scaleY, RECTL* pageBox) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    int source = 0;
    int target = 0;
    FitToPaperRows(pdev, source, target);
    const PAPER_INFO& src = PaperRow(pdev, source);
    const PAPER_INFO& dst = PaperRow(pdev, target);
    LONG spw = src.iPrintableWidth, sph = src.iPrintableHeight, sleft = src.iLeftOffset, stop = src.iTopOffset;
    LONG tpw = dst.iPrintableWidth, tph = dst.iPrintableHeight, tleft = dst.iLeftOffset, ttop = dst.iTopOffset;
    LONG adjustX = 60;
    LONG adjustY = 100;
    if (pdev->iResolution == 300) {
        spw /= 2, sph /= 2, sleft /= 2, stop /= 2;
        tpw /= 2, tph /= 2, tleft /= 2, ttop /= 2;
        adjustX = 30;
        adjustY = 50;
    }
    LONG px = 0;
    LONG py = 0;
    float s = 1.0f;
    // Mode 0 keeps the scale at 1 and uses the source paper's offsets. Mode 1 scales to the
    // target, and any other value leaves the origin at 0,0 and the scale at 1.
    switch (priv.iFitMode) {
        case 0:
            px = sleft - adjustX;
            py = stop - adjustY;
            break;
        case 1: {
            float xs = spw != 0 ? static_cast<float>(tpw) / static_cast<float>(spw) : 1.0f;
            float ys = sph != 0 ? static_cast<float>(tph) / static_cast<float>(sph) : 1.0f;
            // The smaller ratio wins so that both sides fit, and half the spare room centres the
            // other axis. A 4000 x 4000 source on a 2000 x 3000 target has ratios 0.5 and 0.75, so
            // s is 0.5 and y moves down by 0.25 * 4000 / 2 = 500.
            if (ys > xs) {
                s = xs;
                px = tleft - adjustX;
                py = ttop - adjustY + SaturateToLong(static_cast<double>((ys - xs) * static_cast<float>(sph) / 2));
            } else {
                s = ys;
                px = tleft - adjustX + SaturateToLong(static_cast<double>((xs - ys) * static_cast<float>(spw) / 2));
                py = ttop - adjustY;
            }
            break;
        }
        default:
            break;
    }
    pdev->cxFitPrintable = tpw;
    pdev->cyFitPrintable = tph;
    if (x != nullptr) {
        *x = px;
    }
    if (y != nullptr) {
        *y = py;
    }
    if (scaleX != nullptr) {
        *scaleX = s;
    }
    if (scaleY != nullptr) {
        *scaleY = s;
    }
    // The last two members carry the target's width and height, not the right and bottom edges.
    if (pageBox != nullptr) {
        *pageBox = RECTL{px, py, tpw, tph};
    }
}

BOOL DrawNupPageBorder(PDEV* pdev) {
    const bool booklet = pdev->dm.dmPrivate.bBooklet != 0;
    if (!booklet) {
        PCL_WriteCommand(pdev, "\x1b&l%dU\x1b&l%dZ", 0, 0);
    }
    PCL_SetRop(pdev, 252);
    RECTL box = pdev->rclBorderBox;
    if (booklet) {
        LONG ax = pdev->ptlRegistration.x < 0 ? -pdev->ptlRegistration.x : pdev->ptlRegistration.x;
        LONG ay = pdev->ptlRegistration.y < 0 ? -pdev->ptlRegistration.y : pdev->ptlRegistration.y;
        LONG dx = pdev->dm.dmPublic.dmOrientation == DMORIENT_PORTRAIT ? ay : ax;
        LONG dy = pdev->dm.dmPublic.dmOrientation == DMORIENT_PORTRAIT ? ax : ay;
        box.left -= dx;
        box.right -= dx;
        box.top -= dy;
        box.bottom -= dy;
    }
    PCL_WriteCommand(pdev,
                     "\x1b*p%dx%dY\x1b*c%da%db0P\x1b*p%dx%dY\x1b*c%da%db0P"
                     "\x1b*p%dx%dY\x1b*c%da%db0P\x1b*p%dx%dY\x1b*c%da%db0P",
                     box.left, box.top, box.right - box.left, 2, box.left, box.top, 2, box.bottom - box.top, box.right,
                     box.top, 2, box.bottom - box.top, box.left, box.bottom, box.right - box.left, 2);
    if (!booklet) {
        PCL_WriteCommand(pdev, "\x1b&l%dU\x1b&l%dZ",
                         SaturateToLong(static_cast<double>(static_cast<float>(pdev->ptlRegistration.x) * 720.0f /
                                                            static_cast<float>(pdev->iResolution))),
                         SaturateToLong(static_cast<double>(static_cast<float>(pdev->ptlRegistration.y) * 720.0f /
                                                            static_cast<float>(pdev->iResolution))));
    }
    return TRUE;
}

namespace {

LONG Decipoints(LONG dots, LONG resolution) {
    if (resolution <= 0) {
        return 0;
    }
    return SaturateToLong(static_cast<double>(static_cast<float>(dots) * 720.0f / static_cast<float>(resolution)));
}

// Only formats the escape into its slot; nothing is sent. A missing record or a slot out of range
// is skipped.
void FillSlot(BOOKLET_REVERSE_INFO* info, LONG slot, LONG x, LONG y, LONG resolution) {
    if (info == nullptr || slot < 0 || slot >= REGISTRATION_SLOTS) {
        return;
    }
    DrvSprintf(info->RegistrationSlots[slot], "\x1b&l%dU\x1b&l%dZ", Decipoints(x, resolution),
               Decipoints(y, resolution));
    info->bSlotsUsed = 1;
}

}  // namespace

void StoreBookletRegistration(PDEV* pdev, LONG x, LONG y) {
    // The first two pages supply all four slots: page 1 fills slot 1 as given and slot 3 with y
    // negated. Later pages add none.
    if (pdev->iPageCount == 0 || pdev->iPageCount == 1) {
        FillSlot(pdev->pBooklet_Reverse_Info, pdev->iPageCount, x, y, pdev->iResolution);
        FillSlot(pdev->pBooklet_Reverse_Info, pdev->iPageCount + 2, x, -y, pdev->iResolution);
    }
    // This runs for every page. The state changes only after the start record, because PCL_Write
    // files the bytes that follow under the current state.
    Booklet_Reverse_StoreData(pdev, BOOKLET_REVERSE_START_PAGE, nullptr, 0);
    pdev->iBooklet_Reverse_State = BOOKLET_REVERSE_PAGE_DATA;
}

void StoreReverseRegistration(PDEV* pdev, LONG x, LONG y, BOOL backSide, SHORT orientation) {
    const LONG perSheet = pdev->dm.dmPrivate.iPagesPerSheet;
    // Front pages of the first sheet fill two sets of slots. With 2 pages per sheet, page 1 puts
    // its own offsets in slot 3 and the mirrored ones in slot 1.
    if (pdev->iPageCount <= perSheet - 1 && !backSide) {
        FillSlot(pdev->pBooklet_Reverse_Info, perSheet + pdev->iPageCount, x, y, pdev->iResolution);
        LONG mx = x;
        LONG my = y;
        MirrorBackSideOffsets(pdev, TRUE, &mx, &my, orientation);
        FillSlot(pdev->pBooklet_Reverse_Info, pdev->iPageCount, mx, my, pdev->iResolution);
    }
    Booklet_Reverse_StoreData(pdev, BOOKLET_REVERSE_START_PAGE, nullptr, 0);
    pdev->iBooklet_Reverse_State = BOOKLET_REVERSE_PAGE_DATA;
}

}  // namespace vdra::pcl5e
