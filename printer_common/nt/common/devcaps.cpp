#include "devcaps.h"

#include <atomic>
#include <cstring>

#include "helpers.h"
#include "paper.h"
#include "platform/engine.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "renderer.h"
#include "settings.h"

namespace vdra {
namespace {

// One flag for the whole process, not one per PDEV; atomic, so it can be set and read from
// different threads.
std::atomic<LONG> gbInStartDoc{0};

// A 600-dpi table value at the PDEV's resolution.
LONG AtResolution(LONG value, LONG dpi) {
    // A value of 5100 becomes 2550 at 300 dpi and 10200 at 1200 dpi. Other resolutions get the
    // table value unchanged.
    if (dpi == 300) {
        return SaturateToLong(static_cast<double>(static_cast<float>(value) * 0.5f));
    }
    if (dpi == 1200) {
        return SaturateToLong(static_cast<double>(value) * 2.0);
    }
    return value;
}

// Multiplies in single precision and saturates, so a large factor cannot wrap the result.
ULONG ScaledBy(ULONG value, float factor) {
    return SaturateToUlong(static_cast<double>(static_cast<float>(value) * factor));
}

LONG ScaledBy(LONG value, float factor) {
    return SaturateToLong(static_cast<double>(static_cast<float>(value) * factor));
}

void SetLogFont(LOGFONTW& font, LONG height, BYTE pitchAndFamily, const WCHAR* face) {
    // Clears the structure first, so the fields not set below are zero.
    std::memset(&font, 0, sizeof(font));
    font.lfHeight = height;
    font.lfWeight = 400;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = pitchAndFamily;
    WStrCopyPad(font.lfFaceName, face, LF_FACESIZE);
}

ULONG NotBelowZero(double value) { return value > 0 ? SaturateToUlong(value) : 0; }

// haystack contains needle, both NUL-terminated; an empty needle matches
// nothing.
bool ContainsText(const WCHAR* haystack, const WCHAR* needle) {
    std::size_t needleLength = WStrLen(needle);
    if (haystack == nullptr || needleLength == 0) {
        return false;
    }
    // Compared character by character, so nothing past the haystack's end
    // is read when it is shorter than the needle.
    for (const WCHAR* p = haystack; *p != 0; ++p) {
        std::size_t i = 0;
        // needle[i] is nonzero here, so the haystack's terminator is a mismatch and stops the
        // loop.
        while (i < needleLength && p[i] == needle[i]) {
            ++i;
        }
        if (i == needleLength) {
            return true;
        }
    }
    return false;
}

}  // namespace

void SetInStartDoc(bool inStartDoc) { gbInStartDoc.store(inStartDoc ? 1 : 0); }

bool InStartDoc() { return gbInStartDoc.load() == 1; }

void UpdateCustomPaperEntries(PDEV_CORE* pdev) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    if (pub.dmPaperWidth != 0 && pub.dmPaperLength != 0) {
        PAPER_INFO& row = VariablePaperRow(
            pdev, pub.dmOrientation == DMORIENT_LANDSCAPE ? PAPER_ROW_CUSTOM_LANDSCAPE : PAPER_ROW_CUSTOM);
        row.iLeftOffset = 100;
        row.iTopOffset = 100;
        row.iPhysicalWidth = SaturateToLong(pub.dmPaperWidth * 600.0 / 254.0);
        row.iPrintableWidth = SaturateToLong(row.iPhysicalWidth - 200.0);
        row.iPhysicalHeight = SaturateToLong(pub.dmPaperLength * 600.0 / 254.0);
        row.iPrintableHeight = SaturateToLong(row.iPhysicalHeight - 200.0);
        row.iWidthMM = SaturateToLong(pub.dmPaperWidth / 10.0);
        row.iHeightMM = SaturateToLong(pub.dmPaperLength / 10.0);
    }
    if (priv.bFitToPaper != 0 && FitTargetIsUserSize(priv)) {
        bool portrait = pub.dmOrientation == DMORIENT_PORTRAIT;
        LONG width = portrait ? priv.iFitPaperWidth : priv.iFitPaperLength;
        LONG length = portrait ? priv.iFitPaperLength : priv.iFitPaperWidth;
        PAPER_INFO& row = VariablePaperRow(pdev, portrait ? PAPER_ROW_FIT_USER : PAPER_ROW_FIT_USER_LANDSCAPE);
        row.iLeftOffset = 100;
        row.iTopOffset = 100;
        row.iPhysicalWidth = SaturateToLong(width * 600.0 / 254.0);
        row.iPhysicalHeight = SaturateToLong(length * 600.0 / 254.0);
        // The sizes come from the settings as given: saturate, never wrap.
        row.iPrintableWidth = SaturateToLong(row.iPhysicalWidth - 2.0 * row.iLeftOffset);
        row.iPrintableHeight = SaturateToLong(row.iPhysicalHeight - 2.0 * row.iTopOffset);
        row.iWidthMM = SaturateToLong(width / 10.0);
        row.iHeightMM = SaturateToLong(length / 10.0);
    }
}

bool IsPrintingContext(PDEV_CORE* pdev, LPCWSTR pwszLogAddress) {
    // The printer's port name within the logical address marks a printing
    // context; when the spooler cannot say, the document flag decides.
    bool printing = false;
    DWORD needed = 0;
    // The first call has no buffer and is expected to fail, reporting the size needed. Another
    // error, or a size of zero, skips the port check.
    if (!GetPrinterW(pdev->hPrinter, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER &&
        needed != 0) {
        auto* buffer = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, needed));
        if (buffer != nullptr) {
            DWORD again = 0;
            if (GetPrinterW(pdev->hPrinter, 2, buffer, needed, &again)) {
                // The strings of PRINTER_INFO_2W lie in the same block, so the port name must be
                // compared before the block is freed.
                const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
                printing = pwszLogAddress != nullptr && pwszLogAddress[0] != 0 &&
                           ContainsText(pwszLogAddress, info->pPortName);
            }
            GlobalFree(reinterpret_cast<HGLOBAL>(buffer));
        }
    }
    // The flag also counts when the spooler did answer but the port name was not found.
    return printing || InStartDoc();
}

BOOL FillPclDevCaps(PDEV_CORE* pdev, ULONG cjCaps, ULONG* pdevcaps, LPCWSTR pwszLogAddress) {
    const bool xl = gRenderer.language == DriverLanguage::PclXl;
    const DEVMODEW& pub = pdev->dm.dmPublic;
    UpdateCustomPaperEntries(pdev);
    const PAPER_INFO& paper = PaperRow(pdev, CurrentPaperRow(pdev));
    const LONG dpi = pub.dmPrintQuality;
    const LONG scale = pub.dmScale;

    GDIINFO gdi;
    std::memset(&gdi, 0, sizeof(gdi));
    gdi.ulVersion = GDIINFO_VERSION;
    gdi.ulTechnology = DT_RASPRINTER;

    LONG horzMargin;
    LONG vertMargin;
    if (xl) {
        horzMargin = static_cast<LONG>((paper.iLeftOffset * 508 / 6000) + 0.55);
        vertMargin = static_cast<LONG>((paper.iTopOffset * 508 / 6000) + 0.55);
    } else {
        // The division in single precision, the addition in double.
        horzMargin =
            static_cast<LONG>(static_cast<double>(static_cast<float>(paper.iLeftOffset * 508) / 6000.0f) + 0.55);
        vertMargin =
            static_cast<LONG>(static_cast<double>(static_cast<float>(paper.iTopOffset * 508) / 6000.0f) + 0.55);
    }
    // A custom paper smaller than its margins has no printable area: its
    // sizes are 0, never wrapped into huge unsigned ones.
    gdi.ulHorzSize = NotBelowZero(paper.iWidthMM - static_cast<double>(horzMargin));
    gdi.ulVertSize = NotBelowZero(paper.iHeightMM - static_cast<double>(vertMargin));
    if (scale != 0) {
        gdi.ulHorzSize = SaturateToUlong(gdi.ulHorzSize * (100.0 / scale));
        gdi.ulVertSize = SaturateToUlong(gdi.ulVertSize * (100.0 / scale));
    }

    gdi.szlPhysSize.cx = AtResolution(paper.iPhysicalWidth, dpi);
    gdi.szlPhysSize.cy = AtResolution(paper.iPhysicalHeight, dpi);
    gdi.ulLogPixelsX = SaturateToUlong(dpi * scale / 100.0 + 0.5);
    gdi.ulLogPixelsY = gdi.ulLogPixelsX;
    if (xl) {
        gdi.ulAspectX = static_cast<ULONG>(dpi / 10);
        gdi.ulAspectY = gdi.ulAspectX;
        gdi.ulAspectXY = static_cast<ULONG>(dpi / 10) * 1414u / 1000u;
    } else {
        gdi.ulAspectX = static_cast<ULONG>(dpi);
        gdi.ulAspectY = static_cast<ULONG>(dpi);
        gdi.ulAspectXY = static_cast<ULONG>(dpi) * 1414u / 1000u;
    }
    gdi.ptlPhysOffset.x = AtResolution(paper.iLeftOffset, dpi);
    gdi.ptlPhysOffset.y = AtResolution(paper.iTopOffset, dpi);
    gdi.ulHorzRes = NotBelowZero(AtResolution(paper.iPrintableWidth, dpi));
    gdi.ulVertRes = NotBelowZero(AtResolution(paper.iPrintableHeight, dpi));

    gdi.cBitsPixel = 1;
    gdi.cPlanes = 1;
    gdi.ulNumColors = xl ? 16777215u : 8u;
    gdi.flRaster = 0;
    gdi.flTextCaps = xl ? (TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_90 | TC_SF_X_YINDEP | TC_SA_DOUBLE |
                           TC_SA_INTEGER | TC_SA_CONTIN | TC_UA_ABLE | TC_SO_ABLE)
                        : (TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_ANY | TC_SF_X_YINDEP | TC_UA_ABLE |
                           TC_SO_ABLE | TC_VA_ABLE);
    gdi.xStyleStep = 1;
    gdi.yStyleStep = 1;
    gdi.denStyleStep = static_cast<LONG>(dpi / 25.0 + 0.5);
    gdi.ulNumPalReg = 256;

    gdi.ciDevice.Red = CIECHROMA{6700, 3300, 0};
    gdi.ciDevice.Green = CIECHROMA{2100, 7100, 0};
    gdi.ciDevice.Blue = CIECHROMA{1400, 800, 0};
    gdi.ciDevice.AlignmentWhite = CIECHROMA{3127, 3290, 0};
    gdi.ciDevice.RedGamma = 20000;
    gdi.ciDevice.GreenGamma = 20000;
    gdi.ciDevice.BlueGamma = 20000;

    gdi.ulDevicePelsDPI = SaturateToUlong(dpi * scale / 100.0 + 0.5);
    gdi.ulHTPatternSize = 15;
    gdi.flHTFlags = xl ? 4u : 0x28Au;
    if (!xl) {
        gdi.ulPanningHorzRes = gdi.ulHorzSize;
        gdi.ulPanningVertRes = gdi.ulVertSize;
        pdev->cxPrintable = gdi.szlPhysSize.cx - 2 * gdi.ptlPhysOffset.x;
        pdev->cyPrintable = gdi.szlPhysSize.cy - 2 * gdi.ptlPhysOffset.y;
        pdev->sPaperCode = pub.dmPaperSize;
    }

    float sx = 1.0f;
    float sy = 1.0f;
    if (RendererCapabilityScale(pdev, sx, sy) && IsPrintingContext(pdev, pwszLogAddress)) {
        gdi.ulHorzRes = ScaledBy(gdi.ulHorzRes, sx);
        gdi.szlPhysSize.cx = ScaledBy(gdi.szlPhysSize.cx, sx);
        gdi.ptlPhysOffset.x = ScaledBy(gdi.ptlPhysOffset.x, sx);
        gdi.ulLogPixelsX = ScaledBy(gdi.ulLogPixelsX, sx);
        gdi.ulVertRes = ScaledBy(gdi.ulVertRes, sy);
        gdi.szlPhysSize.cy = ScaledBy(gdi.szlPhysSize.cy, sy);
        gdi.ptlPhysOffset.y = ScaledBy(gdi.ptlPhysOffset.y, sy);
        gdi.ulLogPixelsY = ScaledBy(gdi.ulLogPixelsY, sy);
        float mean = (sx + sy) / 2;
        gdi.ulAspectX = ScaledBy(gdi.ulAspectX, mean);
        gdi.ulAspectY = ScaledBy(gdi.ulAspectY, mean);
        gdi.ulAspectXY = ScaledBy(gdi.ulAspectXY, mean);
        gdi.ulDevicePelsDPI = ScaledBy(gdi.ulDevicePelsDPI, mean);
    }

    pdev->ulHorzSize = gdi.ulHorzSize;
    pdev->ulVertSize = gdi.ulVertSize;
    pdev->ulHorzRes = gdi.ulHorzRes;
    pdev->ulVertRes = gdi.ulVertRes;
    if (pdevcaps != nullptr) {
        std::memcpy(pdevcaps, &gdi, cjCaps < sizeof(gdi) ? cjCaps : sizeof(gdi));
    }
    return TRUE;
}

BOOL FillPclDevInfo(PDEV_CORE* pdev, ULONG cjDevInfo, DEVINFO* pdi) {
    const bool xl = gRenderer.language == DriverLanguage::PclXl;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const LONG dpi = pdev->dm.dmPublic.dmPrintQuality;
    DEVINFO info;
    std::memset(&info, 0, sizeof(info));
    info.flGraphicsCaps = GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE |
                          GCAPS_HORIZSTRIKE | GCAPS_VERTSTRIKE | GCAPS_OPAQUERECT | GCAPS_SCREENPRECISION;
    if (xl) {
        info.flGraphicsCaps |= GCAPS_ARBRUSHOPAQUE;
        // Under PCL XL, curves are offered only when iGraphicsMode is 0; otherwise the engine does
        // not count on the driver for them.
        if (priv.iGraphicsMode == 0) {
            info.flGraphicsCaps |= GCAPS_BEZIERS;
        }
    } else {
        info.flGraphicsCaps |= GCAPS_DITHERONREALIZE;
    }
    // A 10-point height in pixels, negative because that asks for character height. The XL form
    // cuts and the other rounds: at 300 dpi they give -41 and -42.
    LONG height = xl ? -(10 * dpi / 72) : -((10 * dpi + 36) / 72);
    SetLogFont(info.lfDefaultFont, height, 0x32, u"");
    SetLogFont(info.lfAnsiVarFont, height, 0x22, u"CG Times (WN)");
    SetLogFont(info.lfAnsiFixFont, height, 0x32, u"CG Times (WN)");
    LONG fonts = (priv.TrueTypeMode != 0 && priv.bWatermark != 0) ? NUM_DEVICE_FONTS : pdev->cDeviceFonts;
    info.cFonts = static_cast<ULONG>(fonts);
    // Remembers the count reported to the engine, which can differ from cDeviceFonts in the case
    // above.
    pdev->cFonts = fonts;
    info.iDitherFormat = BMF_24BPP;
    // A repeated call would otherwise lose the earlier palette. The handle is cleared at once, so
    // a failed creation below leaves no deleted handle in the PDEV.
    if (pdev->hpalDefault != nullptr) {
        EngDeletePalette(pdev->hpalDefault);
        pdev->hpalDefault = nullptr;
    }
    HPALETTE palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    // Returns before pdi is written, so the caller's structure is untouched on failure.
    if (palette == nullptr) {
        return FALSE;
    }
    info.hpalDefault = palette;
    // The PDEV keeps the handle given to the engine, so that the palette can be deleted later.
    pdev->hpalDefault = palette;
    if (pdi != nullptr) {
        std::memcpy(pdi, &info, cjDevInfo < sizeof(info) ? cjDevInfo : sizeof(info));
    }
    return TRUE;
}

}  // namespace vdra
