#include "settings.h"

#include <cstring>

#include "helpers.h"
#include "paper.h"
#include "platform/engine.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "renderer.h"
#include "settings_defaults.h"
#include "variant.h"

namespace vdra {
namespace {

// A public part shorter than this holds no fields we could take.
constexpr WORD MIN_PUBLIC_SIZE = 72;

BYTE* PrivatePart(DRIVER_DEVMODE* dm) { return reinterpret_cast<BYTE*>(&dm->dmPrivate); }

const BYTE* PrivatePartOf(const DEVMODEW* dm) { return reinterpret_cast<const BYTE*>(dm) + dm->dmSize; }

bool IsLetterCodePage() {
    USHORT oem = 437;
    USHORT ansi = 1252;
    EngGetCurrentCodePage(&oem, &ansi);
    return ansi == 1252;
}

bool HasPrivateSignature(const DRIVER_DEVMODE& dm) { return dm.dmPrivate.dwPrivSignature == PRIVATE_DEVMODE_SIGNATURE; }

bool EqualsIgnoringAsciiCase(WCHAR a, WCHAR b) {
    auto lower = [](WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c - u'A' + u'a') : c; };
    return lower(a) == lower(b);
}

// Finds part anywhere in text, not only at the end, so "a.ini.bak" contains ".INI". Only ASCII
// letters are folded.
bool ContainsIgnoringCase(const WCHAR* text, const WCHAR* part) {
    std::size_t partLength = WStrLen(part);
    for (std::size_t start = 0; text[start] != 0; ++start) {
        std::size_t i = 0;
        while (i < partLength && text[start + i] != 0 && EqualsIgnoringAsciiCase(text[start + i], part[i])) {
            ++i;
        }
        if (i == partLength) {
            return true;
        }
    }
    return partLength == 0;
}

// The custom size of form c, in 0.1 mm, saturated.
void CustomFormSize(const CUSTOM_FORM& form, LONG& width, LONG& length) {
    // Unit 2 is millimetres, so 210.0 becomes 2100; any other unit is treated as inches.
    if (form.iUnit == 2) {
        width = SaturateToLong(static_cast<double>(form.fWidth) * 10.0);
        length = SaturateToLong(static_cast<double>(form.fLength) * 10.0);
    } else {
        // Kept as two multiplications: 6.0 in gives 1523, not 1524.
        width = SaturateToLong(static_cast<double>(form.fWidth) * 25.4 * 10.0);
        length = SaturateToLong(static_cast<double>(form.fLength) * 25.4 * 10.0);
    }
}

// The size step of the paper selection.
void ApplyPaperSize(DRIVER_DEVMODE* dm, const DRIVER_DEVMODE& tmp, BOOL isLetter) {
    DEVMODEW& pub = dm->dmPublic;
    // The caller must have stored the paper code in dm before this call.
    SHORT code = pub.dmPaperSize;
    // Standard papers carry no explicit size. The PJL header takes two nonzero dimensions as the
    // sign of a custom sheet.
    if (code < FIRST_CUSTOM_PAPER || code > LAST_CUSTOM_PAPER) {
        pub.dmPaperLength = 0;
        pub.dmPaperWidth = 0;
        return;
    }
    LONG width = 0;
    LONG length = 0;
    // Forms of a private part without its signature are not taken.
    if (HasPrivateSignature(tmp)) {
        CustomFormSize(tmp.dmPrivate.CustomForms[code - FIRST_CUSTOM_PAPER], width, length);
    }
    // Also reached when the signature is missing, because both sizes are then still 0.
    if (width <= 0 || length <= 0) {
        pub.dmPaperWidth = 0;
        pub.dmPaperLength = 0;
        pub.dmPaperSize = DefaultPaperCode(isLetter);
        return;
    }
    pub.dmPaperWidth = SaturateToShort(width);
    pub.dmPaperLength = SaturateToShort(length);
    // Landscape stores the form turned: 2100 x 2970 becomes width 2970 and length 2100. The PCL5e
    // header code turns it back, so the two places must agree.
    if (tmp.dmPublic.dmOrientation == DMORIENT_LANDSCAPE) {
        SHORT swap = pub.dmPaperWidth;
        pub.dmPaperWidth = pub.dmPaperLength;
        pub.dmPaperLength = swap;
    }
}

// Copies a field only if the request sets its bit, and replaces a value out of range with a fixed
// one, for instance quality 1200 with 600. The paper fields are left to ValidateDevmode, which has
// to weigh them against each other.
void TakePublicFields(DRIVER_DEVMODE* dm, const DRIVER_DEVMODE& tmp) {
    DEVMODEW& pub = dm->dmPublic;
    const DEVMODEW& in = tmp.dmPublic;
    DWORD fields = in.dmFields;
    if (fields & DM_ORIENTATION) {
        pub.dmOrientation = (in.dmOrientation == 1 || in.dmOrientation == 2) ? in.dmOrientation : SHORT{1};
        pub.dmFields |= DM_ORIENTATION;
    }
    if (fields & DM_COPIES) {
        pub.dmCopies = (in.dmCopies >= 1 && in.dmCopies <= 999) ? in.dmCopies : SHORT{1};
        pub.dmFields |= DM_COPIES;
    }
    if (fields & DM_DEFAULTSOURCE) {
        pub.dmDefaultSource = in.dmDefaultSource;
        pub.dmFields |= DM_DEFAULTSOURCE;
    }
    if (fields & DM_PRINTQUALITY) {
        pub.dmPrintQuality = (in.dmPrintQuality == 300 || in.dmPrintQuality == 600) ? in.dmPrintQuality : SHORT{600};
        pub.dmFields |= DM_PRINTQUALITY;
    }
    if (fields & DM_COLOR) {
        pub.dmColor = in.dmColor == 2 ? SHORT{2} : SHORT{1};
        pub.dmFields |= DM_COLOR;
    }
    if (fields & DM_DUPLEX) {
        SHORT d = in.dmDuplex;
        if (d == 1 || d == 2 || d == 3 || d == 100 || d == 101) {
            pub.dmDuplex = d;
            pub.dmFields |= DM_DUPLEX;
        } else {
            // An unsupported value falls back to 1 without setting the DM_DUPLEX bit here.
            pub.dmDuplex = 1;
        }
    }
}

}  // namespace

BOOL SetDefaultDevmode(DRIVER_DEVMODE* dm, BOOL isLetter, HANDLE hPrinter) {
    FillDefaultSettings(dm, isLetter != FALSE, gVariant.iModelOption);
    PRIVATE_DEVMODE& priv = dm->dmPrivate;
    // Stays 0, which selects the private duplex field, when there is no printer handle or no INI
    // file.
    priv.FDuplex = 0;
    WCHAR iniPath[MAX_INI_PATH];
    if (hPrinter != nullptr && GetDriverIniPath(hPrinter, iniPath) && iniPath[0] != 0) {
        UINT value = GetPrivateProfileIntW(u"Devmode", u"FDuplex", 0, iniPath);
        // Capped because the field is a SHORT: 40000 would otherwise turn negative.
        priv.FDuplex = static_cast<SHORT>(value > 0x7FFF ? 0x7FFF : value);
    }
    return TRUE;
}

// Copies as much of each part as both sides have and returns the number of bytes, so 0 means that
// nothing could be taken. What the source does not cover keeps its value in dst.
LONG MergeDevmode(const DEVMODEW* src, DRIVER_DEVMODE* dst) {
    if (src == nullptr || dst == nullptr) {
        return 0;
    }
    DEVMODEW& out = dst->dmPublic;
    WORD srcPublic = src->dmSize < MIN_PUBLIC_SIZE ? WORD{0} : src->dmSize;
    std::size_t n = srcPublic < out.dmSize ? srcPublic : out.dmSize;
    if (n > 0) {
        // These four fields describe the layout of dst itself. If the copy replaced them, later
        // size checks would go by the caller's layout.
        WORD specVersion = out.dmSpecVersion;
        WORD driverVersion = out.dmDriverVersion;
        WORD size = out.dmSize;
        WORD driverExtra = out.dmDriverExtra;
        std::memcpy(&out, src, n);
        out.dmSpecVersion = specVersion;
        out.dmDriverVersion = driverVersion;
        out.dmSize = size;
        out.dmDriverExtra = driverExtra;
    }
    WORD srcExtra = src->dmDriverExtra;
    WORD dstExtra = out.dmDriverExtra;
    std::size_t m = srcExtra < dstExtra ? srcExtra : dstExtra;
    if (m > 0) {
        std::memcpy(PrivatePart(dst), PrivatePartOf(src), m);
    }
    // Reconcile the duplex fields between the old and the new layout.
    bool srcHasDuplex = src->dmSize >= offsetof(DEVMODEW, dmDuplex) + sizeof(SHORT);
    if (dstExtra > srcExtra && srcExtra <= OLD_PRIVATE_DEVMODE_SIZE && dstExtra >= DUPLEX_PRIVATE_DEVMODE_SIZE) {
        // The source predates the private duplex field, so its public value fills that field.
        if (srcHasDuplex) {
            dst->dmPrivate.sPrivateDuplex = src->dmDuplex;
        }
    } else if (dstExtra < srcExtra && dstExtra <= OLD_PRIVATE_DEVMODE_SIZE && srcExtra >= DUPLEX_PRIVATE_DEVMODE_SIZE) {
        // The opposite case: dst has no private duplex field, so the value moves to the public one
        // if FDuplex says the private one counts. The bytes are copied out because the source may
        // not be aligned.
        SHORT srcFDuplex;
        SHORT srcPrivateDuplex;
        std::memcpy(&srcFDuplex, PrivatePartOf(src) + offsetof(PRIVATE_DEVMODE, FDuplex), sizeof(SHORT));
        std::memcpy(&srcPrivateDuplex, PrivatePartOf(src) + offsetof(PRIVATE_DEVMODE, sPrivateDuplex), sizeof(SHORT));
        if (srcFDuplex == 0) {
            out.dmDuplex = srcPrivateDuplex;
        }
    }
    return static_cast<LONG>(n + m);
}

// Works on a merged copy so that dm changes only after the merge succeeded. A null request is
// success and leaves dm as it was; a failed allocation or an empty merge returns FALSE, also
// without touching dm.
BOOL ValidateDevmode(DRIVER_DEVMODE* dm, const DEVMODEW* user, BOOL isLetter) {
    if (user == nullptr) {
        return TRUE;
    }
    auto* tmp = static_cast<DRIVER_DEVMODE*>(static_cast<void*>(GlobalAlloc(GPTR, sizeof(DRIVER_DEVMODE))));
    if (tmp == nullptr) {
        return FALSE;
    }
    // Starting from dm means that fields beyond the end of a short request hold the current
    // settings and not zeros.
    std::memcpy(tmp, dm, sizeof(*dm));
    if (MergeDevmode(user, tmp) == 0) {
        GlobalFree(reinterpret_cast<HGLOBAL>(tmp));
        return FALSE;
    }

    TakePublicFields(dm, *tmp);

    // Paper code check.
    DEVMODEW& in = tmp->dmPublic;
    int listIndex = FindPaperListIndex(in.dmPaperSize);
    if (listIndex >= 0) {
        tmp->dmPrivate.iPaperListIndex = listIndex;
    } else if (in.dmPaperSize < FIRST_CUSTOM_PAPER || in.dmPaperSize > LAST_CUSTOM_PAPER) {
        if (in.dmPaperSize > LAST_CUSTOM_PAPER) {
            // Zero sizes close the explicit-size branch below, so such a request is handled by its
            // paper code or form name.
            in.dmPaperLength = 0;
            in.dmPaperWidth = 0;
        }
        in.dmPaperSize = DefaultPaperCode(isLetter);
    }

    // Paper selection: explicit size, then paper code, then form name.
    DEVMODEW& pub = dm->dmPublic;
    // Needs both bits and two positive sizes. The numbers only select this branch; ApplyPaperSize
    // takes the stored size from the custom form.
    if ((in.dmFields & DM_PAPERLENGTH) && (in.dmFields & DM_PAPERWIDTH) && in.dmPaperWidth > 0 &&
        in.dmPaperLength > 0) {
        pub.dmPaperSize = in.dmPaperSize;
        ApplyPaperSize(dm, *tmp, isLetter);
        pub.dmFields &= ~DM_FORMNAME;
        pub.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    } else if (in.dmFields & DM_PAPERSIZE) {
        pub.dmPaperSize = in.dmPaperSize;
        ApplyPaperSize(dm, *tmp, isLetter);
        pub.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
        pub.dmFields |= DM_PAPERSIZE;
    } else if (in.dmFields & DM_FORMNAME) {
        WStrCopyPad(pub.dmFormName, in.dmFormName, CCHFORMNAME);
        pub.dmFields &= ~(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
        pub.dmFields |= DM_FORMNAME;
    }

    // The private part is taken whole or not at all. If the request has none, tmp still holds dm's
    // own values, and little more than the list index and the reconciled duplex value can change.
    if (HasPrivateSignature(*tmp)) {
        std::memcpy(&dm->dmPrivate, &tmp->dmPrivate, sizeof(PRIVATE_DEVMODE));
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(tmp));
    return TRUE;
}

SHORT GetDuplexSetting(const DRIVER_DEVMODE* dm) {
    if (dm == nullptr) {
        return 1;
    }
    // A private part of the old size has no duplex field of its own, and a nonzero FDuplex prefers
    // the public value even when there is one.
    if (dm->dmPublic.dmDriverExtra <= OLD_PRIVATE_DEVMODE_SIZE || dm->dmPrivate.FDuplex != 0) {
        return dm->dmPublic.dmDuplex;
    }
    return dm->dmPrivate.sPrivateDuplex;
}

const WCHAR* FindIniInDependentFiles(const WCHAR* list, const WCHAR* extension) {
    if (list == nullptr || extension == nullptr) {
        return nullptr;
    }
    // The names lie one after another, each ended by a NUL, and an empty name ends the list.
    for (const WCHAR* name = list; *name != 0; name += WStrLen(name) + 1) {
        const WCHAR* lastBackslash = nullptr;
        for (const WCHAR* p = name; *p != 0; ++p) {
            if (*p == u'\\') {
                lastBackslash = p;
            }
        }
        // Only the part behind the last backslash is searched, so a folder name cannot match and a
        // name without a path is skipped. The result points into the list.
        if (lastBackslash != nullptr && ContainsIgnoringCase(lastBackslash + 1, extension)) {
            return name;
        }
    }
    return nullptr;
}

BOOL GetDriverIniPath(HANDLE hPrinter, WCHAR (&path)[MAX_INI_PATH]) {
    path[0] = 0;
    DWORD needed = 0;
    // With no buffer this call only reports the size needed, so its return value is not used.
    GetPrinterDriverW(hPrinter, nullptr, 3, nullptr, 0, &needed);
    if (needed == 0) {
        return FALSE;
    }
    // Room for a terminator behind whatever the spooler returns.
    DWORD room = needed + 2 * sizeof(WCHAR);
    auto* buffer = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, room));
    if (buffer == nullptr) {
        return FALSE;
    }
    BOOL found = FALSE;
    DWORD again = 0;
    // Passing needed and not room keeps the zeroed characters at the end out of the spooler's
    // reach.
    if (GetPrinterDriverW(hPrinter, nullptr, 3, buffer, needed, &again)) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer);
        const WCHAR* ini = FindIniInDependentFiles(info->pDependentFiles, u".INI");
        if (ini != nullptr) {
            std::size_t length = WStrLen(ini);
            // Strictly less, because the NUL needs a place too. The path is copied since the name
            // lies in the buffer freed below.
            if (length < MAX_INI_PATH) {
                std::memcpy(path, ini, (length + 1) * sizeof(WCHAR));
                found = TRUE;
            } else {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
            }
        }
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(buffer));
    return found;
}

// Needs pdev->hPrinter to be set already, because the defaults look up the INI file through it.
BOOL FillPclDevData(PDEV_CORE* pdev, const DEVMODEW* pdm) {
    pdev->dwSignature2 = PDEV_SIGNATURE;
    pdev->dwSignature = PDEV_SIGNATURE;
    BOOL isLetter = IsLetterCodePage() ? TRUE : FALSE;
    SetDefaultDevmode(&pdev->dm, isLetter, pdev->hPrinter);
    // The result is ignored on purpose of continuing: after a failure the defaults remain in
    // force.
    ValidateDevmode(&pdev->dm, pdm, isLetter);
    PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    priv.bEngineVersion3 = gbEngineVersion3;
    // Runs after the merge so that a booklet overrides the caller's page count and private duplex
    // value. GetDuplexSetting returns that 2 only while FDuplex is 0.
    if (priv.bBooklet != 0) {
        pdev->dm.dmPublic.dmFields |= DM_DUPLEX;
        priv.iPagesPerSheet = 2;
        priv.sPrivateDuplex = 2;
        if (gRenderer.language == DriverLanguage::Pcl5e) {
            priv.iUiField420 = 1;
            priv.iNupOrder = 1;
        }
    }
    int listIndex = FindPaperListIndex(pdev->dm.dmPublic.dmPaperSize);
    // An unlisted paper, such as a custom form, shows as position 0, Letter, or position 5, A4,
    // depending on the code page.
    priv.iPaperListIndex = listIndex >= 0 ? listIndex : (IsLetterCodePage() ? 0 : 5);
    pdev->iResolution = pdev->dm.dmPublic.dmPrintQuality;
    return TRUE;
}

}  // namespace vdra
