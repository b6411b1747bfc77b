// The PCL XL writers: one per wire data type, the attribute id and operator
// writers, embedded data and raw bytes, and the writers of the operators
// that always carry the same attribute list.
//
// No writer returns a value: a failure sets the stream's sticky error, after
// which every writer does nothing. A value, count or length that its wire
// field cannot carry is refused with XL_ERROR_INVALID_VALUE and nothing of
// it is written; callers that want the low 16 bits of a number convert it
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xl_stream.h"
#include "xl_wire.h"

namespace vdra::pclxl {

// Largest element count of an array: the count travels as uint16.
inline constexpr std::size_t XL_MAX_ARRAY_COUNT = 0xFFFF;

// ---- Values ---------------------------------------------------------------
void XL_WriteUByte(XL_STREAM* pStream, LONG value);
void XL_WriteUInt16(XL_STREAM* pStream, LONG value);
void XL_WriteUInt32(XL_STREAM* pStream, std::int64_t value);
void XL_WriteSInt16(XL_STREAM* pStream, LONG value);
void XL_WriteReal32(XL_STREAM* pStream, FLOATL value);
void XL_WriteUInt16XY(XL_STREAM* pStream, LONG x, LONG y);
void XL_WriteSInt16XY(XL_STREAM* pStream, LONG x, LONG y);
void XL_WriteReal32XY(XL_STREAM* pStream, FLOATL x, FLOATL y);
void XL_WriteSInt16Box(XL_STREAM* pStream, LONG left, LONG top, LONG right, LONG bottom);

// Arrays: count in elements, at most XL_MAX_ARRAY_COUNT.
void XL_WriteUByteArray(XL_STREAM* pStream, const BYTE* items, std::size_t count);
void XL_WriteUInt16Array(XL_STREAM* pStream, const USHORT* items, std::size_t count);
void XL_WriteSInt16Array(XL_STREAM* pStream, const SHORT* items, std::size_t count);
// A ubyte array of the low byte of each 16-bit item.
void XL_WriteUByteArrayFromWide(XL_STREAM* pStream, const USHORT* items, std::size_t count);
void XL_WriteUByteArrayFromWide(XL_STREAM* pStream, const WCHAR* items, std::size_t count);

// Embedded data, with the four-byte length. The first form writes only the
// length; the caller's data follows with XL_WriteRawBytes.
void XL_WriteEmbeddedDataLength(XL_STREAM* pStream, std::int64_t length);
void XL_WriteEmbeddedData(XL_STREAM* pStream, const void* data, std::size_t length);

// Bytes without a tag: PJL text, universal exit, the data after
// XL_WriteEmbeddedDataLength.
void XL_WriteRawBytes(XL_STREAM* pStream, const void* bytes, std::size_t length);

// ---- Attribute ids and operators --------------------------------------------
// Ids outside their validity table set XL_ERROR_INVALID_ATTRIBUTE or
// XL_ERROR_INVALID_OPERATOR. In normal printing every operator passes the
// buffer to the callback.
void XL_WriteAttributeId(XL_STREAM* pStream, USHORT id);
void XL_WriteOperator(XL_STREAM* pStream, USHORT opTag);

// A value followed by its attribute id.
inline void XL_AttrUByte(XL_STREAM* pStream, LONG value, USHORT id) {
    XL_WriteUByte(pStream, value);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrUInt16(XL_STREAM* pStream, LONG value, USHORT id) {
    XL_WriteUInt16(pStream, value);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrUInt32(XL_STREAM* pStream, std::int64_t value, USHORT id) {
    XL_WriteUInt32(pStream, value);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrSInt16(XL_STREAM* pStream, LONG value, USHORT id) {
    XL_WriteSInt16(pStream, value);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrReal32(XL_STREAM* pStream, FLOATL value, USHORT id) {
    XL_WriteReal32(pStream, value);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrUInt16XY(XL_STREAM* pStream, LONG x, LONG y, USHORT id) {
    XL_WriteUInt16XY(pStream, x, y);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrSInt16XY(XL_STREAM* pStream, LONG x, LONG y, USHORT id) {
    XL_WriteSInt16XY(pStream, x, y);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrReal32XY(XL_STREAM* pStream, FLOATL x, FLOATL y, USHORT id) {
    XL_WriteReal32XY(pStream, x, y);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrSInt16Box(XL_STREAM* pStream, LONG left, LONG top, LONG right, LONG bottom, USHORT id) {
    XL_WriteSInt16Box(pStream, left, top, right, bottom);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrUByteArray(XL_STREAM* pStream, const BYTE* items, std::size_t count, USHORT id) {
    XL_WriteUByteArray(pStream, items, count);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrUInt16Array(XL_STREAM* pStream, const USHORT* items, std::size_t count, USHORT id) {
    XL_WriteUInt16Array(pStream, items, count);
    XL_WriteAttributeId(pStream, id);
}
inline void XL_AttrSInt16Array(XL_STREAM* pStream, const SHORT* items, std::size_t count, USHORT id) {
    XL_WriteSInt16Array(pStream, items, count);
    XL_WriteAttributeId(pStream, id);
}

// ---- Operators with a fixed attribute list ------------------------------------
// Each checks all its arguments first, so a refused call writes nothing.
void XL_BeginImage(XL_STREAM* pStream, LONG colorMapping, LONG colorDepth, LONG width, LONG height, LONG destWidth,
                   LONG destHeight);
// A session pattern.
void XL_BeginRastPattern(XL_STREAM* pStream, LONG colorMapping, LONG colorDepth, LONG width, LONG height,
                         LONG destWidth, LONG destHeight, LONG patternId);
// The caller writes the points as embedded data next.
void XL_LineRelPath(XL_STREAM* pStream, LONG count, LONG pointType);
// The caller writes the character data as embedded data next.
void XL_ReadChar(XL_STREAM* pStream, LONG charCode, std::int64_t dataSize);
// Always from start line 0; the caller writes the block as embedded data next.
void XL_ReadImage(XL_STREAM* pStream, LONG blockHeight, LONG compressMode, LONG padBytes, std::int64_t byteLength);
void XL_SetNullBrush(XL_STREAM* pStream);
// The interior of the box becomes the clip region.
void XL_SetClipRectangle(XL_STREAM* pStream, LONG left, LONG top, LONG right, LONG bottom);
void XL_SetGrayColorSpace(XL_STREAM* pStream);
// Grey with an 8-bit palette of count entries.
void XL_SetPaletteColorSpace(XL_STREAM* pStream, const BYTE* palette, std::size_t count);
void XL_SetFont(XL_STREAM* pStream, const char* name, std::size_t nameLength, FLOATL size, LONG symbolSet);
void XL_SetROP(XL_STREAM* pStream, LONG rop3);
// A run longer than XL_MAX_ARRAY_COUNT, with one spacing value per code on
// both axes, goes out as several Text operators; the cursor carries on from
// one to the next.
void XL_Text(XL_STREAM* pStream, const USHORT* codes, std::size_t count, const SHORT* xSpacing, std::size_t xCount,
             const SHORT* ySpacing, std::size_t yCount);

}  // namespace vdra::pclxl
