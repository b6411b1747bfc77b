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
inline SHORT DefaultPaperCode(BOOL isLetter) {
    return isLetter ? SHORT{1} : SHORT{9};
}

}  // namespace vdra
