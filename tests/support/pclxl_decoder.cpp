#include "pclxl_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "pclxl/xl_wire.h"

namespace xlcheck {
namespace {

// Byte strings in a set, ordered with an explicit comparison: through the
// library's three-way comparison of vectors GCC 12 warns at -O3 of a memcmp
// bound it cannot rule out.
struct ByteOrder {
    bool operator()(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

namespace tg = vdra::pclxl::tag;
namespace at = vdra::pclxl::attr;
namespace ops = vdra::pclxl::op;
namespace en = vdra::pclxl::enums;

// Upper limit on stored diagnostics. Parser::Error drops the next one after this many and stops
// the body loop, so badly damaged input cannot grow the error list without bound.
constexpr std::size_t kMaxErrors = 100;
constexpr char kUel[] = "\x1B%-12345X";
// sizeof counts the terminating zero of the literal, hence the minus one: ten bytes of array give
// nine bytes to match and skip in the stream.
constexpr std::size_t kUelLength = sizeof(kUel) - 1;

// ---- Data types --------------------------------------------------------------

struct TagRow {
    // The byte as it stands in the stream. The other two fields split it into what one element is
    // and how many elements belong to a value.
    std::uint8_t tag;
    ElementType type;
    Shape shape;
};

// Six element types in four shapes give 24 rows. ReadValue needs nothing but the row to know a
// value's byte length, except for arrays, whose count is in the stream.
constexpr TagRow kTags[] = {
    {tg::UByte, ElementType::UByte, Shape::Scalar},       {tg::UInt16, ElementType::UInt16, Shape::Scalar},
    {tg::UInt32, ElementType::UInt32, Shape::Scalar},     {tg::SInt16, ElementType::SInt16, Shape::Scalar},
    {tg::SInt32, ElementType::SInt32, Shape::Scalar},     {tg::Real32, ElementType::Real32, Shape::Scalar},
    {tg::UByteArray, ElementType::UByte, Shape::Array},   {tg::UInt16Array, ElementType::UInt16, Shape::Array},
    {tg::UInt32Array, ElementType::UInt32, Shape::Array}, {tg::SInt16Array, ElementType::SInt16, Shape::Array},
    {tg::SInt32Array, ElementType::SInt32, Shape::Array}, {tg::Real32Array, ElementType::Real32, Shape::Array},
    {tg::UByteXY, ElementType::UByte, Shape::XY},         {tg::UInt16XY, ElementType::UInt16, Shape::XY},
    {tg::UInt32XY, ElementType::UInt32, Shape::XY},       {tg::SInt16XY, ElementType::SInt16, Shape::XY},
    {tg::SInt32XY, ElementType::SInt32, Shape::XY},       {tg::Real32XY, ElementType::Real32, Shape::XY},
    {tg::UByteBox, ElementType::UByte, Shape::Box},       {tg::UInt16Box, ElementType::UInt16, Shape::Box},
    {tg::UInt32Box, ElementType::UInt32, Shape::Box},     {tg::SInt16Box, ElementType::SInt16, Shape::Box},
    {tg::SInt32Box, ElementType::SInt32, Shape::Box},     {tg::Real32Box, ElementType::Real32, Shape::Box},
};

// Returns null for a byte that is not a data-type tag. ParseBody relies on that to go on and try
// the byte as an attribute id tag, embedded data or an operator.
const TagRow* FindTag(std::uint8_t tag) {
    for (const TagRow& row : kTags) {
        if (row.tag == tag) {
            return &row;
        }
    }
    return nullptr;
}

// Bytes per element on the wire, used both to read values and to write them in Encode. A box of
// uint16 therefore takes 4 * 2 = 8 bytes.
std::size_t ElementSize(ElementType type) {
    switch (type) {
        case ElementType::UByte:
            return 1;
        case ElementType::UInt16:
        case ElementType::SInt16:
            return 2;
        case ElementType::UInt32:
        case ElementType::SInt32:
        case ElementType::Real32:
            return 4;
    }
    // Reached only with a number that is not one of the enumerators, since the switch covers each
    // of them.
    return 0;
}

// Elements in a value of the given shape. Arrays yield 0 as a placeholder, because ReadValue
// replaces it with the count read from the stream.
std::size_t ShapeCount(Shape shape) {
    switch (shape) {
        case Shape::Scalar:
            return 1;
        case Shape::XY:
            return 2;
        case Shape::Box:
            return 4;
        case Shape::Array:
            return 0;
    }
    return 0;
}

// Name of a data-type tag for messages, found by its distance from the start of its block of tags.
// Tag 0xC9, for example, is 0xC9 - 0xC0 = 9, which is uint16_array. The result is never null, so
// callers can append it to a string directly.
const char* TypeName(std::uint8_t tag) {
    static const char* const kNames[] = {"ubyte",        "uint16",       "uint32",       "sint16",      "sint32",
                                         "real32",       nullptr,        nullptr,        "ubyte_array", "uint16_array",
                                         "uint32_array", "sint16_array", "sint32_array", "real32_array"};
    // The two null entries are holes between the scalar and the array tags. Testing for them here
    // lets such a tag fall through to the question mark.
    if (tag >= 0xC0 && tag < 0xC0 + std::size(kNames) && kNames[tag - 0xC0] != nullptr) {
        return kNames[tag - 0xC0];
    }
    static const char* const kPairs[] = {"ubyte_xy", "uint16_xy", "uint32_xy", "sint16_xy", "sint32_xy", "real32_xy"};
    static const char* const kBoxes[] = {"ubyte_box",  "uint16_box", "uint32_box",
                                         "sint16_box", "sint32_box", "real32_box"};
    if (tag >= 0xD0 && tag <= 0xD5) {
        return kPairs[tag - 0xD0];
    }
    if (tag >= 0xE0 && tag <= 0xE5) {
        return kBoxes[tag - 0xE0];
    }
    return "?";
}

// Sets of data-type tags and of enumeration values, as bit masks.
constexpr std::uint64_t Types(std::initializer_list<std::uint8_t> tags) {
    // Bit n stands for tag 0xC0 + n. The highest tag named in TypeName, 0xE5, lands on bit 37, so
    // 64 bits are enough; a tag below 0xC0 or from 0x100 up would make the shift invalid.
    std::uint64_t mask = 0;
    for (std::uint8_t t : tags) {
        mask |= std::uint64_t{1} << (t - 0xC0);
    }
    return mask;
}

constexpr std::uint64_t Values(std::initializer_list<int> values) {
    // Bit v stands for value v, so the values must lie in 0 to 63. Values({0, 1, 2, 3}) gives 15,
    // and Values({0}) gives 1, which stays distinct from the mask 0 that accepts any value.
    std::uint64_t mask = 0;
    for (int v : values) {
        mask |= std::uint64_t{1} << v;
    }
    return mask;
}

constexpr std::uint64_t kXY = Types({tg::UByteXY, tg::UInt16XY, tg::SInt16XY, tg::Real32XY});
constexpr std::uint64_t kBox = Types({tg::UByteBox, tg::UInt16Box, tg::SInt16Box, tg::Real32Box});
constexpr std::uint64_t kUB = Types({tg::UByte});
constexpr std::uint64_t kU16 = Types({tg::UInt16});
constexpr std::uint64_t kSmallUnsigned = Types({tg::UByte, tg::UInt16});
constexpr std::uint64_t kLength = Types({tg::UByte, tg::UInt16, tg::UInt32});
constexpr std::uint64_t kMagnitude = Types({tg::UByte, tg::UInt16, tg::Real32});
constexpr std::uint64_t kName = Types({tg::UByteArray, tg::UInt16Array});
// Vendor attributes: whatever their writer chose.
constexpr std::uint64_t kAnyType =
    Types({tg::UByte,      tg::UInt16,      tg::UInt32,      tg::SInt16,      tg::SInt32,      tg::Real32,
           tg::UByteArray, tg::UInt16Array, tg::UInt32Array, tg::SInt16Array, tg::SInt32Array, tg::Real32Array,
           tg::UByteXY,    tg::UInt16XY,    tg::UInt32XY,    tg::SInt16XY,    tg::SInt32XY,    tg::Real32XY,
           tg::UByteBox,   tg::UInt16Box,   tg::UInt32Box,   tg::SInt16Box,   tg::SInt32Box,   tg::Real32Box});
constexpr std::uint64_t kReals = Types({tg::Real32Array});

// ---- Attributes ------------------------------------------------------------------

struct AttributeInfo {
    std::uint8_t id;
    const char* name;
    // Mask built by Types: bit (tag - 0xC0) is set for each data type the attribute may have.
    std::uint64_t types;
    // Accepted values of an enumeration (ubyte); 0 for any value.
    std::uint64_t values;
};

constexpr AttributeInfo kAttributes[] = {
    {at::PaletteDepth, "PaletteDepth", kUB,
     Values({en::ColorDepth::e1Bit, en::ColorDepth::e4Bit, en::ColorDepth::e8Bit})},
    {at::ColorSpace, "ColorSpace", kUB, Values({en::ColorSpace::eGray, en::ColorSpace::eRGB, en::ColorSpace::eSRGB})},
    {at::NullBrush, "NullBrush", kUB, Values({0})},
    {at::NullPen, "NullPen", kUB, Values({0})},
    {at::PaletteData, "PaletteData", Types({tg::UByteArray}), 0},
    {at::PatternSelectID, "PatternSelectID", Types({tg::SInt16}), 0},
    {at::GrayLevel, "GrayLevel", Types({tg::UByte, tg::Real32}), 0},
    {at::RGBColor, "RGBColor", Types({tg::UByteArray, tg::Real32Array}), 0},
    {at::PatternOrigin, "PatternOrigin", Types({tg::SInt16XY, tg::Real32XY}), 0},
    {at::NewDestinationSize, "NewDestinationSize", Types({tg::UInt16XY}), 0},
    {at::MediaDestination, "MediaDestination", Types({tg::UByte, tg::UByteArray}), 0},
    {at::MediaSize, "MediaSize", Types({tg::UByte, tg::UByteArray}), 0},
    {at::MediaSource, "MediaSource", kUB, 0},
    {at::MediaType, "MediaType", Types({tg::UByteArray}), 0},
    {at::Orientation, "Orientation", kUB, Values({0, 1, 2, 3})},
    {at::PageOrigin, "PageOrigin", Types({tg::UInt16XY, tg::SInt16XY, tg::Real32XY}), 0},
    {at::PageScale, "PageScale", Types({tg::UInt16XY, tg::Real32XY}), 0},
    {at::ROP3, "ROP3", kUB, 0},
    {at::TxMode, "TxMode", kUB, Values({en::TxMode::eOpaque, en::TxMode::eTransparent})},
    {at::CustomMediaSize, "CustomMediaSize", Types({tg::UInt16XY, tg::Real32XY}), 0},
    {at::CustomMediaSizeUnits, "CustomMediaSizeUnits", kUB, Values({0, 1, 2})},
    {at::PageCopies, "PageCopies", kU16, 0},
    {at::SimplexPageMode, "SimplexPageMode", kUB, Values({0})},
    {at::DuplexPageMode, "DuplexPageMode", kUB, Values({0, 1})},
    {at::DuplexPageSide, "DuplexPageSide", kUB, Values({0, 1})},
    {at::BoundingBox, "BoundingBox", kBox, 0},
    {at::DashOffset, "DashOffset", Types({tg::UByte, tg::UInt16, tg::SInt16, tg::Real32}), 0},
    {at::EndPoint, "EndPoint", kXY, 0},
    {at::FillMode, "FillMode", kUB, Values({en::ClipMode::eNonZeroWinding, en::ClipMode::eEvenOdd})},
    {at::LineCapStyle, "LineCapStyle", kUB, Values({0, 1, 2, 3})},
    {at::LineJoinStyle, "LineJoinStyle", kUB, Values({0, 1, 2, 3})},
    {at::MiterLength, "MiterLength", kMagnitude, 0},
    {at::LineDashStyle, "LineDashStyle", Types({tg::UByteArray, tg::UInt16Array, tg::SInt16Array, tg::Real32Array}), 0},
    {at::PenWidth, "PenWidth", kMagnitude, 0},
    {at::Point, "Point", kXY, 0},
    {at::NumberOfPoints, "NumberOfPoints", kSmallUnsigned, 0},
    {at::SolidLine, "SolidLine", kUB, Values({0})},
    {at::PointType, "PointType", kUB,
     Values({en::PointType::eUByte, en::PointType::eSByte, en::PointType::eUInt16, en::PointType::eSInt16})},
    {at::ControlPoint1, "ControlPoint1", kXY, 0},
    {at::ControlPoint2, "ControlPoint2", kXY, 0},
    {at::ClipRegion, "ClipRegion", kUB, Values({en::ClipRegion::eInterior, en::ClipRegion::eExterior})},
    {at::ClipMode, "ClipMode", kUB, Values({en::ClipMode::eNonZeroWinding, en::ClipMode::eEvenOdd})},
    {at::ColorDepth, "ColorDepth", kUB, Values({en::ColorDepth::e1Bit, en::ColorDepth::e4Bit, en::ColorDepth::e8Bit})},
    {at::BlockHeight, "BlockHeight", kU16, 0},
    {at::ColorMapping, "ColorMapping", kUB, Values({en::ColorMapping::eDirectPixel, en::ColorMapping::eIndexedPixel})},
    {at::CompressMode, "CompressMode", kUB, Values({0, 1, 2, 3})},
    {at::DestinationBox, "DestinationBox", kBox, 0},
    {at::DestinationSize, "DestinationSize", Types({tg::UInt16XY, tg::Real32XY}), 0},
    {at::PatternPersistence, "PatternPersistence", kUB, Values({0, 1, 2})},
    {at::PatternDefineID, "PatternDefineID", Types({tg::SInt16}), 0},
    {at::SourceHeight, "SourceHeight", kU16, 0},
    {at::SourceWidth, "SourceWidth", kU16, 0},
    {at::StartLine, "StartLine", kU16, 0},
    {at::PadBytesMultiple, "PadBytesMultiple", kUB, Values({1, 2, 3, 4})},
    {at::BlockByteLength, "BlockByteLength", Types({tg::UInt32}), 0},
    {at::DataOrg, "DataOrg", kUB, Values({en::DataOrg::eBinaryHighByteFirst, en::DataOrg::eBinaryLowByteFirst})},
    {at::Measure, "Measure", kUB, Values({0, 1, 2})},
    {at::SourceType, "SourceType", kUB, Values({en::SourceType::eDefaultDataSource})},
    {at::UnitsPerMeasure, "UnitsPerMeasure", Types({tg::UInt16XY, tg::Real32XY}), 0},
    {at::ErrorReport, "ErrorReport", kUB, Values({0, 1, 2, 3})},
    {at::CharAngle, "CharAngle", Types({tg::UInt16, tg::SInt16, tg::Real32}), 0},
    {at::CharCode, "CharCode", kSmallUnsigned, 0},
    {at::CharDataSize, "CharDataSize", kLength, 0},
    {at::CharScale, "CharScale", Types({tg::Real32XY}), 0},
    {at::CharShear, "CharShear", Types({tg::Real32XY, tg::SInt16XY}), 0},
    {at::CharSize, "CharSize", kMagnitude, 0},
    {at::FontHeaderLength, "FontHeaderLength", kLength, 0},
    {at::FontName, "FontName", kName, 0},
    {at::FontFormat, "FontFormat", kUB, Values({0})},
    {at::SymbolSet, "SymbolSet", kU16, 0},
    {at::TextData, "TextData", kName, 0},
    {at::WritingMode, "WritingMode", kUB, Values({en::WritingMode::eHorizontal, en::WritingMode::eVertical})},
    {at::XSpacingData, "XSpacingData", Types({tg::UByteArray, tg::SInt16Array}), 0},
    {at::YSpacingData, "YSpacingData", Types({tg::UByteArray, tg::SInt16Array}), 0},
    {at::CharBoldValue, "CharBoldValue", Types({tg::Real32}), 0},
    // The rest of the language, which other writers use.
    {at::PrimaryArray, "PrimaryArray", Types({tg::UByteArray, tg::UInt16Array, tg::Real32Array}), 0},
    {at::PrimaryDepth, "PrimaryDepth", kUB, 0},
    {at::ColorimetricColorSpace, "ColorimetricColorSpace", kUB, 0},
    {at::XYChromaticities, "XYChromaticities", kReals, 0},
    {at::WhitePointReference, "WhitePointReference", Types({tg::Real32Array, tg::Real32XY}), 0},
    {at::CRGBMinMax, "CRGBMinMax", kReals, 0},
    {at::GammaGain, "GammaGain", kReals, 0},
    {at::AllObjectTypes, "AllObjectTypes", kUB, 0},
    {at::TextObjects, "TextObjects", kUB, 0},
    {at::VectorObjects, "VectorObjects", kUB, 0},
    {at::RasterObjects, "RasterObjects", kUB, 0},
    {at::DeviceMatrix, "DeviceMatrix", kUB, 0},
    {at::DitherMatrixDataType, "DitherMatrixDataType", kUB, 0},
    {at::DitherOrigin, "DitherOrigin", kXY, 0},
    {at::DitherMatrixSize, "DitherMatrixSize", Types({tg::UInt16XY}), 0},
    {at::DitherMatrixDepth, "DitherMatrixDepth", kUB, 0},
    {at::PageAngle, "PageAngle", Types({tg::SInt16, tg::Real32}), 0},
    {at::ArcDirection, "ArcDirection", kUB, Values({0, 1})},
    {at::EllipseDimension, "EllipseDimension", kXY, 0},
    {at::StartPoint, "StartPoint", kXY, 0},
    {at::ColorDepthArray, "ColorDepthArray", Types({tg::UByteArray}), 0},
    {at::YStart, "YStart", kU16, 0},
    {at::XStart, "XStart", kU16, 0},
    {at::XEnd, "XEnd", kU16, 0},
    {at::NumberOfScanLines, "NumberOfScanLines", kU16, 0},
    {at::ColorTreatment, "ColorTreatment", kUB, 0},
    {at::CommentData, "CommentData", kName, 0},
    {at::QueryKey, "QueryKey", kName, 0},
    {at::StreamName, "StreamName", kName, 0},
    {at::StreamDataLength, "StreamDataLength", kLength, 0},
    {at::IOReadTimeOut, "IOReadTimeOut", kLength, 0},
    {at::VUExtension, "VUExtension", kAnyType, 0},
    {at::VUDataLength, "VUDataLength", kLength, 0},
    {at::VUAttr1, "VUAttr1", kAnyType, 0},
    {at::VUAttr2, "VUAttr2", kAnyType, 0},
    {at::VUAttr3, "VUAttr3", kAnyType, 0},
    {at::VUAttr4, "VUAttr4", kAnyType, 0},
    {at::VUAttr5, "VUAttr5", kAnyType, 0},
    {at::VUAttr6, "VUAttr6", kAnyType, 0},
    {at::VUAttr7, "VUAttr7", kAnyType, 0},
    {at::VUAttr8, "VUAttr8", kAnyType, 0},
    {at::VUAttr9, "VUAttr9", kAnyType, 0},
    {at::VUAttr10, "VUAttr10", kAnyType, 0},
    {at::VUAttr11, "VUAttr11", kAnyType, 0},
    {at::PassThroughCommand, "PassThroughCommand", kUB, 0},
    {at::PassThroughArray, "PassThroughArray", Types({tg::UByteArray}), 0},
    {at::Diagnostics, "Diagnostics", kAnyType, 0},
    {at::CharSubModeArray, "CharSubModeArray", Types({tg::UByteArray}), 0},
};

// Takes 16 bits because an id can be sent in two bytes. The table holds one-byte ids and the
// comparison is done on widened integers, so an id such as 0x0102 does not match a row for 0x02.
const AttributeInfo* FindAttribute(std::uint16_t id) {
    for (const AttributeInfo& info : kAttributes) {
        if (info.id == id) {
            return &info;
        }
    }
    return nullptr;
}

// ---- Operators ---------------------------------------------------------------------

enum class Scope : std::uint8_t {
    // Session and data source framing, checked one by one.
    Framing,
    // Downloads: with the data source open, inside or outside a page.
    DataSource,
    // Only between BeginPage and EndPage.
    Page,
};

// WithPoints: data when the point list attributes are given; Optional:
// data when embedded data follows.
enum class DataRule : std::uint8_t { None, Required, WithPoints, Optional };

struct OperatorInfo {
    std::uint8_t op;
    const char* name;
    Scope scope;
    DataRule data;
    std::array<std::uint8_t, 8> required;
    std::array<std::uint8_t, 14> optional;
};

constexpr OperatorInfo kOperators[] = {
    {ops::BeginSession,
     "BeginSession",
     Scope::Framing,
     DataRule::None,
     {at::Measure, at::UnitsPerMeasure},
     {at::ErrorReport}},
    {ops::EndSession, "EndSession", Scope::Framing, DataRule::None, {}, {}},
    {ops::BeginPage,
     "BeginPage",
     Scope::Framing,
     DataRule::None,
     {},
     {at::Orientation, at::MediaSize, at::MediaSource, at::MediaType, at::CustomMediaSize, at::CustomMediaSizeUnits,
      at::SimplexPageMode, at::DuplexPageMode, at::DuplexPageSide, at::MediaDestination}},
    {ops::EndPage, "EndPage", Scope::Framing, DataRule::None, {}, {at::PageCopies}},
    {ops::OpenDataSource, "OpenDataSource", Scope::Framing, DataRule::None, {at::SourceType, at::DataOrg}, {}},
    {ops::CloseDataSource, "CloseDataSource", Scope::Framing, DataRule::None, {}, {}},
    {ops::BeginFontHeader, "BeginFontHeader", Scope::DataSource, DataRule::None, {at::FontName, at::FontFormat}, {}},
    {ops::ReadFontHeader, "ReadFontHeader", Scope::DataSource, DataRule::Required, {at::FontHeaderLength}, {}},
    {ops::EndFontHeader, "EndFontHeader", Scope::DataSource, DataRule::None, {}, {}},
    {ops::BeginChar, "BeginChar", Scope::DataSource, DataRule::None, {at::FontName}, {}},
    {ops::ReadChar, "ReadChar", Scope::DataSource, DataRule::Required, {at::CharCode, at::CharDataSize}, {}},
    {ops::EndChar, "EndChar", Scope::DataSource, DataRule::None, {}, {}},
    {ops::RemoveFont, "RemoveFont", Scope::DataSource, DataRule::None, {at::FontName}, {}},
    {ops::SetCharAttributes, "SetCharAttributes", Scope::Page, DataRule::None, {at::WritingMode}, {}},
    {ops::PopGS, "PopGS", Scope::Page, DataRule::None, {}, {}},
    {ops::PushGS, "PushGS", Scope::Page, DataRule::None, {}, {}},
    {ops::SetClipReplace, "SetClipReplace", Scope::Page, DataRule::None, {at::ClipRegion}, {}},
    {ops::SetBrushSource,
     "SetBrushSource",
     Scope::Page,
     DataRule::None,
     {},
     {at::RGBColor, at::GrayLevel, at::NullBrush, at::PatternSelectID, at::PatternOrigin, at::NewDestinationSize,
      at::PrimaryArray, at::PrimaryDepth}},
    {ops::SetCharAngle, "SetCharAngle", Scope::Page, DataRule::None, {at::CharAngle}, {}},
    {ops::SetCharScale, "SetCharScale", Scope::Page, DataRule::None, {at::CharScale}, {}},
    {ops::SetCharShear, "SetCharShear", Scope::Page, DataRule::None, {at::CharShear}, {}},
    {ops::SetClipRectangle, "SetClipRectangle", Scope::Page, DataRule::None, {at::ClipRegion, at::BoundingBox}, {}},
    {ops::SetClipToPage, "SetClipToPage", Scope::Page, DataRule::None, {}, {}},
    {ops::SetColorSpace,
     "SetColorSpace",
     Scope::Page,
     DataRule::None,
     {at::ColorSpace},
     {at::PaletteDepth, at::PaletteData, at::ColorimetricColorSpace, at::XYChromaticities, at::WhitePointReference,
      at::CRGBMinMax, at::GammaGain}},
    {ops::SetCursor, "SetCursor", Scope::Page, DataRule::None, {at::Point}, {}},
    {ops::SetCursorRel, "SetCursorRel", Scope::Page, DataRule::None, {at::Point}, {}},
    {ops::SetFillMode, "SetFillMode", Scope::Page, DataRule::None, {at::FillMode}, {}},
    {ops::SetFont, "SetFont", Scope::Page, DataRule::None, {at::FontName, at::CharSize, at::SymbolSet}, {}},
    {ops::SetLineDash,
     "SetLineDash",
     Scope::Page,
     DataRule::None,
     {},
     {at::LineDashStyle, at::DashOffset, at::SolidLine}},
    {ops::SetLineCap, "SetLineCap", Scope::Page, DataRule::None, {at::LineCapStyle}, {}},
    {ops::SetLineJoin, "SetLineJoin", Scope::Page, DataRule::None, {at::LineJoinStyle}, {}},
    {ops::SetMiterLimit, "SetMiterLimit", Scope::Page, DataRule::None, {at::MiterLength}, {}},
    {ops::SetPageDefaultCTM, "SetPageDefaultCTM", Scope::Page, DataRule::None, {}, {}},
    {ops::SetPageOrigin, "SetPageOrigin", Scope::Page, DataRule::None, {at::PageOrigin}, {}},
    {ops::SetPageScale,
     "SetPageScale",
     Scope::Page,
     DataRule::None,
     {},
     {at::PageScale, at::Measure, at::UnitsPerMeasure}},
    {ops::SetPaintTxMode, "SetPaintTxMode", Scope::Page, DataRule::None, {at::TxMode}, {}},
    {ops::SetPenSource,
     "SetPenSource",
     Scope::Page,
     DataRule::None,
     {},
     {at::RGBColor, at::GrayLevel, at::NullPen, at::PatternSelectID, at::PatternOrigin, at::NewDestinationSize,
      at::PrimaryArray, at::PrimaryDepth}},
    {ops::SetPenWidth, "SetPenWidth", Scope::Page, DataRule::None, {at::PenWidth}, {}},
    {ops::SetROP, "SetROP", Scope::Page, DataRule::None, {at::ROP3}, {}},
    {ops::SetSourceTxMode, "SetSourceTxMode", Scope::Page, DataRule::None, {at::TxMode}, {}},
    {ops::SetCharBoldValue, "SetCharBoldValue", Scope::Page, DataRule::None, {at::CharBoldValue}, {}},
    {ops::SetClipMode, "SetClipMode", Scope::Page, DataRule::None, {at::ClipMode}, {}},
    {ops::CloseSubPath, "CloseSubPath", Scope::Page, DataRule::None, {}, {}},
    {ops::NewPath, "NewPath", Scope::Page, DataRule::None, {}, {}},
    {ops::PaintPath, "PaintPath", Scope::Page, DataRule::None, {}, {}},
    {ops::BezierPath,
     "BezierPath",
     Scope::Page,
     DataRule::WithPoints,
     {},
     {at::NumberOfPoints, at::PointType, at::ControlPoint1, at::ControlPoint2, at::EndPoint}},
    {ops::LinePath,
     "LinePath",
     Scope::Page,
     DataRule::WithPoints,
     {},
     {at::EndPoint, at::NumberOfPoints, at::PointType}},
    {ops::LineRelPath,
     "LineRelPath",
     Scope::Page,
     DataRule::WithPoints,
     {},
     {at::EndPoint, at::NumberOfPoints, at::PointType}},
    {ops::Rectangle, "Rectangle", Scope::Page, DataRule::None, {at::BoundingBox}, {}},
    {ops::RectanglePath, "RectanglePath", Scope::Page, DataRule::None, {at::BoundingBox}, {}},
    {ops::Text, "Text", Scope::Page, DataRule::None, {at::TextData}, {at::XSpacingData, at::YSpacingData}},
    {ops::BeginImage,
     "BeginImage",
     Scope::Page,
     DataRule::None,
     {at::ColorMapping, at::ColorDepth, at::SourceWidth, at::SourceHeight},
     {at::DestinationSize, at::DestinationBox}},
    {ops::ReadImage,
     "ReadImage",
     Scope::Page,
     DataRule::Required,
     {at::StartLine, at::BlockHeight, at::CompressMode},
     {at::PadBytesMultiple, at::BlockByteLength}},
    {ops::EndImage, "EndImage", Scope::Page, DataRule::None, {}, {}},
    {ops::BeginRastPattern,
     "BeginRastPattern",
     Scope::DataSource,
     DataRule::None,
     {at::ColorMapping, at::ColorDepth, at::SourceWidth, at::SourceHeight, at::DestinationSize, at::PatternDefineID,
      at::PatternPersistence},
     {}},
    {ops::ReadRastPattern,
     "ReadRastPattern",
     Scope::DataSource,
     DataRule::Required,
     {at::StartLine, at::BlockHeight, at::CompressMode},
     {at::PadBytesMultiple, at::BlockByteLength}},
    {ops::EndRastPattern, "EndRastPattern", Scope::DataSource, DataRule::None, {}, {}},
    // The rest of the language, which other writers use.
    {ops::VendorUnique,
     "VendorUnique",
     Scope::Framing,
     DataRule::Optional,
     {},
     {at::VUExtension, at::VUDataLength, at::VUAttr1, at::VUAttr2, at::VUAttr3, at::VUAttr4, at::VUAttr5, at::VUAttr6,
      at::VUAttr7, at::VUAttr8, at::VUAttr9, at::VUAttr10, at::VUAttr11}},
    {ops::Comment, "Comment", Scope::Framing, DataRule::Optional, {}, {at::CommentData}},
    {ops::EchoComment, "EchoComment", Scope::Framing, DataRule::None, {}, {at::CommentData}},
    {ops::Query, "Query", Scope::Framing, DataRule::None, {}, {at::QueryKey}},
    {ops::Diagnostic3, "Diagnostic3", Scope::Framing, DataRule::Optional, {}, {at::Diagnostics}},
    {ops::SetDefaultGS, "SetDefaultGS", Scope::Page, DataRule::None, {}, {}},
    {ops::SetColorTreatment,
     "SetColorTreatment",
     Scope::Page,
     DataRule::None,
     {},
     {at::ColorTreatment, at::AllObjectTypes, at::TextObjects, at::VectorObjects, at::RasterObjects}},
    {ops::BeginStream, "BeginStream", Scope::DataSource, DataRule::None, {at::StreamName}, {}},
    {ops::ReadStream, "ReadStream", Scope::DataSource, DataRule::Required, {at::StreamDataLength}, {}},
    {ops::EndStream, "EndStream", Scope::DataSource, DataRule::None, {}, {}},
    {ops::ExecStream, "ExecStream", Scope::Page, DataRule::None, {at::StreamName}, {}},
    {ops::RemoveStream, "RemoveStream", Scope::DataSource, DataRule::None, {at::StreamName}, {}},
    {ops::SetClipIntersect, "SetClipIntersect", Scope::Page, DataRule::None, {at::ClipRegion}, {}},
    {ops::SetHalftoneMethod,
     "SetHalftoneMethod",
     Scope::Page,
     DataRule::Optional,
     {},
     {at::DitherOrigin, at::DeviceMatrix, at::DitherMatrixDataType, at::DitherMatrixSize, at::DitherMatrixDepth,
      at::AllObjectTypes, at::TextObjects, at::VectorObjects, at::RasterObjects}},
    {ops::SetPageRotation, "SetPageRotation", Scope::Page, DataRule::None, {at::PageAngle}, {}},
    {ops::SetNeutralAxis,
     "SetNeutralAxis",
     Scope::Page,
     DataRule::None,
     {},
     {at::AllObjectTypes, at::TextObjects, at::VectorObjects, at::RasterObjects}},
    {ops::SetPathToClip, "SetPathToClip", Scope::Page, DataRule::None, {}, {}},
    {ops::SetCharSubMode, "SetCharSubMode", Scope::Page, DataRule::None, {at::CharSubModeArray}, {}},
    {ops::BeginUserDefinedLineCap, "BeginUserDefinedLineCap", Scope::Page, DataRule::None, {}, {}},
    {ops::EndUserDefinedLineCap, "EndUserDefinedLineCap", Scope::Page, DataRule::None, {}, {}},
    {ops::ArcPath,
     "ArcPath",
     Scope::Page,
     DataRule::None,
     {at::BoundingBox, at::StartPoint, at::EndPoint},
     {at::ArcDirection}},
    {ops::SetColorTrapping,
     "SetColorTrapping",
     Scope::Page,
     DataRule::None,
     {},
     {at::AllObjectTypes, at::TextObjects, at::VectorObjects, at::RasterObjects}},
    {ops::SetAdaptiveHalftoning,
     "SetAdaptiveHalftoning",
     Scope::Page,
     DataRule::None,
     {},
     {at::AllObjectTypes, at::TextObjects, at::VectorObjects, at::RasterObjects}},
    {ops::BezierRelPath,
     "BezierRelPath",
     Scope::Page,
     DataRule::WithPoints,
     {},
     {at::NumberOfPoints, at::PointType, at::ControlPoint1, at::ControlPoint2, at::EndPoint}},
    {ops::Chord, "Chord", Scope::Page, DataRule::None, {at::BoundingBox, at::StartPoint, at::EndPoint}, {}},
    {ops::ChordPath, "ChordPath", Scope::Page, DataRule::None, {at::BoundingBox, at::StartPoint, at::EndPoint}, {}},
    {ops::Ellipse, "Ellipse", Scope::Page, DataRule::None, {at::BoundingBox}, {}},
    {ops::EllipsePath, "EllipsePath", Scope::Page, DataRule::None, {at::BoundingBox}, {}},
    {ops::Pie, "Pie", Scope::Page, DataRule::None, {at::BoundingBox, at::StartPoint, at::EndPoint}, {}},
    {ops::PiePath, "PiePath", Scope::Page, DataRule::None, {at::BoundingBox, at::StartPoint, at::EndPoint}, {}},
    {ops::RoundRectangle, "RoundRectangle", Scope::Page, DataRule::None, {at::BoundingBox, at::EllipseDimension}, {}},
    {ops::RoundRectanglePath,
     "RoundRectanglePath",
     Scope::Page,
     DataRule::None,
     {at::BoundingBox, at::EllipseDimension},
     {}},
    {ops::TextPath, "TextPath", Scope::Page, DataRule::None, {at::TextData}, {at::XSpacingData, at::YSpacingData}},
    {ops::BeginScan, "BeginScan", Scope::Page, DataRule::None, {}, {}},
    {ops::EndScan, "EndScan", Scope::Page, DataRule::None, {}, {}},
    {ops::ScanLineRel, "ScanLineRel", Scope::Page, DataRule::Optional, {}, {at::NumberOfScanLines}},
    {ops::PassThrough,
     "PassThrough",
     Scope::Framing,
     DataRule::Optional,
     {},
     {at::PassThroughCommand, at::PassThroughArray}},
};

// Null means the operator has no row. ParseBody then reports it but still records the operation,
// since its attributes came before it and have already been read.
const OperatorInfo* FindOperator(std::uint8_t op) {
    for (const OperatorInfo& info : kOperators) {
        if (info.op == op) {
            return &info;
        }
    }
    return nullptr;
}

bool Lists(const std::array<std::uint8_t, 8>& ids, std::uint16_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end() && id != 0;
}
bool Lists(const std::array<std::uint8_t, 14>& ids, std::uint16_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end() && id != 0;
}

// Two digits for a byte, four for a larger 16-bit value; higher bits are not shown.
std::string Hex(unsigned v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s = "0x";
    s += kDigits[(v >> 4) & 0xF];
    s += kDigits[v & 0xF];
    // The low byte is already in place, so the upper two digits are inserted right after the
    // prefix. For 0x0123 the text grows from 0x23 to 0x023 and then to 0x0123.
    if (v > 0xFF) {
        s.insert(2, 1, kDigits[(v >> 12) & 0xF]);
        s.insert(3, 1, kDigits[(v >> 8) & 0xF]);
    }
    return s;
}

// Text for messages that works for unknown operators too: the table name if there is one,
// otherwise the byte in hex.
std::string OpText(std::uint8_t op) {
    const char* name = OperatorName(op);
    return name != nullptr ? std::string(name) : "operator " + Hex(op);
}

std::string AttrText(std::uint16_t id) {
    const char* name = AttributeName(id);
    return name != nullptr ? std::string(name) : "attribute " + Hex(id);
}

// Run-length data: a control byte n below 128 copies n + 1 bytes, 128 does
// nothing, above 128 repeats the next byte 257 - n times.
bool UnpackRuns(const std::vector<std::uint8_t>& in, std::size_t& outSize) {
    // Only the unpacked size is computed, as no check looks at the pixels. On a false return the
    // size covers just the runs completed before the cut. Empty input succeeds with size 0.
    outSize = 0;
    std::size_t i = 0;
    while (i < in.size()) {
        std::uint8_t control = in[i++];
        if (control < 128) {
            std::size_t n = std::size_t{control} + 1;
            // Written as a subtraction because i never exceeds the input size here, so the
            // remaining length cannot wrap around. Control byte 2 needs three more bytes.
            if (in.size() - i < n) {
                return false;
            }
            i += n;
            outSize += n;
        } else if (control > 128) {
            if (i >= in.size()) {
                return false;
            }
            ++i;
            // Control 254 gives 257 - 254 = 3 copies and 129 gives the longest run, 128. Just one
            // byte of input is consumed for them, by the increment above.
            outSize += 257 - std::size_t{control};
        }
    }
    return true;
}

// ---- The parser -------------------------------------------------------------------------

struct GraphicsState {
    std::uint8_t colorSpace = en::ColorSpace::eRGB;
    // 0 when no palette is set.
    std::size_t paletteEntries = 0;
};

// How far the framing operators have got. OpenDataSource and BeginPage go one step deeper, EndPage
// and CloseDataSource one step back, and Ended makes ParseBody leave its loop.
enum class Level { BeforeSession, Session, DataSource, Page, Ended };
// The begin/end group now open. One variable is enough because groups do not nest: CheckGroup
// reports a begin operator that arrives inside another group.
enum class Group { None, Image, Pattern, FontHeader, Char };

// Geometry and progress of the open image or raster pattern, filled by the begin operator and used
// for each data block and at the end of a pattern.
struct ImageGroup {
    std::size_t width = 0;
    std::size_t height = 0;
    // Depth times colour components for direct pixels, but the index depth alone for indexed ones:
    // 8-bit RGB is 24, an 8-bit palette image is 8.
    std::size_t bitsPerPixel = 0;
    // The line at which the next block must start. CheckImageData moves it on, and a pattern is
    // complete when it equals height.
    std::size_t nextLine = 0;
    // This field and the next are set only for patterns. They are kept because EndRastPattern has
    // no attributes and the pattern becomes selectable only at that point.
    std::int64_t patternId = 0;
    std::int64_t persistence = 0;
};

class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, DecodeOptions options, Decoded& out)
        : bytes_(bytes), options_(options), out_(out) {}

    bool ParseUel();
    bool ParsePjl();
    bool ParseHeader();
    void ParseBody();
    void ParseTrailer();
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::size_t Position() const { return pos_; }
    // Becomes true only with checkStructure set, because the level is updated nowhere but in
    // CheckStructure.
    bool Ended() const { return level_ == Level::Ended; }

private:
    void Error(std::size_t offset, const std::string& message) {
        // Recording an error does not end decoding by itself. Once the list is full, the new error
        // is dropped and stop_ is set, which ParseBody tests before the next token.
        if (out_.errors.size() < kMaxErrors) {
            out_.errors.push_back({offset, message});
        } else {
            stop_ = true;
        }
    }
    // Stops decoding when fewer than n bytes are left.
    bool Need(std::size_t n, const char* what) {
        // The subtraction is valid because pos_ does not pass the end, and unlike pos_ + n it
        // cannot overflow when n is a huge length taken from the stream.
        if (bytes_.size() - pos_ < n) {
            Error(pos_, std::string("input ends inside ") + what);
            stop_ = true;
            return false;
        }
        return true;
    }
    // Does no bounds check. The caller must have called Need or tested AtEnd first; the same holds
    // for LE below.
    std::uint8_t U8() { return bytes_[pos_++]; }
    std::uint32_t LE(std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Low byte first, n at most 4. The bytes 2C 01 give 0x2C + (0x01 << 8) = 300. Widening
            // before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
            v |= std::uint32_t{bytes_[pos_ + i]} << (8 * i);
        }
        pos_ += n;
        return v;
    }
    bool StartsWith(std::string_view text) const {
        // The length is compared first, so memcmp does not read beyond the end of the input.
        return bytes_.size() - pos_ >= text.size() && std::memcmp(bytes_.data() + pos_, text.data(), text.size()) == 0;
    }

    bool ReadValue(const TagRow& row, std::size_t offset, Value& value);
    void ReadData(Operation& operation);
    void CheckSchema(const Operation& operation, const OperatorInfo& info);
    void CheckCombinations(const Operation& operation);
    void CheckStructure(const Operation& operation, const OperatorInfo& info);
    void CheckGroup(const Operation& operation);
    void CheckImageData(const Operation& operation);
    void CheckPaint(const Operation& operation);
    void FinishBody();

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    DecodeOptions options_;
    Decoded& out_;
    // Set when the position of the next token can no longer be known or the error list is full. It
    // also keeps ParseBody from adding a complaint about a missing EndSession.
    bool stop_ = false;

    Level level_ = Level::BeforeSession;
    Group group_ = Group::None;
    ImageGroup image_;
    std::vector<GraphicsState> gstack_{GraphicsState{}};
    std::set<std::int64_t> sessionPatterns_;
    std::set<std::int64_t> pagePatterns_;
    std::set<std::vector<std::uint8_t>, ByteOrder> fonts_;
    // Name from the open BeginFontHeader, held until EndFontHeader, which carries no attributes of
    // its own.
    std::vector<std::uint8_t> fontName_;
};

// Leaves the position unchanged on failure. Used for the start of a job and, through ParseTrailer,
// for its end.
bool Parser::ParseUel() {
    if (!StartsWith(kUel)) {
        Error(pos_, "expected the universal exit \\e%-12345X");
        return false;
    }
    pos_ += kUelLength;
    return true;
}

// Collects PJL lines until the one that switches to PCL XL, and leaves the position on the byte
// after its line feed, where the stream header begins. Running out of input before that line is an
// error.
bool Parser::ParsePjl() {
    while (!AtEnd()) {
        std::size_t start = pos_;
        const std::uint8_t* end =
            static_cast<const std::uint8_t*>(std::memchr(bytes_.data() + pos_, '\n', bytes_.size() - pos_));
        if (end == nullptr) {
            Error(start, "PJL line without a line feed");
            return false;
        }
        std::string line(reinterpret_cast<const char*>(bytes_.data() + pos_),
                         static_cast<std::size_t>(end - (bytes_.data() + pos_)));
        // Moves past the line feed before the line is judged, so the errors below use the saved
        // start to point at the beginning of the line.
        pos_ = static_cast<std::size_t>(end - bytes_.data()) + 1;
        // Accepts lines ended by carriage return and line feed as well as by a line feed alone.
        // The stored line contains neither.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("@PJL", 0) != 0) {
            Error(start, "line is not a PJL command: " + line.substr(0, 40));
            return false;
        }
        out_.pjlLines.push_back(line);
        // Blanks are removed and letters raised to upper case for the comparison only, so that
        // @PJL enter language = pclxl is also recognised. The line was stored above as it was
        // written.
        std::string squeezed;
        for (char c : line) {
            if (c != ' ' && c != '\t') {
                squeezed += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            }
        }
        if (squeezed == "@PJLENTERLANGUAGE=PCLXL") {
            return true;
        }
    }
    Error(pos_, "no @PJL ENTER LANGUAGE=PCLXL line");
    return false;
}

// Reads the binding character, the language name, class and revision, an optional comment and the
// line feed. hasHeader and the length are set only after the whole line has been accepted, so
// fields filled before a failure can remain while hasHeader is not set here.
bool Parser::ParseHeader() {
    StreamHeader& h = out_.header;
    h.offset = pos_;
    if (!Need(1, "the stream header")) {
        return false;
    }
    h.binding = static_cast<char>(U8());
    // Handled apart from other wrong bytes to give a more exact message. LE reads low byte first
    // only, so a body in the other byte order could not be decoded.
    if (h.binding == '(') {
        Error(h.offset, "the big-endian binding is not supported");
        return false;
    }
    if (h.binding != vdra::pclxl::XL_HEADER_BINDING_LOW_BYTE_FIRST) {
        Error(h.offset, "stream header does not start with ')'");
        return false;
    }
    std::string language = std::string(vdra::pclxl::XL_HEADER_LANGUAGE) + ";";
    if (!StartsWith(language)) {
        Error(pos_, "stream header lacks \"" + language + "\"");
        return false;
    }
    pos_ += language.size();
    // Reads decimal digits and succeeds if there is at least one. It takes no more than six, so
    // the value stays at or below 999999 and cannot overflow an int; a seventh digit is left
    // unread and fails the separator test that follows.
    auto number = [&](int& value) {
        std::size_t start = pos_;
        value = 0;
        while (!AtEnd() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9' && pos_ - start < 6) {
            value = value * 10 + (bytes_[pos_] - '0');
            ++pos_;
        }
        return pos_ > start;
    };
    if (!number(h.protocolClass) || AtEnd() || bytes_[pos_] != ';') {
        Error(pos_, "stream header: protocol class is not a number followed by ';'");
        return false;
    }
    ++pos_;
    if (!number(h.revision)) {
        Error(pos_, "stream header: protocol revision is not a number");
        return false;
    }
    // The comment is optional. It runs up to the line feed, and further semicolons simply become
    // part of it.
    if (!AtEnd() && bytes_[pos_] == ';') {
        ++pos_;
        while (!AtEnd() && bytes_[pos_] != '\n') {
            h.comment += static_cast<char>(bytes_[pos_++]);
        }
    }
    if (AtEnd() || bytes_[pos_] != '\n') {
        Error(pos_, "stream header does not end with a line feed");
        return false;
    }
    ++pos_;
    // Counts from the binding character up to and including the line feed.
    h.length = pos_ - h.offset;
    out_.hasHeader = true;
    return true;
}

// Reads the value behind a tag that has already been consumed. Elements are stored as raw bits in
// 32 bits without sign extension; Value::Int and Value::Real interpret them later by type. On
// false, stop_ is set and ParseBody returns, because the start of the next token is not known.
bool Parser::ReadValue(const TagRow& row, std::size_t offset, Value& value) {
    value.tag = row.tag;
    value.type = row.type;
    value.shape = row.shape;
    std::size_t count = ShapeCount(row.shape);
    if (row.shape == Shape::Array) {
        if (!Need(1, "an array count")) {
            return false;
        }
        // Kept in the value so that Encode can write the count in the same width. An array of five
        // bytes may be counted by a ubyte or by a uint16.
        value.countTag = U8();
        if (value.countTag == tg::UByte) {
            if (!Need(1, "an array count")) {
                return false;
            }
            count = U8();
        } else if (value.countTag == tg::UInt16) {
            if (!Need(2, "an array count")) {
                return false;
            }
            count = LE(2);
        } else {
            Error(offset, "array count is not a ubyte or uint16 value");
            stop_ = true;
            return false;
        }
    }
    std::size_t size = ElementSize(row.type);
    // Tested before the resize, so memory is not reserved for elements the input does not contain.
    // The count is at most 65535, so the product stays small.
    if (!Need(count * size, TypeName(row.tag))) {
        return false;
    }
    value.raw.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        value.raw[i] = LE(size);
    }
    return true;
}

// Expects the position to be on the data tag itself, which it reads to choose a four-byte or
// one-byte length. If the input ends early, hasData stays unset and stop_ is set, and the
// operation is still checked and recorded by ParseBody.
void Parser::ReadData(Operation& operation) {
    operation.dataOffset = pos_;
    operation.dataTag = U8();
    std::size_t length = 0;
    if (operation.dataTag == tg::EmbeddedData) {
        if (!Need(4, "an embedded data length")) {
            return;
        }
        length = LE(4);
    } else {
        if (!Need(1, "an embedded data length")) {
            return;
        }
        length = U8();
    }
    if (!Need(length, "embedded data")) {
        return;
    }
    operation.hasData = true;
    // Copies the bytes, so the decoded operation does not depend on the input buffer afterwards.
    operation.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                          bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + length));
    pos_ += length;
}

void Parser::ParseBody() {
    std::optional<Attribute> pending;
    std::vector<Attribute> attributes;
    while (!AtEnd() && !stop_) {
        if (options_.checkStructure && level_ == Level::Ended) {
            break;
        }
        std::size_t offset = pos_;
        std::uint8_t b = U8();
        if (const TagRow* row = FindTag(b)) {
            if (pending) {
                Error(pending->offset, "value is not followed by an attribute id");
            }
            Attribute a;
            a.offset = offset;
            if (!ReadValue(*row, offset, a.value)) {
                return;
            }
            pending = std::move(a);
            continue;
        }
        if (b == tg::AttrUByte || b == tg::AttrUInt16) {
            std::size_t n = b == tg::AttrUByte ? 1 : 2;
            if (!Need(n, "an attribute id")) {
                return;
            }
            std::uint16_t id = static_cast<std::uint16_t>(LE(n));
            if (!pending) {
                Error(offset, AttrText(id) + " has no value");
                continue;
            }
            for (const Attribute& a : attributes) {
                if (a.id == id) {
                    Error(offset, AttrText(id) + " given twice");
                }
            }
            pending->id = id;
            pending->idTag = b;
            attributes.push_back(std::move(*pending));
            pending.reset();
            continue;
        }
        if (b == tg::EmbeddedData || b == tg::EmbeddedDataByte) {
            Error(offset, "embedded data does not follow an operator that reads data");
            --pos_;
            Operation ignored;
            ReadData(ignored);
            continue;
        }
        if (b >= 0x41 && b <= 0xBF) {
            if (pending) {
                Error(pending->offset, "value before " + OpText(b) + " has no attribute id");
                pending.reset();
            }
            Operation operation;
            operation.op = b;
            operation.offset = offset;
            operation.attributes = std::move(attributes);
            attributes.clear();
            const OperatorInfo* info = FindOperator(b);
            if (info == nullptr) {
                Error(offset, OpText(b) + " is not an operator this decoder knows");
            }
            bool takesData = info != nullptr &&
                             (info->data == DataRule::Required || info->data == DataRule::Optional ||
                              (info->data == DataRule::WithPoints && operation.Find(at::NumberOfPoints) != nullptr));
            if (takesData && !AtEnd() && (bytes_[pos_] == tg::EmbeddedData || bytes_[pos_] == tg::EmbeddedDataByte)) {
                ReadData(operation);
            }
            if (info != nullptr) {
                if (options_.checkSchema) {
                    CheckSchema(operation, *info);
                }
                if (options_.checkStructure) {
                    CheckStructure(operation, *info);
                }
            }
            out_.operations.push_back(std::move(operation));
            continue;
        }
        Error(offset, "byte " + Hex(b) + " is not a PCL XL token");
        stop_ = true;
    }
    if (pending) {
        Error(pending->offset, "value at the end has no attribute id");
    }
    if (!attributes.empty()) {
        Error(attributes.back().offset, "attributes at the end have no operator");
    }
    if (options_.checkStructure && !stop_) {
        FinishBody();
    }
}

void Parser::FinishBody() {
    if (level_ != Level::Ended) {
        Error(pos_, "stream ends before EndSession");
    }
}

// Compares one operator with its table row: unknown attributes, wrong data types, values outside
// an enumeration, then missing attributes and missing data. An attribute gets at most one of the
// first three errors, because each of those tests assumes the one before has passed.
void Parser::CheckSchema(const Operation& operation, const OperatorInfo& info) {
    for (const Attribute& a : operation.attributes) {
        if (!Lists(info.required, a.id) && !Lists(info.optional, a.id)) {
            Error(a.offset, AttrText(a.id) + " is not an attribute of " + info.name);
            continue;
        }
        // An attribute can be listed for an operator and yet have no row of its own; then there is
        // no type rule to apply.
        const AttributeInfo* ai = FindAttribute(a.id);
        if (ai == nullptr) {
            continue;
        }
        if ((ai->types & (std::uint64_t{1} << (a.value.tag - 0xC0))) == 0) {
            Error(a.offset, std::string(ai->name) + " as " + TypeName(a.value.tag) + " is not allowed");
            continue;
        }
        // The bound of 64 comes first because shifting by 64 or more is undefined. With the mask
        // 15 for values 0 to 3, value 4 tests bit 16, finds it clear and is reported.
        if (ai->values != 0 && a.value.shape == Shape::Scalar &&
            (a.value.raw[0] >= 64 || (ai->values & (std::uint64_t{1} << a.value.raw[0])) == 0)) {
            Error(a.offset, std::string(ai->name) + " value " + std::to_string(a.value.raw[0]) + " is out of range");
        }
    }
    // Absent attributes are reported at the operator's offset, as they have none of their own. The
    // zeros are the unused places of the list.
    for (std::uint8_t id : info.required) {
        if (id != 0 && operation.Find(id) == nullptr) {
            Error(operation.offset, std::string(info.name) + " lacks " + AttrText(id));
        }
    }
    if (info.data == DataRule::Required && !operation.hasData) {
        Error(operation.offset, std::string(info.name) + " is not followed by its embedded data");
    }
    // Run even after errors above, so the rules below cannot assume that the required attributes
    // are present or have the right type.
    CheckCombinations(operation);
}

// Rules that tie attributes of one operator together.
void Parser::CheckCombinations(const Operation& o) {
    auto has = [&](std::uint16_t id) { return o.Find(id) != nullptr; };
    auto count = [&](std::initializer_list<std::uint16_t> ids) {
        int n = 0;
        for (std::uint16_t id : ids) {
            n += has(id) ? 1 : 0;
        }
        return n;
    };
    const std::string name = OpText(o.op);
    switch (o.op) {
        case ops::BeginPage:
            if (count({at::MediaSize, at::CustomMediaSize}) != 1) {
                Error(o.offset, "BeginPage needs MediaSize or CustomMediaSize, not both");
            }
            if (has(at::CustomMediaSize) != has(at::CustomMediaSizeUnits)) {
                Error(o.offset, "CustomMediaSize and CustomMediaSizeUnits go together");
            }
            break;
        case ops::SetBrushSource:
        case ops::SetPenSource:
            if (count({at::RGBColor, at::GrayLevel, at::NullBrush, at::NullPen, at::PatternSelectID,
                       at::PrimaryArray}) != 1) {
                Error(o.offset, name + " needs exactly one colour source");
            }
            if (const Value* rgb = o.Get(at::RGBColor); rgb != nullptr && rgb->size() != 3) {
                Error(o.offset, "RGBColor needs three components");
            }
            break;
        case ops::SetColorSpace:
            if (has(at::PaletteDepth) != has(at::PaletteData)) {
                Error(o.offset, "PaletteDepth and PaletteData go together");
            }
            break;
        case ops::SetLineDash:
            if (count({at::LineDashStyle, at::SolidLine}) != 1) {
                Error(o.offset, "SetLineDash needs LineDashStyle or SolidLine, not both");
            }
            if (has(at::DashOffset) && !has(at::LineDashStyle)) {
                Error(o.offset, "DashOffset without LineDashStyle");
            }
            break;
        case ops::SetPageScale:
            if (has(at::PageScale) == (has(at::Measure) || has(at::UnitsPerMeasure)) ||
                has(at::Measure) != has(at::UnitsPerMeasure)) {
                Error(o.offset, "SetPageScale needs PageScale, or Measure with UnitsPerMeasure");
            }
            break;
        case ops::LinePath:
        case ops::LineRelPath:
        case ops::BezierPath:
        case ops::BezierRelPath: {
            const bool curves = o.op == ops::BezierPath || o.op == ops::BezierRelPath;
            bool points = has(at::NumberOfPoints) || has(at::PointType);
            bool single = curves ? count({at::ControlPoint1, at::ControlPoint2, at::EndPoint}) == 3 : has(at::EndPoint);
            bool anySingle = has(at::ControlPoint1) || has(at::ControlPoint2) || has(at::EndPoint);
            if (points) {
                if (!has(at::NumberOfPoints) || !has(at::PointType) || anySingle) {
                    Error(o.offset, name + " needs NumberOfPoints with PointType and nothing else");
                } else if (!o.hasData) {
                    Error(o.offset, name + " is not followed by its points");
                } else {
                    std::int64_t n = o.Get(at::NumberOfPoints)->Int(0);
                    std::int64_t type = o.Get(at::PointType)->Int(0);
                    std::size_t coordinate = type <= en::PointType::eSByte ? 1 : 2;
                    if (curves && n % 3 != 0) {
                        Error(o.offset, name + " point count is not a multiple of three");
                    }
                    if (o.data.size() != static_cast<std::size_t>(n) * 2 * coordinate) {
                        Error(o.dataOffset, name + " data holds " + std::to_string(o.data.size()) + " bytes for " +
                                                std::to_string(n) + " points");
                    }
                }
            } else if (!single) {
                Error(o.offset, name + " needs its end point (and control points) or a point list");
            }
            break;
        }
        case ops::Text: {
            const Value* text = o.Get(at::TextData);
            for (std::uint16_t id : {at::XSpacingData, at::YSpacingData}) {
                const Value* spacing = o.Get(id);
                if (text != nullptr && spacing != nullptr && spacing->size() != text->size()) {
                    Error(o.offset, AttrText(id) + " has " + std::to_string(spacing->size()) + " values for " +
                                        std::to_string(text->size()) + " characters");
                }
            }
            break;
        }
        case ops::BeginImage:
            if (count({at::DestinationSize, at::DestinationBox}) != 1) {
                Error(o.offset, "BeginImage needs DestinationSize or DestinationBox");
            }
            break;
        case ops::ReadImage:
        case ops::ReadRastPattern:
            if (const Value* length = o.Get(at::BlockByteLength);
                length != nullptr && o.hasData && length->Int(0) != static_cast<std::int64_t>(o.data.size())) {
                Error(o.dataOffset, "BlockByteLength " + std::to_string(length->Int(0)) + " but " +
                                        std::to_string(o.data.size()) + " data bytes");
            }
            break;
        case ops::ReadChar:
            if (const Value* size = o.Get(at::CharDataSize);
                size != nullptr && o.hasData && size->Int(0) != static_cast<std::int64_t>(o.data.size())) {
                Error(o.dataOffset, "CharDataSize " + std::to_string(size->Int(0)) + " but " +
                                        std::to_string(o.data.size()) + " data bytes");
            }
            break;
        case ops::ReadFontHeader:
            if (const Value* size = o.Get(at::FontHeaderLength);
                size != nullptr && o.hasData && size->Int(0) != static_cast<std::int64_t>(o.data.size())) {
                Error(o.dataOffset, "FontHeaderLength " + std::to_string(size->Int(0)) + " but " +
                                        std::to_string(o.data.size()) + " data bytes");
            }
            break;
        default:
            break;
    }
}

void Parser::CheckStructure(const Operation& o, const OperatorInfo& info) {
    const std::string name = info.name;
    auto wrongPlace = [&](const char* where) { Error(o.offset, name + " " + where); };
    if (group_ != Group::None) {
        CheckGroup(o);
        return;
    }
    switch (o.op) {
        case ops::BeginSession:
            if (level_ != Level::BeforeSession) {
                wrongPlace("inside a session");
            }
            level_ = Level::Session;
            return;
        case ops::OpenDataSource:
            if (level_ != Level::Session) {
                wrongPlace("outside a session or with a data source open");
            }
            if (const Value* org = o.Get(at::DataOrg);
                org != nullptr && org->Int(0) != en::DataOrg::eBinaryLowByteFirst) {
                Error(o.offset, "DataOrg does not match the low-byte-first binding");
            }
            level_ = Level::DataSource;
            return;
        case ops::CloseDataSource:
            if (level_ != Level::DataSource) {
                wrongPlace("without an open data source, or inside a page");
            }
            level_ = Level::Session;
            return;
        case ops::EndSession:
            if (level_ != Level::Session) {
                wrongPlace("with a data source or page still open");
            }
            level_ = Level::Ended;
            return;
        case ops::BeginPage:
            if (level_ != Level::DataSource) {
                wrongPlace("without an open data source, or inside a page");
            }
            ++out_.pages;
            level_ = Level::Page;
            gstack_.assign(1, GraphicsState{});
            return;
        case ops::EndPage:
            if (level_ != Level::Page) {
                wrongPlace("outside a page");
            }
            if (gstack_.size() > 1) {
                Error(o.offset, "page ends with " + std::to_string(gstack_.size() - 1) + " PushGS not popped");
            }
            level_ = Level::DataSource;
            pagePatterns_.clear();
            return;
        default:
            break;
    }
    if (info.scope == Scope::Page && level_ != Level::Page) {
        wrongPlace("outside a page");
        return;
    }
    if (info.scope == Scope::DataSource && level_ != Level::DataSource && level_ != Level::Page) {
        wrongPlace("without an open data source");
        return;
    }
    GraphicsState& gs = gstack_.back();
    switch (o.op) {
        case ops::PushGS:
            gstack_.push_back(gs);
            break;
        case ops::PopGS:
            if (gstack_.size() == 1) {
                Error(o.offset, "PopGS without PushGS");
            } else {
                gstack_.pop_back();
            }
            break;
        case ops::SetColorSpace:
            if (const Value* space = o.Get(at::ColorSpace)) {
                gs.colorSpace = static_cast<std::uint8_t>(space->Int(0));
            }
            gs.paletteEntries = 0;
            if (const Value* palette = o.Get(at::PaletteData)) {
                std::size_t components = gs.colorSpace == en::ColorSpace::eGray ? 1 : 3;
                std::size_t entries = palette->size() / components;
                if (palette->size() % components != 0 || (entries != 2 && entries != 16 && entries != 256)) {
                    Error(o.offset,
                          "palette of " + std::to_string(palette->size()) + " bytes is not 2, 16 or 256 entries");
                }
                gs.paletteEntries = entries;
            }
            break;
        case ops::SetBrushSource:
        case ops::SetPenSource:
            CheckPaint(o);
            break;
        case ops::BeginImage:
        case ops::BeginRastPattern: {
            std::int64_t depth = o.Get(at::ColorDepth) ? o.Get(at::ColorDepth)->Int(0) : 0;
            std::size_t bits = depth == en::ColorDepth::e1Bit ? 1 : depth == en::ColorDepth::e4Bit ? 4 : 8;
            bool indexed =
                o.Get(at::ColorMapping) && o.Get(at::ColorMapping)->Int(0) == en::ColorMapping::eIndexedPixel;
            if (indexed && gs.paletteEntries != (std::size_t{1} << bits)) {
                Error(o.offset, "indexed " + std::to_string(bits) + "-bit " + name + " with a palette of " +
                                    std::to_string(gs.paletteEntries) + " entries");
            }
            std::size_t components = gs.colorSpace == en::ColorSpace::eGray ? 1 : 3;
            image_ = ImageGroup{};
            image_.width = o.Get(at::SourceWidth) ? static_cast<std::size_t>(o.Get(at::SourceWidth)->Int(0)) : 0;
            image_.height = o.Get(at::SourceHeight) ? static_cast<std::size_t>(o.Get(at::SourceHeight)->Int(0)) : 0;
            image_.bitsPerPixel = indexed ? bits : bits * components;
            if (o.op == ops::BeginRastPattern) {
                image_.patternId = o.Get(at::PatternDefineID) ? o.Get(at::PatternDefineID)->Int(0) : 0;
                image_.persistence = o.Get(at::PatternPersistence) ? o.Get(at::PatternPersistence)->Int(0) : 0;
                group_ = Group::Pattern;
            } else {
                group_ = Group::Image;
            }
            break;
        }
        case ops::BeginFontHeader:
            fontName_ = o.Get(at::FontName) ? o.Get(at::FontName)->Bytes() : std::vector<std::uint8_t>{};
            group_ = Group::FontHeader;
            break;
        case ops::BeginChar:
            if (const Value* font = o.Get(at::FontName); font != nullptr && fonts_.count(font->Bytes()) == 0) {
                Error(o.offset, "BeginChar for a font whose header was not downloaded");
            }
            group_ = Group::Char;
            break;
        case ops::SetFont:
            // A font the stream downloaded must still be there; any other
            // must be one the printer has.
            if (const Value* font = o.Get(at::FontName);
                font != nullptr && !options_.residentFonts.empty() && fonts_.count(font->Bytes()) == 0) {
                const std::vector<std::uint8_t> bytes = font->Bytes();
                const std::string text(bytes.begin(), bytes.end());
                if (std::find(options_.residentFonts.begin(), options_.residentFonts.end(), text) ==
                    options_.residentFonts.end()) {
                    Error(o.offset, "SetFont of \"" + text + "\", neither downloaded nor resident");
                }
            }
            break;
        case ops::RemoveFont:
            if (const Value* font = o.Get(at::FontName)) {
                if (fonts_.erase(font->Bytes()) == 0) {
                    Error(o.offset, "RemoveFont of a font that was not downloaded");
                }
            }
            break;
        case ops::ReadImage:
        case ops::EndImage:
        case ops::ReadRastPattern:
        case ops::EndRastPattern:
        case ops::ReadFontHeader:
        case ops::EndFontHeader:
        case ops::ReadChar:
        case ops::EndChar:
            wrongPlace("outside its begin/end group");
            break;
        default:
            break;
    }
}

// Inside a group only the group's read and end operators may come.
void Parser::CheckGroup(const Operation& o) {
    std::uint8_t begin = 0;
    std::uint8_t read = 0;
    std::uint8_t end = 0;
    switch (group_) {
        case Group::Image:
            begin = ops::BeginImage;
            read = ops::ReadImage;
            end = ops::EndImage;
            break;
        case Group::Pattern:
            begin = ops::BeginRastPattern;
            read = ops::ReadRastPattern;
            end = ops::EndRastPattern;
            break;
        case Group::FontHeader:
            begin = ops::BeginFontHeader;
            read = ops::ReadFontHeader;
            end = ops::EndFontHeader;
            break;
        case Group::Char:
            begin = ops::BeginChar;
            read = ops::ReadChar;
            end = ops::EndChar;
            break;
        case Group::None:
            return;
    }
    if (o.op == read) {
        if (group_ == Group::Image || group_ == Group::Pattern) {
            CheckImageData(o);
        }
        return;
    }
    // A stray operator is reported and otherwise ignored. The group stays open, so its own read
    // and end operators are still accepted.
    if (o.op != end) {
        Error(o.offset, OpText(o.op) + " inside an unfinished " + OpText(begin) + " group");
        return;
    }
    // A pattern must have received all its lines. It is then registered even if it was short, so
    // that selecting it later does not cause a second error. Any persistence other than
    // eSessionPattern puts it into the page set.
    if (group_ == Group::Pattern) {
        if (image_.nextLine != image_.height) {
            Error(o.offset, "pattern ends after " + std::to_string(image_.nextLine) + " of " +
                                std::to_string(image_.height) + " lines");
        }
        (image_.persistence == en::PatternPersistence::eSessionPattern ? sessionPatterns_ : pagePatterns_)
            .insert(image_.patternId);
    }
    if (group_ == Group::FontHeader) {
        fonts_.insert(fontName_);
    }
    group_ = Group::None;
}

// Block lines in order, and the data size that the block's geometry gives.
void Parser::CheckImageData(const Operation& o) {
    const Value* start = o.Get(at::StartLine);
    const Value* height = o.Get(at::BlockHeight);
    const Value* mode = o.Get(at::CompressMode);
    // Without these attributes and the data there is nothing to compare, and their absence is
    // reported by CheckSchema.
    if (start == nullptr || height == nullptr || mode == nullptr || !o.hasData) {
        return;
    }
    std::size_t first = static_cast<std::size_t>(start->Int(0));
    std::size_t lines = static_cast<std::size_t>(height->Int(0));
    if (first != image_.nextLine || first + lines > image_.height) {
        Error(o.offset, "block of lines " + std::to_string(first) + ".." + std::to_string(first + lines) +
                            " does not continue an image of " + std::to_string(image_.height) + " lines at line " +
                            std::to_string(image_.nextLine));
    }
    // Taken from the block even when it was out of place, so that blocks following it in order do
    // not repeat the error.
    image_.nextLine = first + lines;
    // Rows are padded to a multiple of four bytes when the attribute is not given.
    std::size_t pad = o.Get(at::PadBytesMultiple) ? static_cast<std::size_t>(o.Get(at::PadBytesMultiple)->Int(0)) : 4;
    // Avoids a division by zero below. The value 0 is reported by the enumeration check, but that
    // does not stop this method from running.
    if (pad == 0) {
        return;
    }
    // Bits are rounded up to whole bytes, then to the padding. Ten 1-bit pixels take (10 + 7) / 8
    // = 2 bytes, padded to 4; ten RGB pixels of 24 bits take 30, padded to 32, so five lines need
    // 160 bytes.
    std::size_t row = (image_.width * image_.bitsPerPixel + 7) / 8;
    row = (row + pad - 1) / pad * pad;
    std::size_t expected = row * lines;
    std::size_t actual = 0;
    if (mode->Int(0) == en::CompressMode::eNoCompression) {
        actual = o.data.size();
    } else if (mode->Int(0) == en::CompressMode::eRLECompression) {
        if (!UnpackRuns(o.data, actual)) {
            Error(o.dataOffset, "run-length data ends inside a run");
            return;
        }
    } else {
        // For other compression modes the unpacked size is not computed, so only the line order
        // has been checked.
        return;
    }
    if (actual != expected) {
        Error(o.dataOffset, "block holds " + std::to_string(actual) + " bytes of pixels where " +
                                std::to_string(lines) + " lines of " + std::to_string(row) + " bytes need " +
                                std::to_string(expected));
    }
}

// Compares the colour source of a brush or pen with the current colour space. Grey levels need
// eGray, while RGB colours are accepted in every space but eGray.
void Parser::CheckPaint(const Operation& o) {
    const GraphicsState& gs = gstack_.back();
    if (o.Get(at::GrayLevel) != nullptr && gs.colorSpace != en::ColorSpace::eGray) {
        Error(o.offset, "GrayLevel outside the grey colour space");
    }
    if (o.Get(at::RGBColor) != nullptr && gs.colorSpace == en::ColorSpace::eGray) {
        Error(o.offset, "RGBColor in the grey colour space");
    }
    if (const Value* id = o.Get(at::PatternSelectID)) {
        // The pattern's id must be in one of the two sets. An unfinished pattern is in neither,
        // because it is added by EndRastPattern.
        if (sessionPatterns_.count(id->Int(0)) == 0 && pagePatterns_.count(id->Int(0)) == 0) {
            Error(o.offset, "PatternSelectID " + std::to_string(id->Int(0)) + " names no defined pattern");
        }
    }
}

// Runs only after EndSession, with the position on the byte behind it. The exit sequence must come
// immediately; after it PJL lines and further exit sequences may follow in any order until the
// input ends.
void Parser::ParseTrailer() {
    if (AtEnd()) {
        Error(pos_, "job does not end with the universal exit");
        return;
    }
    if (!ParseUel()) {
        return;
    }
    // A closing PJL part may follow the exit.
    while (!AtEnd()) {
        if (StartsWith(kUel)) {
            pos_ += kUelLength;
            continue;
        }
        const std::uint8_t* end =
            static_cast<const std::uint8_t*>(std::memchr(bytes_.data() + pos_, '\n', bytes_.size() - pos_));
        // A last PJL line without a line feed is refused too, just as in ParsePjl.
        if (!StartsWith("@PJL") || end == nullptr) {
            Error(pos_, "bytes after the universal exit are not PJL lines");
            return;
        }
        pos_ = static_cast<std::size_t>(end - bytes_.data()) + 1;
    }
}

}  // namespace

// Gives integers and reals alike as double, which holds the 32-bit integers and the floats
// exactly.
double Value::Number(std::size_t i) const {
    if (type == ElementType::Real32) {
        return Real(i);
    }
    return static_cast<double>(Int(i));
}

// Interprets the raw bits by type. The index is checked by at(), which throws std::out_of_range,
// for instance for element 0 of an empty array.
std::int64_t Value::Int(std::size_t i) const {
    std::uint32_t bits = raw.at(i);
    switch (type) {
        case ElementType::SInt16:
            // Narrowing to 16 bits first brings the sign back: the stored 0xFFFE becomes -2 and
            // not 65534.
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
        case ElementType::SInt32:
            return static_cast<std::int32_t>(bits);
        case ElementType::Real32: {
            float f = Real(i);
            // Cuts off the fraction, so 2.9 gives 2. Infinities, NaN and sizes beyond the range of
            // a 64-bit integer give 0, as converting them would be undefined.
            return std::isfinite(f) && std::fabs(f) < 9.0e18f ? static_cast<std::int64_t>(f) : 0;
        }
        default:
            return bits;
    }
}

// Int calls Real just for Real32 and Real calls Int just for the other types, so the two cannot
// call each other endlessly. Integers above 2^24 may lose low digits in the float.
float Value::Real(std::size_t i) const {
    if (type == ElementType::Real32) {
        return std::bit_cast<float>(raw.at(i));
    }
    return static_cast<float>(Int(i));
}

// Keeps the low 8 bits of each element, so it returns one byte per element whatever the element
// size. Font names are compared in this form.
std::vector<std::uint8_t> Value::Bytes() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(raw.size());
    for (std::uint32_t v : raw) {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// Returns the first attribute with the id, or null. The pointer leads into the operation's own
// list and is valid only while that list is unchanged.
const Attribute* Operation::Find(std::uint16_t id) const {
    for (const Attribute& a : attributes) {
        if (a.id == id) {
            return &a;
        }
    }
    return nullptr;
}

const Value* Operation::Get(std::uint16_t id) const {
    const Attribute* a = Find(id);
    return a != nullptr ? &a->value : nullptr;
}

// One line per diagnostic in the order found; an empty string means there were none.
std::string Decoded::Report() const {
    std::ostringstream out;
    for (const Diagnostic& d : errors) {
        out << "offset " << d.offset << ": " << d.message << "\n";
    }
    return out.str();
}

// Just the operator bytes in stream order, for comparing a whole sequence at once.
std::vector<std::uint8_t> Decoded::Operators() const {
    std::vector<std::uint8_t> tags;
    for (const Operation& o : operations) {
        tags.push_back(o.op);
    }
    return tags;
}

Decoded DecodeJob(std::span<const std::uint8_t> bytes, DecodeOptions options) {
    // Only the nesting tells where the stream ends and the trailer begins.
    options.checkStructure = true;
    Decoded out;
    Parser parser(bytes, options, out);
    // Each step needs the position left by the one before, and the short-circuit ends at the first
    // failure. The result then holds that error and whatever was read up to it.
    if (!parser.ParseUel() || !parser.ParsePjl() || !parser.ParseHeader()) {
        return out;
    }
    parser.ParseBody();
    // If the body stopped before EndSession, the bytes at the position are not a trailer and the
    // cause has already been reported.
    if (parser.Ended()) {
        parser.ParseTrailer();
    }
    return out;
}

// For input that begins with the stream header. The caller's options are used as given, unlike in
// DecodeJob.
Decoded DecodeStream(std::span<const std::uint8_t> bytes, DecodeOptions options) {
    Decoded out;
    Parser parser(bytes, options, out);
    if (!parser.ParseHeader()) {
        return out;
    }
    parser.ParseBody();
    // Left-over bytes are reported only if nothing else was wrong, because after another error the
    // position may simply be where decoding stopped.
    if (options.checkStructure && out.errors.empty() && !parser.AtEnd()) {
        out.errors.push_back({parser.Position(), "bytes after EndSession"});
    }
    return out;
}

// For input without a header, taken to be low byte first. With the structure check on it must
// still begin with BeginSession and run to EndSession, since the parser starts before the session.
Decoded DecodeBody(std::span<const std::uint8_t> bytes, DecodeOptions options) {
    Decoded out;
    Parser parser(bytes, options, out);
    parser.ParseBody();
    if (options.checkStructure && out.errors.empty() && !parser.AtEnd()) {
        out.errors.push_back({parser.Position(), "bytes after EndSession"});
    }
    return out;
}

// The reverse of ParseBody: for each attribute the value and then its id, then the operator and
// its data. The stored tags decide the widths, so a body decoded without errors comes out with the
// same bytes. No header or PJL is written.
std::vector<std::uint8_t> Encode(const std::vector<Operation>& operations) {
    std::vector<std::uint8_t> out;
    // Writes the low n bytes of v, lowest first, so put(300, 2) gives 2C 01. Higher bytes are
    // dropped without notice.
    auto put = [&](std::uint32_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    for (const Operation& o : operations) {
        for (const Attribute& a : o.attributes) {
            out.push_back(a.value.tag);
            if (a.value.shape == Shape::Array) {
                out.push_back(a.value.countTag);
                // The count tag must be wide enough for the array. With a ubyte count, 300
                // elements would be announced as 44. The same care is needed for the data length
                // below.
                put(static_cast<std::uint32_t>(a.value.size()), a.value.countTag == tg::UByte ? 1 : 2);
            }
            for (std::uint32_t v : a.value.raw) {
                put(v, ElementSize(a.value.type));
            }
            out.push_back(a.idTag);
            put(a.id, a.idTag == tg::AttrUByte ? 1 : 2);
        }
        out.push_back(o.op);
        if (o.hasData) {
            out.push_back(o.dataTag);
            put(static_cast<std::uint32_t>(o.data.size()), o.dataTag == tg::EmbeddedData ? 4 : 1);
            out.insert(out.end(), o.data.begin(), o.data.end());
        }
    }
    return out;
}

// Null for an operator without a row, which OpText turns into hex text. The string is a literal
// from the table and must not be freed.
const char* OperatorName(std::uint8_t op) {
    const OperatorInfo* info = FindOperator(op);
    return info != nullptr ? info->name : nullptr;
}

const char* AttributeName(std::uint16_t id) {
    const AttributeInfo* info = FindAttribute(id);
    return info != nullptr ? info->name : nullptr;
}

}  // namespace xlcheck
