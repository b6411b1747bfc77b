// The writers' bytes: every data type, attribute id, operator, embedded data
// and raw bytes, the operators with fixed attribute lists, the stream
// header, the validity tables, and the limits of the 16-bit counts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "pclxl_decoder.h"
#include "xl_test_support.h"

namespace {

using namespace vdra::pclxl;
using xltest::Bytes;
using xltest::Cat;
using xltest::Hex;

// Pairs one call or short sequence of calls with its exact output. Golden runs write on a new
// stream and compares everything that comes out with bytes, so an extra or missing byte fails as
// surely as a wrong one.
struct GoldenCase {
    const char* name;
    // Holds a captureless lambda that gets its stream at run time, so building the table writes
    // nothing.
    std::function<void(XL_STREAM*)> write;
    Bytes bytes;
};

const BYTE kABC[] = {0x41, 0x42, 0x43};
// The first code does not fit in a byte. Narrowing keeps the low byte of each, so 0x0141 becomes
// 0x41 and 0x0020 becomes 0x20, and no error is raised for the lost high byte.
const USHORT kWide[] = {0x0141, 0x0020};
// 0x0141 shows the byte order, since it must come out as 41 01. 0xFFFF shows that the largest code
// passes through like any other.
const USHORT kCodes[] = {0x0141, 0xFFFF};
// In two's complement with the low byte first, -1 gives FF FF and 300, which is 0x012C, gives 2C
// 01.
const SHORT kSigned[] = {-1, 300};
const BYTE kPalette[] = {0x00, 0xFF};
const BYTE kData[] = {1, 2, 3};

// A value is a type tag followed by its data, low byte first. The tags build on the scalar ones:
// 0x08 more marks an array, 0x10 more an XY pair and 0x20 more a box, so C1 gives C9 and D1, and
// C3 gives E3. An array also carries its count as a UInt16, so three bytes start C8 C1 03 00. An
// attribute is F8 and an id after its value, and an operator is one byte after its attributes. The
// expected bytes are plain numbers, not the attr and op constants, so a changed constant fails
// here.
const GoldenCase kGoldenCases[] = {
    // Values.
    {"UByte", [](XL_STREAM* s) { XL_WriteUByte(s, 0xFC); }, {0xC0, 0xFC}},
    {"UInt16", [](XL_STREAM* s) { XL_WriteUInt16(s, 0x1234); }, {0xC1, 0x34, 0x12}},
    {"UInt32", [](XL_STREAM* s) { XL_WriteUInt32(s, 0x12345678); }, {0xC2, 0x78, 0x56, 0x34, 0x12}},
    {"SInt16", [](XL_STREAM* s) { XL_WriteSInt16(s, -2); }, {0xC3, 0xFE, 0xFF}},
    {"Real32Zero", [](XL_STREAM* s) { XL_WriteReal32(s, 0.0f); }, {0xC5, 0x00, 0x00, 0x00, 0x00}},
    {"Real32One", [](XL_STREAM* s) { XL_WriteReal32(s, 1.0f); }, {0xC5, 0x00, 0x00, 0x80, 0x3F}},
    {"Real32Half", [](XL_STREAM* s) { XL_WriteReal32(s, 0.5f); }, {0xC5, 0x00, 0x00, 0x00, 0x3F}},
    {"UInt16XY", [](XL_STREAM* s) { XL_WriteUInt16XY(s, 600, 600); }, {0xD1, 0x58, 0x02, 0x58, 0x02}},
    {"SInt16XY", [](XL_STREAM* s) { XL_WriteSInt16XY(s, -1, 2); }, {0xD3, 0xFF, 0xFF, 0x02, 0x00}},
    {"Real32XY",
     [](XL_STREAM* s) { XL_WriteReal32XY(s, 1.0f, -2.0f); },
     {0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
    {"SInt16Box",
     [](XL_STREAM* s) { XL_WriteSInt16Box(s, 10, 20, 110, 220); },
     {0xE3, 0x0A, 0x00, 0x14, 0x00, 0x6E, 0x00, 0xDC, 0x00}},
    {"UByteArray", [](XL_STREAM* s) { XL_WriteUByteArray(s, kABC, 3); }, {0xC8, 0xC1, 0x03, 0x00, 0x41, 0x42, 0x43}},
    {"UByteArrayEmpty", [](XL_STREAM* s) { XL_WriteUByteArray(s, nullptr, 0); }, {0xC8, 0xC1, 0x00, 0x00}},
    {"UInt16Array",
     [](XL_STREAM* s) { XL_WriteUInt16Array(s, kCodes, 2); },
     {0xC9, 0xC1, 0x02, 0x00, 0x41, 0x01, 0xFF, 0xFF}},
    {"SInt16Array",
     [](XL_STREAM* s) { XL_WriteSInt16Array(s, kSigned, 2); },
     {0xCB, 0xC1, 0x02, 0x00, 0xFF, 0xFF, 0x2C, 0x01}},
    {"UByteArrayFromWide",
     [](XL_STREAM* s) { XL_WriteUByteArrayFromWide(s, kWide, 2); },
     {0xC8, 0xC1, 0x02, 0x00, 0x41, 0x20}},
    {"UByteArrayFromWideChars",
     [](XL_STREAM* s) { XL_WriteUByteArrayFromWide(s, u"\u0141 ", 2); },
     {0xC8, 0xC1, 0x02, 0x00, 0x41, 0x20}},
    {"EmbeddedDataLength", [](XL_STREAM* s) { XL_WriteEmbeddedDataLength(s, 0x0102); }, {0xFA, 0x02, 0x01, 0x00, 0x00}},
    {"EmbeddedData",
     [](XL_STREAM* s) { XL_WriteEmbeddedData(s, kData, 3); },
     {0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03}},
    {"EmbeddedDataEmpty", [](XL_STREAM* s) { XL_WriteEmbeddedData(s, nullptr, 0); }, {0xFA, 0x00, 0x00, 0x00, 0x00}},
    {"RawBytes",
     [](XL_STREAM* s) { XL_WriteRawBytes(s, "\x1B%-12345X", 9); },
     {0x1B, 0x25, 0x2D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x58}},
    {"AttributeId", [](XL_STREAM* s) { XL_WriteAttributeId(s, attr::ROP3); }, {0xF8, 0x2C}},
    {"Operator", [](XL_STREAM* s) { XL_WriteOperator(s, op::SetROP); }, {0x7B}},
    {"TextDataAttribute",
     [](XL_STREAM* s) { XL_AttrUByteArray(s, kABC, 3, attr::TextData); },
     {0xC8, 0xC1, 0x03, 0x00, 0x41, 0x42, 0x43, 0xF8, 0xAB}},
    // Sequences built from the attribute helpers.
    {"BeginSessionSequence",
     [](XL_STREAM* s) {
         // Values come before the attribute ids that name them, and the operator closes the list.
         // 600 is 0x0258, so this line gives D1 58 02 58 02 F8 89, the next two give C0 00 F8 86
         // and C0 03 F8 8F, and BeginSession adds 41.
         XL_AttrUInt16XY(s, 600, 600, attr::UnitsPerMeasure);
         XL_AttrUByte(s, enums::Measure::eInch, attr::Measure);
         XL_AttrUByte(s, enums::ErrorReport::eBackChAndErrPage, attr::ErrorReport);
         XL_WriteOperator(s, op::BeginSession);
     },
     {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F, 0x41}},
    {"SetCursorSequence",
     [](XL_STREAM* s) {
         // The point is signed, so its tag is D3 and not the D1 used for the unsigned pair above.
         // 100 and 200 become 64 00 and C8 00.
         XL_AttrSInt16XY(s, 100, 200, attr::Point);
         XL_WriteOperator(s, op::SetCursor);
     },
     {0xD3, 0x64, 0x00, 0xC8, 0x00, 0xF8, 0x4C, 0x6B}},
    {"FillRectangleSequence",
     [](XL_STREAM* s) {
         // The null pen comes first so that PaintPath fills the rectangle without stroking its
         // outline. Each attribute belongs to the next operator, so moving an operator call would
         // hand its attributes to another one.
         XL_AttrUByte(s, 0, attr::NullPen);
         XL_WriteOperator(s, op::SetPenSource);
         XL_AttrUInt16(s, 1, attr::PenWidth);
         XL_WriteOperator(s, op::SetPenWidth);
         XL_AttrUByte(s, 0x4C, attr::GrayLevel);
         XL_WriteOperator(s, op::SetBrushSource);
         // NewPath takes no attributes and is the single byte 85. It must precede RectanglePath so
         // that the rectangle starts a fresh path and is not added to an earlier one.
         XL_WriteOperator(s, op::NewPath);
         XL_AttrSInt16Box(s, 10, 20, 110, 220, attr::BoundingBox);
         XL_WriteOperator(s, op::RectanglePath);
         // This operator also stands alone, as the final 86, and paints with the pen and brush set
         // above.
         XL_WriteOperator(s, op::PaintPath);
     },
     {0xC0, 0x00, 0xF8, 0x05, 0x79, 0xC1, 0x01, 0x00, 0xF8, 0x4B, 0x7A, 0xC0, 0x4C, 0xF8, 0x09,
      0x63, 0x85, 0xE3, 0x0A, 0x00, 0x14, 0x00, 0x6E, 0x00, 0xDC, 0x00, 0xF8, 0x42, 0xA1, 0x86}},
    // Operators with fixed attribute lists.
    {"SetROP", [](XL_STREAM* s) { XL_SetROP(s, 0xFC); }, {0xC0, 0xFC, 0xF8, 0x2C, 0x7B}},
    {"SetNullBrush", [](XL_STREAM* s) { XL_SetNullBrush(s); }, {0xC0, 0x00, 0xF8, 0x04, 0x63}},
    {"SetGrayColorSpace", [](XL_STREAM* s) { XL_SetGrayColorSpace(s); }, {0xC0, 0x01, 0xF8, 0x03, 0x6A}},
    {"SetClipRectangle",
     [](XL_STREAM* s) { XL_SetClipRectangle(s, 10, 20, 110, 220); },
     {0xE3, 0x0A, 0x00, 0x14, 0x00, 0x6E, 0x00, 0xDC, 0x00, 0xF8, 0x42, 0xC0, 0x00, 0xF8, 0x53, 0x68}},
    {"SetPaletteColorSpace",
     [](XL_STREAM* s) { XL_SetPaletteColorSpace(s, kPalette, 2); },
     {0xC0, 0x01, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x02, 0x00, 0x00, 0xFF, 0xF8, 0x06, 0x6A}},
    {"BeginImage",
     [](XL_STREAM* s) { XL_BeginImage(s, 1, 0, 8, 8, 24, 24); },
     {0xC0, 0x01, 0xF8, 0x64, 0xC0, 0x00, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C,
      0xC1, 0x08, 0x00, 0xF8, 0x6B, 0xD1, 0x18, 0x00, 0x18, 0x00, 0xF8, 0x67, 0xB0}},
    {"BeginRastPattern",
     [](XL_STREAM* s) { XL_BeginRastPattern(s, 0, 2, 8, 4, 8, 4, 10); },
     {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C, 0xC1, 0x04, 0x00, 0xF8, 0x6B,
      0xD1, 0x08, 0x00, 0x04, 0x00, 0xF8, 0x67, 0xC3, 0x0A, 0x00, 0xF8, 0x69, 0xC0, 0x02, 0xF8, 0x68, 0xB3}},
    {"LineRelPath",
     [](XL_STREAM* s) { XL_LineRelPath(s, 5, enums::PointType::eSByte); },
     {0xC1, 0x05, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x9D}},
    {"ReadChar",
     [](XL_STREAM* s) { XL_ReadChar(s, 0x41, 100); },
     {0xC1, 0x41, 0x00, 0xF8, 0xA2, 0xC2, 0x64, 0x00, 0x00, 0x00, 0xF8, 0xA3, 0x53}},
    {"ReadImage",
     [](XL_STREAM* s) { XL_ReadImage(s, 1, 1, 4, 2); },
     {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x01, 0xF8,
      0x65, 0xC0, 0x04, 0xF8, 0x6E, 0xC2, 0x02, 0x00, 0x00, 0x00, 0xF8, 0x6F, 0xB1}},
    {"SetFont", [](XL_STREAM* s) { XL_SetFont(s, "Courier         ", 16, 600.0f, 629); },
     Cat({{0xC8, 0xC1, 0x10, 0x00},
          xltest::Text("Courier         "),
          {0xF8, 0xA8, 0xC5, 0x00, 0x00, 0x16, 0x44, 0xF8, 0xA6, 0xC1, 0x75, 0x02, 0xF8, 0xAA, 0x6F}})},
    {"Text",
     [](XL_STREAM* s) {
         const USHORT codes[] = {0x41, 0x42};
         const SHORT xs[] = {361, 361};
         // Zero spacing is still written out in full: the expected bytes end with an array of two
         // zeros, its attribute id B0 and the Text operator A8.
         const SHORT ys[] = {0, 0};
         XL_Text(s, codes, 2, xs, 2, ys, 2);
     },
     {0xC9, 0xC1, 0x02, 0x00, 0x41, 0x00, 0x42, 0x00, 0xF8, 0xAB, 0xCB, 0xC1, 0x02, 0x00, 0x69, 0x01,
      0x69, 0x01, 0xF8, 0xAF, 0xCB, 0xC1, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xB0, 0xA8}},
};

// The stream fixture already brings in the gtest base class, so the parameter is added with
// WithParamInterface. TestWithParam would bring in that base a second time.
class Golden : public xltest::StreamTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(Golden, WritesTheGivenBytes) {
    XL_STREAM* s = NewStream();
    GetParam().write(s);
    // Comparing hex text makes a failure print both byte sequences in readable form.
    EXPECT_EQ(Hex(Written(s)), Hex(GetParam().bytes));
    EXPECT_EQ(s->sError, XL_ERROR_NONE);
    // The stream's own byte count must agree with the output, because the limit tests below rely
    // on it to show that nothing was written.
    EXPECT_EQ(s->cbTotal, static_cast<std::int64_t>(GetParam().bytes.size()));
}

// The case name becomes the end of the test name, so it must be unique within its table and hold
// only letters, digits and underscores. These tests are listed under Writers/Golden, which a
// filter of Writers.* does not select; that one picks the plain fixture tests further down.
INSTANTIATE_TEST_SUITE_P(Writers, Golden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Each value at the edge of its field is written; one past it is refused
// with nothing written at all.
struct LimitCase {
    const char* name;
    std::function<void(XL_STREAM*)> write;
    // True for a value that just fits its field, false for a call that must be refused as a whole.
    bool accepted;
};

// 0x10000 items is one more than a 16-bit count can hold. The buffers really are that long, so a
// writer that wrongly accepted 65536 items would fail the check instead of reading past the end.
const std::vector<BYTE> kBigBytes(0x10000, 0x55);
const std::vector<USHORT> kBigWide(0x10000, 0x55);
const std::vector<SHORT> kBigSigned(0x10000, -5);

// Limits follow the type on the wire, not the meaning of the argument. A raster pattern id is
// written as SInt16, so 32768 is already too large, while an image width is UInt16 and goes up to
// 65535. Several cases put the bad value behind good ones, such as 65535 before 65536 in the XY
// pair, or valid codes before 65536 spacings in Text. A null pointer with a nonzero count is
// refused too, whereas null with a count of zero is a valid empty array, as the golden cases show.
const LimitCase kLimitCases[] = {
    {"UByteMax", [](XL_STREAM* s) { XL_WriteUByte(s, 255); }, true},
    {"UByteOver", [](XL_STREAM* s) { XL_WriteUByte(s, 256); }, false},
    {"UByteNegative", [](XL_STREAM* s) { XL_WriteUByte(s, -1); }, false},
    {"UInt16Max", [](XL_STREAM* s) { XL_WriteUInt16(s, 65535); }, true},
    {"UInt16Over", [](XL_STREAM* s) { XL_WriteUInt16(s, 65536); }, false},
    {"UInt16Negative", [](XL_STREAM* s) { XL_WriteUInt16(s, -1); }, false},
    {"SInt16Min", [](XL_STREAM* s) { XL_WriteSInt16(s, -32768); }, true},
    {"SInt16Max", [](XL_STREAM* s) { XL_WriteSInt16(s, 32767); }, true},
    {"SInt16Under", [](XL_STREAM* s) { XL_WriteSInt16(s, -32769); }, false},
    {"SInt16Over", [](XL_STREAM* s) { XL_WriteSInt16(s, 32768); }, false},
    {"UInt32Max", [](XL_STREAM* s) { XL_WriteUInt32(s, 0xFFFFFFFFLL); }, true},
    {"UInt32Over", [](XL_STREAM* s) { XL_WriteUInt32(s, 0x100000000LL); }, false},
    {"UInt32Negative", [](XL_STREAM* s) { XL_WriteUInt32(s, -1); }, false},
    {"UInt16XYOver", [](XL_STREAM* s) { XL_WriteUInt16XY(s, 65535, 65536); }, false},
    {"SInt16XYUnder", [](XL_STREAM* s) { XL_WriteSInt16XY(s, -32769, 0); }, false},
    {"SInt16BoxOver", [](XL_STREAM* s) { XL_WriteSInt16Box(s, 0, 0, 0, 40000); }, false},
    {"UByteArrayMax", [](XL_STREAM* s) { XL_WriteUByteArray(s, kBigBytes.data(), 65535); }, true},
    {"UByteArrayOver", [](XL_STREAM* s) { XL_WriteUByteArray(s, kBigBytes.data(), 65536); }, false},
    {"UInt16ArrayOver", [](XL_STREAM* s) { XL_WriteUInt16Array(s, kBigWide.data(), 65536); }, false},
    {"SInt16ArrayMax", [](XL_STREAM* s) { XL_WriteSInt16Array(s, kBigSigned.data(), 65535); }, true},
    {"SInt16ArrayOver", [](XL_STREAM* s) { XL_WriteSInt16Array(s, kBigSigned.data(), 65536); }, false},
    {"FromWideOver", [](XL_STREAM* s) { XL_WriteUByteArrayFromWide(s, kBigWide.data(), 65536); }, false},
    {"ArrayWithoutItems", [](XL_STREAM* s) { XL_WriteUByteArray(s, nullptr, 1); }, false},
    {"EmbeddedLengthMax", [](XL_STREAM* s) { XL_WriteEmbeddedDataLength(s, 0xFFFFFFFFLL); }, true},
    {"EmbeddedLengthOver", [](XL_STREAM* s) { XL_WriteEmbeddedDataLength(s, 0x100000000LL); }, false},
    {"EmbeddedDataWithoutBytes", [](XL_STREAM* s) { XL_WriteEmbeddedData(s, nullptr, 4); }, false},
    {"RawBytesWithoutBytes", [](XL_STREAM* s) { XL_WriteRawBytes(s, nullptr, 1); }, false},
    {"SetROPOver", [](XL_STREAM* s) { XL_SetROP(s, 0x100); }, false},
    {"BeginImageWidthMax", [](XL_STREAM* s) { XL_BeginImage(s, 0, 2, 65535, 1, 1, 1); }, true},
    {"BeginImageWidthOver", [](XL_STREAM* s) { XL_BeginImage(s, 0, 2, 65536, 1, 1, 1); }, false},
    {"BeginImageDestinationOver", [](XL_STREAM* s) { XL_BeginImage(s, 0, 2, 8, 8, 8, 70000); }, false},
    {"BeginRastPatternIdOver", [](XL_STREAM* s) { XL_BeginRastPattern(s, 0, 2, 8, 8, 8, 8, 32768); }, false},
    {"LineRelPathCountOver", [](XL_STREAM* s) { XL_LineRelPath(s, 65536, 0); }, false},
    {"ReadCharCodeOver", [](XL_STREAM* s) { XL_ReadChar(s, 65536, 10); }, false},
    {"ReadImageHeightOver", [](XL_STREAM* s) { XL_ReadImage(s, 65536, 0, 4, 10); }, false},
    {"ReadImageLengthOver", [](XL_STREAM* s) { XL_ReadImage(s, 1, 0, 4, 0x100000000LL); }, false},
    {"SetClipRectangleOver", [](XL_STREAM* s) { XL_SetClipRectangle(s, 0, 0, 32768, 10); }, false},
    {"PaletteOver", [](XL_STREAM* s) { XL_SetPaletteColorSpace(s, kBigBytes.data(), 65536); }, false},
    {"FontNameOver", [](XL_STREAM* s) { XL_SetFont(s, "x", 65536, 12.0f, 629); }, false},
    {"SymbolSetOver", [](XL_STREAM* s) { XL_SetFont(s, "x", 1, 12.0f, 65536); }, false},
    {"TextSpacingOver",
     [](XL_STREAM* s) { XL_Text(s, kBigWide.data(), 3, kBigSigned.data(), 65536, kBigSigned.data(), 3); }, false},
    {"TextWithoutCodes", [](XL_STREAM* s) { XL_Text(s, nullptr, 2, nullptr, 0, nullptr, 0); }, false},
};

class Limits : public xltest::StreamTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limits, AcceptTheEdgeAndRefuseBeyondIt) {
    XL_STREAM* s = NewStream();
    GetParam().write(s);
    // An accepted case only has to write something without an error. Exact bytes for some of the
    // edges are compared in EdgeValuesKeepTheirBits.
    if (GetParam().accepted) {
        EXPECT_EQ(s->sError, XL_ERROR_NONE);
        EXPECT_GT(s->cbTotal, 0);
    } else {
        EXPECT_EQ(s->sError, XL_ERROR_INVALID_VALUE);
        // One refused call counts as one error, even when the writer would have gone on to write
        // more attributes and an operator.
        EXPECT_EQ(s->sErrorCount, 1);
        EXPECT_EQ(s->cbTotal, 0) << "a refused value must leave nothing behind";
        // The byte count covers what the stream took in, and the recorder covers what was passed
        // on from it. Both must be empty, so a writer has to check all its arguments before it
        // writes the first one. gtest builds a new fixture for each case, so no chunks are left
        // from an earlier one.
        EXPECT_TRUE(recorder_.chunks.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, Limits, ::testing::ValuesIn(kLimitCases),
                         [](const auto& p) { return std::string(p.param.name); });

using Writers = xltest::StreamTest;

// The four writes append to one stream, so the test also shows that values follow each other
// without padding. -32768 is 0x8000 and comes out as 00 80, and 32767 is 0x7FFF and comes out as
// FF 7F.
TEST_F(Writers, EdgeValuesKeepTheirBits) {
    XL_STREAM* s = NewStream();
    XL_WriteUInt16(s, 65535);
    XL_WriteSInt16(s, -32768);
    XL_WriteSInt16(s, 32767);
    XL_WriteUInt32(s, 0xFFFFFFFFLL);
    EXPECT_EQ(Hex(Written(s)), "C1 FF FF C3 00 80 C3 FF 7F C2 FF FF FF FF");
}

// A run longer than an array can count goes out as several Text operators
// that together carry every code and spacing value in order.
TEST_F(Writers, LongTextIsSplitIntoWholeRuns) {
    XL_STREAM* s = NewStream();
    // This is 65546 codes, 11 more than one array can count.
    const std::size_t n = 65535 + 11;
    std::vector<USHORT> codes(n);
    std::vector<SHORT> xs(n);
    std::vector<SHORT> ys(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // The cast wraps modulo 65536. As 7 is odd, the first 65536 codes are all different, so a
        // code that is dropped, repeated or moved at the split shows up. The second run must start
        // with code 65529, from index 65535.
        codes[i] = static_cast<USHORT>(i * 7);
        // A period of 300 does not divide the 65535 items of the first run. The second run must
        // therefore go on at 65535 % 300 = 135, and a writer that started the spacing again from
        // the beginning would give 0.
        xs[i] = static_cast<SHORT>(i % 300);
    }
    XL_Text(s, codes.data(), n, xs.data(), n, ys.data(), n);
    ASSERT_EQ(s->sError, XL_ERROR_NONE);
    Bytes bytes = Written(s);
    xlcheck::Decoded d = xlcheck::DecodeBody(bytes);
    ASSERT_TRUE(d.ok()) << d.Report();
    // This has to stop the test on failure, because both operations are indexed further down.
    ASSERT_EQ(d.operations.size(), 2u);
    std::vector<USHORT> seenCodes;
    std::vector<SHORT> seenX;
    for (const xlcheck::Operation& o : d.operations) {
        EXPECT_EQ(o.op, op::Text);
        // Get gives a pointer that is null when the operator lacks the attribute, so both results
        // are checked before use.
        const xlcheck::Value* text = o.Get(attr::TextData);
        const xlcheck::Value* x = o.Get(attr::XSpacingData);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(x, nullptr);
        for (std::size_t i = 0; i < text->size(); ++i) {
            // Joining the runs in stream order rebuilds the input, which is then compared as a
            // whole. The cast brings the decoded number back to the 16-bit type of the source
            // array.
            seenCodes.push_back(static_cast<USHORT>(text->Int(i)));
            seenX.push_back(static_cast<SHORT>(x->Int(i)));
        }
    }
    // The first run is filled to the limit and the rest goes into the second. An even split would
    // carry the same text but fail here.
    EXPECT_EQ(d.operations[0].Get(attr::TextData)->size(), 65535u);
    EXPECT_EQ(d.operations[1].Get(attr::TextData)->size(), 11u);
    EXPECT_EQ(seenCodes, codes);
    EXPECT_EQ(seenX, xs);
}

// Known bit patterns, then random values and the awkward ones, each read
// back through the decoder bit for bit.
TEST_F(Writers, Real32KeepsEveryBit) {
    XL_STREAM* s = NewStream();
    // As a float, 600 is 0x44160000, which is written low byte first as 00 00 16 44.
    XL_WriteReal32(s, 600.0f);
    XL_WriteReal32(s, -2.0f);
    XL_WriteReal32(s, 0.1583f);
    EXPECT_EQ(Hex(Written(s)), "C5 00 00 16 44 C5 00 00 00 C0 C5 65 19 22 3E");

    // These are values that a conversion through text, integers or arithmetic could change: the
    // sign of zero, the smallest denormal with only its lowest bit set, the infinities and a NaN.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // The fixed seed repeats the same sequence on each run, so a failing value can be reproduced.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> wide(-1.0e6f, 1.0e6f);
    for (int i = 0; i < 500; ++i) {
        values.push_back(wide(random));
    }
    for (float v : values) {
        // Booklet mode keeps the operator's bytes in the buffer.
        XL_STREAM* u = NewStream(16, true);
        // The value travels as the only attribute of one operator, eight bytes in all: five for
        // the tagged real, two for the attribute id and one for the operator. The decoder must
        // therefore report exactly one operation.
        XL_AttrReal32(u, v, attr::CharBoldValue);
        XL_WriteOperator(u, op::SetCharBoldValue);
        xlcheck::Decoded d = xlcheck::DecodeBody(Buffered(u));
        ASSERT_TRUE(d.ok()) << d.Report();
        ASSERT_EQ(d.operations.size(), 1u);
        const xlcheck::Value* value = d.operations[0].Get(attr::CharBoldValue);
        ASSERT_NE(value, nullptr);
        // Comparing bits is stricter than comparing floats: 0.0f equals -0.0f although their bits
        // differ, and a NaN does not equal even itself.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value->Real(0)), std::bit_cast<std::uint32_t>(v)) << v;
    }
}

TEST_F(Writers, StreamHeaderIsSixtyFiveBytesEndingInItsOnlyLineFeed) {
    XL_STREAM* s = NewStream();
    XL_WriteStreamHeader(s, XL_PROTOCOL_CLASS, XL_PROTOCOL_REVISION, XL_STREAM_COMMENT, XL_STREAM_COMMENT_LENGTH);
    Bytes bytes = Written(s);
    // The fixed text with class 2 and revision 0 takes 23 characters and the line feed one, which
    // leaves 41 for the comment. A comment of another length, or a number with more digits,
    // changes this total.
    ASSERT_EQ(bytes.size(), 65u);
    const std::string expected = std::string(") HP-PCL XL;2;0;Comment") + XL_STREAM_COMMENT + "\n";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1);
    EXPECT_EQ(bytes.back(), '\n');
    // The bound leaves out the last byte, which is the line feed checked above. All the others
    // must be printable ASCII.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        EXPECT_TRUE(bytes[i] >= 0x20 && bytes[i] <= 0x7E) << "byte " << i;
    }
    // The stream holds a header and no session after it, so it is decoded with the fragment
    // options, and the test asks for a parsed header instead of a complete stream.
    xlcheck::Decoded d = xlcheck::DecodeStream(bytes, xlcheck::DecodeOptions::Fragment());
    ASSERT_TRUE(d.hasHeader) << d.Report();
    EXPECT_EQ(d.header.protocolClass, 2);
    EXPECT_EQ(d.header.revision, 0);
    // The decoded length includes the closing line feed, so it equals the full 65 bytes.
    EXPECT_EQ(d.header.length, 65u);
}

TEST_F(Writers, StreamHeaderFormatsOtherNumbers) {
    XL_STREAM* s = NewStream();
    // Revision 10 shows that a number may take more than one digit. The comment text follows the
    // word Comment directly, with no space added.
    XL_WriteStreamHeader(s, 3, 10, "ab", 2);
    Bytes bytes = Written(s);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ") HP-PCL XL;3;10;Commentab\n");
}

// A comment byte outside printable ASCII would break the header line.
TEST_F(Writers, StreamHeaderRefusesAnUnprintableComment) {
    // The three strings cover a line feed, another control character, and a byte above 0x7E that
    // is negative where char is signed. In the last one the letter h ends the hex escape, because
    // it is not a hex digit.
    for (const char* comment : {"line\nfeed", "tab\tx", "\x80high"}) {
        // A new stream for each comment keeps the error of one from standing in for the next.
        XL_STREAM* s = NewStream();
        XL_WriteStreamHeader(s, 2, 0, comment, static_cast<LONG>(std::strlen(comment)));
        EXPECT_EQ(s->sError, XL_ERROR_INVALID_VALUE) << comment;
        EXPECT_EQ(s->cbTotal, 0) << comment;
    }
    XL_STREAM* s = NewStream();
    // A null comment with a nonzero length is refused in the same way as a null array with a
    // count.
    XL_WriteStreamHeader(s, 2, 0, nullptr, 3);
    EXPECT_EQ(s->sError, XL_ERROR_INVALID_VALUE);
}

// The tables are checked against the ranges, counted independently here.
TEST(ValidityTables, AcceptExactlyTheClassTwoIds) {
    struct Range {
        int first;
        int last;
    };
    // A table holds each valid id at its own index and 0 everywhere else. For operators, entry
    // 0x41 must be 0x41 and entry 0x45, which falls between two ranges, must be 0.
    auto expect = [](const std::array<BYTE, 256>& table, std::initializer_list<Range> ranges, int count) {
        std::array<bool, 256> accepted{};
        for (Range r : ranges) {
            for (int i = r.first; i <= r.last; ++i) {
                accepted[static_cast<std::size_t>(i)] = true;
            }
        }
        int seen = 0;
        // The counter is an int because a BYTE would wrap from 255 to 0 and never reach 256.
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(table[static_cast<std::size_t>(i)], accepted[static_cast<std::size_t>(i)] ? i : 0) << i;
            seen += table[static_cast<std::size_t>(i)] != 0 ? 1 : 0;
        }
        // The total is given separately from the ranges, so the same slip made in both a table and
        // its range list still shows up as a wrong count.
        EXPECT_EQ(seen, count);
    };
    // The range sizes add up to the count: 4 + 7 + 8 + 40 + 3 + 1 + 1 + 5 + 1 + 7 + 3 + 7 + 2 + 1
    // = 90. A new operator needs both its range and this number changed.
    expect(XLOperatorTable,
           {{0x41, 0x44},
            {0x46, 0x4C},
            {0x4F, 0x56},
            {0x5B, 0x82},
            {0x84, 0x86},
            {0x91, 0x91},
            {0x93, 0x93},
            {0x95, 0x99},
            {0x9B, 0x9B},
            {0x9D, 0xA3},
            {0xA8, 0xAA},
            {0xB0, 0xB6},
            {0xB8, 0xB9},
            {0xBF, 0xBF}},
           90);
    // Likewise 28 + 13 + 8 + 20 + 9 + 9 + 2 + 1 + 5 + 1 + 29 + 3 = 128. Single ids are written as
    // ranges with equal ends, since both ends are included.
    expect(XLAttributeTable,
           {{0x01, 0x1C},
            {0x21, 0x2D},
            {0x2F, 0x36},
            {0x41, 0x54},
            {0x61, 0x69},
            {0x6B, 0x73},
            {0x81, 0x82},
            {0x86, 0x86},
            {0x88, 0x8C},
            {0x8F, 0x8F},
            {0x91, 0xAD},
            {0xAF, 0xB1}},
           128);
}

// Everything the driver writes has a schema row in the decoder, so no
// driver stream can pass unchecked.
TEST(ValidityTables, DecoderKnowsEveryIdTheDriverWrites) {
    // An id added to the driver's list fails here until the decoder has a name for it. The cast
    // makes a failure print the id as a number, because a BYTE would be printed as a character.
    for (BYTE id : kDriverOperators) {
        EXPECT_NE(xlcheck::OperatorName(id), nullptr) << static_cast<int>(id);
    }
    for (BYTE id : kDriverAttributes) {
        EXPECT_NE(xlcheck::AttributeName(id), nullptr) << static_cast<int>(id);
    }
}

}  // namespace
