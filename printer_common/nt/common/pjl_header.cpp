#include "pjl_header.h"

#include <climits>
#include <cstring>

#include "helpers.h"
#include "printer_codes.h"
#include "renderer.h"
#include "settings.h"
#include "sprintf.h"

namespace vdra {
namespace {

constexpr std::size_t PJL_GROUP_SIZE = 1024;

// Indexed directly by iInputTray, so the order is part of the settings format; the same holds for
// kMediaTypes and iMediaType.
constexpr const char* kTrays[] = {"AUTO", "MANUALTRAY", "TRAY1", "TRAY2", "TRAY3", "TRAY4", "LARGETRAY"};
constexpr const char* kMediaTypes[] = {"PLAIN", "THICK", "TRANSPARENCY", "POST", "ENVELOPE"};

// Staple line by position (rows 1, 2, 4, 8, 16) and binding side (columns
// 0, 1, 2); nullptr writes nothing.
constexpr const char* kStapleLines[5][3] = {
    {"@PJL SET STAPLE = +1\r\n", "@PJL SET STAPLE = -1\r\n", nullptr},
    {"@PJL SET STAPLE = -1\r\n", nullptr, "@PJL SET STAPLE = +1\r\n"},
    {"@PJL SET STAPLE = 2\r\n", nullptr, nullptr},
    {nullptr, "@PJL SET STAPLE = 2\r\n", nullptr},
    {nullptr, nullptr, "@PJL SET STAPLE = 2\r\n"},
};

bool IsPclXl() { return gRenderer.language == DriverLanguage::PclXl; }

// One group of lines, written with one call, built in a buffer of its own:
// the header is fixed texts and small numbers, far shorter than the room.
// A group that did not fit is sent as nothing but a failure.
class Group {
public:
    void Line(const char* text) {
        Raw(text);
        Raw("\r\n");
    }
    void Raw(const char* text) {
        const std::size_t n = std::strlen(text);
        if (m_overflow || n > sizeof(m_text) - m_length) {
            m_overflow = true;
            return;
        }
        std::memcpy(m_text + m_length, text, n);
        m_length += n;
    }
    void LineWithNumber(const char* text, LONG value) {
        char number[16];
        if (DrvSprintf(number, "%d", value) < 0) {
            m_overflow = true;
            return;
        }
        Raw(text);
        Line(number);
    }
    bool Send(PDEV_CORE* pdev) const {
        if (m_overflow) {
            return false;
        }
        return RendererWriteRaw(pdev, m_text, static_cast<DWORD>(m_length));
    }

private:
    char m_text[PJL_GROUP_SIZE]{};
    std::size_t m_length = 0;
    bool m_overflow = false;
};

// 0.1 mm to decipoints: product and quotient in single precision, the half
// added in double.
LONG TenthsToDecipoints(LONG tenths) {
    // An inch is 720 decipoints or 254 tenths of a millimetre. A width of 2100 gives 5952.76, and
    // with the added half it ends as 5953.
    float decipoints = static_cast<float>(tenths) * 720.0f / 254.0f;
    return SaturateToLong(static_cast<double>(decipoints) + 0.5);
}

void AddPaper(PDEV_CORE* pdev, Group& group) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    LONG paper;
    bool custom;
    LONG length = 0;
    LONG width = 0;
    if (priv.bFitToPaper != 0) {
        paper = priv.iFitPaperSize;
        custom = FitTargetIsUserSize(priv);
        length = priv.iFitPaperLength;
        width = priv.iFitPaperWidth;
    } else {
        paper = priv.bBooklet != 0 ? priv.iBookletPaperSize : pub.dmPaperSize;
        custom = pub.dmPaperWidth != 0 && pub.dmPaperLength != 0;
        if (pub.dmOrientation == DMORIENT_PORTRAIT || IsPclXl()) {
            length = pub.dmPaperLength;
            width = pub.dmPaperWidth;
        } else {
            length = pub.dmPaperWidth;
            width = pub.dmPaperLength;
        }
    }
    pdev->sPaperCode = SaturateToShort(paper);
    if (custom) {
        group.Line("@PJL SET PAPER = CUSTOM");
        group.LineWithNumber("@PJL SET PAPERLENGTH = ", TenthsToDecipoints(length));
        group.LineWithNumber("@PJL SET PAPERWIDTH = ", TenthsToDecipoints(width));
        pdev->iPaperLength = SaturateToLong(length / 10.0);
        pdev->iPaperWidth = SaturateToLong(width / 10.0);
    } else {
        group.Raw("@PJL SET PAPER = ");
        group.Line(PjlPaperName(paper));
        pdev->iPaperLength = 0;
        pdev->iPaperWidth = 0;
    }
}

}  // namespace

const char* PjlPaperName(LONG paperCode) {
    const bool isShort = paperCode >= SHRT_MIN && paperCode <= SHRT_MAX;
    const PAPER_CODE* code = isShort ? FindPaperCode(static_cast<SHORT>(paperCode)) : nullptr;
    return code != nullptr ? code->pjlName : "LETTER";
}

bool PJLBindsOnShortEdge(const PDEV_CORE* pdev) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const bool landscape = pub.dmOrientation == DMORIENT_LANDSCAPE;
    // The layouts that keep the sheet's orientation bind as one page does;
    // those that turn it (2, 6 and 8 pages) bind on the other edge.
    const LONG n = priv.iPagesPerSheet;
    const bool keepsSheet = n == 1 || n == 4 || n == 9 || n == 16;
    if (priv.bBooklet != 0) {
        return true;
    }
    if (priv.iBindingSide == 0) {
        return keepsSheet ? !landscape : landscape;
    }
    return keepsSheet ? landscape : !landscape;
}

void SendPJLBinding(PDEV_CORE* pdev) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const bool booklet = priv.bBooklet != 0;
    const bool shortEdge = PJLBindsOnShortEdge(pdev);
    Group binding;
    binding.Line(shortEdge ? "@PJL SET BINDING = SHORTEDGE" : "@PJL SET BINDING = LONGEDGE");
    if (!binding.Send(pdev)) {
        return;
    }

    LONG front = 0;
    LONG back = 0;
    if (!booklet) {
        LONG factor = priv.iGutterUnit == 1 ? 600 : 23;
        if (IsPclXl()) {
            // Whole units first, then scaled in integers.
            front = SaturateToLong(static_cast<double>(SaturateToLong(priv.fFrontGutter)) * factor);
            back = SaturateToLong(static_cast<double>(SaturateToLong(priv.fBackGutter)) * factor);
        } else {
            front = SaturateToLong(static_cast<double>(priv.fFrontGutter * static_cast<float>(factor)));
            back = SaturateToLong(static_cast<double>(priv.fBackGutter * static_cast<float>(factor)));
        }
    }
    Group gutters;
    gutters.Raw("@PJL SET FRONTGUTTER = ");
    if (priv.iBindingSide == 2) {
        gutters.Raw("-");
    }
    gutters.LineWithNumber("", front);
    if (GetDuplexSetting(&pdev->dm) != 1) {
        gutters.LineWithNumber("@PJL SET BACKGUTTER = ", back);
    }
    gutters.Send(pdev);
}

void SendPJLStaple(PDEV_CORE* pdev) {
    const PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    int row;
    switch (priv.iStaple) {
        case 1:
            row = 0;
            break;
        case 2:
            row = 1;
            break;
        case 4:
            row = 2;
            break;
        case 8:
            row = 3;
            break;
        case 16:
            row = 4;
            break;
        default:
            return;
    }
    if (priv.iBindingSide < 0 || priv.iBindingSide > 2) {
        return;
    }
    const char* line = kStapleLines[row][priv.iBindingSide];
    Group group;
    group.Raw(line != nullptr ? line : "");
    group.Send(pdev);
}

// The six positions collapse to two values, since the edge was already given by the binding line.
// Other values write nothing.
void SendPJLPunch(PDEV_CORE* pdev) {
    switch (pdev->dm.dmPrivate.iPunch) {
        case 1:
        case 4:
        case 16: {
            Group group;
            group.Raw("@PJL SET PUNCH = 2\r\n");
            group.Send(pdev);
            break;
        }
        case 2:
        case 8:
        case 32: {
            Group group;
            group.Raw("@PJL SET PUNCH = 3\r\n");
            group.Send(pdev);
            break;
        }
        default:
            break;
    }
}

BOOL SendPJLCommands(PDEV_CORE* pdev) {
    const DEVMODEW& pub = pdev->dm.dmPublic;
    PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const SHORT duplex = GetDuplexSetting(&pdev->dm);
    // The PCL XL stream skips the rest of the header once it has failed;
    // the PCL5e output goes on whatever a write returns.
    auto send = [&](const Group& group) { return group.Send(pdev) || !IsPclXl(); };

    // A duplex value such as 100, which the settings code lets through, matches neither branch and
    // sends an empty group.
    Group duplexLine;
    if (duplex == 1) {
        duplexLine.Line("@PJL SET DUPLEX = OFF");
    } else if (duplex == 2 || duplex == 3) {
        duplexLine.Line("@PJL SET DUPLEX = ON");
    }
    if (!send(duplexLine)) {
        // The header counts as sent even when cut short, and the paper fields of the PDEV then
        // keep their earlier values.
        priv.bPJLSent = 1;
        return TRUE;
    }
    // The binding edge only matters when sheets are turned, stapled or punched. Its write result
    // is not returned, so a lasting failure shows up at the next send.
    if (duplex == 2 || duplex == 3 || priv.iStaple != 0 || priv.iPunch != 0) {
        SendPJLBinding(pdev);
    }
    Group finish;
    if (priv.iStaple != 0 && priv.iPunch != 0) {
        finish.Line("@PJL SET FINISH = BOTH");
    } else if (priv.iStaple != 0) {
        finish.Line("@PJL SET FINISH = STAPLE");
    } else if (priv.iPunch != 0) {
        finish.Line("@PJL SET FINISH = PUNCH");
    } else {
        finish.Line("@PJL SET FINISH = NONE");
    }
    if (!send(finish)) {
        priv.bPJLSent = 1;
        return TRUE;
    }
    if (priv.iStaple != 0) {
        SendPJLStaple(pdev);
    }
    if (priv.iPunch != 0) {
        SendPJLPunch(pdev);
    }

    Group rest;
    rest.Line(priv.iEconoMode == 1 ? "@PJL SET ECONOMODE = ON" : "@PJL SET ECONOMODE = OFF");
    rest.Raw("@PJL SET OUTBIN = ");
    rest.Line(priv.iOutputBin == 1315 || priv.iOutputBin == 1317 ? "OPTIONALOUTBIN1" : "UPPER");
    AddPaper(pdev, rest);
    rest.Line(pdev->iResolution == 300 ? "@PJL SET RESOLUTION = 300" : "@PJL SET RESOLUTION = 600");
    rest.Raw("@PJL SET INTRAY =");
    // The range test must come before the array access; unknown trays fall back to AUTO.
    bool knownTray = priv.iInputTray >= 0 && priv.iInputTray < static_cast<LONG>(std::size(kTrays));
    rest.Line(knownTray ? kTrays[priv.iInputTray] : "AUTO");
    LONG copies = pub.dmCopies >= 1 && pub.dmCopies <= 999 ? pub.dmCopies : 1;
    bool collate = pub.dmCollate == 1 || priv.bCollate == 1;
    // Collated jobs ask for whole sets: 5 collated copies give QTY = 5, while a single copy gives
    // COPIES = 1 either way.
    rest.LineWithNumber(collate && copies > 1 ? "@PJL SET QTY = " : "@PJL SET COPIES = ", copies);
    rest.Raw("@PJL SET MEDIATYPE = ");
    bool knownMedia = priv.iMediaType >= 0 && priv.iMediaType < static_cast<LONG>(std::size(kMediaTypes));
    rest.Line(knownMedia ? kMediaTypes[priv.iMediaType] : "PLAIN");
    // Each branch switches the other mode off explicitly, so shift and crisscross are never both
    // on.
    if (priv.iStackingMode == 1) {
        rest.Raw(priv.bShift != 0 ? "@PJL SET SHIFT = ON\r\n" : "@PJL SET SHIFT = OFF\r\n");
        rest.Raw("@PJL SET CRISSCROSS = OFF\r\n");
    } else {
        rest.Raw(priv.bCrissCross == 1 ? "@PJL SET CRISSCROSS = ON\r\n" : "@PJL SET CRISSCROSS = OFF\r\n");
        rest.Raw("@PJL SET SHIFT = OFF\r\n");
    }
    if (IsPclXl()) {
        rest.LineWithNumber("@PJL SET DENSITYBIAS = ", priv.iDensity);
    }
    rest.Send(pdev);
    priv.bPJLSent = 1;
    return TRUE;
}

}  // namespace vdra
