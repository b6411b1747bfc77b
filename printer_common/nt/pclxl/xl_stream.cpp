// The stream's lifetime, its buffer discipline, the output callback and the
// stream header.
#include "xl_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "../common/settings.h"
#include "debug_trace.h"
#include "platform/system.h"
#include "xl_pieces.h"
#include "xl_wire.h"

namespace vdra::pclxl {
namespace {

// The callback, when there is one; the caller decides what happens to
// cbUsed afterwards.
void CallOutput(XL_STREAM* pStream) {
    if (pStream->pfnOutput != nullptr) {
        pStream->pfnOutput(pStream, pStream->dwUser, pStream->pBuffer, pStream->cbUsed);
    }
}

// Room left in the buffer. A callback that left cbUsed outside the buffer
// makes it count as full, so the next piece flushes and starts afresh.
LONG Room(const XL_STREAM* pStream) {
    if (pStream->cbUsed < 0 || pStream->cbUsed > pStream->cbSize) {
        return 0;
    }
    return pStream->cbSize - pStream->cbUsed;
}

// Decimal digits of a value, sign included; no formatter needed for two
// small numbers.
std::size_t FormatDecimal(LONG value, char* out) {
    char digits[12];
    std::size_t n = 0;
    std::int64_t v = value;
    bool negative = v < 0;
    if (negative) {
        v = -v;
    }
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    std::size_t length = 0;
    if (negative) {
        out[length++] = '-';
    }
    while (n > 0) {
        out[length++] = digits[--n];
    }
    return length;
}

void StoreText(XL_STREAM* pStream, const char* text, std::size_t n) {
    detail::StoreBytes(pStream, reinterpret_cast<const BYTE*>(text), n);
}

}  // namespace

namespace detail {

void SetStreamError(XL_STREAM* pStream, SHORT code) {
    if (pStream->sErrorCount < std::numeric_limits<SHORT>::max()) {
        ++pStream->sErrorCount;
    }
    if (pStream->sError == XL_ERROR_NONE) {
        pStream->sError = code;
    }
}

void StorePiece(XL_STREAM* pStream, const BYTE* bytes, LONG n) {
    if (pStream->sError != XL_ERROR_NONE) {
        return;
    }
    if (Room(pStream) < n) {
        CallOutput(pStream);
        pStream->cbUsed = 0;
        if (pStream->sError != XL_ERROR_NONE) {
            return;
        }
    }
    std::memcpy(pStream->pBuffer + pStream->cbUsed, bytes, static_cast<std::size_t>(n));
    pStream->cbUsed += n;
    pStream->cbTotal += n;
}

void StoreBytes(XL_STREAM* pStream, const BYTE* bytes, std::size_t n) {
    while (n > 0) {
        if (pStream->sError != XL_ERROR_NONE) {
            return;
        }
        LONG room = Room(pStream);
        if (room == 0) {
            CallOutput(pStream);
            pStream->cbUsed = 0;
            if (pStream->sError != XL_ERROR_NONE) {
                return;
            }
            room = pStream->cbSize;
        }
        std::size_t chunk = std::min(static_cast<std::size_t>(room), n);
        std::memcpy(pStream->pBuffer + pStream->cbUsed, bytes, chunk);
        pStream->cbUsed += static_cast<LONG>(chunk);
        pStream->cbTotal += static_cast<std::int64_t>(chunk);
        bytes += chunk;
        n -= chunk;
    }
}

}  // namespace detail

XL_STREAM* HP_NewStream(LONG cbSize, XL_OUTPUT_PROC pfnOutput, DWORD dwUser) {
    if (cbSize < XL_MIN_STREAM_BUFFER_SIZE) {
        return nullptr;
    }
    auto* pStream = reinterpret_cast<XL_STREAM*>(GlobalAlloc(GPTR, sizeof(XL_STREAM)));
    if (pStream == nullptr) {
        return nullptr;
    }
    auto* pBuffer = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cbSize)));
    if (pBuffer == nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(pStream));
        return nullptr;
    }
    // The zeroed block already holds the counters, the error state and an
    // empty route; only these need values.
    pStream->pBuffer = pBuffer;
    pStream->cbSize = cbSize;
    pStream->pfnOutput = pfnOutput;
    pStream->dwUser = dwUser;
    return pStream;
}

void HP_DeleteStream(XL_STREAM* pStream) {
    if (pStream == nullptr) {
        return;
    }
    if (pStream->pBuffer != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(pStream->pBuffer));
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(pStream));
}

void XL_FlushStreamBuffer(XL_STREAM* pStream) {
    if (pStream != nullptr) {
        CallOutput(pStream);
    }
}

BOOL XL_RouteStoreData(XL_OUTPUT_ROUTE* pdevparams, LONG iState, const BYTE* pBytes, DWORD cbBytes) {
    if (pdevparams == nullptr || pdevparams->pfnStoreData == nullptr) {
        return FALSE;
    }
    return pdevparams->pfnStoreData(pdevparams, iState, pBytes, cbBytes);
}

void XL_StreamOutput(XL_STREAM* pStream, DWORD /*dwUser*/, BYTE* /*pBuffer*/, LONG /*cbUsed*/) {
    if (pStream == nullptr) {
        return;
    }
    XL_OUTPUT_ROUTE& route = pStream->Route;
    LONG count = std::clamp(pStream->cbUsed, LONG{0}, pStream->cbSize);
    if (InBookletOrReverse(route.bBooklet, route.bReversePrint)) {
        // The store files the bytes under the section state in force when
        // they were encoded; the framing flushes before every change of it.
        if (!XL_RouteStoreData(&route, route.iBooklet_Reverse_State, pStream->pBuffer, static_cast<DWORD>(count))) {
            DebugTrace("Storing page data failed\n");
            detail::SetStreamError(pStream, XL_ERROR_WRITE_FAILED);
        }
        pStream->cbUsed = 0;
        return;
    }
    DWORD written = 0;
    if (StreamWritePrinter(&route.OutputStream, route.hPrinter, pStream->pBuffer, static_cast<DWORD>(count),
                           &written)) {
        pStream->cbUsed = 0;
        return;
    }
    // The bytes stay in the buffer: a later flush offers them once more.
    DebugTrace("Write to printer failed\n");
    detail::SetStreamError(pStream, XL_ERROR_WRITE_FAILED);
}

BOOL XL_FlushRouteToPrinter(XL_STREAM* pStream) {
    if (pStream == nullptr) {
        return FALSE;
    }
    if (!FlushStream(&pStream->Route.OutputStream, pStream->Route.hPrinter)) {
        DebugTrace("Write to printer failed\n");
        detail::SetStreamError(pStream, XL_ERROR_WRITE_FAILED);
        return FALSE;
    }
    return TRUE;
}

void XL_WriteStreamHeader(XL_STREAM* pStream, LONG protocolClass, LONG revision, const char* comment,
                          LONG commentLength) {
    if (!detail::Writable(pStream)) {
        return;
    }
    if (commentLength < 0 || (comment == nullptr && commentLength != 0)) {
        detail::SetStreamError(pStream, XL_ERROR_INVALID_VALUE);
        return;
    }
    // A line feed or control byte in the comment would end the header early.
    for (LONG i = 0; i < commentLength; ++i) {
        if (comment[i] < 0x20 || comment[i] > 0x7E) {
            detail::SetStreamError(pStream, XL_ERROR_INVALID_VALUE);
            return;
        }
    }
    const char binding = XL_HEADER_BINDING_LOW_BYTE_FIRST;
    StoreText(pStream, &binding, 1);
    StoreText(pStream, XL_HEADER_LANGUAGE, sizeof(XL_HEADER_LANGUAGE) - 1);
    char number[1 + 12];
    number[0] = ';';
    StoreText(pStream, number, 1 + FormatDecimal(protocolClass, number + 1));
    StoreText(pStream, number, 1 + FormatDecimal(revision, number + 1));
    const char separator = ';';
    StoreText(pStream, &separator, 1);
    StoreText(pStream, XL_HEADER_COMMENT_KEY, sizeof(XL_HEADER_COMMENT_KEY) - 1);
    StoreText(pStream, comment, static_cast<std::size_t>(commentLength));
    const char lineFeed = '\n';
    StoreText(pStream, &lineFeed, 1);
}

}  // namespace vdra::pclxl
