// Inside the encoder: storing pieces into the stream buffer, and the one
// place where numbers are put least significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xl_stream.h"

namespace vdra::pclxl::detail {

// Records an error. The first code stays; the count saturates.
void SetStreamError(XL_STREAM* pStream, SHORT code);

// Stores one piece of n bytes (1 <= n <= 4). When the room left is too small
// the whole buffer goes to the callback first and the buffer then counts as
// empty, so a piece never straddles two chunks.
void StorePiece(XL_STREAM* pStream, const BYTE* bytes, LONG n);

// Stores n bytes, each of them a piece of one byte, in bulk copies.
void StoreBytes(XL_STREAM* pStream, const BYTE* bytes, std::size_t n);

inline void StoreU8(XL_STREAM* pStream, BYTE value) { StorePiece(pStream, &value, 1); }

inline void StoreLE16(XL_STREAM* pStream, std::uint16_t value) {
    const BYTE bytes[2] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>(value >> 8)};
    StorePiece(pStream, bytes, 2);
}

inline void StoreLE32(XL_STREAM* pStream, std::uint32_t value) {
    const BYTE bytes[4] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>((value >> 8) & 0xFF),
                           static_cast<BYTE>((value >> 16) & 0xFF), static_cast<BYTE>(value >> 24)};
    StorePiece(pStream, bytes, 4);
}

// True when the stream exists and is still healthy.
inline bool Writable(const XL_STREAM* pStream) { return pStream != nullptr && pStream->sError == XL_ERROR_NONE; }

// Range checks of the wire fields: a value outside is refused, never cut.
inline bool FitsUByte(LONG v) { return v >= 0 && v <= 0xFF; }
inline bool FitsUInt16(LONG v) { return v >= 0 && v <= 0xFFFF; }
inline bool FitsSInt16(LONG v) { return v >= -0x8000 && v <= 0x7FFF; }
inline bool FitsUInt32(std::int64_t v) { return v >= 0 && v <= std::int64_t{0xFFFFFFFF}; }
// A pointer may be NULL only when there is nothing behind it.
inline bool HasItems(const void* items, std::size_t count) { return items != nullptr || count == 0; }

// True when the stream is writable and the caller's checks hold; a failed
// check refuses the value with XL_ERROR_INVALID_VALUE.
inline bool Accept(XL_STREAM* pStream, bool valid) {
    if (!Writable(pStream)) {
        return false;
    }
    if (!valid) {
        SetStreamError(pStream, XL_ERROR_INVALID_VALUE);
        return false;
    }
    return true;
}

}  // namespace vdra::pclxl::detail
