// The wire values of the PCL XL stream: data-type tags, operator tags,
// attribute ids and the enumerated attribute values, by their published
// names. The encoder and the test-side decoder both read them from here, so
// the two can never disagree about a byte. Every value is spelled out; none
// depends on declaration order.
#pragma once

#include "platform/types.h"

namespace vdra::pclxl {

// Data-type tags. The payload of every multi-byte number follows least
// significant byte first.
namespace tag {
// The low three bits name the number type and the rest the shape: single values start at 0xC0,
// arrays at 0xC8, pairs at 0xD0 and boxes at 0xE0. SInt16 is type 3, so its tags are 0xC3, 0xCB,
// 0xD3 and 0xE3.
inline constexpr BYTE UByte = 0xC0;
inline constexpr BYTE UInt16 = 0xC1;
inline constexpr BYTE UInt32 = 0xC2;
inline constexpr BYTE SInt16 = 0xC3;
inline constexpr BYTE SInt32 = 0xC4;
inline constexpr BYTE Real32 = 0xC5;
// An array tag is followed by the element count, itself a tagged UByte or UInt16 number, and then
// by the bare elements. The three bytes 0A 0B 0C can go out as C8 C0 03 0A 0B 0C.
inline constexpr BYTE UByteArray = 0xC8;
inline constexpr BYTE UInt16Array = 0xC9;
inline constexpr BYTE UInt32Array = 0xCA;
inline constexpr BYTE SInt16Array = 0xCB;
inline constexpr BYTE SInt32Array = 0xCC;
inline constexpr BYTE Real32Array = 0xCD;
inline constexpr BYTE UByteXY = 0xD0;
// One tag covers both coordinates, x before y: the pair (1, 2) is D1 01 00 02 00.
inline constexpr BYTE UInt16XY = 0xD1;
inline constexpr BYTE UInt32XY = 0xD2;
inline constexpr BYTE SInt16XY = 0xD3;
inline constexpr BYTE SInt32XY = 0xD4;
inline constexpr BYTE Real32XY = 0xD5;
inline constexpr BYTE UByteBox = 0xE0;
inline constexpr BYTE UInt16Box = 0xE1;
inline constexpr BYTE UInt32Box = 0xE2;
inline constexpr BYTE SInt16Box = 0xE3;
inline constexpr BYTE SInt32Box = 0xE4;
inline constexpr BYTE Real32Box = 0xE5;
// An attribute id of one byte or of two bytes.
inline constexpr BYTE AttrUByte = 0xF8;
inline constexpr BYTE AttrUInt16 = 0xF9;
// Embedded data with a four-byte or a one-byte length.
inline constexpr BYTE EmbeddedData = 0xFA;
// The one-byte length reaches 255, so 255 bytes can start with FB FF, while 256 bytes need FA 00
// 01 00 00.
inline constexpr BYTE EmbeddedDataByte = 0xFB;
}  // namespace tag

// Operator tags of the whole language, class 3.0.
namespace op {
inline constexpr BYTE BeginSession = 0x41;
inline constexpr BYTE EndSession = 0x42;
inline constexpr BYTE BeginPage = 0x43;
inline constexpr BYTE EndPage = 0x44;
inline constexpr BYTE VendorUnique = 0x46;
inline constexpr BYTE Comment = 0x47;
inline constexpr BYTE OpenDataSource = 0x48;
inline constexpr BYTE CloseDataSource = 0x49;
inline constexpr BYTE EchoComment = 0x4A;
inline constexpr BYTE Query = 0x4B;
inline constexpr BYTE Diagnostic3 = 0x4C;
inline constexpr BYTE BeginFontHeader = 0x4F;
inline constexpr BYTE ReadFontHeader = 0x50;
inline constexpr BYTE EndFontHeader = 0x51;
inline constexpr BYTE BeginChar = 0x52;
inline constexpr BYTE ReadChar = 0x53;
inline constexpr BYTE EndChar = 0x54;
inline constexpr BYTE RemoveFont = 0x55;
inline constexpr BYTE SetCharAttributes = 0x56;
inline constexpr BYTE SetDefaultGS = 0x57;
inline constexpr BYTE SetColorTreatment = 0x58;
inline constexpr BYTE BeginStream = 0x5B;
inline constexpr BYTE ReadStream = 0x5C;
inline constexpr BYTE EndStream = 0x5D;
inline constexpr BYTE ExecStream = 0x5E;
inline constexpr BYTE RemoveStream = 0x5F;
inline constexpr BYTE PopGS = 0x60;
inline constexpr BYTE PushGS = 0x61;
inline constexpr BYTE SetClipReplace = 0x62;
inline constexpr BYTE SetBrushSource = 0x63;
inline constexpr BYTE SetCharAngle = 0x64;
inline constexpr BYTE SetCharScale = 0x65;
inline constexpr BYTE SetCharShear = 0x66;
inline constexpr BYTE SetClipIntersect = 0x67;
inline constexpr BYTE SetClipRectangle = 0x68;
inline constexpr BYTE SetClipToPage = 0x69;
inline constexpr BYTE SetColorSpace = 0x6A;
inline constexpr BYTE SetCursor = 0x6B;
inline constexpr BYTE SetCursorRel = 0x6C;
inline constexpr BYTE SetHalftoneMethod = 0x6D;
inline constexpr BYTE SetFillMode = 0x6E;
inline constexpr BYTE SetFont = 0x6F;
inline constexpr BYTE SetLineDash = 0x70;
inline constexpr BYTE SetLineCap = 0x71;
inline constexpr BYTE SetLineJoin = 0x72;
inline constexpr BYTE SetMiterLimit = 0x73;
inline constexpr BYTE SetPageDefaultCTM = 0x74;
inline constexpr BYTE SetPageOrigin = 0x75;
inline constexpr BYTE SetPageRotation = 0x76;
inline constexpr BYTE SetPageScale = 0x77;
inline constexpr BYTE SetPaintTxMode = 0x78;
inline constexpr BYTE SetPenSource = 0x79;
inline constexpr BYTE SetPenWidth = 0x7A;
inline constexpr BYTE SetROP = 0x7B;
inline constexpr BYTE SetSourceTxMode = 0x7C;
inline constexpr BYTE SetCharBoldValue = 0x7D;
inline constexpr BYTE SetNeutralAxis = 0x7E;
inline constexpr BYTE SetClipMode = 0x7F;
inline constexpr BYTE SetPathToClip = 0x80;
inline constexpr BYTE SetCharSubMode = 0x81;
inline constexpr BYTE BeginUserDefinedLineCap = 0x82;
inline constexpr BYTE EndUserDefinedLineCap = 0x83;
inline constexpr BYTE CloseSubPath = 0x84;
inline constexpr BYTE NewPath = 0x85;
inline constexpr BYTE PaintPath = 0x86;
inline constexpr BYTE ArcPath = 0x91;
inline constexpr BYTE SetColorTrapping = 0x92;
inline constexpr BYTE BezierPath = 0x93;
inline constexpr BYTE SetAdaptiveHalftoning = 0x94;
inline constexpr BYTE BezierRelPath = 0x95;
inline constexpr BYTE Chord = 0x96;
inline constexpr BYTE ChordPath = 0x97;
inline constexpr BYTE Ellipse = 0x98;
inline constexpr BYTE EllipsePath = 0x99;
inline constexpr BYTE LinePath = 0x9B;
inline constexpr BYTE LineRelPath = 0x9D;
inline constexpr BYTE Pie = 0x9E;
inline constexpr BYTE PiePath = 0x9F;
inline constexpr BYTE Rectangle = 0xA0;
inline constexpr BYTE RectanglePath = 0xA1;
inline constexpr BYTE RoundRectangle = 0xA2;
inline constexpr BYTE RoundRectanglePath = 0xA3;
inline constexpr BYTE Text = 0xA8;
inline constexpr BYTE TextPath = 0xA9;
inline constexpr BYTE BeginImage = 0xB0;
inline constexpr BYTE ReadImage = 0xB1;
inline constexpr BYTE EndImage = 0xB2;
inline constexpr BYTE BeginRastPattern = 0xB3;
inline constexpr BYTE ReadRastPattern = 0xB4;
inline constexpr BYTE EndRastPattern = 0xB5;
inline constexpr BYTE BeginScan = 0xB6;
inline constexpr BYTE EndScan = 0xB8;
inline constexpr BYTE ScanLineRel = 0xB9;
inline constexpr BYTE PassThrough = 0xBF;
}  // namespace op

// Attribute ids of the whole language, class 3.0.
namespace attr {
inline constexpr BYTE PaletteDepth = 0x02;
inline constexpr BYTE ColorSpace = 0x03;
inline constexpr BYTE NullBrush = 0x04;
inline constexpr BYTE NullPen = 0x05;
inline constexpr BYTE PaletteData = 0x06;
inline constexpr BYTE PatternSelectID = 0x08;
inline constexpr BYTE GrayLevel = 0x09;
inline constexpr BYTE RGBColor = 0x0B;
inline constexpr BYTE PatternOrigin = 0x0C;
inline constexpr BYTE NewDestinationSize = 0x0D;
inline constexpr BYTE PrimaryArray = 0x0E;
inline constexpr BYTE PrimaryDepth = 0x0F;
inline constexpr BYTE ColorimetricColorSpace = 0x11;
inline constexpr BYTE XYChromaticities = 0x12;
inline constexpr BYTE WhitePointReference = 0x13;
inline constexpr BYTE CRGBMinMax = 0x14;
inline constexpr BYTE GammaGain = 0x15;
inline constexpr BYTE AllObjectTypes = 0x1D;
inline constexpr BYTE TextObjects = 0x1E;
inline constexpr BYTE VectorObjects = 0x1F;
inline constexpr BYTE RasterObjects = 0x20;
inline constexpr BYTE DeviceMatrix = 0x21;
inline constexpr BYTE DitherMatrixDataType = 0x22;
inline constexpr BYTE DitherOrigin = 0x23;
inline constexpr BYTE MediaDestination = 0x24;
inline constexpr BYTE MediaSize = 0x25;
inline constexpr BYTE MediaSource = 0x26;
inline constexpr BYTE MediaType = 0x27;
inline constexpr BYTE Orientation = 0x28;
inline constexpr BYTE PageAngle = 0x29;
inline constexpr BYTE PageOrigin = 0x2A;
inline constexpr BYTE PageScale = 0x2B;
inline constexpr BYTE ROP3 = 0x2C;
inline constexpr BYTE TxMode = 0x2D;
inline constexpr BYTE CustomMediaSize = 0x2F;
inline constexpr BYTE CustomMediaSizeUnits = 0x30;
inline constexpr BYTE PageCopies = 0x31;
inline constexpr BYTE DitherMatrixSize = 0x32;
inline constexpr BYTE DitherMatrixDepth = 0x33;
inline constexpr BYTE SimplexPageMode = 0x34;
inline constexpr BYTE DuplexPageMode = 0x35;
inline constexpr BYTE DuplexPageSide = 0x36;
inline constexpr BYTE ArcDirection = 0x41;
inline constexpr BYTE BoundingBox = 0x42;
inline constexpr BYTE DashOffset = 0x43;
inline constexpr BYTE EllipseDimension = 0x44;
inline constexpr BYTE EndPoint = 0x45;
inline constexpr BYTE FillMode = 0x46;
inline constexpr BYTE LineCapStyle = 0x47;
inline constexpr BYTE LineJoinStyle = 0x48;
inline constexpr BYTE MiterLength = 0x49;
inline constexpr BYTE LineDashStyle = 0x4A;
inline constexpr BYTE PenWidth = 0x4B;
inline constexpr BYTE Point = 0x4C;
inline constexpr BYTE NumberOfPoints = 0x4D;
inline constexpr BYTE SolidLine = 0x4E;
inline constexpr BYTE StartPoint = 0x4F;
inline constexpr BYTE PointType = 0x50;
inline constexpr BYTE ControlPoint1 = 0x51;
inline constexpr BYTE ControlPoint2 = 0x52;
inline constexpr BYTE ClipRegion = 0x53;
inline constexpr BYTE ClipMode = 0x54;
inline constexpr BYTE ColorDepthArray = 0x61;
inline constexpr BYTE ColorDepth = 0x62;
inline constexpr BYTE BlockHeight = 0x63;
inline constexpr BYTE ColorMapping = 0x64;
inline constexpr BYTE CompressMode = 0x65;
inline constexpr BYTE DestinationBox = 0x66;
inline constexpr BYTE DestinationSize = 0x67;
inline constexpr BYTE PatternPersistence = 0x68;
inline constexpr BYTE PatternDefineID = 0x69;
inline constexpr BYTE SourceHeight = 0x6B;
inline constexpr BYTE SourceWidth = 0x6C;
inline constexpr BYTE StartLine = 0x6D;
inline constexpr BYTE PadBytesMultiple = 0x6E;
inline constexpr BYTE BlockByteLength = 0x6F;
inline constexpr BYTE YStart = 0x70;
inline constexpr BYTE XStart = 0x71;
inline constexpr BYTE XEnd = 0x72;
inline constexpr BYTE NumberOfScanLines = 0x73;
inline constexpr BYTE ColorTreatment = 0x78;
inline constexpr BYTE CommentData = 0x81;
inline constexpr BYTE DataOrg = 0x82;
inline constexpr BYTE Measure = 0x86;
inline constexpr BYTE SourceType = 0x88;
inline constexpr BYTE UnitsPerMeasure = 0x89;
inline constexpr BYTE QueryKey = 0x8A;
inline constexpr BYTE StreamName = 0x8B;
inline constexpr BYTE StreamDataLength = 0x8C;
inline constexpr BYTE ErrorReport = 0x8F;
inline constexpr BYTE IOReadTimeOut = 0x90;
inline constexpr BYTE VUExtension = 0x91;
inline constexpr BYTE VUDataLength = 0x92;
inline constexpr BYTE VUAttr1 = 0x93;
inline constexpr BYTE VUAttr2 = 0x94;
inline constexpr BYTE VUAttr3 = 0x95;
inline constexpr BYTE VUAttr4 = 0x96;
inline constexpr BYTE VUAttr5 = 0x97;
inline constexpr BYTE VUAttr6 = 0x98;
inline constexpr BYTE VUAttr7 = 0x99;
inline constexpr BYTE VUAttr8 = 0x9A;
inline constexpr BYTE VUAttr9 = 0x9B;
inline constexpr BYTE VUAttr10 = 0x9C;
inline constexpr BYTE VUAttr11 = 0x9D;
inline constexpr BYTE PassThroughCommand = 0x9E;
inline constexpr BYTE PassThroughArray = 0x9F;
inline constexpr BYTE Diagnostics = 0xA0;
inline constexpr BYTE CharAngle = 0xA1;
inline constexpr BYTE CharCode = 0xA2;
inline constexpr BYTE CharDataSize = 0xA3;
inline constexpr BYTE CharScale = 0xA4;
inline constexpr BYTE CharShear = 0xA5;
inline constexpr BYTE CharSize = 0xA6;
inline constexpr BYTE FontHeaderLength = 0xA7;
inline constexpr BYTE FontName = 0xA8;
inline constexpr BYTE FontFormat = 0xA9;
inline constexpr BYTE SymbolSet = 0xAA;
inline constexpr BYTE TextData = 0xAB;
inline constexpr BYTE CharSubModeArray = 0xAC;
inline constexpr BYTE WritingMode = 0xAD;
// The spacing arrays hold one element per character of TextData, so their counts must match it.
inline constexpr BYTE XSpacingData = 0xAF;
inline constexpr BYTE YSpacingData = 0xB0;
inline constexpr BYTE CharBoldValue = 0xB1;
}  // namespace attr

// Enumerated attribute values, grouped by the attribute that carries them.
namespace enums {
namespace ColorSpace {
inline constexpr BYTE eGray = 1;
inline constexpr BYTE eRGB = 2;
inline constexpr BYTE eSRGB = 6;
}  // namespace ColorSpace
// Also the values of PaletteDepth.
namespace ColorDepth {
// These are codes, not bit counts: a depth of 8 bits is sent as 2.
inline constexpr BYTE e1Bit = 0;
inline constexpr BYTE e4Bit = 1;
inline constexpr BYTE e8Bit = 2;
}  // namespace ColorDepth
namespace ColorMapping {
inline constexpr BYTE eDirectPixel = 0;
inline constexpr BYTE eIndexedPixel = 1;
}  // namespace ColorMapping
namespace CompressMode {
inline constexpr BYTE eNoCompression = 0;
inline constexpr BYTE eRLECompression = 1;
inline constexpr BYTE eJPEGCompression = 2;
inline constexpr BYTE eDeltaRowCompression = 3;
}  // namespace CompressMode
namespace ClipRegion {
inline constexpr BYTE eInterior = 0;
inline constexpr BYTE eExterior = 1;
}  // namespace ClipRegion
// Also the values of FillMode.
namespace ClipMode {
// GDI numbers its fill modes differently: ALTERNATE is 1 and WINDING is 2, so a GDI mode must be
// mapped and not passed on as it is.
inline constexpr BYTE eNonZeroWinding = 0;
inline constexpr BYTE eEvenOdd = 1;
}  // namespace ClipMode
namespace DataOrg {
inline constexpr BYTE eBinaryHighByteFirst = 0;
inline constexpr BYTE eBinaryLowByteFirst = 1;
}  // namespace DataOrg
namespace SourceType {
inline constexpr BYTE eDefaultDataSource = 0;
}  // namespace SourceType
namespace ErrorReport {
inline constexpr BYTE eNoReporting = 0;
inline constexpr BYTE eBackChannel = 1;
inline constexpr BYTE eErrorPage = 2;
// The two single choices combine as bits: eBackChannel | eErrorPage is 1 | 2 = 3.
inline constexpr BYTE eBackChAndErrPage = 3;
}  // namespace ErrorReport
// Also the values of CustomMediaSizeUnits.
namespace Measure {
// Together with UnitsPerMeasure this fixes the size of a user unit: 600 with eInch makes one unit
// 1/600 inch.
inline constexpr BYTE eInch = 0;
inline constexpr BYTE eMillimeter = 1;
inline constexpr BYTE eTenthsOfAMillimeter = 2;
}  // namespace Measure
namespace Orientation {
// Counting starts at 0, whereas DEVMODE has DMORIENT_PORTRAIT as 1 and DMORIENT_LANDSCAPE as 2, so
// that field cannot be copied straight across.
inline constexpr BYTE ePortraitOrientation = 0;
inline constexpr BYTE eLandscapeOrientation = 1;
inline constexpr BYTE eReversePortrait = 2;
inline constexpr BYTE eReverseLandscape = 3;
}  // namespace Orientation
namespace PatternPersistence {
// The value sets how long a defined pattern lives: a page pattern goes with its page, a session
// pattern with the session. A PatternSelectID is valid only within that span.
inline constexpr BYTE eTempPattern = 0;
inline constexpr BYTE ePagePattern = 1;
inline constexpr BYTE eSessionPattern = 2;
}  // namespace PatternPersistence
// The coordinate type of the points that follow a path operator as data.
namespace PointType {
// These are not the low bits of the data-type tags: eUInt16 is 2 here but tag::UInt16 ends in 1,
// and eSByte has no tag at all. Convert by name, not by arithmetic.
inline constexpr BYTE eUByte = 0;
inline constexpr BYTE eSByte = 1;
inline constexpr BYTE eUInt16 = 2;
inline constexpr BYTE eSInt16 = 3;
}  // namespace PointType
namespace TxMode {
inline constexpr BYTE eOpaque = 0;
inline constexpr BYTE eTransparent = 1;
}  // namespace TxMode
namespace LineCapStyle {
// The NT line attributes use other numbers, with ENDCAP_ROUND as 0 where round is 1 here, so caps
// have to be translated. The same holds for joins, where JOIN_ROUND is 0.
inline constexpr BYTE eButtCap = 0;
inline constexpr BYTE eRoundCap = 1;
inline constexpr BYTE eSquareCap = 2;
inline constexpr BYTE eTriangleCap = 3;
}  // namespace LineCapStyle
namespace LineJoinStyle {
inline constexpr BYTE eMiterJoin = 0;
inline constexpr BYTE eRoundJoin = 1;
inline constexpr BYTE eBevelJoin = 2;
inline constexpr BYTE eNoJoin = 3;
}  // namespace LineJoinStyle
namespace WritingMode {
inline constexpr BYTE eHorizontal = 0;
inline constexpr BYTE eVertical = 1;
}  // namespace WritingMode
}  // namespace enums

// The stream header's fixed parts. The opening ')' selects the binding with
// the low byte first, which matches DataOrg eBinaryLowByteFirst.
inline constexpr char XL_HEADER_BINDING_LOW_BYTE_FIRST = ')';
// The header writer sends sizeof - 1 = 10 bytes and so leaves out the terminator. This must stay
// an array, since sizeof on a pointer would give the pointer's size.
inline constexpr char XL_HEADER_LANGUAGE[] = " HP-PCL XL";
// The writer puts nothing between this key and the comment text, so the text brings its own
// leading space, as XL_STREAM_COMMENT does.
inline constexpr char XL_HEADER_COMMENT_KEY[] = "Comment";

// Every operator and attribute of the language, in ascending order, for
// readers of streams that other writers made.
// clang-format off
inline constexpr BYTE kLanguageOperators[] = {
    op::BeginSession, op::EndSession, op::BeginPage, op::EndPage,
    op::VendorUnique, op::Comment, op::OpenDataSource, op::CloseDataSource,
    op::EchoComment, op::Query, op::Diagnostic3, op::BeginFontHeader,
    op::ReadFontHeader, op::EndFontHeader, op::BeginChar, op::ReadChar,
    op::EndChar, op::RemoveFont, op::SetCharAttributes, op::SetDefaultGS,
    op::SetColorTreatment, op::BeginStream, op::ReadStream, op::EndStream,
    op::ExecStream, op::RemoveStream, op::PopGS, op::PushGS,
    op::SetClipReplace, op::SetBrushSource, op::SetCharAngle, op::SetCharScale,
    op::SetCharShear, op::SetClipIntersect, op::SetClipRectangle, op::SetClipToPage,
    op::SetColorSpace, op::SetCursor, op::SetCursorRel, op::SetHalftoneMethod,
    op::SetFillMode, op::SetFont, op::SetLineDash, op::SetLineCap,
    op::SetLineJoin, op::SetMiterLimit, op::SetPageDefaultCTM, op::SetPageOrigin,
    op::SetPageRotation, op::SetPageScale, op::SetPaintTxMode, op::SetPenSource,
    op::SetPenWidth, op::SetROP, op::SetSourceTxMode, op::SetCharBoldValue,
    op::SetNeutralAxis, op::SetClipMode, op::SetPathToClip, op::SetCharSubMode,
    op::BeginUserDefinedLineCap, op::EndUserDefinedLineCap, op::CloseSubPath, op::NewPath,
    op::PaintPath, op::ArcPath, op::SetColorTrapping, op::BezierPath,
    op::SetAdaptiveHalftoning, op::BezierRelPath, op::Chord, op::ChordPath,
    op::Ellipse, op::EllipsePath, op::LinePath, op::LineRelPath,
    op::Pie, op::PiePath, op::Rectangle, op::RectanglePath,
    op::RoundRectangle, op::RoundRectanglePath, op::Text, op::TextPath,
    op::BeginImage, op::ReadImage, op::EndImage, op::BeginRastPattern,
    op::ReadRastPattern, op::EndRastPattern, op::BeginScan, op::EndScan,
    op::ScanLineRel, op::PassThrough,
};
// clang-format on
static_assert(sizeof(kLanguageOperators) == 94);

// clang-format off
inline constexpr BYTE kLanguageAttributes[] = {
    attr::PaletteDepth, attr::ColorSpace, attr::NullBrush, attr::NullPen,
    attr::PaletteData, attr::PatternSelectID, attr::GrayLevel, attr::RGBColor,
    attr::PatternOrigin, attr::NewDestinationSize, attr::PrimaryArray, attr::PrimaryDepth,
    attr::ColorimetricColorSpace, attr::XYChromaticities, attr::WhitePointReference, attr::CRGBMinMax,
    attr::GammaGain, attr::AllObjectTypes, attr::TextObjects, attr::VectorObjects,
    attr::RasterObjects, attr::DeviceMatrix, attr::DitherMatrixDataType, attr::DitherOrigin,
    attr::MediaDestination, attr::MediaSize, attr::MediaSource, attr::MediaType,
    attr::Orientation, attr::PageAngle, attr::PageOrigin, attr::PageScale,
    attr::ROP3, attr::TxMode, attr::CustomMediaSize, attr::CustomMediaSizeUnits,
    attr::PageCopies, attr::DitherMatrixSize, attr::DitherMatrixDepth, attr::SimplexPageMode,
    attr::DuplexPageMode, attr::DuplexPageSide, attr::ArcDirection, attr::BoundingBox,
    attr::DashOffset, attr::EllipseDimension, attr::EndPoint, attr::FillMode,
    attr::LineCapStyle, attr::LineJoinStyle, attr::MiterLength, attr::LineDashStyle,
    attr::PenWidth, attr::Point, attr::NumberOfPoints, attr::SolidLine,
    attr::StartPoint, attr::PointType, attr::ControlPoint1, attr::ControlPoint2,
    attr::ClipRegion, attr::ClipMode, attr::ColorDepthArray, attr::ColorDepth,
    attr::BlockHeight, attr::ColorMapping, attr::CompressMode, attr::DestinationBox,
    attr::DestinationSize, attr::PatternPersistence, attr::PatternDefineID, attr::SourceHeight,
    attr::SourceWidth, attr::StartLine, attr::PadBytesMultiple, attr::BlockByteLength,
    attr::YStart, attr::XStart, attr::XEnd, attr::NumberOfScanLines,
    attr::ColorTreatment, attr::CommentData, attr::DataOrg, attr::Measure,
    attr::SourceType, attr::UnitsPerMeasure, attr::QueryKey, attr::StreamName,
    attr::StreamDataLength, attr::ErrorReport, attr::IOReadTimeOut, attr::VUExtension,
    attr::VUDataLength, attr::VUAttr1, attr::VUAttr2, attr::VUAttr3,
    attr::VUAttr4, attr::VUAttr5, attr::VUAttr6, attr::VUAttr7,
    attr::VUAttr8, attr::VUAttr9, attr::VUAttr10, attr::VUAttr11,
    attr::PassThroughCommand, attr::PassThroughArray, attr::Diagnostics, attr::CharAngle,
    attr::CharCode, attr::CharDataSize, attr::CharScale, attr::CharShear,
    attr::CharSize, attr::FontHeaderLength, attr::FontName, attr::FontFormat,
    attr::SymbolSet, attr::TextData, attr::CharSubModeArray, attr::WritingMode,
    attr::XSpacingData, attr::YSpacingData, attr::CharBoldValue,
};
// clang-format on
static_assert(sizeof(kLanguageAttributes) == 123);

// The operators and attributes this driver writes, a subset of the
// language; each must be accepted by the validity tables.
inline constexpr BYTE kDriverOperators[] = {
    op::BeginSession,     op::EndSession,        op::BeginPage,
    op::EndPage,          op::OpenDataSource,    op::CloseDataSource,
    op::BeginFontHeader,  op::ReadFontHeader,    op::EndFontHeader,
    op::BeginChar,        op::ReadChar,          op::EndChar,
    op::RemoveFont,       op::SetCharAttributes, op::PopGS,
    op::PushGS,           op::SetClipReplace,    op::SetBrushSource,
    op::SetCharAngle,     op::SetCharScale,      op::SetCharShear,
    op::SetClipRectangle, op::SetClipToPage,     op::SetColorSpace,
    op::SetCursor,        op::SetCursorRel,      op::SetFillMode,
    op::SetFont,          op::SetLineDash,       op::SetLineCap,
    op::SetLineJoin,      op::SetMiterLimit,     op::SetPageDefaultCTM,
    op::SetPageOrigin,    op::SetPageScale,      op::SetPaintTxMode,
    op::SetPenSource,     op::SetPenWidth,       op::SetROP,
    op::SetSourceTxMode,  op::SetCharBoldValue,  op::SetClipMode,
    op::CloseSubPath,     op::NewPath,           op::PaintPath,
    op::BezierPath,       op::LinePath,          op::LineRelPath,
    op::Rectangle,        op::RectanglePath,     op::Text,
    op::BeginImage,       op::ReadImage,         op::EndImage,
    op::BeginRastPattern, op::ReadRastPattern,   op::EndRastPattern,
};
// BYTE is one byte wide, so sizeof is the number of entries. Adding an operator means raising this
// count, and its id must lie in kOperatorRanges or the AllAccepted check in xl_tables.cpp stops
// the build.
static_assert(sizeof(kDriverOperators) == 57);

// Ten names from attr, such as RGBColor and DashOffset, are not listed, so AllAccepted does not
// test them. An attribute the driver starts to write belongs here, with the count below raised to
// match.
inline constexpr BYTE kDriverAttributes[] = {
    attr::PaletteDepth,
    attr::ColorSpace,
    attr::NullBrush,
    attr::NullPen,
    attr::PaletteData,
    attr::PatternSelectID,
    attr::GrayLevel,
    attr::MediaSize,
    attr::MediaSource,
    attr::Orientation,
    attr::PageOrigin,
    attr::PageScale,
    attr::ROP3,
    attr::TxMode,
    attr::CustomMediaSize,
    attr::CustomMediaSizeUnits,
    attr::PageCopies,
    attr::BoundingBox,
    attr::EndPoint,
    attr::FillMode,
    attr::LineCapStyle,
    attr::LineJoinStyle,
    attr::MiterLength,
    attr::LineDashStyle,
    attr::PenWidth,
    attr::Point,
    attr::NumberOfPoints,
    attr::SolidLine,
    attr::PointType,
    attr::ControlPoint1,
    attr::ControlPoint2,
    attr::ClipRegion,
    attr::ClipMode,
    attr::ColorDepth,
    attr::BlockHeight,
    attr::ColorMapping,
    attr::CompressMode,
    attr::DestinationSize,
    attr::PatternPersistence,
    attr::PatternDefineID,
    attr::SourceHeight,
    attr::SourceWidth,
    attr::StartLine,
    attr::PadBytesMultiple,
    attr::BlockByteLength,
    attr::DataOrg,
    attr::Measure,
    attr::SourceType,
    attr::UnitsPerMeasure,
    attr::ErrorReport,
    attr::CharAngle,
    attr::CharCode,
    attr::CharDataSize,
    attr::CharScale,
    attr::CharShear,
    attr::CharSize,
    attr::FontHeaderLength,
    attr::FontName,
    attr::FontFormat,
    attr::SymbolSet,
    attr::TextData,
    attr::WritingMode,
    attr::XSpacingData,
    attr::YSpacingData,
    attr::CharBoldValue,
};
static_assert(sizeof(kDriverAttributes) == 65);

}  // namespace vdra::pclxl
