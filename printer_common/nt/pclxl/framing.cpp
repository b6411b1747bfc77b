#include "framing.h"

#include <cstring>

#include "../common/booklet_store.h"
#include "../common/ddi.h"
#include "../common/helpers.h"
#include "../common/pjl_header.h"
#include "../common/printer_codes.h"
#include "../common/settings.h"
#include "debug_trace.h"
#include "images.h"
#include "page_layout.h"
#include "platform/system.h"
#include "softfont_names.h"
#include "softfonts.h"
#include "state_cache.h"
#include "watermark.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

constexpr char kUniversalExit[] = "\x1b%-12345X";
constexpr char kEnterLanguage[] = "@PJL ENTER LANGUAGE=PCLXL\n";
static_assert(sizeof(kEnterLanguage) - 1 == 26);

// Null for a surface without a device; the entry points pass the result to bValidatePDEV before
// using it.
PDEV* PdevOfSurface(SURFOBJ* pso) {
    if (pso == nullptr || pso->dhpdev == nullptr) {
        return nullptr;
    }
    return PdevOf(CoreOf(pso->dhpdev));
}

// The device and the stream's route each hold a copy, set together so that they agree. Flush
// first, or bytes buffered under the old state would leave under the new one.
void SetState(PDEV* pdev, LONG state) {
    pdev->iBooklet_Reverse_State = state;
    if (pdev->pStream != nullptr) {
        pdev->pStream->Route.iBooklet_Reverse_State = state;
    }
}

SHORT Low16(LONG value) { return static_cast<SHORT>(static_cast<USHORT>(static_cast<ULONG>(value) & 0xFFFF)); }

void WriteRawWhileClean(XL_STREAM* stream, const char* text, std::size_t length) {
    if (stream->sError == XL_ERROR_NONE) {
        XL_WriteRawBytes(stream, text, length);
    }
}

// Collated copies cannot come from repeating each sheet, which would give 1, 1, 2, 2. Three
// collated copies therefore yield 1 here, three uncollated ones 3.
LONG PageCopies(const PDEV* pdev) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    bool collate = pub.dmCollate == 1 || pdev->dm.dmPrivate.bCollate == 1;
    return (pub.dmCopies > 1 && collate) ? 1 : pub.dmCopies;
}

// In PCL XL an attribute precedes the operator that consumes it, so the copy count has to be
// written before EndPage.
void EndSheet(PDEV* pdev) {
    XL_AttrUInt16(pdev->pStream, PageCopies(pdev), attr::PageCopies);
    XL_WriteOperator(pdev->pStream, op::EndPage);
}

// Clearing the pointer lets start, end and release each call this without freeing the name twice.
void FreeDocumentName(PDEV* pdev) {
    if (pdev->pwszDocName != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(pdev->pwszDocName));
        pdev->pwszDocName = nullptr;
    }
}

// Frames one logical page. PushGS and PopGS keep the pen, brush, clip and matrix used here from
// reaching what is drawn afterwards.
void DrawNupBorder(PDEV* pdev) {
    XL_STREAM* s = pdev->pStream;
    XL_WriteOperator(s, op::PushGS);
    // Drops the page's own origin and scale, since rclBorderBox is in sheet coordinates.
    XL_WriteOperator(s, op::SetPageDefaultCTM);
    // The clip operator below bypasses the clip cache, so the cached clip is invalidated first.
    XL_CheckClipCache(pdev, XL_CLIP_INVALID, nullptr);
    XL_WriteOperator(s, op::SetClipToPage);
    XL_SetGrayColorSpace(s);
    XL_AttrReal32(s, 0.0f, attr::GrayLevel);
    XL_WriteOperator(s, op::SetPenSource);
    XL_AttrUInt16(s, 2, attr::PenWidth);
    XL_WriteOperator(s, op::SetPenWidth);
    XL_SetNullBrush(s);
    pdev->dm.dmPrivate.XL_STATE_CACHE.sGrayLevel = -1;
    XL_SetROPCached(pdev, 0xFC);
    const RECTL& box = pdev->rclBorderBox;
    XL_AttrSInt16Box(s, Low16(box.left), Low16(box.top), Low16(box.right), Low16(box.bottom), attr::BoundingBox);
    XL_WriteOperator(s, op::Rectangle);
    XL_WriteOperator(s, op::PopGS);
}

// Behind the page's drawing or on top of it, by the ROP; on every page or
// the document's first.
void DrawPageWatermark(PDEV* pdev) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    XL_SetROPCached(pdev, priv.bWatermarkBehind != 0 ? 0xA8 : 0xFC);
    if (priv.bWatermarkFirstPage != 0 && pdev->iPageCount != 1) {
        return;
    }
    WCHAR face[XL_WATERMARK_FACE_UNITS];
    WCHAR text[XL_WATERMARK_TEXT_UNITS];
    CopyWatermarkField(face, priv.wszWatermarkFont);
    CopyWatermarkField(text, priv.wszWatermarkText);
    const FLOATL size = static_cast<FLOATL>(priv.iWatermarkSize) * static_cast<FLOATL>(pdev->iResolution) / 72.0f;
    PrintWatermark(pdev, Low16(priv.iWatermarkAngle), static_cast<BYTE>(priv.iWatermarkColor & 0xFF), face, size, text);
}

// The logical page's box, scales and page origin; FALSE when the N-up
// geometry has none.
BOOL PlacePage(PDEV* pdev, LONG pagesPerSheet, LONG cell, BYTE& landscape, SHORT& originX, SHORT& originY) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const auto w = static_cast<LONG>(pdev->ulHorzRes);
    const auto h = static_cast<LONG>(pdev->ulVertRes);
    if (pagesPerSheet != 1) {
        if (!GetPageCoordinatesForNUp(pdev, &pdev->rclPageBox, &pdev->rclBorderBox, &pdev->rclPageArea, &pdev->fScaleX,
                                      &pdev->fScaleY, &landscape, pagesPerSheet, cell)) {
            DebugTrace("Warning: Fn GetPageCoordinatesForNUp() failed \n");
            return FALSE;
        }
        originX = Low16(pdev->rclPageBox.left);
        originY = Low16(pdev->rclPageBox.top);
        return TRUE;
    }
    pdev->rclBorderBox = RECTL{0, 0, 0, 0};
    if (ZoomApplies(priv)) {
        float s = static_cast<float>(priv.iZoom / 100.0);
        pdev->rclPageBox = RECTL{0, 0, SaturateToLong(static_cast<double>(static_cast<float>(w) * s)),
                                 SaturateToLong(static_cast<double>(static_cast<float>(h) * s))};
        pdev->fScaleX = pdev->fScaleY = s;
        SHORT origin = s < 1.0f ? Low16(pdev->iResolution / 6) : SHORT{0};
        originX = originY = origin;
    } else if (FitToPaperApplies(pdev)) {
        RECTL box{};
        GetFitToPaperPageValues(pdev, &originX, &originY, &pdev->fScaleX, &pdev->fScaleY, &box);
        pdev->rclPageBox = box;
    } else {
        pdev->rclPageBox = RECTL{0, 0, w, h};
        pdev->fScaleX = pdev->fScaleY = 1.0f;
        originX = originY = Low16(SaturateToLong(pdev->iResolution / 6.0));
    }
    pdev->rclPageArea = pdev->rclPageBox;
    return TRUE;
}

}  // namespace

void XL_SendJobHeader(PDEV* pdev) {
    XL_STREAM* s = pdev->pStream;
    WriteRawWhileClean(s, kUniversalExit, sizeof(kUniversalExit) - 1);
    SendPJLCommands(pdev);
    WriteRawWhileClean(s, kEnterLanguage, sizeof(kEnterLanguage) - 1);
    XL_WriteStreamHeader(s, XL_PROTOCOL_CLASS, XL_PROTOCOL_REVISION, XL_STREAM_COMMENT, XL_STREAM_COMMENT_LENGTH);
    XL_AttrUInt16XY(s, pdev->iResolution, pdev->iResolution, attr::UnitsPerMeasure);
    XL_AttrUByte(s, enums::Measure::eInch, attr::Measure);
    XL_AttrUByte(s, enums::ErrorReport::eBackChAndErrPage, attr::ErrorReport);
    XL_WriteOperator(s, op::BeginSession);
    XL_AttrUByte(s, enums::SourceType::eDefaultDataSource, attr::SourceType);
    XL_AttrUByte(s, enums::DataOrg::eBinaryLowByteFirst, attr::DataOrg);
    XL_WriteOperator(s, op::OpenDataSource);
}

BOOL XL_BeginPage(PDEV* pdev, BYTE landscape) {
    XL_STREAM* s = pdev->pStream;
    PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const PAPER_CODE* paperCode = FindPaperCode(pdev->sPaperCode);
    const LONG mediaSize = paperCode != nullptr ? paperCode->xlMediaSize : 0;
    const bool custom = pdev->iPaperWidth != 0 && pdev->iPaperLength != 0;
    LONG x = pdev->iPaperWidth;
    LONG y = pdev->iPaperLength;
    if (priv.bFitToPaper != 0 && FitTargetIsUserSize(priv) && pdev->dm.dmPublic.dmOrientation == DMORIENT_LANDSCAPE) {
        LONG swap = x;
        x = y;
        y = swap;
    }
    const TRAY_CODE& tray = SelectTray(priv, pdev->dm.dmPublic, pdev->iPageCount);
    if (priv.iMediaType < 0 || priv.iMediaType > 4) {
        DebugTrace("WARNING*** Invalid PaperType\n");
    }
    XL_AttrUByte(s, landscape != 0 ? XL_LANDSCAPE : XL_PORTRAIT, attr::Orientation);
    if (custom) {
        XL_AttrUInt16XY(s, x, y, attr::CustomMediaSize);
        XL_AttrUByte(s, enums::Measure::eMillimeter, attr::CustomMediaSizeUnits);
    } else {
        XL_AttrUByte(s, mediaSize, attr::MediaSize);
    }
    XL_AttrUByte(s, tray.xlMediaSource, attr::MediaSource);
    XL_WriteOperator(s, op::BeginPage);
    return TRUE;
}

void XL_RemoveDownloadedFonts(PDEV* pdev) {
    auto* fonts = static_cast<DLFONT*>(pdev->pDLFonts);
    if (fonts == nullptr) {
        return;
    }
    // Only fonts the printer got are removed; every entry's arrays go.
    for (LONG i = 0; i < DLFONT_SLOTS; ++i) {
        RemoveSoftFont(pdev, fonts[i]);
    }
    pdev->cDLFontsUsed = 0;
    pdev->iNextDLFontSlot = 0;
}

// All settings are read from the route, so its fields must be filled in before this call.
BOOL InitBooklet_Reverseprint(XL_OUTPUT_ROUTE* route) {
    if (route == nullptr) {
        return FALSE;
    }
    STORE_SETTINGS settings{DriverLanguage::PclXl, route->bBooklet, route->bReversePrint, route->sPagesPerSheet,
                            route->sDuplexMode};
    return InitBookletReverseStore(route->pBooklet_Reverse_Info, settings, route->hPrinter);
}

// The route's store callback. Without a route there is nowhere to store, which counts as success.
BOOL XL_StorePageData(XL_OUTPUT_ROUTE* route, LONG state, const BYTE* bytes, DWORD n) {
    if (route == nullptr) {
        return TRUE;
    }
    return StoreBookletReverseData(route->pBooklet_Reverse_Info, state, bytes, n);
}

void ReleaseDocument(PDEV* pdev) {
    FreeDocumentName(pdev);
    XL_FreeImageBlocks(pdev);
    if (pdev->pStream != nullptr) {
        DiscardBookletReverseStore(pdev->pStream->Route.pBooklet_Reverse_Info);
        HP_DeleteStream(pdev->pStream);
        pdev->pStream = nullptr;
    }
}

}  // namespace vdra::pclxl

using namespace vdra;
using namespace vdra::pclxl;

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD /*dwJobId*/) {
    DebugTrace("Entering DrvStartDoc\n");
    PDEV* pdev = PdevOfSurface(pso);
    if (!bValidatePDEV(pdev)) {
        DebugTrace("bValidatePDEV function failed \n");
        return FALSE;
    }
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    FreeDocumentName(pdev);
    // With no name, room for one of 254 characters.
    std::size_t bytes = sizeof(WCHAR) * (pwszDocName != nullptr ? WStrLen(pwszDocName) + 1 : 255);
    pdev->pwszDocName = reinterpret_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
    if (pdev->pwszDocName != nullptr && pwszDocName != nullptr) {
        std::memcpy(pdev->pwszDocName, pwszDocName, bytes);
    }
    if (pdev->pStream == nullptr || pdev->iPageCount == 0) {
        // A stream left by a document that never ended goes first, with
        // its page store.
        if (pdev->pStream != nullptr) {
            DiscardBookletReverseStore(pdev->pStream->Route.pBooklet_Reverse_Info);
            HP_DeleteStream(pdev->pStream);
            pdev->pStream = nullptr;
        }
        pdev->pStream = HP_NewStream(XL_STREAM_BUFFER_SIZE, XL_StreamOutput, 0);
        DebugTrace("HP_NewStream completed\n");
        if (pdev->pStream == nullptr) {
            DebugTrace("Null Pointer to pstream\n");
            return FALSE;
        }
        XL_OUTPUT_ROUTE& route = pdev->pStream->Route;
        route.hPrinter = pdev->hPrinter;
        route.bBooklet = priv.bBooklet;
        route.iBooklet_Reverse_State = pdev->iBooklet_Reverse_State;
        route.OutputStream.count = 0;
        std::memset(route.OutputStream.data, 0, sizeof(route.OutputStream.data));
        route.bReversePrint = priv.bReversePrint;
        route.sPagesPerSheet = static_cast<SHORT>(static_cast<USHORT>(priv.iPagesPerSheet & 0xFFFF));
        route.sDuplexMode = GetDuplexSetting(&pdev->dm);
        route.pBooklet_Reverse_Info = nullptr;
        route.bEngineVersion3 = priv.bEngineVersion3;
        route.pfnStoreData = XL_StorePageData;
    }
    if (InBookletOrReverse(pdev) && pdev->iPageCount == 0) {
        if (!InitBooklet_Reverseprint(&pdev->pStream->Route)) {
            DebugTrace("InitBooklet_Reverseprint failed, Exiting DrvStartDoc\n");
            return FALSE;
        }
    }
    if (pdev->iPageCount == 0) {
        pdev->dm.dmPrivate.bPJLSent = 0;
    }
    DebugTrace("Exiting DrvStartDoc\n");
    return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
    DebugTrace("Entering DrvStartPage\n");
    PDEV* pdev = PdevOfSurface(pso);
    if (!bValidatePDEV(pdev)) {
        DebugTrace("bValidatePDEV function failed \n");
        return FALSE;
    }
    DebugTrace("bValidatePDEV function succeeded\n");
    if (pdev->pStream == nullptr) {
        DebugTrace("pstream is null in DrvStartPage\n");
        return FALSE;
    }
    XL_STREAM* s = pdev->pStream;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const bool storing = InBookletOrReverse(pdev);
    ResetXLStateCache(pdev);
    BYTE landscape = pdev->dm.dmPublic.dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;

    // A page start that failed after the header is tried again without a
    // second header.
    if (pdev->iPageCount == 0 && priv.bPJLSent == 0) {
        if (storing) {
            SetState(pdev, BOOKLET_REVERSE_START_DOC);
        }
        XL_SendJobHeader(pdev);
        if (storing) {
            XL_FlushStreamBuffer(s);
        }
    }
    if (storing) {
        SetState(pdev, BOOKLET_REVERSE_START_PAGE);
    }
    const LONG pagesPerSheet = priv.iPagesPerSheet;
    LONG cell = 1;
    if (pagesPerSheet != 1) {
        LONG order = priv.bBooklet != 0 ? (landscape != 0 ? 3 : 1) : priv.iNupOrder;
        if (!GetPageNumberForNUp(pagesPerSheet, pdev->iPageCount, pdev->dm.dmPublic.dmOrientation, &cell, order)) {
            DebugTrace("Warning: Fn GetPageNumberForNUp() failed \n");
            return FALSE;
        }
    }
    SHORT originX = 0;
    SHORT originY = 0;
    if (!PlacePage(pdev, pagesPerSheet, cell, landscape, originX, originY)) {
        return FALSE;
    }
    const bool sheetStart = pdev->iPageCount % pagesPerSheet == 0;
    if (sheetStart) {
        XL_BeginPage(pdev, landscape);
    }
    XL_WriteOperator(s, op::SetPageDefaultCTM);
    XL_AttrSInt16XY(s, originX, originY, attr::PageOrigin);
    XL_WriteOperator(s, op::SetPageOrigin);
    XL_AttrReal32XY(s, pdev->fScaleX, pdev->fScaleY, attr::PageScale);
    XL_WriteOperator(s, op::SetPageScale);
    if (sheetStart) {
        XL_AttrUByte(s, enums::ClipMode::eEvenOdd, attr::ClipMode);
        XL_WriteOperator(s, op::SetClipMode);
        XL_AttrSInt16XY(s, 0, 0, attr::Point);
        XL_WriteOperator(s, op::SetCursor);
        XL_SetGrayColorSpace(s);
        pdev->bGraySpaceSet = 1;
    }
    pdev->iPageCount += 1;
    if (storing) {
        XL_FlushStreamBuffer(s);
        SetState(pdev, BOOKLET_REVERSE_PAGE_DATA);
    }
    DebugTrace("Exiting DrvStartPage\n");
    // A stream in error writes nothing more: the page could not be set up
    // (a value the stream cannot carry, a printer or page store that failed).
    return s->sError == XL_ERROR_NONE ? TRUE : FALSE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
    DebugTrace("Entering DrvSendPage\n");
    PDEV* pdev = PdevOfSurface(pso);
    // A surface that is not this driver's has no stream to read.
    if (!bValidatePDEV(pdev) || pdev->pStream == nullptr) {
        DebugTrace("Exiting DrvSendPage, pdev or pdev->pStream is NULL\n");
        return FALSE;
    }
    XL_STREAM* s = pdev->pStream;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const bool storing = InBookletOrReverse(pdev);
    // A pages-per-sheet value below 1 never gets this far; count it as 1.
    const LONG pagesPerSheet = priv.iPagesPerSheet >= 1 ? priv.iPagesPerSheet : 1;
    if (priv.bWatermark != 0) {
        DrawPageWatermark(pdev);
    }
    if (priv.bNupBorder != 0 && pagesPerSheet != 1) {
        DrawNupBorder(pdev);
    }
    if (storing) {
        XL_RemoveDownloadedFonts(pdev);
    }
    if (pdev->iPageCount % pagesPerSheet == 0) {
        if (storing) {
            XL_FlushStreamBuffer(s);
            SetState(pdev, BOOKLET_REVERSE_END_PAGE);
        }
        EndSheet(pdev);
    }
    if (storing) {
        XL_FlushStreamBuffer(s);
        XL_RouteStoreData(&s->Route, BOOKLET_REVERSE_NEW_FRAME, nullptr, 0);
    }
    if (priv.bBooklet == 0) {
        XL_FlushRouteToPrinter(s);
    }
    DebugTrace("Exiting DrvSendPage\n");
    return s->sError == XL_ERROR_NONE ? TRUE : FALSE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG /*fl*/) {
    DebugTrace("Entering DrvEndDoc\n");
    PDEV* pdev = PdevOfSurface(pso);
    if (!bValidatePDEV(pdev) || pdev->pStream == nullptr) {
        return FALSE;
    }
    XL_STREAM* s = pdev->pStream;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const bool storing = InBookletOrReverse(pdev);
    if (storing) {
        XL_FlushStreamBuffer(s);
        SetState(pdev, BOOKLET_REVERSE_END_PAGE);
    }
    if (priv.iPagesPerSheet != 0 && pdev->iPageCount % priv.iPagesPerSheet != 0) {
        EndSheet(pdev);
    }
    FreeDocumentName(pdev);
    XL_FreeImageBlocks(pdev);
    XL_RemoveDownloadedFonts(pdev);
    if (storing) {
        XL_FlushStreamBuffer(s);
        HANDLE printer = pdev->hPrinter;
        XL_RouteStoreData(&s->Route, BOOKLET_REVERSE_HANDLE_PRINTER, reinterpret_cast<const BYTE*>(&printer),
                          sizeof(printer));
        SetState(pdev, BOOKLET_REVERSE_END_DOC);
    }
    if (priv.bPJLSent == 1) {
        XL_WriteOperator(s, op::CloseDataSource);
        XL_WriteOperator(s, op::EndSession);
        WriteRawWhileClean(s, kUniversalExit, sizeof(kUniversalExit) - 1);
    }
    XL_FlushStreamBuffer(s);
    if (priv.bBooklet == 0) {
        XL_FlushRouteToPrinter(s);
    }
    // A document whose bytes did not all reach the printer (or the page
    // store) is not reported as printed.
    const BOOL result = s->sError == XL_ERROR_NONE ? TRUE : FALSE;
    DiscardBookletReverseStore(s->Route.pBooklet_Reverse_Info);
    HP_DeleteStream(s);
    pdev->pStream = nullptr;
    pdev->iPageCount = 0;
    DebugTrace("Exiting DrvEndDoc\n");
    return result;
}
