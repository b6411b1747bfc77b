#include "framing.h"

#include <algorithm>
#include <cstring>

#include "../common/booklet_store.h"
#include "../common/ddi.h"
#include "../common/devcaps.h"
#include "../common/helpers.h"
#include "../common/pjl_header.h"
#include "../common/printer_codes.h"
#include "../common/settings.h"
#include "page_layout.h"
#include "pcl_write.h"
#include "platform/system.h"
#include "softfont_cache.h"
#include "state_cache.h"
#include "watermark.h"

namespace vdra::pcl5e {
namespace {

// Enters HP-GL/2, initialises it for the job and returns to PCL.
constexpr char kHpgl2JobInit[] = "\x1b%0BINWU0PW0,0PW0,1SP1TD1LO21TR0CF\x1b%0A";
static_assert(sizeof(kHpgl2JobInit) - 1 == 38);

struct MediaType {
    const char* escape;
};

// Indexed by iMediaType, so the order matters. The number before W counts the bytes after it: d
// and Transparency make 13, d and Post make 5.
constexpr MediaType kMediaTypes[] = {
    {"\x1b&n6WdPlain"}, {"\x1b&n6WdThick"}, {"\x1b&n13WdTransparency"}, {"\x1b&n5WdPost"}, {"\x1b&n9WdEnvelope"},
};

PDEV* ValidPdevOf(SURFOBJ* pso) {
    if (pso == nullptr || pso->dhpdev == nullptr) {
        return nullptr;
    }
    PDEV* pdev = PdevOf(pso->dhpdev);
    return bValidatePDEV(pdev) ? pdev : nullptr;
}

void SetState(PDEV* pdev, LONG state) { pdev->iBooklet_Reverse_State = state; }

// A decipoint is 1/720 inch: 300 dots at 600 dpi give 360. An unusable resolution gives 0 instead
// of a division by zero.
LONG ToDecipoints(LONG dots, LONG resolution) {
    if (resolution <= 0) {
        return 0;
    }
    return SaturateToLong(static_cast<double>(static_cast<float>(dots) * 720.0f / static_cast<float>(resolution)));
}

// Ends a sheet: the copy count and the form feed in one write.
void EndSheet(PDEV* pdev) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    // The printer repeats each sheet by its copy count, which would break collated sets. Three
    // collated copies therefore ask for 1 per sheet, three uncollated ones for 3.
    bool collate = pub.dmCollate == 1 || pdev->dm.dmPrivate.bCollate == 1;
    LONG copies = (collate && pub.dmCopies > 1) ? 1 : pub.dmCopies;
    PCL_WriteCommand(pdev, "\x1b&l%dX\f", copies);
}

// A clip window left over from the page's drawing would still cut what comes next, such as the
// N-up border. The cached window text spares the command when it is already the default.
void ResetInputWindow(PDEV* pdev) {
    EnterHPGL2(pdev);
    if (std::strcmp(pdev->StateCache.szInputWindow, "IW;") != 0) {
        HPGL_SetInputWindow(pdev, "IW;");
    }
    ExitHPGL2(pdev);
}

// Every page, or only the document's first logical page.
bool WatermarkOnThisPage(const PDEV* pdev) {
    return pdev->dm.dmPrivate.bWatermarkFirstPage == 0 || pdev->iPageCount == 1;
}

void ClearGreyPatternCache(PDEV* pdev) { std::memset(pdev->GreyPatternIdCache, 0, sizeof(pdev->GreyPatternIdCache)); }

// The page's placement on its sheet (rclPageBox, scales, border box and
// sheet orientation); FALSE when the N-up geometry has none.
BOOL PlacePage(PDEV* pdev, LONG pagesPerSheet, LONG cell) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const PAPER_INFO& paper = PaperRow(pdev, CurrentPaperRow(pdev));
    const auto resolution = static_cast<ULONG>(pdev->iResolution);
    auto x0 = static_cast<LONG>(static_cast<ULONG>(paper.iLeftOffset - 60) * resolution / 600u);
    auto y0 = static_cast<LONG>(static_cast<ULONG>(paper.iTopOffset - 100) * resolution / 600u);
    pdev->rclBorderBox = RECTL{0, 0, 0, 0};
    pdev->sSheetOrientation = pdev->dm.dmPublic.dmOrientation;
    if (pagesPerSheet == 1) {
        if (ZoomApplies(priv)) {
            float scale = static_cast<float>(priv.iZoom / 100.0);
            pdev->rclPageBox =
                RECTL{x0, y0, SaturateToLong(static_cast<double>(static_cast<float>(pdev->cxPrintable) * scale)),
                      SaturateToLong(static_cast<double>(static_cast<float>(pdev->cyPrintable) * scale))};
            pdev->fScaleX = pdev->fScaleY = scale;
        } else if (FitToPaperApplies(pdev)) {
            GetFitToPaperPageValues(pdev, nullptr, nullptr, &pdev->fScaleX, &pdev->fScaleY, &pdev->rclPageBox);
        } else {
            pdev->rclPageBox = RECTL{x0, y0, pdev->cxPrintable, pdev->cyPrintable};
            pdev->fScaleX = pdev->fScaleY = 1.0f;
        }
        return TRUE;
    }
    return GetPageCoordinatesForNUp(pdev, &pdev->rclPageBox, &pdev->rclBorderBox, nullptr, &pdev->fScaleX,
                                    &pdev->fScaleY, &pdev->sSheetOrientation, pagesPerSheet, cell, priv.iNupOrder);
}

}  // namespace

// The cached flag makes repeated calls free. It changes only after the write has succeeded, so a
// failed switch leaves it on the mode the printer is still in; ExitHPGL2 keeps the same rule.
BOOL EnterHPGL2(PDEV* pdev) {
    if (pdev->StateCache.bInHPGL2 != 0) {
        return TRUE;
    }
    if (!PCL_WriteString(pdev, "\x1b%1B")) {
        return FALSE;
    }
    pdev->StateCache.bInHPGL2 = 1;
    return TRUE;
}

BOOL ExitHPGL2(PDEV* pdev) {
    if (pdev->StateCache.bInHPGL2 != 1) {
        return TRUE;
    }
    if (!PCL_WriteString(pdev, "\x1b%1A")) {
        return FALSE;
    }
    pdev->StateCache.bInHPGL2 = 0;
    return TRUE;
}

BOOL SendPageSize(PDEV* pdev) {
    if (pdev->iPaperWidth != 0 && pdev->iPaperLength != 0) {
        return TRUE;
    }
    if (const PAPER_CODE* code = FindPaperCode(pdev->sPaperCode)) {
        PCL_WriteCommand(pdev, "\x1b&l%dA", code->pclPageSize);
    }
    return TRUE;
}

BOOL SendPaperSource(PDEV* pdev, LONG pageCount) {
    const TRAY_CODE& tray = SelectTray(pdev->dm.dmPrivate, pdev->dm.dmPublic, pageCount);
    PCL_WriteCommand(pdev, "\x1b&l%dH", tray.pclSource);
    return TRUE;
}

BOOL SendMediaType(PDEV* pdev) {
    LONG media = pdev->dm.dmPrivate.iMediaType;
    if (media >= 0 && media < static_cast<LONG>(std::size(kMediaTypes))) {
        PCL_WriteString(pdev, kMediaTypes[media].escape);
    }
    return TRUE;
}

BOOL PCL_SetOrientation(PDEV* pdev, SHORT orientation) {
    PCL_WriteCommand(pdev, "\x1b&l%dO", orientation == DMORIENT_LANDSCAPE ? 1 : 0);
    if (pdev->dm.dmPublic.dmColor == 1) {
        PCL_WriteString(pdev, "\x1b&b1M");
    }
    return TRUE;
}

// The printer turns the registration of a duplex back side over the edge
// the sheet is bound on: it negates the left offset when the binding is on
// the long edge, and the top offset when it is on the short edge, so that
// front and back stay in register through the sheet. Both offsets are in
// the sheet's own frame, whatever the orientation (landscape sends the top
// of the box as the left offset). The back side negates beforehand the same
// offset as the printer, so each page lands where the sheet places it, as
// on the front, and in the cell its border is drawn around. The binding is
// the one the job header announced, not the duplex mode, so that the two
// never disagree.
void MirrorBackSideOffsets(const PDEV* pdev, BOOL backSide, LONG* x, LONG* y, SHORT /*orientation*/) {
    if (!backSide || x == nullptr || y == nullptr) {
        return;
    }
    const SHORT duplex = GetDuplexSetting(&pdev->dm);
    if (duplex != 2 && duplex != 3) {
        return;
    }
    if (PJLBindsOnShortEdge(pdev)) {
        *y = -*y;
    } else {
        *x = -*x;
    }
}

// The largest picture frame side the printer takes, in decipoints. A large
// paper zoomed far asks for more; the frame is anchored at its top-left
// corner, so only its part far beyond any sheet is lost.
constexpr ULONG kMaxPictureFrame = 32767;

// Sets the picture frame at the page's origin and makes one HP-GL/2 unit one dot, with y growing
// downwards. A plotter unit is 1/1016 inch, so a dot at 600 dpi is about 1.693 units and at 300
// dpi about 3.387. IN must precede the scaling, as it resets it. A frame 4800 dots wide at 600 dpi
// is 5760 decipoints.
BOOL HPGL_InitPage(PDEV* pdev) {
    const auto resolution = static_cast<ULONG>(pdev->iResolution > 0 ? pdev->iResolution : 600);
    const ULONG width = std::min(pdev->ulHorzRes * 720u / resolution, kMaxPictureFrame);
    const ULONG height = std::min(pdev->ulVertRes * 720u / resolution, kMaxPictureFrame);
    if (!PCL_WriteCommand(pdev, "\x1b*p%dx%dY", 0, 0) || !PCL_WriteCommand(pdev, "\x1b*c%dx%dy0T", width, height) ||
        !EnterHPGL2(pdev) || !PCL_WriteString(pdev, "IN;") || !PCL_WriteString(pdev, "TR0") ||
        !PCL_WriteString(pdev, resolution == 300 ? "SC0,3.3867,0,-3.3867,2" : "SC0,1.69335,0,-1.69335,2") ||
        !PCL_WriteString(pdev, "IR0,100,0,100PU0,0") || !ExitHPGL2(pdev)) {
        return FALSE;
    }
    return TRUE;
}

void ReleaseDocument(PDEV* pdev) {
    DiscardBookletReverseStore(pdev->pBooklet_Reverse_Info);
    if (pdev->pwszDocName != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(pdev->pwszDocName));
        pdev->pwszDocName = nullptr;
    }
    ReleaseDownloadedFonts(pdev);
}

}  // namespace vdra::pcl5e

using namespace vdra;
using namespace vdra::pcl5e;

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD /*dwJobId*/) {
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    SetInStartDoc(true);
    ExitHPGL2(pdev);
    if (pdev->pwszDocName != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(pdev->pwszDocName));
        pdev->pwszDocName = nullptr;
    }
    std::size_t length = pwszDocName != nullptr ? WStrLen(pwszDocName) : 254;
    pdev->pwszDocName = reinterpret_cast<WCHAR*>(GlobalAlloc(GPTR, 2 * (length + 1)));
    if (pdev->pwszDocName != nullptr && pwszDocName != nullptr) {
        std::memcpy(pdev->pwszDocName, pwszDocName, 2 * (length + 1));
    }
    if (pdev->OutputStream.count == 0) {
        std::memset(pdev->OutputStream.data, 0, sizeof(pdev->OutputStream.data));
    }
    if (InBookletOrReverse(pdev) && pdev->iPageCount == 0) {
        if (!InitBooklet_Reverseprint(pdev)) {
            return FALSE;
        }
    }
    ClearGreyPatternCache(pdev);
    if (pdev->iPageCount == 0) {
        pdev->dm.dmPrivate.bPJLSent = 0;
        pdev->bOutputFailed = 0;
    }
    return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    SetInStartDoc(false);
    ExitHPGL2(pdev);
    UpdatePrinterStateCache(pdev, CACHE_ALL);
    PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const LONG count = pdev->iPageCount;
    const LONG pagesPerSheet = priv.iPagesPerSheet;
    const SHORT duplex = GetDuplexSetting(&pdev->dm);
    const bool storing = InBookletOrReverse(pdev);

    // The page's cell is found before anything of it is written, so a
    // layout without cells fails the page cleanly.
    LONG cell = count + 1;
    if (pagesPerSheet != 1 && !GetPageNumberForNUp(pdev, pagesPerSheet, count, &cell, priv.iNupOrder)) {
        return FALSE;
    }

    // A first page that failed after the job header is tried again without
    // a second header.
    if (count == 0 && priv.bPJLSent == 0) {
        if (storing) {
            SetState(pdev, BOOKLET_REVERSE_START_DOC);
        }
        if (!PCL_WriteString(pdev, "\x1b%-12345X")) {
            return FALSE;
        }
        SendPJLCommands(pdev);
        if (!PCL_WriteString(pdev, "@PJL ENTER LANGUAGE=PCL\r\n") || !PCL_WriteString(pdev,
                                                                                      "\x1b"
                                                                                      "E")) {
            return FALSE;
        }
        PCL_WriteCommand(pdev, "\x1b*t%dR", pdev->iResolution);
        PCL_WriteCommand(pdev, "\x1b&u%dD", pdev->iResolution);
        PCL_WriteCommand(pdev, "\x1b*r%dF", 0);
    }

    const BOOL backSide = ((count / pagesPerSheet) % 2) != 0 ? TRUE : FALSE;
    if (!PlacePage(pdev, pagesPerSheet, cell)) {
        return FALSE;
    }
    const bool reverseOnly = priv.bReversePrint != 0 && priv.bBooklet == 0;
    // In duplex the page size, source and media are sent once, with the
    // first page. Reverse order sends that page last, on a back side, where
    // a change of paper source would start a new sheet; so they go with the
    // job header instead, as a booklet's first sheet does.
    const bool setupWithHeader = reverseOnly && duplex != 1 && count == 0;
    if (setupWithHeader) {
        SetState(pdev, BOOKLET_REVERSE_START_DOC);
    } else if (reverseOnly) {
        SetState(pdev, BOOKLET_REVERSE_START_PAGE);
    }
    if (count % pagesPerSheet == 0) {
        if (duplex == 1 || count == 0) {
            if (!SendPageSize(pdev) || !SendPaperSource(pdev, count) || !SendMediaType(pdev)) {
                return FALSE;
            }
        }
        if (priv.bBooklet != 0 || setupWithHeader) {
            SetState(pdev, BOOKLET_REVERSE_START_PAGE);
        }
        PCL_SetOrientation(pdev, pdev->sSheetOrientation);
        PCL_WriteString(pdev, "\x1b&l1E");
        PCL_WriteString(pdev, "\x1b&a1L");
    }

    LONG x = pdev->rclPageBox.left;
    LONG y = pdev->rclPageBox.top;
    if (pdev->sSheetOrientation == DMORIENT_LANDSCAPE) {
        x = pdev->rclPageBox.top;
        y = -pdev->rclPageBox.left;
    }
    MirrorBackSideOffsets(pdev, backSide, &x, &y, pdev->sSheetOrientation);
    pdev->ptlRegistration = POINTL{x, y};
    if (priv.bBooklet != 0) {
        StoreBookletRegistration(pdev, x, y);
    } else if (priv.bReversePrint == 1 && duplex != 1) {
        StoreReverseRegistration(pdev, x, y, backSide, pdev->sSheetOrientation);
    } else {
        if (priv.bReversePrint != 0) {
            Booklet_Reverse_StoreData(pdev, BOOKLET_REVERSE_START_PAGE, nullptr, 0);
            SetState(pdev, BOOKLET_REVERSE_PAGE_DATA);
        }
        PCL_WriteCommand(pdev, "\x1b&l%dU", ToDecipoints(x, pdev->iResolution));
        PCL_WriteCommand(pdev, "\x1b&l%dZ", ToDecipoints(y, pdev->iResolution));
    }

    if (count == 0 && !PCL_WriteString(pdev, kHpgl2JobInit)) {
        return FALSE;
    }
    pdev->iPageCount = count + 1;
    HPGL_InitPage(pdev);
    if (priv.bWatermark != 0 && priv.bWatermarkBehind == 1) {
        ResetInputWindow(pdev);
        if (WatermarkOnThisPage(pdev)) {
            PrintWatermark(pdev);
        }
    }
    PCL_SetSourceTransparency(pdev, 1);
    PCL_SetPatternTransparency(pdev);
    if (storing) {
        SetState(pdev, BOOKLET_REVERSE_PAGE_DATA);
    }
    return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
    if (pso == nullptr || pso->dhpdev == nullptr) {
        return TRUE;
    }
    PDEV* pdev = PdevOf(pso->dhpdev);
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    // A pages-per-sheet value below 1 never gets this far; count it as 1.
    const LONG pagesPerSheet = priv.iPagesPerSheet >= 1 ? priv.iPagesPerSheet : 1;
    const LONG count = pdev->iPageCount;
    ResetInputWindow(pdev);
    if (priv.bNupBorder != 0 && pagesPerSheet != 1) {
        DrawNupPageBorder(pdev);
    }
    if (priv.bWatermark != 0 && priv.bWatermarkBehind == 0 && WatermarkOnThisPage(pdev)) {
        PrintWatermark(pdev);
    }
    if (count % pagesPerSheet == 0) {
        if (InBookletOrReverse(pdev)) {
            SetState(pdev, BOOKLET_REVERSE_END_PAGE);
        }
        EndSheet(pdev);
    }
    if (InBookletOrReverse(pdev)) {
        // The deletions go into the page before it closes, so that they
        // reach the printer when the page is replayed.
        DeleteDownloadedFonts(pdev);
        Booklet_Reverse_StoreData(pdev, BOOKLET_REVERSE_NEW_FRAME, nullptr, 0);
        ClearGreyPatternCache(pdev);
    } else {
        FlushOutput(pdev);
    }
    return pdev->bOutputFailed == 0 ? TRUE : FALSE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG /*fl*/) {
    PDEV* pdev = ValidPdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const bool storing = InBookletOrReverse(pdev);
    ExitHPGL2(pdev);
    if (storing) {
        SetState(pdev, BOOKLET_REVERSE_END_PAGE);
    }
    const LONG pagesPerSheet = priv.iPagesPerSheet;
    // Six pages at four a side leave 6 % 4 = 2 on the last one, which DrvSendPage has not ended.
    if (pagesPerSheet > 0 && pdev->iPageCount % pagesPerSheet != 0) {
        EndSheet(pdev);
    }
    if (pdev->pwszDocName != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(pdev->pwszDocName));
        pdev->pwszDocName = nullptr;
    }
    // The deletions must go out before the trailer, which ends the printer language they are
    // written in.
    DeleteDownloadedFonts(pdev);
    if (storing) {
        if (pdev->pBooklet_Reverse_Info != nullptr) {
            pdev->pBooklet_Reverse_Info->hPrinter = pdev->hPrinter;
        }
        SetState(pdev, BOOKLET_REVERSE_END_DOC);
        ClearGreyPatternCache(pdev);
    }
    BOOL written = TRUE;
    if (priv.bPJLSent == 1) {
        // In booklet or reverse order this is the trailer, which starts the
        // replay: its result is the document's.
        written = PCL_WriteString(pdev, "\x1b%-12345X");
    }
    if (storing && pdev->pBooklet_Reverse_Info != nullptr) {
        // Nothing was printed (no header went out): the store goes unplayed.
        DiscardBookletReverseStore(pdev->pBooklet_Reverse_Info);
    }
    if (!storing) {
        // The flush stands first so that it runs even when the trailer failed.
        written = FlushOutput(pdev) && written;
    }
    pdev->iPageCount = 0;
    return written && pdev->bOutputFailed == 0 ? TRUE : FALSE;
}
