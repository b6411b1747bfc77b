// The stream itself: its lifetime, the buffer discipline and its chunk
// boundaries, the flush after every operator in normal printing, the sticky
// error, and the two routes of the output callback.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "pclxl_decoder.h"
#include "xl_test_support.h"

namespace {

using namespace vdra::pclxl;
using xltest::Bytes;
using xltest::Hex;

// ---- Lifetime ------------------------------------------------------------------

using Lifetime = xltest::StreamTest;

// Calls HP_NewStream directly instead of the fixture's helper, so that the values checked are
// those the function itself sets.
TEST_F(Lifetime, NewStreamStartsEmptyWithTheCallersValues) {
    XL_STREAM* s = HP_NewStream(XL_STREAM_BUFFER_SIZE, xltest::RecordOutput, 77);
    ASSERT_NE(s, nullptr);
    streams_.push_back(s);
    EXPECT_NE(s->pBuffer, nullptr);
    // Pins XL_STREAM_BUFFER_SIZE to 4096, the chunk size that later tests compare with.
    EXPECT_EQ(s->cbSize, 4096);
    EXPECT_EQ(s->cbUsed, 0);
    EXPECT_EQ(s->cbTotal, 0);
    EXPECT_EQ(s->sError, XL_ERROR_NONE);
    EXPECT_EQ(s->sErrorCount, 0);
    EXPECT_EQ(s->pfnOutput, &xltest::RecordOutput);
    EXPECT_EQ(s->dwUser, 77u);
    EXPECT_EQ(s->Route.hPrinter, nullptr);
    EXPECT_EQ(s->Route.bBooklet, 0);
    EXPECT_EQ(s->Route.bReversePrint, 0);
    EXPECT_EQ(s->Route.OutputStream.count, 0);
    EXPECT_EQ(s->Route.pfnStoreData, nullptr);
}

// The largest piece is four bytes; a smaller buffer could never hold it.
TEST_F(Lifetime, RefusesABufferSmallerThanAPiece) {
    for (LONG size : {0, -1, 3}) {
        EXPECT_EQ(HP_NewStream(size, xltest::RecordOutput, 0), nullptr) << size;
    }
    // Four bytes are just enough. The tag C2 goes in first and leaves 3 bytes of room, so it is
    // sent on alone, and the 4-byte value then fills the emptied buffer.
    XL_STREAM* s = NewStream(4);
    XL_WriteUInt32(s, 0x01020304);
    EXPECT_EQ(Hex(Written(s)), "C2 04 03 02 01");
}

TEST_F(Lifetime, FailedAllocationLeavesNothingBehind) {
    // A stream takes two global blocks, its record and its buffer. Failing the second allocation
    // is the harder case, because the first block has then been taken and must be given back.
    for (unsigned which : {1u, 2u}) {
        long blocks = standin::LiveCount(standin::Account::GlobalBlocks);
        standin::ArmFault(standin::Fault::GlobalAlloc, which);
        EXPECT_EQ(HP_NewStream(XL_STREAM_BUFFER_SIZE, xltest::RecordOutput, 0), nullptr) << which;
        EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks), blocks) << which;
        // Disarms the fault before the next round, so that one round cannot spill into another.
        standin::ClearFaults();
    }
}

TEST_F(Lifetime, DeleteFreesBufferAndRecord) {
    long blocks = standin::LiveCount(standin::Account::GlobalBlocks);
    XL_STREAM* s = HP_NewStream(XL_STREAM_BUFFER_SIZE, xltest::RecordOutput, 0);
    ASSERT_NE(s, nullptr);
    // Two blocks more: one for the record and one for the buffer.
    EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks), blocks + 2);
    HP_DeleteStream(s);
    EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks), blocks);
    // Deleting a null stream must be harmless.
    HP_DeleteStream(nullptr);
}

// ---- Chunk boundaries -------------------------------------------------------------

struct ChunkCase {
    const char* name;
    // The buffer size given to HP_NewStream, small enough that a few values overflow it.
    LONG size;
    std::function<void(XL_STREAM*)> write;
    // What the callback must receive, one entry for each call and in order.
    std::vector<Bytes> chunks;
    // What must still lie in the buffer afterwards, as nothing flushes it at the end.
    Bytes left;
};

// Each byte equals its own index, so a lost, doubled or misplaced byte shows in the comparison.
const BYTE kTen[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// The two bytes differ, so a swapped order would be seen: the item is written as BB AA.
const USHORT kOneItem[] = {0xAABB};

// A tag, a payload, an array item or one coordinate is a piece and must not be split, while
// embedded and raw data may break after any byte. In EmbeddedDataFillsEveryByte the tag and length
// take 5 of the 8 bytes, so 3 data bytes leave with them and the other 7 stay.
const ChunkCase kChunkCases[] = {
    {"FourBytePayloadWithThreeBytesOfRoom",
     8,
     [](XL_STREAM* s) {
         // Two values take 4 bytes and the tag C2 a fifth. The 4-byte payload does not fit into
         // the 3 that are left, so the five bytes go out first.
         XL_WriteUByte(s, 1);
         XL_WriteUByte(s, 2);
         XL_WriteUInt32(s, 0x04030201);
     },
     {{0xC0, 0x01, 0xC0, 0x02, 0xC2}},
     {0x01, 0x02, 0x03, 0x04}},
    {"ExactlyFullStaysBuffered",
     8,
     [](XL_STREAM* s) {
         // Four values of 2 bytes fill the buffer to its last byte. Being full does not send it;
         // only a piece that finds no room does.
         for (LONG v = 1; v <= 4; ++v) {
             XL_WriteUByte(s, v);
         }
     },
     {},
     {0xC0, 0x01, 0xC0, 0x02, 0xC0, 0x03, 0xC0, 0x04}},
    {"ExactlyFullLeavesWithTheNextPiece",
     8,
     [](XL_STREAM* s) {
         // The tag of the fifth value finds no room, and that sends the 8 bytes of the first four.
         for (LONG v = 1; v <= 5; ++v) {
             XL_WriteUByte(s, v);
         }
     },
     {{0xC0, 0x01, 0xC0, 0x02, 0xC0, 0x03, 0xC0, 0x04}},
     {0xC0, 0x05}},
    {"TwoByteItemWithOneByteOfRoom",
     8,
     [](XL_STREAM* s) {
         // The value takes 3 bytes, and the array's tag and count another 4. The one byte left
         // over cannot take a 2-byte item, so a chunk of 7 leaves.
         XL_WriteUInt16(s, 0x0102);
         XL_WriteUInt16Array(s, kOneItem, 1);
     },
     {{0xC1, 0x02, 0x01, 0xC9, 0xC1, 0x01, 0x00}},
     {0xBB, 0xAA}},
    {"EmbeddedDataFillsEveryByte",
     8,
     [](XL_STREAM* s) { XL_WriteEmbeddedData(s, kTen, 10); },
     {{0xFA, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02}},
     {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}},
    {"RawBytesAcrossSeveralChunks",
     4,
     [](XL_STREAM* s) { XL_WriteRawBytes(s, kTen, 10); },
     {{0, 1, 2, 3}, {4, 5, 6, 7}},
     {8, 9}},
    {"PairCoordinatesArePiecesOfTheirOwn",
     4,
     [](XL_STREAM* s) { XL_WriteReal32XY(s, 1.0f, 2.0f); },
     {{0xD5}, {0x00, 0x00, 0x80, 0x3F}},
     {0x00, 0x00, 0x00, 0x40}},
};

class Chunks : public xltest::StreamTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(Chunks, NeverSplitAPiece) {
    const ChunkCase& c = GetParam();
    // The cases write no operators, so although this is normal printing, a chunk can come only
    // from a full buffer.
    XL_STREAM* s = NewStream(c.size);
    c.write(s);
    ASSERT_EQ(recorder_.chunks.size(), c.chunks.size());
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
        EXPECT_EQ(Hex(recorder_.chunks[i]), Hex(c.chunks[i])) << "chunk " << i;
    }
    EXPECT_EQ(Hex(Buffered(s)), Hex(c.left));
    // cbTotal counts the encoded bytes wherever they are now, passed on or still buffered.
    EXPECT_EQ(s->cbTotal, static_cast<std::int64_t>(Written(s).size()));
}

INSTANTIATE_TEST_SUITE_P(Stream, Chunks, ::testing::ValuesIn(kChunkCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A callback that keeps the bytes does not stop the encoder: the buffer
// counts as empty once it was offered.
TEST_F(Lifetime, AFullBufferIsEmptiedWhateverTheCallbackDid) {
    XL_STREAM* s = NewStream(8);
    // The recorder still notes each call but does not take the bytes. It leaves sError alone, so
    // the encoder carries on, unlike on the spooler route, where a failed write sets the error.
    recorder_.refuse = true;
    for (LONG v = 1; v <= 5; ++v) {
        XL_WriteUByte(s, v);
    }
    ASSERT_EQ(recorder_.chunks.size(), 1u);
    EXPECT_EQ(Hex(Buffered(s)), "C0 05");
    EXPECT_EQ(s->sError, XL_ERROR_NONE);
}

// ---- Operators and flushes ------------------------------------------------------------

std::vector<BYTE> gImageData(10000, 0x5A);

// Operators with attributes, one with 10000 bytes of data behind it.
void WriteSample(XL_STREAM* s) {
    // Six operators in all: SetROP, SetCursor, BeginImage, ReadImage, EndImage and the one
    // XL_SetNullBrush writes. The test of normal printing counts on this number.
    XL_SetROP(s, 0xCC);
    XL_AttrSInt16XY(s, 100, 200, attr::Point);
    XL_WriteOperator(s, op::SetCursor);
    XL_BeginImage(s, enums::ColorMapping::eDirectPixel, enums::ColorDepth::e8Bit, 100, 100, 100, 100);
    // 100 lines of 100 bytes with a pad multiple of 1 make the 10000 bytes of gImageData. That is
    // more than two buffers of 4096, so the data has to be split.
    XL_ReadImage(s, 100, enums::CompressMode::eNoCompression, 1, 10000);
    XL_WriteEmbeddedData(s, gImageData.data(), gImageData.size());
    XL_WriteOperator(s, op::EndImage);
    XL_SetNullBrush(s);
}

// The offsets just after each operator of a decoded byte string, data
// included.
std::vector<std::size_t> OperationEnds(const Bytes& bytes) {
    xlcheck::Decoded d = xlcheck::DecodeBody(bytes, {false, false});
    EXPECT_TRUE(d.ok()) << d.Report();
    std::vector<std::size_t> ends;
    for (const xlcheck::Operation& o : d.operations) {
        // The offset is that of the operator byte, so the end lies one past it. Embedded data
        // starts there and is not counted in, because the flush comes right after the operator and
        // before its data.
        ends.push_back(o.offset + 1);
    }
    return ends;
}

// Running sums of the chunk sizes: chunks of 3 and 5 bytes end at 3 and 8. This puts chunk ends on
// the same scale as OperationEnds.
std::vector<std::size_t> ChunkEnds(const std::vector<Bytes>& chunks) {
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (const Bytes& c : chunks) {
        at += c.size();
        ends.push_back(at);
    }
    return ends;
}

using Operators = xltest::StreamTest;

// Every operator ends a chunk; any other chunk end is a full buffer inside
// an operator's data.
TEST_F(Operators, NormalPrintingPassesEveryOperatorOn) {
    XL_STREAM* s = NewStream();
    WriteSample(s);
    // The sample ends with an operator, so its flush leaves nothing behind.
    EXPECT_EQ(s->cbUsed, 0);
    Bytes all = recorder_.Joined();
    std::vector<std::size_t> opEnds = OperationEnds(all);
    std::vector<std::size_t> chunkEnds = ChunkEnds(recorder_.chunks);
    ASSERT_EQ(opEnds.size(), 6u);
    for (std::size_t end : opEnds) {
        EXPECT_NE(std::find(chunkEnds.begin(), chunkEnds.end(), end), chunkEnds.end()) << end;
    }
    for (std::size_t i = 0; i < recorder_.chunks.size(); ++i) {
        bool atOperator = std::find(opEnds.begin(), opEnds.end(), chunkEnds[i]) != opEnds.end();
        // The 10000 data bytes follow 5 bytes of tag and length. They leave as two chunks of 4096,
        // and the remaining 1813 bytes go out together with the EndImage byte.
        EXPECT_TRUE(atOperator || recorder_.chunks[i].size() == 4096u) << "chunk " << i;
    }
}

TEST_F(Operators, BookletAndReversePrintingWaitForTheFlush) {
    for (bool reverse : {false, true}) {
        // Both rounds share one recorder, so the chunk of the first must go before the second
        // counts its own.
        recorder_.chunks.clear();
        // The second argument turns booklet mode on. The round for reverse printing leaves it off
        // and sets bReversePrint instead, so each flag is tested alone.
        XL_STREAM* s = NewStream(1 << 16, !reverse);
        s->Route.bReversePrint = reverse ? 1 : 0;
        XL_SetROP(s, 0xCC);
        XL_SetGrayColorSpace(s);
        EXPECT_TRUE(recorder_.chunks.empty()) << reverse;
        XL_FlushStreamBuffer(s);
        ASSERT_EQ(recorder_.chunks.size(), 1u);
        // Two operators of five bytes each, SetROP and SetColorSpace, arrive in a single chunk.
        EXPECT_EQ(Hex(recorder_.chunks[0]), "C0 CC F8 2C 7B C0 01 F8 03 6A");
    }
}

// Large data still leaves in whole buffers when only fullness sends it.
TEST_F(Operators, BookletChunksAreFullBuffers) {
    XL_STREAM* s = NewStream(XL_STREAM_BUFFER_SIZE, true);
    WriteSample(s);
    // The sample is 10000 bytes and a few dozen more, which gives two full buffers of 4096. The
    // rest, below a third buffer, waits for a flush that this test does not make.
    ASSERT_EQ(recorder_.chunks.size(), 2u);
    for (const Bytes& c : recorder_.chunks) {
        EXPECT_EQ(c.size(), 4096u);
    }
}

TEST_F(Operators, FlushOffersAnEmptyBufferToo) {
    XL_STREAM* s = NewStream();
    XL_FlushStreamBuffer(s);
    // The callback is called even with no bytes. The page-store route relies on this, as it files
    // an empty flush under the current state too.
    ASSERT_EQ(recorder_.chunks.size(), 1u);
    EXPECT_TRUE(recorder_.chunks[0].empty());
    XL_FlushStreamBuffer(nullptr);
}

// ---- The sticky error ----------------------------------------------------------------

struct InvalidCase {
    const char* name;
    std::function<void(XL_STREAM*)> write;
    // The code that the first invalid call must leave in sError.
    SHORT code;
};

// C0 is a type tag, so it is no operator although it is a legal byte in a stream. The low byte of
// 0x012C is 0x2C, the valid id ROP3, so the whole number has to be checked and not just its last
// byte. 70000 lies above 65535, the top of a uint16.
const InvalidCase kInvalidCases[] = {
    {"Operator45", [](XL_STREAM* s) { XL_WriteOperator(s, 0x45); }, XL_ERROR_INVALID_OPERATOR},
    {"Operator00", [](XL_STREAM* s) { XL_WriteOperator(s, 0x00); }, XL_ERROR_INVALID_OPERATOR},
    {"OperatorC0", [](XL_STREAM* s) { XL_WriteOperator(s, 0xC0); }, XL_ERROR_INVALID_OPERATOR},
    // The low byte alone would be a valid operator.
    {"Operator17B", [](XL_STREAM* s) { XL_WriteOperator(s, 0x017B); }, XL_ERROR_INVALID_OPERATOR},
    {"Attribute20", [](XL_STREAM* s) { XL_WriteAttributeId(s, 0x20); }, XL_ERROR_INVALID_ATTRIBUTE},
    {"Attribute00", [](XL_STREAM* s) { XL_WriteAttributeId(s, 0x00); }, XL_ERROR_INVALID_ATTRIBUTE},
    {"Attribute12C", [](XL_STREAM* s) { XL_WriteAttributeId(s, 0x012C); }, XL_ERROR_INVALID_ATTRIBUTE},
    {"ValueOutOfRange", [](XL_STREAM* s) { XL_WriteUInt16(s, 70000); }, XL_ERROR_INVALID_VALUE},
};

// Every writer, each of which must stay silent once the stream is in error.
const std::vector<std::pair<const char*, std::function<void(XL_STREAM*)>>> kEveryWriter = {
    {"UByte", [](XL_STREAM* s) { XL_WriteUByte(s, 1); }},
    {"UInt16", [](XL_STREAM* s) { XL_WriteUInt16(s, 1); }},
    {"UInt32", [](XL_STREAM* s) { XL_WriteUInt32(s, 1); }},
    {"SInt16", [](XL_STREAM* s) { XL_WriteSInt16(s, 1); }},
    {"Real32", [](XL_STREAM* s) { XL_WriteReal32(s, 1.0f); }},
    {"UInt16XY", [](XL_STREAM* s) { XL_WriteUInt16XY(s, 1, 2); }},
    {"SInt16XY", [](XL_STREAM* s) { XL_WriteSInt16XY(s, 1, 2); }},
    {"Real32XY", [](XL_STREAM* s) { XL_WriteReal32XY(s, 1.0f, 2.0f); }},
    {"SInt16Box", [](XL_STREAM* s) { XL_WriteSInt16Box(s, 1, 2, 3, 4); }},
    {"UByteArray", [](XL_STREAM* s) { XL_WriteUByteArray(s, kTen, 3); }},
    {"UInt16Array", [](XL_STREAM* s) { XL_WriteUInt16Array(s, kOneItem, 1); }},
    {"SInt16Array", [](XL_STREAM* s) { XL_WriteSInt16Array(s, nullptr, 0); }},
    {"FromWide", [](XL_STREAM* s) { XL_WriteUByteArrayFromWide(s, kOneItem, 1); }},
    {"EmbeddedDataLength", [](XL_STREAM* s) { XL_WriteEmbeddedDataLength(s, 4); }},
    {"EmbeddedData", [](XL_STREAM* s) { XL_WriteEmbeddedData(s, kTen, 4); }},
    {"RawBytes", [](XL_STREAM* s) { XL_WriteRawBytes(s, "\x1B%-12345X", 9); }},
    {"AttributeId", [](XL_STREAM* s) { XL_WriteAttributeId(s, attr::ROP3); }},
    {"InvalidAttributeId", [](XL_STREAM* s) { XL_WriteAttributeId(s, 0x20); }},
    {"Operator", [](XL_STREAM* s) { XL_WriteOperator(s, op::NewPath); }},
    {"InvalidOperator", [](XL_STREAM* s) { XL_WriteOperator(s, 0x45); }},
    {"StreamHeader", [](XL_STREAM* s) { XL_WriteStreamHeader(s, 2, 0, XL_STREAM_COMMENT, 41); }},
    {"BeginImage", [](XL_STREAM* s) { XL_BeginImage(s, 0, 2, 1, 1, 1, 1); }},
    {"BeginRastPattern", [](XL_STREAM* s) { XL_BeginRastPattern(s, 0, 2, 1, 1, 1, 1, 10); }},
    {"LineRelPath", [](XL_STREAM* s) { XL_LineRelPath(s, 1, 0); }},
    {"ReadChar", [](XL_STREAM* s) { XL_ReadChar(s, 65, 4); }},
    {"ReadImage", [](XL_STREAM* s) { XL_ReadImage(s, 1, 0, 4, 4); }},
    {"SetNullBrush", [](XL_STREAM* s) { XL_SetNullBrush(s); }},
    {"SetClipRectangle", [](XL_STREAM* s) { XL_SetClipRectangle(s, 0, 0, 1, 1); }},
    {"SetGrayColorSpace", [](XL_STREAM* s) { XL_SetGrayColorSpace(s); }},
    {"SetPaletteColorSpace", [](XL_STREAM* s) { XL_SetPaletteColorSpace(s, kTen, 2); }},
    {"SetFont", [](XL_STREAM* s) { XL_SetFont(s, "x", 1, 10.0f, 629); }},
    {"SetROP", [](XL_STREAM* s) { XL_SetROP(s, 0xCC); }},
    {"Text", [](XL_STREAM* s) { XL_Text(s, kOneItem, 1, nullptr, 0, nullptr, 0); }},
};

class Sticky : public xltest::StreamTest, public ::testing::WithParamInterface<InvalidCase> {};

// What was encoded before the error stays and leaves with the next flush;
// nothing after it is encoded, and the first code stays.
TEST_P(Sticky, NothingMoreIsWrittenAfterTheError) {
    XL_STREAM* s = NewStream();
    // A complete operator first: it goes out at once as chunk 1 and shows that the stream worked
    // before the error.
    XL_SetROP(s, 0xFC);
    // An attribute without its operator stays in the buffer. These 4 bytes, C0 01 F8 03, are what
    // must survive the error.
    XL_AttrUByte(s, 1, attr::ColorSpace);
    ASSERT_EQ(recorder_.chunks.size(), 1u);
    GetParam().write(s);
    EXPECT_EQ(s->sError, GetParam().code);
    EXPECT_EQ(s->sErrorCount, 1);
    EXPECT_EQ(recorder_.chunks.size(), 1u) << "an error calls no callback";
    EXPECT_EQ(Hex(Buffered(s)), "C0 01 F8 03");
    std::int64_t total = s->cbTotal;
    // Some of the writers are themselves invalid calls with other codes, so the loop also shows
    // that a later error does not replace the first code.
    for (const auto& [name, writer] : kEveryWriter) {
        writer(s);
        EXPECT_EQ(s->cbTotal, total) << name;
        EXPECT_EQ(s->cbUsed, 4) << name;
        EXPECT_EQ(s->sError, GetParam().code) << name;
    }
    // Writing an operator in error calls no callback; only a flush does.
    EXPECT_EQ(recorder_.chunks.size(), 1u);
    // The flush works in spite of the error, so the 4 bytes written before it are not lost.
    XL_FlushStreamBuffer(s);
    ASSERT_EQ(recorder_.chunks.size(), 2u);
    EXPECT_EQ(Hex(recorder_.chunks[1]), "C0 01 F8 03");
}

INSTANTIATE_TEST_SUITE_P(Stream, Sticky, ::testing::ValuesIn(kInvalidCases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- The spooler route ------------------------------------------------------------------

class SpoolerRoute : public xltest::StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        job_ = standin::CreateJob(config_);
        ASSERT_NE(job_, nullptr);
        // Uses XL_StreamOutput, the real callback, in place of the recorder, so the bytes pass
        // through Route to the printer handle set below.
        stream_ = HP_NewStream(XL_STREAM_BUFFER_SIZE, XL_StreamOutput, 0);
        ASSERT_NE(stream_, nullptr);
        streams_.push_back(stream_);
        stream_->Route.hPrinter = job_;
    }
    void TearDown() override {
        standin::CloseJob(job_, false);
        StreamTest::TearDown();
    }
    // The bytes of the sample, encoded without any callback.
    Bytes Reference() {
        // Booklet mode and a buffer of 65536 bytes keep the whole sample, a little over 10000
        // bytes, in one piece for Buffered to return.
        XL_STREAM* s = NewStream(1 << 16, true);
        WriteSample(s);
        return Buffered(s);
    }
    Bytes JobBytes() const { return standin::JobBytes(job_); }

    standin::JobConfig config_;
    HANDLE job_ = nullptr;
    XL_STREAM* stream_ = nullptr;
};

TEST_F(SpoolerRoute, BytesReachTheSpoolerInOrder) {
    WriteSample(stream_);
    EXPECT_EQ(stream_->cbUsed, 0);
    // Route.OutputStream holds a second buffer between the stream and the spooler. An empty
    // pBuffer does not yet mean that the job has the bytes, so this flush must come before
    // JobBytes is read.
    ASSERT_TRUE(FlushStream(&stream_->Route.OutputStream, job_));
    EXPECT_EQ(Hex(JobBytes()), Hex(Reference()));
    EXPECT_EQ(stream_->sError, XL_ERROR_NONE);
}

// After a failed spooler write nothing more is encoded, the header writer
// included; the kept bytes are offered again at the next flush.
TEST_F(SpoolerRoute, FailedWriteStopsTheStreamAndKeepsItsBytes) {
    // The spooler buffer fills at 1000 bytes; the operator that overflows it
    // meets the failure.
    standin::ArmFault(standin::Fault::WritePrinter, 1);
    // Each SetROP is 5 bytes, so 300 of them make 1500 and are sure to overflow the 1000-byte
    // spooler buffer and reach the armed fault. The mask keeps the value within one byte once i
    // passes 255.
    for (LONG i = 0; i < 300; ++i) {
        XL_SetROP(stream_, i & 0xFF);
    }
    ASSERT_EQ(stream_->sError, XL_ERROR_WRITE_FAILED);
    EXPECT_EQ(stream_->sErrorCount, 1);
    ASSERT_GT(stream_->cbUsed, 0);
    // The bytes of the operator that met the failure are still in the stream's buffer. This copy
    // is compared twice: after the writers below, and with the end of the job.
    Bytes kept = Buffered(stream_);
    std::int64_t total = stream_->cbTotal;
    XL_WriteStreamHeader(stream_, 2, 0, XL_STREAM_COMMENT, XL_STREAM_COMMENT_LENGTH);
    XL_WriteRawBytes(stream_, "\x1B%-12345X", 9);
    XL_SetROP(stream_, 0xCC);
    EXPECT_EQ(stream_->cbTotal, total);
    EXPECT_EQ(Hex(Buffered(stream_)), Hex(kept));

    // The fault was armed for one write, so this second offer of the same bytes goes through.
    XL_FlushStreamBuffer(stream_);
    EXPECT_EQ(stream_->cbUsed, 0) << "the retry succeeded";
    EXPECT_EQ(stream_->sError, XL_ERROR_WRITE_FAILED) << "the error stays";
    ASSERT_TRUE(FlushStream(&stream_->Route.OutputStream, job_));
    Bytes sent = JobBytes();
    ASSERT_GE(sent.size(), kept.size());
    // Compares the tail of the job with the kept bytes, which shows that the retry sent them last
    // and unchanged.
    EXPECT_EQ(Hex(Bytes(sent.end() - static_cast<std::ptrdiff_t>(kept.size()), sent.end())), Hex(kept));
}

TEST_F(SpoolerRoute, NullStreamIsIgnored) {
    // Calls the callback directly, as no encoder function would pass it a null stream here.
    XL_StreamOutput(nullptr, 0, nullptr, 0);
    EXPECT_TRUE(JobBytes().empty());
}

// ---- The page-store route -------------------------------------------------------------------

struct StoreCall {
    // Kept to check that the store gets the stream's own route and not a copy.
    XL_OUTPUT_ROUTE* route;
    LONG state;
    // A copy, because the buffer behind the pointer is used again after the call.
    Bytes bytes;
};

// Global because pfnStoreData is a plain function pointer and RecordStore has no other place to
// leave its calls. StoreRoute::SetUp clears the list for each test.
std::vector<StoreCall> gStoreCalls;
// The answer RecordStore gives; a test sets it to FALSE to play a store that fails.
BOOL gStoreResult = TRUE;

BOOL RecordStore(XL_OUTPUT_ROUTE* route, LONG state, const BYTE* bytes, DWORD n) {
    // A call without bytes is recorded as an empty entry instead of being skipped, so the tests
    // can count events and empty flushes.
    gStoreCalls.push_back({route, state, n != 0 ? Bytes(bytes, bytes + n) : Bytes{}});
    return gStoreResult;
}

class StoreRoute : public SpoolerRoute, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The base must run first, as it creates stream_. The printer handle it sets stays in
        // place, so bytes that took the wrong road would turn up in the job.
        SpoolerRoute::SetUp();
        gStoreCalls.clear();
        gStoreResult = TRUE;
        bool reverse = GetParam();
        // Just one of the two flags is set in each run, so either one alone must lead to the
        // store.
        stream_->Route.bBooklet = reverse ? 0 : 1;
        stream_->Route.bReversePrint = reverse ? 1 : 0;
        stream_->Route.pfnStoreData = RecordStore;
    }
};

// Each flush files the bytes under the state in force; the spooler sees
// nothing.
TEST_P(StoreRoute, FilesEachFlushUnderTheCurrentState) {
    stream_->Route.iBooklet_Reverse_State = 0;
    XL_WriteRawBytes(stream_, "\x1B%-12345X", 9);
    XL_FlushStreamBuffer(stream_);
    stream_->Route.iBooklet_Reverse_State = 1;
    XL_SetROP(stream_, 0xCC);
    XL_SetNullBrush(stream_);
    EXPECT_EQ(gStoreCalls.size(), 1u) << "operators wait for the flush";
    XL_FlushStreamBuffer(stream_);
    stream_->Route.iBooklet_Reverse_State = 3;
    // Nothing was written since the last flush, yet the store must still be called, with state 3
    // and no bytes.
    XL_FlushStreamBuffer(stream_);
    ASSERT_EQ(gStoreCalls.size(), 3u);
    EXPECT_EQ(gStoreCalls[0].state, 0);
    EXPECT_EQ(Hex(gStoreCalls[0].bytes), "1B 25 2D 31 32 33 34 35 58");
    EXPECT_EQ(gStoreCalls[1].state, 1);
    // SetROP with 0xCC is the first five bytes; the other five are the null brush, a NullBrush
    // value of 0 and SetBrushSource.
    EXPECT_EQ(Hex(gStoreCalls[1].bytes), "C0 CC F8 2C 7B C0 00 F8 04 63");
    EXPECT_EQ(gStoreCalls[2].state, 3);
    EXPECT_TRUE(gStoreCalls[2].bytes.empty());
    for (const StoreCall& call : gStoreCalls) {
        EXPECT_EQ(call.route, &stream_->Route);
    }
    EXPECT_EQ(stream_->cbUsed, 0);
    EXPECT_EQ(stream_->sError, XL_ERROR_NONE);
    // Empties the spooler's own buffer first. Without this, bytes waiting there would be missed
    // and the next check would prove nothing.
    ASSERT_TRUE(FlushStream(&stream_->Route.OutputStream, job_));
    EXPECT_TRUE(JobBytes().empty());
}

// A store that could not file the bytes stops the stream like a failed
// spooler write; the bytes are gone from the buffer either way.
TEST_P(StoreRoute, FailedStoreStopsTheStream) {
    gStoreResult = FALSE;
    XL_SetROP(stream_, 0xCC);
    XL_FlushStreamBuffer(stream_);
    EXPECT_EQ(stream_->sError, XL_ERROR_WRITE_FAILED);
    EXPECT_EQ(stream_->sErrorCount, 1);
    // This differs from a failed spooler write, where the bytes stay for another try.
    EXPECT_EQ(stream_->cbUsed, 0);
    XL_SetROP(stream_, 0xCC);
    // The stream is in error by now, so this SetROP encodes nothing and the buffer stays empty.
    EXPECT_EQ(stream_->cbUsed, 0);
}

// The framing's own section events take the same road as the bytes.
TEST_P(StoreRoute, EventsReachTheStoreWithItsAnswer) {
    for (BOOL answer : {TRUE, FALSE}) {
        gStoreCalls.clear();
        gStoreResult = answer;
        EXPECT_EQ(XL_RouteStoreData(&stream_->Route, 2, nullptr, 0), answer);
        ASSERT_EQ(gStoreCalls.size(), 1u);
        EXPECT_EQ(gStoreCalls[0].state, 2);
        EXPECT_TRUE(gStoreCalls[0].bytes.empty());
    }
    // With no route or no store function there is nobody to ask, and the answer is FALSE, the same
    // as from a store that failed.
    EXPECT_EQ(XL_RouteStoreData(nullptr, 2, nullptr, 0), FALSE);
    stream_->Route.pfnStoreData = nullptr;
    EXPECT_EQ(XL_RouteStoreData(&stream_->Route, 2, nullptr, 0), FALSE);
}

TEST_P(StoreRoute, MissingStoreStopsTheStream) {
    stream_->Route.pfnStoreData = nullptr;
    XL_SetROP(stream_, 0xCC);
    XL_FlushStreamBuffer(stream_);
    EXPECT_EQ(stream_->sError, XL_ERROR_WRITE_FAILED);
    EXPECT_TRUE(gStoreCalls.empty());
}

INSTANTIATE_TEST_SUITE_P(Stream, StoreRoute, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "ReversePrint" : "Booklet"; });

// ---- Chunking does not change the bytes ----------------------------------------------------

using Script = std::vector<std::function<void(XL_STREAM*)>>;

// A random sequence of operators covering every writer.
Script RandomScript(std::mt19937& random) {
    Script script;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int steps = pick(1, 25);
    for (int i = 0; i < steps; ++i) {
        switch (pick(0, 9)) {
            case 0: {
                LONG rop = pick(0, 255);
                script.push_back([rop](XL_STREAM* s) { XL_SetROP(s, rop); });
                break;
            }
            case 1: {
                // The full range of a signed 16-bit value, both ends included.
                LONG x = pick(-32768, 32767), y = pick(-32768, 32767);
                script.push_back([x, y](XL_STREAM* s) {
                    XL_AttrSInt16XY(s, x, y, attr::Point);
                    XL_WriteOperator(s, op::SetCursor);
                });
                break;
            }
            case 2: {
                // Sevenths and thirds mostly have no exact binary form, so the low bytes of the
                // reals are usually not zero and a mistake in them would show.
                float x = static_cast<float>(pick(1, 1000)) / 7.0f, y = static_cast<float>(pick(1, 1000)) / 3.0f;
                script.push_back([x, y](XL_STREAM* s) {
                    XL_AttrReal32XY(s, x, y, attr::PageScale);
                    XL_WriteOperator(s, op::SetPageScale);
                });
                break;
            }
            case 3: {
                LONG l = pick(-100, 100), t = pick(-100, 100);
                script.push_back([l, t](XL_STREAM* s) { XL_SetClipRectangle(s, l, t, l + 50, t + 70); });
                break;
            }
            case 4: {
                // Zero is included, which gives a Text with empty arrays. Forty characters give
                // arrays longer than many of the buffers used below.
                std::size_t n = static_cast<std::size_t>(pick(0, 40));
                std::vector<USHORT> codes(n);
                std::vector<SHORT> xs(n), ys(n);
                for (std::size_t k = 0; k < n; ++k) {
                    codes[k] = static_cast<USHORT>(pick(0, 65535));
                    xs[k] = static_cast<SHORT>(pick(-500, 500));
                }
                script.push_back([codes, xs, ys](XL_STREAM* s) {
                    XL_Text(s, codes.data(), codes.size(), xs.data(), xs.size(), ys.data(), ys.size());
                });
                break;
            }
            case 5: {
                // Two entries in about one case of three, otherwise 256. Both are sizes the
                // decoder accepts for a palette.
                std::vector<BYTE> palette(static_cast<std::size_t>(pick(0, 2) == 0 ? 2 : 256));
                for (BYTE& b : palette) {
                    b = static_cast<BYTE>(pick(0, 255));
                }
                script.push_back(
                    [palette](XL_STREAM* s) { XL_SetPaletteColorSpace(s, palette.data(), palette.size()); });
                break;
            }
            case 6: {
                // May be empty, so embedded data of length 0 is covered as well. The size given to
                // XL_ReadChar comes from the same vector and therefore agrees with the data.
                std::vector<BYTE> data(static_cast<std::size_t>(pick(0, 300)));
                for (BYTE& b : data) {
                    b = static_cast<BYTE>(pick(0, 255));
                }
                LONG code = pick(0, 65535);
                script.push_back([data, code](XL_STREAM* s) {
                    XL_ReadChar(s, code, static_cast<std::int64_t>(data.size()));
                    XL_WriteEmbeddedData(s, data.data(), data.size());
                });
                break;
            }
            case 7: {
                std::vector<BYTE> data(static_cast<std::size_t>(pick(1, 500)), static_cast<BYTE>(pick(0, 255)));
                // Writes the length and the bytes in two calls, where case 6 uses
                // XL_WriteEmbeddedData for both. Either way must give data the decoder can read
                // back.
                script.push_back([data](XL_STREAM* s) {
                    XL_ReadImage(s, 1, 0, 1, static_cast<std::int64_t>(data.size()));
                    XL_WriteEmbeddedDataLength(s, static_cast<std::int64_t>(data.size()));
                    XL_WriteRawBytes(s, data.data(), data.size());
                });
                break;
            }
            case 8: {
                std::u16string name(static_cast<std::size_t>(pick(1, 20)), u'A');
                script.push_back([name](XL_STREAM* s) {
                    // Each 16-bit character becomes one byte of a ubyte array, so the name A A is
                    // written as 41 41.
                    XL_WriteUByteArrayFromWide(s, name.data(), name.size());
                    XL_WriteAttributeId(s, attr::FontName);
                    XL_WriteOperator(s, op::RemoveFont);
                });
                break;
            }
            default: {
                LONG w = pick(1, 65535), h = pick(1, 65535);
                // Reaches up to 2 to the power of 30, so all four bytes of the uint32 come into
                // use. It is just an attribute value: no data of that length follows.
                std::int64_t length = pick(0, 1 << 30);
                script.push_back([w, h, length](XL_STREAM* s) {
                    XL_BeginImage(s, 0, 2, w, h, w, h);
                    XL_AttrUInt32(s, length, attr::BlockByteLength);
                    XL_AttrUInt16(s, 0, attr::StartLine);
                    XL_WriteOperator(s, op::EndImage);
                });
                break;
            }
        }
    }
    return script;
}

using Chunking = xltest::StreamTest;

// Random writer sequences at random buffer sizes through both routes: the
// chunks always join up to the unchunked bytes, every operator ends a chunk
// in normal printing, and decoding then encoding again gives the same bytes.
TEST_F(Chunking, AnyBufferSizeGivesTheSameBytes) {
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 150; ++trial) {
        Script script = RandomScript(random);
        // The reference stream: at most 25 steps of a few hundred bytes each stay far below its
        // buffer of 1048576 bytes, and booklet mode holds back the flushes, so nothing is cut up.
        XL_STREAM* whole = NewStream(1 << 20, true);
        for (const auto& step : script) {
            step(whole);
        }
        // An error would silence the reference and the small streams alike, and the comparisons
        // below would then pass on shortened output.
        ASSERT_EQ(whole->sError, XL_ERROR_NONE);
        Bytes reference = Buffered(whole);

        // The scripts are loose operators with no page around them, and case 7 gives a ReadImage
        // without a BeginImage. With both options off the decoder must still take them without an
        // error.
        xlcheck::Decoded d = xlcheck::DecodeBody(reference, {false, false});
        ASSERT_TRUE(d.ok()) << d.Report();
        ASSERT_EQ(Hex(xlcheck::Encode(d.operations)), Hex(reference)) << "trial " << trial;

        for (bool booklet : {false, true}) {
            // Starts at 4, the smallest size HP_NewStream accepts, where nearly every piece meets
            // a full buffer.
            LONG size = std::uniform_int_distribution<LONG>(4, 80)(random);
            // Written joins the recorded chunks with the buffer, so chunks from an earlier stream
            // would end up in front of this one's bytes.
            recorder_.chunks.clear();
            XL_STREAM* s = NewStream(size, booklet);
            for (const auto& step : script) {
                step(s);
            }
            ASSERT_EQ(Hex(Written(s)), Hex(reference)) << "trial " << trial << " size " << size;
            for (const Bytes& c : recorder_.chunks) {
                ASSERT_LE(c.size(), static_cast<std::size_t>(size));
            }
            if (!booklet) {
                std::vector<std::size_t> chunkEnds = ChunkEnds(recorder_.chunks);
                // The ends are worked out from the reference. They hold for this stream too,
                // because the bytes were just found equal.
                for (std::size_t end : OperationEnds(reference)) {
                    ASSERT_NE(std::find(chunkEnds.begin(), chunkEnds.end(), end), chunkEnds.end())
                        << "trial " << trial << " size " << size;
                }
            }
        }
    }
}

}  // namespace
