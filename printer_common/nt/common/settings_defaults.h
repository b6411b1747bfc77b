// The default settings record, without the driver-INI lookup.
#pragma once

#include "devmode_private.h"

namespace vdra {

inline constexpr DWORD DEFAULT_DM_FIELDS = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                                           DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_TTOPTION |
                                           DM_FORMNAME;
static_assert(DEFAULT_DM_FIELDS == 0x15F0F);

// Zeroes the record and writes every default; isLetter when the ANSI code
// page is 1252. FDuplex is left 0.
void FillDefaultSettings(DRIVER_DEVMODE* dm, bool isLetter, LONG iModelOption);

}  // namespace vdra
