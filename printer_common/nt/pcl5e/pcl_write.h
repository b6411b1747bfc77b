// The PCL5e renderer's central write and its command formatting.
#pragma once

#include <cstring>

#include "../common/settings.h"
#include "../common/sprintf.h"
#include "pdev.h"

namespace vdra::pcl5e {

// The largest magnitude of a PCL value field (a place, a size, a count).
inline constexpr LONG PCL_VALUE_LIMIT = 32767;

// Every byte of the PCL5e driver goes through here: to the output buffer,
// or in booklet and reverse-order printing to the page store.
//
// Each failure of these writes is also kept in the PDEV's output-failed
// flag, which the page and document ends report, so a caller that goes on
// after a failed write cannot make the job look complete.
BOOL PCL_Write(PDEV* pdev, const void* bytes, DWORD n);
BOOL PCL_WriteString(PDEV* pdev, const char* text);

// Marks the job's output as failed (when there is a PDEV); gives FALSE.
BOOL PCL_WriteFailed(PDEV* pdev);

// Formats a command and writes it; FALSE when it does not format or the
// write fails.
template <typename... Args>
BOOL PCL_WriteCommand(PDEV* pdev, const char* format, const Args&... args) {
    char command[256];
    LONG length = DrvSprintf(command, format, args...);
    if (length < 0) {
        // The terminated prefix left in the buffer is never sent.
        return PCL_WriteFailed(pdev);
    }
    return PCL_Write(pdev, command, static_cast<DWORD>(length));
}

// Sends the buffered bytes to the spooler.
BOOL FlushOutput(PDEV* pdev);

}  // namespace vdra::pcl5e
