// The PCL XL stream record: its encoding buffer, sticky error, output
// route and callback, and the stream's lifetime. The writers that fill it are
// declared in xl_writers.h.
#pragma once

#include <array>
#include <cstdint>

#include "../common/output_stream.h"
#include "platform/types.h"

namespace vdra {
struct BOOKLET_REVERSE_INFO;
}

namespace vdra::pclxl {

// The size the driver creates; a buffer must hold at least the largest piece
// (a four-byte number), because a piece is never split across two chunks.
inline constexpr LONG XL_STREAM_BUFFER_SIZE = 4096;
inline constexpr LONG XL_MIN_STREAM_BUFFER_SIZE = 4;

// Sticky error codes. Once set, nothing more is encoded for the document.
inline constexpr SHORT XL_ERROR_NONE = 0;
inline constexpr SHORT XL_ERROR_INVALID_OPERATOR = -2;
inline constexpr SHORT XL_ERROR_INVALID_ATTRIBUTE = -3;
// A value, count or length that its wire field cannot carry, or data missing
// behind a non-zero count: refused rather than written as a wrong number.
inline constexpr SHORT XL_ERROR_INVALID_VALUE = -4;
inline constexpr SHORT XL_ERROR_WRITE_FAILED = -7;

// The stream header the driver writes once per job.
inline constexpr LONG XL_PROTOCOL_CLASS = 2;
inline constexpr LONG XL_PROTOCOL_REVISION = 0;
inline constexpr char XL_STREAM_COMMENT[] = " vdra PCL XL driver stream, class 2.0, LE";
inline constexpr LONG XL_STREAM_COMMENT_LENGTH = 41;
static_assert(sizeof(XL_STREAM_COMMENT) - 1 == XL_STREAM_COMMENT_LENGTH);

struct XL_OUTPUT_ROUTE;

// The page store's entry for booklet and reverse-order bytes, filed under a
// section state. The job code connects it when it sets up the route.
using XL_STORE_DATA_PROC = BOOL (*)(XL_OUTPUT_ROUTE* pdevparams, LONG iState, const BYTE* pBytes, DWORD cbBytes);

// Where the callback sends the encoded bytes. It lives inside the stream so
// that the callback and the page store need no PDEV.
struct XL_OUTPUT_ROUTE {
    HANDLE hPrinter;
    LONG bBooklet;
    LONG iBooklet_Reverse_State;
    BOOKLET_REVERSE_INFO* pBooklet_Reverse_Info;
    LONG bReversePrint;
    LONG bEngineVersion3;
    SHORT sDuplexMode;
    SHORT sPagesPerSheet;
    OUTPUT_STREAM OutputStream;
    XL_STORE_DATA_PROC pfnStoreData;
};

struct XL_STREAM;

// Receives the buffered bytes; the buffer and count arguments repeat the
// stream's own pBuffer and cbUsed. Empties the buffer (cbUsed = 0) when it
// accepted the bytes.
using XL_OUTPUT_PROC = void (*)(XL_STREAM* pStream, DWORD dwUser, BYTE* pBuffer, LONG cbUsed);

struct XL_STREAM {
    BYTE* pBuffer;
    LONG cbSize;
    LONG cbUsed;
    // 64 bits: a long job must not overflow the running total.
    std::int64_t cbTotal;
    SHORT sError;
    SHORT sErrorCount;
    XL_OUTPUT_ROUTE Route;
    XL_OUTPUT_PROC pfnOutput;
    DWORD dwUser;
};

// A new stream with an empty buffer of cbSize bytes (fixed, zeroed global
// memory) and a zeroed route for the caller to fill. NULL, with nothing left
// allocated, when cbSize is below XL_MIN_STREAM_BUFFER_SIZE or an allocation
// fails.
XL_STREAM* HP_NewStream(LONG cbSize, XL_OUTPUT_PROC pfnOutput, DWORD dwUser);
// Frees the buffer, then the record. NULL is allowed.
void HP_DeleteStream(XL_STREAM* pStream);

// Offers the buffered bytes to the callback, also when there are none and
// whatever the error state; the callback decides what leaves.
void XL_FlushStreamBuffer(XL_STREAM* pStream);

// Files bytes (or, with none, a section event) in the page store through the
// route's sink. FALSE when no sink is connected or the store failed. Every
// call of the sink goes through here.
BOOL XL_RouteStoreData(XL_OUTPUT_ROUTE* pdevparams, LONG iState, const BYTE* pBytes, DWORD cbBytes);

// Sends the route's spooler buffer. A failure puts the stream in error: the
// bytes are lost, so the document cannot be reported as printed.
BOOL XL_FlushRouteToPrinter(XL_STREAM* pStream);

// The driver's callback: to the page store in booklet or reverse-order
// printing, otherwise to the spooler buffer of the route.
void XL_StreamOutput(XL_STREAM* pStream, DWORD dwUser, BYTE* pBuffer, LONG cbUsed);

// ") HP-PCL XL;class;revision;Comment", the comment and a line feed. The
// comment must be printable ASCII.
void XL_WriteStreamHeader(XL_STREAM* pStream, LONG protocolClass, LONG revision, const char* comment,
                          LONG commentLength);

// The validity tables: entry i is i for an accepted id, 0 otherwise.
extern const std::array<BYTE, 256> XLOperatorTable;
extern const std::array<BYTE, 256> XLAttributeTable;

}  // namespace vdra::pclxl
