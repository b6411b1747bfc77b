// One writer per wire data type, the attribute id and operator writers, and
// embedded data. Every value is a tag piece followed by its payload pieces.
#include "xl_writers.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "../common/settings.h"
#include "xl_pieces.h"

namespace vdra::pclxl {

using detail::Accept;
using detail::FitsSInt16;
using detail::FitsUByte;
using detail::FitsUInt16;
using detail::FitsUInt32;
using detail::HasItems;
using detail::StoreBytes;
using detail::StoreLE16;
using detail::StoreLE32;
using detail::StoreU8;
using detail::Writable;

// Turns each typed value into wire bytes in two stages: a guard checks the stream and the
// arguments, then store helpers append the tag and the payload. The guard comes before the first
// byte, so a refused value leaves no lone tag behind. Attribute ids and operators are looked up in
// validity tables instead of being range-checked, and an operator may also flush the buffer.
// Failures stay in the stream's sticky error, so callers can chain a value, its attribute id and
// an operator without checking in between.
static_assert(std::numeric_limits<float>::is_iec559, "real32 is IEEE 754 binary32");

namespace {

// The array header carries the count in 16 bits: 65535 elements pass, while 65536 would be
// narrowed to 0 there.
bool ArrayAcceptable(const void* items, std::size_t count) {
    return count <= XL_MAX_ARRAY_COUNT && HasItems(items, count);
}

// The casts keep the two's complement bits: -2 becomes 0xFFFE and goes out as FE FF. Callers check
// the range first, because a larger number would wrap silently here.
void StoreSInt16(XL_STREAM* pStream, LONG v) { StoreLE16(pStream, static_cast<std::uint16_t>(static_cast<SHORT>(v))); }

// Sends the bit pattern, not a converted number: 1.0 is 0x3F800000 and goes out as 00 00 80 3F.
void StoreReal32(XL_STREAM* pStream, FLOATL v) { StoreLE32(pStream, std::bit_cast<std::uint32_t>(v)); }

// The array header: tag, then the count as a uint16 value.
void StoreArrayHeader(XL_STREAM* pStream, BYTE arrayTag, std::size_t count) {
    StoreU8(pStream, arrayTag);
    StoreU8(pStream, tag::UInt16);
    // Loses nothing only because each caller has passed ArrayAcceptable first.
    StoreLE16(pStream, static_cast<std::uint16_t>(count));
}

// Shared by the USHORT and WCHAR overloads so that both narrow alike. High bytes are dropped, not
// refused: 0x1234 is sent as 34.
template <typename Wide>
void WriteLowBytes(XL_STREAM* pStream, const Wide* items, std::size_t count) {
    if (!Accept(pStream, ArrayAcceptable(items, count))) {
        return;
    }
    StoreArrayHeader(pStream, tag::UByteArray, count);
    for (std::size_t i = 0; i < count; ++i) {
        StoreU8(pStream, static_cast<BYTE>(static_cast<std::uint16_t>(items[i]) & 0xFF));
    }
}

}  // namespace

// The LONG parameter lets an outsized number reach the check whole: 256 is refused rather than
// sent as 0.
void XL_WriteUByte(XL_STREAM* pStream, LONG value) {
    if (!Accept(pStream, FitsUByte(value))) {
        return;
    }
    StoreU8(pStream, tag::UByte);
    StoreU8(pStream, static_cast<BYTE>(value));
}

void XL_WriteUInt16(XL_STREAM* pStream, LONG value) {
    if (!Accept(pStream, FitsUInt16(value))) {
        return;
    }
    StoreU8(pStream, tag::UInt16);
    StoreLE16(pStream, static_cast<std::uint16_t>(value));
}

// With 64 bits, negative numbers and those above 0xFFFFFFFF arrive unchanged and can be refused.
void XL_WriteUInt32(XL_STREAM* pStream, std::int64_t value) {
    if (!Accept(pStream, FitsUInt32(value))) {
        return;
    }
    StoreU8(pStream, tag::UInt32);
    StoreLE32(pStream, static_cast<std::uint32_t>(value));
}

void XL_WriteSInt16(XL_STREAM* pStream, LONG value) {
    if (!Accept(pStream, FitsSInt16(value))) {
        return;
    }
    StoreU8(pStream, tag::SInt16);
    StoreSInt16(pStream, value);
}

// No number is refused, NaN and infinities included; only the stream's state can stop the write.
void XL_WriteReal32(XL_STREAM* pStream, FLOATL value) {
    if (!Writable(pStream)) {
        return;
    }
    StoreU8(pStream, tag::Real32);
    StoreReal32(pStream, value);
}

void XL_WriteUInt16XY(XL_STREAM* pStream, LONG x, LONG y) {
    // Both coordinates are judged together, so x = 10 with y = 70000 writes nothing rather than
    // half a pair.
    if (!Accept(pStream, FitsUInt16(x) && FitsUInt16(y))) {
        return;
    }
    StoreU8(pStream, tag::UInt16XY);
    StoreLE16(pStream, static_cast<std::uint16_t>(x));
    StoreLE16(pStream, static_cast<std::uint16_t>(y));
}

void XL_WriteSInt16XY(XL_STREAM* pStream, LONG x, LONG y) {
    if (!Accept(pStream, FitsSInt16(x) && FitsSInt16(y))) {
        return;
    }
    StoreU8(pStream, tag::SInt16XY);
    StoreSInt16(pStream, x);
    StoreSInt16(pStream, y);
}

void XL_WriteReal32XY(XL_STREAM* pStream, FLOATL x, FLOATL y) {
    if (!Writable(pStream)) {
        return;
    }
    StoreU8(pStream, tag::Real32XY);
    StoreReal32(pStream, x);
    StoreReal32(pStream, y);
}

void XL_WriteSInt16Box(XL_STREAM* pStream, LONG left, LONG top, LONG right, LONG bottom) {
    // Only the ranges are checked: a box whose left exceeds its right is written as it stands.
    if (!Accept(pStream, FitsSInt16(left) && FitsSInt16(top) && FitsSInt16(right) && FitsSInt16(bottom))) {
        return;
    }
    StoreU8(pStream, tag::SInt16Box);
    StoreSInt16(pStream, left);
    StoreSInt16(pStream, top);
    StoreSInt16(pStream, right);
    StoreSInt16(pStream, bottom);
}

void XL_WriteUByteArray(XL_STREAM* pStream, const BYTE* items, std::size_t count) {
    if (!Accept(pStream, ArrayAcceptable(items, count))) {
        return;
    }
    StoreArrayHeader(pStream, tag::UByteArray, count);
    // Single bytes have no byte order, so they go out as one block; the 16-bit arrays are stored
    // item by item.
    StoreBytes(pStream, items, count);
}

void XL_WriteUInt16Array(XL_STREAM* pStream, const USHORT* items, std::size_t count) {
    if (!Accept(pStream, ArrayAcceptable(items, count))) {
        return;
    }
    StoreArrayHeader(pStream, tag::UInt16Array, count);
    for (std::size_t i = 0; i < count; ++i) {
        StoreLE16(pStream, items[i]);
    }
}

void XL_WriteSInt16Array(XL_STREAM* pStream, const SHORT* items, std::size_t count) {
    if (!Accept(pStream, ArrayAcceptable(items, count))) {
        return;
    }
    StoreArrayHeader(pStream, tag::SInt16Array, count);
    for (std::size_t i = 0; i < count; ++i) {
        StoreLE16(pStream, static_cast<std::uint16_t>(items[i]));
    }
}

void XL_WriteUByteArrayFromWide(XL_STREAM* pStream, const USHORT* items, std::size_t count) {
    WriteLowBytes(pStream, items, count);
}

void XL_WriteUByteArrayFromWide(XL_STREAM* pStream, const WCHAR* items, std::size_t count) {
    WriteLowBytes(pStream, items, count);
}

// Nothing here ties the length to what follows. The caller must send exactly that many bytes, or a
// reader will lose its place in the stream.
void XL_WriteEmbeddedDataLength(XL_STREAM* pStream, std::int64_t length) {
    if (!Accept(pStream, FitsUInt32(length))) {
        return;
    }
    StoreU8(pStream, tag::EmbeddedData);
    StoreLE32(pStream, static_cast<std::uint32_t>(length));
}

void XL_WriteEmbeddedData(XL_STREAM* pStream, const void* data, std::size_t length) {
    // The length field has four bytes, so the array limit of 65535 does not apply. Where size_t is
    // wider, the test stops the cast below from shortening the length.
    if (!Accept(pStream, length <= 0xFFFFFFFFu && HasItems(data, length))) {
        return;
    }
    StoreU8(pStream, tag::EmbeddedData);
    StoreLE32(pStream, static_cast<std::uint32_t>(length));
    StoreBytes(pStream, static_cast<const BYTE*>(data), length);
}

void XL_WriteRawBytes(XL_STREAM* pStream, const void* bytes, std::size_t length) {
    if (!Accept(pStream, HasItems(bytes, length))) {
        return;
    }
    StoreBytes(pStream, static_cast<const BYTE*>(bytes), length);
}

void XL_WriteAttributeId(XL_STREAM* pStream, USHORT id) {
    if (!Writable(pStream)) {
        return;
    }
    // The bounds test must come first because it guards the lookup beside it. A zero entry marks
    // an id inside the table that is not valid; otherwise the entry, not the id, is the byte sent.
    if (id >= XLAttributeTable.size() || XLAttributeTable[id] == 0) {
        detail::SetStreamError(pStream, XL_ERROR_INVALID_ATTRIBUTE);
        return;
    }
    StoreU8(pStream, tag::AttrUByte);
    StoreU8(pStream, XLAttributeTable[id]);
}

void XL_WriteOperator(XL_STREAM* pStream, USHORT opTag) {
    if (!Writable(pStream)) {
        return;
    }
    if (opTag >= XLOperatorTable.size() || XLOperatorTable[opTag] == 0) {
        detail::SetStreamError(pStream, XL_ERROR_INVALID_OPERATOR);
        return;
    }
    StoreU8(pStream, XLOperatorTable[opTag]);
    // In normal printing each operator leaves with its attributes and data;
    // booklet and reverse-order bytes wait for the framing's flush so that
    // they are filed under the right section state.
    if (!InBookletOrReverse(pStream->Route.bBooklet, pStream->Route.bReversePrint)) {
        XL_FlushStreamBuffer(pStream);
    }
}

}  // namespace vdra::pclxl
