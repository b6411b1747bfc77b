// The decoder: a whole job written with the encoder decodes cleanly, both
// embedded-data length forms read back, every fault of a table of small
// fixtures is reported at its byte offset, and no input, however cut or
// damaged, makes it read past its end.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pclxl_decoder.h"
#include "xl_test_support.h"

namespace {

using namespace vdra::pclxl;
using xltest::Bytes;
using xltest::Cat;
using xltest::Hex;

// The leading ")" announces values with the low byte first; the BigEndianBinding case swaps in "("
// to provoke its fault. These constants are initialised from top to bottom, so each one must stand
// above kInPage and kFaultCases, which copy them before main runs.
const Bytes kHeader = xltest::Text(") HP-PCL XL;2;0;Comment test\n");
// BeginSession (600 dpi, inch) and OpenDataSource (low byte first).
const Bytes kOpen = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86,
                     0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48};
// BeginPage (portrait A4) and the grey colour space.
const Bytes kPage = {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43};
// Kept apart from kPage because the GrayLevelInTheRgbSpace case needs an open page in which no
// SetColorSpace has been given yet.
const Bytes kGray = {0xC0, 0x01, 0xF8, 0x03, 0x6A};
// EndPage is separate from kClose so that a case which never opens a page, such as
// DrawingOutsideAPage, can still end its session properly.
const Bytes kPageEnd = {0x44};
// CloseDataSource, then EndSession. The order matters: the decoder reports an EndSession that
// comes while the data source is still open.
const Bytes kClose = {0x49, 0x42};
// The hex escape stops at "%", which is no hex digit, so this is ESC and eight more characters,
// nine bytes in all.
const Bytes kUel = xltest::Text("\x1B%-12345X");

// A 4 x 1 direct 8-bit image.
const Bytes kImage4x1 = {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x04, 0x00, 0xF8, 0x6C,
                         0xC1, 0x01, 0x00, 0xF8, 0x6B, 0xD1, 0x04, 0x00, 0x01, 0x00, 0xF8, 0x67, 0xB0};

// A whole job as the drivers write it: PJL, header, session, downloads,
// a page with every kind of drawing, and the exit.
Bytes EncodedJob() {
    // No callback is needed because the job, a few hundred bytes, fits into the 65536-byte buffer
    // and is copied out of it at the end.
    XL_STREAM* s = HP_NewStream(1 << 16, nullptr, 0);
    EXPECT_NE(s, nullptr);
    // Booklet mode switches off the flush after each operator. Without it the buffer would be
    // emptied operator by operator and pBuffer would not hold the whole job at the end.
    s->Route.bBooklet = 1;
    XL_WriteRawBytes(s, "\x1B%-12345X", 9);
    // The lengths passed here leave out the terminating zero. This line ends in CR LF and the next
    // in a bare LF, so the decoder has to strip both kinds of line end.
    XL_WriteRawBytes(s, "@PJL SET RESOLUTION=600\r\n", 25);
    XL_WriteRawBytes(s, "@PJL ENTER LANGUAGE=PCLXL\n", 26);
    XL_WriteStreamHeader(s, XL_PROTOCOL_CLASS, XL_PROTOCOL_REVISION, XL_STREAM_COMMENT, XL_STREAM_COMMENT_LENGTH);
    // Attributes come before the operator they belong to, so each run of XL_Attr calls is closed
    // by the XL_WriteOperator that uses it.
    XL_AttrUInt16XY(s, 600, 600, attr::UnitsPerMeasure);
    XL_AttrUByte(s, enums::Measure::eInch, attr::Measure);
    XL_AttrUByte(s, enums::ErrorReport::eBackChAndErrPage, attr::ErrorReport);
    XL_WriteOperator(s, op::BeginSession);
    XL_AttrUByte(s, enums::SourceType::eDefaultDataSource, attr::SourceType);
    XL_AttrUByte(s, enums::DataOrg::eBinaryLowByteFirst, attr::DataOrg);
    XL_WriteOperator(s, op::OpenDataSource);

    const BYTE font[] = {'F', '1'};
    const BYTE header[] = {0, 0, 0, 1};
    const BYTE glyph[] = {1, 2, 3};
    // The name F1 ties the download together: BeginFontHeader, BeginChar, SetFont and RemoveFont
    // all give the same two bytes. The decoder reports a BeginChar whose font header was not
    // downloaded before it.
    XL_AttrUByteArray(s, font, 2, attr::FontName);
    XL_AttrUByte(s, 0, attr::FontFormat);
    XL_WriteOperator(s, op::BeginFontHeader);
    XL_AttrUInt16(s, 4, attr::FontHeaderLength);
    XL_WriteOperator(s, op::ReadFontHeader);
    XL_WriteEmbeddedData(s, header, 4);
    XL_WriteOperator(s, op::EndFontHeader);
    XL_AttrUByteArray(s, font, 2, attr::FontName);
    XL_WriteOperator(s, op::BeginChar);
    // The size 3 must equal the length of the glyph data written next, as the decoder compares
    // CharDataSize with the embedded bytes.
    XL_ReadChar(s, 0x41, 3);
    XL_WriteEmbeddedData(s, glyph, 3);
    XL_WriteOperator(s, op::EndChar);

    XL_AttrUByte(s, enums::Orientation::ePortraitOrientation, attr::Orientation);
    XL_AttrUByte(s, 2, attr::MediaSize);
    XL_AttrUByte(s, 0, attr::MediaSource);
    XL_WriteOperator(s, op::BeginPage);
    XL_SetGrayColorSpace(s);
    XL_SetROP(s, 0xFC);
    XL_AttrSInt16XY(s, 100, 200, attr::Point);
    XL_WriteOperator(s, op::SetCursor);
    XL_SetFont(s, "F1", 2, 50.0f, 629);
    const USHORT codes[] = {0x41, 0x41};
    // One advance for each character: the decoder reports a spacing array whose count differs from
    // the number of characters in the text.
    const SHORT xs[] = {30, 30};
    const SHORT ys[] = {0, 0};
    XL_Text(s, codes, 2, xs, 2, ys, 2);

    const BYTE palette[] = {0x00, 0xFF};
    XL_SetPaletteColorSpace(s, palette, 2);
    XL_BeginImage(s, enums::ColorMapping::eIndexedPixel, enums::ColorDepth::e1Bit, 8, 2, 80, 20);
    const BYTE rows[8] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
    XL_ReadImage(s, 2, enums::CompressMode::eNoCompression, 4, 8);
    XL_WriteEmbeddedData(s, rows, 8);
    XL_WriteOperator(s, op::EndImage);

    XL_SetGrayColorSpace(s);
    XL_BeginRastPattern(s, enums::ColorMapping::eDirectPixel, enums::ColorDepth::e8Bit, 2, 2, 2, 2, 10);
    // In run-length coding a control byte of 0x03 means that 3 + 1 = 4 literal bytes follow. They
    // are the 2 lines of 2 grey bytes that the pattern needs.
    const BYTE runs[] = {0x03, 10, 20, 30, 40};
    XL_AttrUInt16(s, 0, attr::StartLine);
    XL_AttrUInt16(s, 2, attr::BlockHeight);
    XL_AttrUByte(s, enums::CompressMode::eRLECompression, attr::CompressMode);
    // With a pad multiple of 1 a line stays 2 bytes long. A multiple of 4 would ask for 8 bytes
    // after decompression, and the runs give only 4.
    XL_AttrUByte(s, 1, attr::PadBytesMultiple);
    // The block length counts the compressed bytes, control byte included: 1 + 4 = 5.
    XL_AttrUInt32(s, 5, attr::BlockByteLength);
    XL_WriteOperator(s, op::ReadRastPattern);
    XL_WriteEmbeddedData(s, runs, 5);
    XL_WriteOperator(s, op::EndRastPattern);
    // The number must be the one given to XL_BeginRastPattern above, and the pattern must already
    // be defined, or the decoder reports that it names no defined pattern.
    XL_AttrSInt16(s, 10, attr::PatternSelectID);
    XL_WriteOperator(s, op::SetBrushSource);
    XL_WriteOperator(s, op::NewPath);
    XL_AttrSInt16Box(s, 10, 20, 110, 220, attr::BoundingBox);
    XL_WriteOperator(s, op::RectanglePath);
    XL_WriteOperator(s, op::PaintPath);
    // The push and the pop must balance before EndPage, because the decoder reports a page that
    // ends with a PushGS still open.
    XL_WriteOperator(s, op::PushGS);
    XL_SetClipRectangle(s, 0, 0, 500, 500);
    XL_WriteOperator(s, op::PopGS);
    XL_LineRelPath(s, 2, enums::PointType::eSByte);
    // Two signed byte pairs, (10, 0) and (0, -10), since 0xF6 is -10. Two points of two bytes need
    // exactly 4 bytes of data.
    const BYTE points[] = {10, 0, 0, 0xF6};
    XL_WriteEmbeddedData(s, points, 4);
    XL_AttrUInt16(s, 1, attr::PageCopies);
    XL_WriteOperator(s, op::EndPage);

    XL_AttrUByteArray(s, font, 2, attr::FontName);
    XL_WriteOperator(s, op::RemoveFont);
    XL_WriteOperator(s, op::CloseDataSource);
    XL_WriteOperator(s, op::EndSession);
    XL_WriteRawBytes(s, "\x1B%-12345X", 9);
    // Once in error, the stream drops whatever is written to it, so one check here covers all the
    // calls above.
    EXPECT_EQ(s->sError, XL_ERROR_NONE);
    // The bytes are copied before HP_DeleteStream frees the buffer they lie in.
    Bytes bytes(s->pBuffer, s->pBuffer + s->cbUsed);
    HP_DeleteStream(s);
    return bytes;
}

// Checks the framing first, then the full operator sequence, and last some values from operations
// whose positions follow from that sequence.
TEST(Decoder, ReadsAWholeJobWrittenByTheEncoder) {
    Bytes job = EncodedJob();
    xlcheck::Decoded d = xlcheck::DecodeJob(job);
    ASSERT_TRUE(d.ok()) << d.Report();
    EXPECT_EQ(d.pjlLines, (std::vector<std::string>{"@PJL SET RESOLUTION=600", "@PJL ENTER LANGUAGE=PCLXL"}));
    ASSERT_TRUE(d.hasHeader);
    EXPECT_EQ(d.header.protocolClass, 2);
    EXPECT_EQ(d.header.revision, 0);
    EXPECT_EQ(d.header.comment, std::string("Comment") + XL_STREAM_COMMENT);
    // The length runs from ")" to the line feed: 16 bytes of ") HP-PCL XL;2;0;", 7 of "Comment",
    // 41 of the comment text and 1 line feed make 65.
    EXPECT_EQ(d.header.length, 65u);
    EXPECT_EQ(d.pages, 1u);
    // One entry for each operator in the order EncodedJob writes them. The indices 13 and 29 used
    // below count into this list, so an operator added to the job shifts them.
    const std::vector<BYTE> expected = {
        op::BeginSession,    op::OpenDataSource, op::BeginFontHeader,  op::ReadFontHeader, op::EndFontHeader,
        op::BeginChar,       op::ReadChar,       op::EndChar,          op::BeginPage,      op::SetColorSpace,
        op::SetROP,          op::SetCursor,      op::SetFont,          op::Text,           op::SetColorSpace,
        op::BeginImage,      op::ReadImage,      op::EndImage,         op::SetColorSpace,  op::BeginRastPattern,
        op::ReadRastPattern, op::EndRastPattern, op::SetBrushSource,   op::NewPath,        op::RectanglePath,
        op::PaintPath,       op::PushGS,         op::SetClipRectangle, op::PopGS,          op::LineRelPath,
        op::EndPage,         op::RemoveFont,     op::CloseDataSource,  op::EndSession,
    };
    EXPECT_EQ(d.Operators(), expected);
    const xlcheck::Operation& text = d.operations[13];
    // Stops the test here if the attribute is absent, because the next line follows the pointer.
    ASSERT_NE(text.Get(attr::TextData), nullptr);
    EXPECT_EQ(text.Get(attr::TextData)->Int(1), 0x41);
    EXPECT_EQ(text.Get(attr::XSpacingData)->Int(0), 30);
    EXPECT_EQ(d.operations[29].data, (Bytes{10, 0, 0, 0xF6}));
}

// FA carries four length bytes, FB one; both read back and encode again to
// the bytes they came from.
TEST(Decoder, ReadsBothEmbeddedLengthForms) {
    // CharCode 0x41 and CharDataSize 3, then ReadChar. The size agrees with the three data bytes,
    // so only the form of the length differs between the two rounds.
    const Bytes readChar = {0xC1, 0x41, 0x00, 0xF8, 0xA2, 0xC1, 0x03, 0x00, 0xF8, 0xA3, 0x53};
    for (const Bytes& data : {Bytes{0xFA, 0x03, 0x00, 0x00, 0x00, 7, 8, 9}, Bytes{0xFB, 0x03, 7, 8, 9}}) {
        Bytes body = Cat({readChar, data});
        xlcheck::Decoded d = xlcheck::DecodeBody(body);
        ASSERT_TRUE(d.ok()) << d.Report();
        ASSERT_EQ(d.operations.size(), 1u);
        EXPECT_TRUE(d.operations[0].hasData);
        // The operation remembers which tag its data came with. Encode needs it to write the same
        // form again, as the length 3 would fit either.
        EXPECT_EQ(d.operations[0].dataTag, data[0]);
        EXPECT_EQ(d.operations[0].data, (Bytes{7, 8, 9}));
        EXPECT_EQ(Hex(xlcheck::Encode(d.operations)), Hex(body));
    }
}

// Forms the driver never writes but other writers do: two-byte attribute
// ids, ubyte array counts, 32-bit and other pairs and boxes.
TEST(Decoder, ReadsTheFormsTheDriverNeverWrites) {
    // The bytes 00 00 80 3F are 1.0 and 00 00 00 40 are 2.0, low byte first. The three operations
    // are a Text, a RectanglePath and a SetCursor.
    const Bytes body = {0xC8, 0xC0, 0x02, 0x41, 0x42, 0xF9, 0xAB, 0x00, 0xA8,                     // TextData, 2-byte id
                        0xE1, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0xF8, 0x42, 0xA0,   // uint16 box
                        0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0xF8, 0x4C, 0x6B};  // real32 pair
    xlcheck::Decoded d = xlcheck::DecodeBody(body);
    ASSERT_TRUE(d.ok()) << d.Report();
    ASSERT_EQ(d.operations.size(), 3u);
    EXPECT_EQ(d.operations[0].attributes[0].idTag, tag::AttrUInt16);
    EXPECT_EQ(d.operations[0].Get(attr::TextData)->Bytes(), (Bytes{0x41, 0x42}));
    EXPECT_EQ(d.operations[1].Get(attr::BoundingBox)->Int(3), 4);
    EXPECT_EQ(d.operations[2].Get(attr::Point)->Real(1), 2.0f);
    EXPECT_EQ(Hex(xlcheck::Encode(d.operations)), Hex(body));
}

// Streams of other writers use the whole language: every operator and
// attribute of it has its name and its attributes here.
TEST(Decoder, KnowsEveryOperatorAndAttributeOfTheLanguage) {
    for (BYTE id : kLanguageOperators) {
        EXPECT_NE(xlcheck::OperatorName(id), nullptr) << int{id};
    }
    for (BYTE id : kLanguageAttributes) {
        EXPECT_NE(xlcheck::AttributeName(id), nullptr) << int{id};
    }
}

TEST(Decoder, ReadsOperatorsOfOtherWriters) {
    const Bytes body = Cat({
        // BezierRelPath of one curve as signed bytes, after a cursor.
        Bytes({0xD3, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x4C, 0x6B}),
        Bytes({0xC1, 0x03, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x95, 0xFB, 0x06, 0x01, 0x05, 0x04, 0x00, 0x05,
               0xFB}),
        // ... and the same as single points.
        Bytes({0xD3, 0x01, 0x00, 0x02, 0x00, 0xF8, 0x51, 0xD3, 0x03, 0x00, 0x04,
               0x00, 0xF8, 0x52, 0xD3, 0x05, 0x00, 0x06, 0x00, 0xF8, 0x45, 0x95}),
        // ArcPath, SetPageRotation, Ellipse, RoundRectanglePath.
        Bytes({0xE3, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x42, 0xD3, 0x00,
               0x00, 0x32, 0x00, 0xF8, 0x4F, 0xD3, 0x64, 0x00, 0x32, 0x00, 0xF8, 0x45, 0x91}),
        Bytes({0xC3, 0x5A, 0x00, 0xF8, 0x29, 0x76}),
        Bytes({0xE3, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0xF8, 0x42, 0x98}),
        Bytes({0xE3, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0xF8, 0x42, 0xD1, 0x02, 0x00, 0x02, 0x00, 0xF8,
               0x44, 0xA3}),
        // A comment with its data, and SetClipIntersect.
        Bytes({0xC8, 0xC0, 0x02, 0x68, 0x69, 0xF8, 0x81, 0x47}),
        Bytes({0xC0, 0x00, 0xF8, 0x53, 0x67}),
    });
    xlcheck::Decoded d = xlcheck::DecodeBody(body);
    ASSERT_TRUE(d.ok()) << d.Report();
    EXPECT_EQ(d.Operators(),
              (Bytes{op::SetCursor, op::BezierRelPath, op::BezierRelPath, op::ArcPath, op::SetPageRotation, op::Ellipse,
                     op::RoundRectanglePath, op::Comment, op::SetClipIntersect}));
    EXPECT_EQ(d.operations[1].data, (Bytes{0x01, 0x05, 0x04, 0x00, 0x05, 0xFB}));
    EXPECT_EQ(Hex(xlcheck::Encode(d.operations)), Hex(body));

    // A relative curve list must hold whole curves, and its points.
    const Bytes four =
        Bytes({0xC1, 0x04, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x95, 0xFB, 0x08, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_NE(xlcheck::DecodeBody(four).Report().find("BezierRelPath point count is not a multiple of three"),
              std::string::npos);
    const Bytes shortData = Bytes({0xC1, 0x03, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x95, 0xFB, 0x04, 1, 1, 1, 1});
    EXPECT_NE(xlcheck::DecodeBody(shortData).Report().find("BezierRelPath data holds 4 bytes for 3 points"),
              std::string::npos);
}

// ---- Faults, each at its offset ---------------------------------------------------------

enum class Mode { Body, Stream, Job };

// One input is the prefix, the bad bytes and the suffix joined together. The frame around the bad
// bytes is valid, so a case describes just its own fault.
struct FaultCase {
    const char* name;
    // Selects the entry point: Body takes bare operators, Stream needs the header and a session,
    // and Job expects the PJL framing around them as well.
    Mode mode;
    Bytes prefix;
    Bytes bad;
    Bytes suffix;
    // Counted from the start of bad, and it may point just past it. In PushNotPopped bad is one
    // byte long and offset 1 is the EndPage that opens the suffix.
    std::size_t offsetInBad;
    // A part of the expected message, so the decoder may say more than is written here.
    const char* message;
};

const Bytes kInPage = Cat({kHeader, kOpen, kPage, kGray});
const Bytes kPageOut = Cat({kPageEnd, kClose});

// A fault of a whole operator is placed at the operator byte, and a wrong value at its type tag. A
// cut value is placed where its payload starts, not at the end of the input: C1 34 is reported at
// 1. In AttributeTwice the offset 6 is the id tag of the second ROP3, after 4 bytes for the first
// and 2 for the repeated value.
const FaultCase kFaultCases[] = {
    {"MissingAttribute", Mode::Stream, kInPage, {0x7B}, kPageOut, 0, "SetROP lacks ROP3"},
    {"AttributeOfAnotherOperator",
     Mode::Stream,
     kInPage,
     {0xC0, 0x80, 0xF8, 0x09, 0x7B},
     kPageOut,
     0,
     "GrayLevel is not an attribute of SetROP"},
    {"WrongType",
     Mode::Stream,
     kInPage,
     {0xC1, 0xFC, 0x00, 0xF8, 0x2C, 0x7B},
     kPageOut,
     0,
     "ROP3 as uint16 is not allowed"},
    {"EnumerationOutOfRange",
     Mode::Stream,
     kInPage,
     {0xC0, 0x05, 0xF8, 0x03, 0x6A},
     kPageOut,
     0,
     "ColorSpace value 5 is out of range"},
    {"ValueWithoutAttributeId",
     Mode::Stream,
     kInPage,
     {0xC0, 0xFC, 0x7B},
     kPageOut,
     0,
     "value before SetROP has no attribute id"},
    {"AttributeIdWithoutValue", Mode::Stream, kInPage, {0xF8, 0x2C, 0x7B}, kPageOut, 0, "ROP3 has no value"},
    {"AttributeTwice",
     Mode::Stream,
     kInPage,
     {0xC0, 0xFC, 0xF8, 0x2C, 0xC0, 0xFC, 0xF8, 0x2C, 0x7B},
     kPageOut,
     6,
     "ROP3 given twice"},
    {"UnknownOperator", Mode::Stream, kInPage, {0x45}, kPageOut, 0, "is not an operator this decoder knows"},
    {"NotAToken", Mode::Stream, kInPage, {0x00}, kPageOut, 0, "byte 0x00 is not a PCL XL token"},
    {"DataAfterAnOperatorWithoutData",
     Mode::Stream,
     kInPage,
     {0xC0, 0xFC, 0xF8, 0x2C, 0x7B, 0xFA, 0x01, 0x00, 0x00, 0x00, 0x55},
     kPageOut,
     5,
     "embedded data does not follow an operator that reads data"},
    {"ReadCharWithoutData",
     Mode::Body,
     {},
     {0xC1, 0x41, 0x00, 0xF8, 0xA2, 0xC1, 0x01, 0x00, 0xF8, 0xA3, 0x53},
     {},
     10,
     "ReadChar is not followed by its embedded data"},
    {"CharDataSizeMismatch",
     Mode::Body,
     {},
     {0xC1, 0x41, 0x00, 0xF8, 0xA2, 0xC1, 0x03, 0x00, 0xF8, 0xA3, 0x53, 0xFB, 0x02, 0xAA, 0xBB},
     {},
     11,
     "CharDataSize 3 but 2 data bytes"},
    {"TruncatedValue", Mode::Body, {}, {0xC1, 0x34}, {}, 1, "input ends inside uint16"},
    {"TruncatedArray", Mode::Body, {}, {0xC8, 0xC1, 0x05, 0x00, 0x41, 0x42}, {}, 4, "input ends inside ubyte_array"},
    {"ArrayCountOfWrongType",
     Mode::Body,
     {},
     {0xC8, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x41},
     {},
     0,
     "array count is not a ubyte or uint16 value"},
    {"TruncatedAttributeId", Mode::Body, {}, {0xC0, 0x01, 0xF9, 0x03}, {}, 3, "input ends inside an attribute id"},
    {"EmbeddedDataBeyondTheInput",
     Mode::Body,
     {},
     {0xC1, 0x41, 0x00, 0xF8, 0xA2, 0xC1, 0x10, 0x00, 0xF8, 0xA3, 0x53, 0xFA, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02},
     {},
     16,
     "input ends inside embedded data"},
    {"PointCountMismatch",
     Mode::Stream,
     kInPage,
     {0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x9D, 0xFB, 0x03, 0x01, 0x02, 0x03},
     kPageOut,
     10,
     "LineRelPath data holds 3 bytes for 2 points"},
    {"TextSpacingCountMismatch",
     Mode::Stream,
     kInPage,
     {0xC8, 0xC1, 0x02, 0x00, 0x41, 0x42, 0xF8, 0xAB, 0xCB, 0xC1, 0x01, 0x00, 0x05, 0x00, 0xF8, 0xAF, 0xA8},
     kPageOut,
     16,
     "XSpacingData has 1 values for 2 characters"},
    {"MediaSizeAndCustomSize",
     Mode::Stream,
     Cat({kHeader, kOpen}),
     {0xC0, 0x02, 0xF8, 0x25, 0xD1, 0x64, 0x00, 0x96, 0x00, 0xF8, 0x2F, 0xC0, 0x01, 0xF8, 0x30, 0x43},
     kPageOut,
     15,
     "BeginPage needs MediaSize or CustomMediaSize, not both"},
    {"PageWithoutDataSource",
     Mode::Stream,
     Cat({kHeader, {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41}}),
     kPage,
     {},
     8,
     "BeginPage without an open data source"},
    {"DrawingOutsideAPage",
     Mode::Stream,
     Cat({kHeader, kOpen}),
     {0xC0, 0xFC, 0xF8, 0x2C, 0x7B},
     kClose,
     4,
     "SetROP outside a page"},
    {"SessionEndsWithDataSourceOpen",
     Mode::Stream,
     Cat({kHeader, kOpen}),
     {0x42},
     {},
     0,
     "EndSession with a data source or page still open"},
    {"StreamEndsBeforeEndSession", Mode::Stream, Cat({kHeader, kOpen}), {}, {}, 0, "stream ends before EndSession"},
    {"DataOrgHighByteFirst",
     Mode::Stream,
     Cat({kHeader, {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41}}),
     {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x00, 0xF8, 0x82, 0x48},
     kClose,
     8,
     "DataOrg does not match"},
    {"PopWithoutPush", Mode::Stream, kInPage, {0x60}, kPageOut, 0, "PopGS without PushGS"},
    {"PushNotPopped", Mode::Stream, kInPage, {0x61}, kPageOut, 1, "page ends with 1 PushGS not popped"},
    {"ReadImageOutsideItsGroup",
     Mode::Stream,
     kInPage,
     {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65, 0xB1, 0xFB, 0x04, 0, 0, 0, 0},
     kPageOut,
     14,
     "ReadImage outside its begin/end group"},
    {"OperatorInsideAnImage", Mode::Stream, kInPage, Cat({kImage4x1, {0xC0, 0xFC, 0xF8, 0x2C, 0x7B, 0xB2}}), kPageOut,
     30, "SetROP inside an unfinished BeginImage group"},
    {"ImageBlockOfWrongSize", Mode::Stream, kInPage,
     Cat({kImage4x1, {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0,
                      0x00, 0xF8, 0x65, 0xB1, 0xFB, 0x03, 1,    2,    3,    0xB2}}),
     kPageOut, 41, "block holds 3 bytes of pixels where 1 lines of 4 bytes need 4"},
    {"GrayLevelInTheRgbSpace",
     Mode::Stream,
     Cat({kHeader, kOpen, kPage}),
     {0xC0, 0x80, 0xF8, 0x09, 0x63},
     kPageOut,
     4,
     "GrayLevel outside the grey colour space"},
    {"UndefinedPattern",
     Mode::Stream,
     kInPage,
     {0xC3, 0x0A, 0x00, 0xF8, 0x08, 0x63},
     kPageOut,
     5,
     "PatternSelectID 10 names no defined pattern"},
    {"PaletteOfTwentyEntries", Mode::Stream, kInPage,
     Cat({{0xC0, 0x01, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x14, 0x00}, Bytes(20, 0), {0xF8, 0x06, 0x6A}}),
     kPageOut, 34, "palette of 20 bytes is not 2, 16 or 256 entries"},
    {"IndexedImageWithAPaletteTooSmall",
     Mode::Stream,
     kInPage,
     {0xC0, 0x01, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x02, 0x00, 0x00, 0xFF, 0xF8,
      0x06, 0x6A, 0xC0, 0x01, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x04, 0x00, 0xF8, 0x6C,
      0xC1, 0x01, 0x00, 0xF8, 0x6B, 0xD1, 0x04, 0x00, 0x01, 0x00, 0xF8, 0x67, 0xB0, 0xB2},
     kPageOut,
     42,
     "indexed 8-bit BeginImage with a palette of 2 entries"},
    {"CharForAFontNeverDownloaded",
     Mode::Stream,
     kInPage,
     {0xC8, 0xC1, 0x01, 0x00, 0x46, 0xF8, 0xA8, 0x52, 0x54},
     kPageOut,
     7,
     "BeginChar for a font whose header was not downloaded"},
    {"BytesAfterEndSession", Mode::Stream, Cat({kInPage, kPageOut}), {0x44}, {}, 0, "bytes after EndSession"},
    {"BigEndianBinding",
     Mode::Stream,
     {},
     xltest::Text("( HP-PCL XL;2;0\n"),
     {},
     0,
     "the big-endian binding is not supported"},
    {"HeaderWithoutLineFeed",
     Mode::Stream,
     {},
     xltest::Text(") HP-PCL XL;2;0;Comment"),
     {},
     23,
     "stream header does not end with a line feed"},
    {"HeaderWithoutLanguage", Mode::Stream, {}, xltest::Text(") HP-PCL;2;0\n"), {}, 1, "stream header lacks"},
    {"JobWithoutUniversalExit",
     Mode::Job,
     {},
     xltest::Text("@PJL ENTER LANGUAGE=PCLXL\n"),
     {},
     0,
     "expected the universal exit"},
    {"JobWithANonPjlLine", Mode::Job, kUel, xltest::Text("hello\n"), {}, 0, "line is not a PJL command"},
    {"JobWithoutTrailingExit",
     Mode::Job,
     Cat({kUel, xltest::Text("@PJL ENTER LANGUAGE = PCLXL\n"), kInPage, kPageOut}),
     {},
     {},
     0,
     "job does not end with the universal exit"},
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, AreReportedAtTheirOffset) {
    const FaultCase& c = GetParam();
    Bytes bytes = Cat({c.prefix, c.bad, c.suffix});
    xlcheck::Decoded d = c.mode == Mode::Body     ? xlcheck::DecodeBody(bytes)
                         : c.mode == Mode::Stream ? xlcheck::DecodeStream(bytes)
                                                  : xlcheck::DecodeJob(bytes);
    ASSERT_FALSE(d.ok());
    // kInPage is 29 + 21 + 9 + 5 = 64 bytes long, so the second ROP3 id of AttributeTwice is
    // expected at 64 + 6 = 70.
    std::size_t offset = c.prefix.size() + c.offsetInBad;
    bool found = false;
    // One fault can bring others after it, so the expected diagnostic has to be among the errors
    // but need not be alone or first. Offset and message must match in the same entry.
    for (const xlcheck::Diagnostic& e : d.errors) {
        found = found || (e.offset == offset && e.message.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << "expected at offset " << offset << ": " << c.message << "\ngot:\n" << d.Report();
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Decoder, Faults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Without its fault every fixture's frame is clean, so each case above
// fails for its own fault alone.
TEST(Decoder, FixtureFramesAreCleanWithoutTheirFault) {
    // The second stream is the ImageBlockOfWrongSize case with 4 bytes of pixels in place of 3,
    // which is what one line of four 8-bit pixels needs.
    for (const Bytes& stream :
         {Cat({kInPage, kPageOut}), Cat({kInPage,
                                         kImage4x1,
                                         {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0,
                                          0x00, 0xF8, 0x65, 0xB1, 0xFB, 0x04, 1,    2,    3,    4,    0xB2},
                                         kPageOut})}) {
        xlcheck::Decoded d = xlcheck::DecodeStream(stream);
        EXPECT_TRUE(d.ok()) << d.Report();
        EXPECT_EQ(d.pages, 1u);
    }
}

// Every cut of a valid job is reported, and none reads past its end (the
// sanitizer build checks the reads).
TEST(Decoder, EveryTruncationIsReported) {
    Bytes job = EncodedJob();
    // The loop stops short of the full length, as the uncut job is valid. It starts at 0, so an
    // empty input must be reported too.
    for (std::size_t n = 0; n < job.size(); ++n) {
        // A vector of its own with just n bytes, so that a read beyond the cut leaves the
        // allocation instead of landing in the rest of the job.
        Bytes cut(job.begin(), job.begin() + static_cast<std::ptrdiff_t>(n));
        xlcheck::Decoded d = xlcheck::DecodeJob(cut);
        ASSERT_FALSE(d.ok()) << "cut at " << n;
        for (const xlcheck::Diagnostic& e : d.errors) {
            // An offset equal to n is allowed: it stands for the end of the input.
            ASSERT_LE(e.offset, n) << e.message;
        }
    }
}

TEST(Decoder, DamagedInputNeverCrashes) {
    Bytes job = EncodedJob();
    // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> where(0, job.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int trial = 0; trial < 2000; ++trial) {
        // Each trial starts again from the valid job. Damage that piled up would soon leave just
        // noise, which the decoder could give up on early.
        Bytes damaged = job;
        // Up to three bytes change: a position can be drawn twice, and a new value can equal the
        // old one. The job may therefore still be valid, which is why the result is not required
        // to be an error.
        for (int k = 0; k < 3; ++k) {
            damaged[where(random)] = static_cast<BYTE>(value(random));
        }
        xlcheck::Decoded d = xlcheck::DecodeJob(damaged);
        for (const xlcheck::Diagnostic& e : d.errors) {
            ASSERT_LE(e.offset, damaged.size());
        }
    }
}

}  // namespace
