#include "output_stream.h"

#include <cstring>

#include "platform/spooler.h"

namespace vdra {
namespace {

// The spooler may take fewer bytes than offered; what it did not take is
// offered again, and a call that takes nothing is a failure, so no byte is
// lost while the call reports success.
BOOL WriteAll(HANDLE hPrinter, const BYTE* bytes, DWORD n) {
    DWORD sent = 0;
    do {
        DWORD written = 0;
        if (!WritePrinter(hPrinter, bytes + sent, n - sent, &written)) {
            return FALSE;
        }
        if (written > n - sent) {
            return FALSE;
        }
        if (written == 0 && n - sent != 0) {
            return FALSE;
        }
        sent += written;
    } while (sent < n);
    return TRUE;
}

// Appends to the buffer, sending it when full; a remainder larger than the
// buffer goes straight from the caller's memory.
BOOL AppendOrSend(OUTPUT_STREAM* stream, HANDLE hPrinter, const void* bytes, DWORD n) {
    if (stream == nullptr || (bytes == nullptr && n != 0)) {
        return FALSE;
    }
    const auto* in = static_cast<const BYTE*>(bytes);
    DWORD room = static_cast<DWORD>(OUTPUT_STREAM_SIZE - stream->count);
    if (n <= room) {
        if (n != 0) {
            std::memcpy(stream->data + stream->count, in, n);
        }
        stream->count += static_cast<LONG>(n);
        return TRUE;
    }
    std::memcpy(stream->data + stream->count, in, room);
    stream->count = OUTPUT_STREAM_SIZE;
    if (!FlushStream(stream, hPrinter)) {
        return FALSE;
    }
    DWORD rest = n - room;
    if (rest > static_cast<DWORD>(OUTPUT_STREAM_SIZE)) {
        return WriteAll(hPrinter, in + room, rest);
    }
    std::memcpy(stream->data, in + room, rest);
    stream->count = static_cast<LONG>(rest);
    return TRUE;
}

}  // namespace

BOOL StreamWritePrinter(OUTPUT_STREAM* stream, HANDLE hPrinter, const void* bytes, DWORD n, DWORD* written) {
    BOOL ok = AppendOrSend(stream, hPrinter, bytes, n);
    if (written != nullptr) {
        *written = ok ? n : 0;
    }
    return ok;
}

BOOL FlushStream(OUTPUT_STREAM* stream, HANDLE hPrinter) {
    if (stream == nullptr) {
        return FALSE;
    }
    LONG count = stream->count;
    stream->count = 0;
    if (count < 0 || count > OUTPUT_STREAM_SIZE) {
        return FALSE;
    }
    if (count == 0) {
        DWORD written = 0;
        return WritePrinter(hPrinter, stream->data, 0, &written);
    }
    return WriteAll(hPrinter, stream->data, static_cast<DWORD>(count));
}

}  // namespace vdra
