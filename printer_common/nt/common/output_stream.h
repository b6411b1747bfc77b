// The 1000-byte buffer in front of the spooler.
#pragma once

#include "platform/types.h"

namespace vdra {

inline constexpr LONG OUTPUT_STREAM_SIZE = 1000;

struct OUTPUT_STREAM {
    LONG count;
    BYTE data[OUTPUT_STREAM_SIZE];
};

// Appends n bytes, sending full buffers (and a remainder larger than the
// buffer, straight from the caller's memory) to the spooler. *written is n,
// or 0 when the bytes did not all reach the buffer or the spooler.
BOOL StreamWritePrinter(OUTPUT_STREAM* stream, HANDLE hPrinter, const void* bytes, DWORD n, DWORD* written);
// Sends the buffered bytes, also when there are none, and empties the buffer
// whatever the result.
BOOL FlushStream(OUTPUT_STREAM* stream, HANDLE hPrinter);

}  // namespace vdra
