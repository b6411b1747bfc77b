// Settings: the defaults, the merge of a caller's record over them, the
// duplex rule and the driver-INI lookup.
#pragma once

#include "devmode_private.h"
#include "pdev_core.h"
#include "platform/types.h"

namespace vdra {

inline constexpr int MAX_INI_PATH = 1000;

BOOL SetDefaultDevmode(DRIVER_DEVMODE* dm, BOOL isLetter, HANDLE hPrinter);
BOOL ValidateDevmode(DRIVER_DEVMODE* dm, const DEVMODEW* user, BOOL isLetter);
// Copies one record into another; dst is a full driver record, src may be of
// any sizes it states. Returns the bytes copied, public plus private.
LONG MergeDevmode(const DEVMODEW* src, DRIVER_DEVMODE* dst);
SHORT GetDuplexSetting(const DRIVER_DEVMODE* dm);
BOOL GetDriverIniPath(HANDLE hPrinter, WCHAR (&path)[MAX_INI_PATH]);
const WCHAR* FindIniInDependentFiles(const WCHAR* list, const WCHAR* extension);
BOOL FillPclDevData(PDEV_CORE* pdev, const DEVMODEW* pdm);

// The default paper code for the code page.
inline SHORT DefaultPaperCode(BOOL isLetter) { return isLetter ? SHORT{1} : SHORT{9}; }

// Whether the document's pages go to the page store first: booklet and
// reverse-order printing replay them at the end.
inline bool InBookletOrReverse(LONG bBooklet, LONG bReversePrint) { return bBooklet != 0 || bReversePrint != 0; }
inline bool InBookletOrReverse(const PRIVATE_DEVMODE& priv) {
    return InBookletOrReverse(priv.bBooklet, priv.bReversePrint);
}
inline bool InBookletOrReverse(const PDEV_CORE* pdev) { return InBookletOrReverse(pdev->dm.dmPrivate); }

// Whether one page per sheet is zoomed. Only the settings' own range of 25
// to 400 percent is applied: a zoom of 0 or less would make the page
// vanish, and a larger one overflows the printer's page-size fields.
inline constexpr LONG MIN_ZOOM = 25;
inline constexpr LONG MAX_ZOOM = 400;
inline bool ZoomApplies(const PRIVATE_DEVMODE& priv) {
    return priv.iZoom != 100 && priv.iZoom >= MIN_ZOOM && priv.iZoom <= MAX_ZOOM;
}

// Whether the fit-to-paper target is a size of the user's own: both sides
// given, in 0.1 mm, within what a custom form can hold. A side of 0 or less
// or beyond that is no size, and the listed target paper is used.
inline constexpr LONG MAX_FIT_USER_SIZE = 32767;
inline bool HasFitUserSize(const PRIVATE_DEVMODE& priv) {
    return priv.iFitPaperWidth > 0 && priv.iFitPaperWidth <= MAX_FIT_USER_SIZE && priv.iFitPaperLength > 0 &&
           priv.iFitPaperLength <= MAX_FIT_USER_SIZE;
}

}  // namespace vdra
