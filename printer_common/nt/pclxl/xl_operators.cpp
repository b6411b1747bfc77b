// The operators that always go out with the same attribute list. Each
// checks its arguments before writing, so that a refused call leaves no
// half-written operator behind.
#include <algorithm>

#include "xl_pieces.h"
#include "xl_writers.h"

namespace vdra::pclxl {

using detail::Accept;
using detail::FitsSInt16;
using detail::FitsUByte;
using detail::FitsUInt16;
using detail::FitsUInt32;
using detail::HasItems;

namespace {

// Checks the same widths that WriteImageHeader writes: one byte for mapping and depth, 16 unsigned
// bits for the four sizes. The two must change together.
bool ImageHeaderFits(LONG colorMapping, LONG colorDepth, LONG width, LONG height, LONG destWidth, LONG destHeight) {
    return FitsUByte(colorMapping) && FitsUByte(colorDepth) && FitsUInt16(width) && FitsUInt16(height) &&
           FitsUInt16(destWidth) && FitsUInt16(destHeight);
}

// The attributes that images and raster patterns share.
void WriteImageHeader(XL_STREAM* pStream, LONG colorMapping, LONG colorDepth, LONG width, LONG height, LONG destWidth,
                      LONG destHeight) {
    // Writes attributes only and checks nothing. The caller must have passed ImageHeaderFits and
    // must close the list with an operator.
    XL_AttrUByte(pStream, colorMapping, attr::ColorMapping);
    XL_AttrUByte(pStream, colorDepth, attr::ColorDepth);
    XL_AttrUInt16(pStream, width, attr::SourceWidth);
    XL_AttrUInt16(pStream, height, attr::SourceHeight);
    XL_AttrUInt16XY(pStream, destWidth, destHeight, attr::DestinationSize);
}

// Writes one complete Text operator. The caller must have checked the pointers and kept each count
// within XL_MAX_ARRAY_COUNT.
void WriteTextRun(XL_STREAM* pStream, const USHORT* codes, std::size_t count, const SHORT* xSpacing, std::size_t xCount,
                  const SHORT* ySpacing, std::size_t yCount) {
    XL_AttrUInt16Array(pStream, codes, count, attr::TextData);
    XL_AttrSInt16Array(pStream, xSpacing, xCount, attr::XSpacingData);
    XL_AttrSInt16Array(pStream, ySpacing, yCount, attr::YSpacingData);
    XL_WriteOperator(pStream, op::Text);
}

}  // namespace

// Opens an image of width by height source pixels, to be drawn at destWidth by destHeight. The
// pixels are not sent here; they go with XL_ReadImage.
void XL_BeginImage(XL_STREAM* pStream, LONG colorMapping, LONG colorDepth, LONG width, LONG height, LONG destWidth,
                   LONG destHeight) {
    if (!Accept(pStream, ImageHeaderFits(colorMapping, colorDepth, width, height, destWidth, destHeight))) {
        return;
    }
    WriteImageHeader(pStream, colorMapping, colorDepth, width, height, destWidth, destHeight);
    XL_WriteOperator(pStream, op::BeginImage);
}

void XL_BeginRastPattern(XL_STREAM* pStream, LONG colorMapping, LONG colorDepth, LONG width, LONG height,
                         LONG destWidth, LONG destHeight, LONG patternId) {
    // The pattern number is tested together with the header. Testing it after WriteImageHeader
    // could leave attributes in the stream with no operator to take them.
    if (!Accept(pStream, ImageHeaderFits(colorMapping, colorDepth, width, height, destWidth, destHeight) &&
                             FitsSInt16(patternId))) {
        return;
    }
    WriteImageHeader(pStream, colorMapping, colorDepth, width, height, destWidth, destHeight);
    XL_AttrSInt16(pStream, patternId, attr::PatternDefineID);
    // A session pattern outlives the page, so later pages can use it by its number without another
    // download.
    XL_AttrUByte(pStream, enums::PatternPersistence::eSessionPattern, attr::PatternPersistence);
    XL_WriteOperator(pStream, op::BeginRastPattern);
}

// Announces the points but does not send them: the caller must follow with count relative points
// of the given type as embedded data.
void XL_LineRelPath(XL_STREAM* pStream, LONG count, LONG pointType) {
    if (!Accept(pStream, FitsUInt16(count) && FitsUByte(pointType))) {
        return;
    }
    XL_AttrUInt16(pStream, count, attr::NumberOfPoints);
    XL_AttrUByte(pStream, pointType, attr::PointType);
    XL_WriteOperator(pStream, op::LineRelPath);
}

// The size is taken as 64 bits so that one too large for the 32-bit attribute is refused.
// 4294967296, for instance, would otherwise wrap to 0. The character data itself follows the
// operator.
void XL_ReadChar(XL_STREAM* pStream, LONG charCode, std::int64_t dataSize) {
    if (!Accept(pStream, FitsUInt16(charCode) && FitsUInt32(dataSize))) {
        return;
    }
    XL_AttrUInt16(pStream, charCode, attr::CharCode);
    XL_AttrUInt32(pStream, dataSize, attr::CharDataSize);
    XL_WriteOperator(pStream, op::ReadChar);
}

void XL_ReadImage(XL_STREAM* pStream, LONG blockHeight, LONG compressMode, LONG padBytes, std::int64_t byteLength) {
    if (!Accept(pStream,
                FitsUInt16(blockHeight) && FitsUByte(compressMode) && FitsUByte(padBytes) && FitsUInt32(byteLength))) {
        return;
    }
    // The start line is fixed at 0, so a block begins at the top of the image and blockHeight has
    // to cover the rows being sent.
    XL_AttrUInt16(pStream, 0, attr::StartLine);
    XL_AttrUInt16(pStream, blockHeight, attr::BlockHeight);
    XL_AttrUByte(pStream, compressMode, attr::CompressMode);
    XL_AttrUByte(pStream, padBytes, attr::PadBytesMultiple);
    XL_AttrUInt32(pStream, byteLength, attr::BlockByteLength);
    XL_WriteOperator(pStream, op::ReadImage);
}

// Selects no brush, so that shapes drawn afterwards are not filled. All values are constants, so
// there is nothing to check first.
void XL_SetNullBrush(XL_STREAM* pStream) {
    XL_AttrUByte(pStream, 0, attr::NullBrush);
    XL_WriteOperator(pStream, op::SetBrushSource);
}

// Edges are signed 16-bit values: a left of -20 passes, while a right of 40000 refuses the whole
// call and leaves the printer's clip as it was.
void XL_SetClipRectangle(XL_STREAM* pStream, LONG left, LONG top, LONG right, LONG bottom) {
    if (!Accept(pStream, FitsSInt16(left) && FitsSInt16(top) && FitsSInt16(right) && FitsSInt16(bottom))) {
        return;
    }
    XL_AttrSInt16Box(pStream, left, top, right, bottom, attr::BoundingBox);
    XL_AttrUByte(pStream, enums::ClipRegion::eInterior, attr::ClipRegion);
    XL_WriteOperator(pStream, op::SetClipRectangle);
}

void XL_SetGrayColorSpace(XL_STREAM* pStream) {
    XL_AttrUByte(pStream, enums::ColorSpace::eGray, attr::ColorSpace);
    XL_WriteOperator(pStream, op::SetColorSpace);
}

// Sets a grey space in which pixels are indexes into the palette, each entry being one byte of
// grey. A palette cannot be split over operators, so one that is too long is refused.
void XL_SetPaletteColorSpace(XL_STREAM* pStream, const BYTE* palette, std::size_t count) {
    if (!Accept(pStream, count <= XL_MAX_ARRAY_COUNT && HasItems(palette, count))) {
        return;
    }
    XL_AttrUByte(pStream, enums::ColorSpace::eGray, attr::ColorSpace);
    XL_AttrUByte(pStream, enums::ColorDepth::e8Bit, attr::PaletteDepth);
    XL_AttrUByteArray(pStream, palette, count, attr::PaletteData);
    XL_WriteOperator(pStream, op::SetColorSpace);
}

// The name goes out by its length and needs no terminator. It must fit one array, since part of a
// name would select a different font.
void XL_SetFont(XL_STREAM* pStream, const char* name, std::size_t nameLength, FLOATL size, LONG symbolSet) {
    if (!Accept(pStream, nameLength <= XL_MAX_ARRAY_COUNT && HasItems(name, nameLength) && FitsUInt16(symbolSet))) {
        return;
    }
    XL_AttrUByteArray(pStream, reinterpret_cast<const BYTE*>(name), nameLength, attr::FontName);
    XL_AttrReal32(pStream, size, attr::CharSize);
    XL_AttrUInt16(pStream, symbolSet, attr::SymbolSet);
    XL_WriteOperator(pStream, op::SetFont);
}

// Writes unconditionally once the code fits a byte; XL_SetROPCached is the way to avoid repeats.
void XL_SetROP(XL_STREAM* pStream, LONG rop3) {
    if (!Accept(pStream, FitsUByte(rop3))) {
        return;
    }
    XL_AttrUByte(pStream, rop3, attr::ROP3);
    XL_WriteOperator(pStream, op::SetROP);
}

void XL_Text(XL_STREAM* pStream, const USHORT* codes, std::size_t count, const SHORT* xSpacing, std::size_t xCount,
             const SHORT* ySpacing, std::size_t yCount) {
    // The pointers are checked before the lengths, so neither the single run nor the pieces below
    // can read from a missing array.
    if (!Accept(pStream, HasItems(codes, count) && HasItems(xSpacing, xCount) && HasItems(ySpacing, yCount))) {
        return;
    }
    if (count <= XL_MAX_ARRAY_COUNT && xCount <= XL_MAX_ARRAY_COUNT && yCount <= XL_MAX_ARRAY_COUNT) {
        WriteTextRun(pStream, codes, count, xSpacing, xCount, ySpacing, yCount);
        return;
    }
    // Only a run whose spacing arrays go along with its codes can be cut.
    if (!Accept(pStream, xCount == count && yCount == count)) {
        return;
    }
    // Cuts all three arrays at the same offset, so each code keeps its own spacing. A run of twice
    // the limit plus 5 goes out as two full pieces and one of 5.
    for (std::size_t start = 0; start < count; start += XL_MAX_ARRAY_COUNT) {
        std::size_t n = std::min(XL_MAX_ARRAY_COUNT, count - start);
        WriteTextRun(pStream, codes + start, n, xSpacing + start, n, ySpacing + start, n);
    }
}

}  // namespace vdra::pclxl
