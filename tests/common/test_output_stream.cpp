// The 1000-byte output buffer in front of the spooler.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "common/output_stream.h"
#include "platform/standin.h"

namespace {

using vdra::FlushStream;
using vdra::OUTPUT_STREAM;
using vdra::StreamWritePrinter;

// Drives StreamWritePrinter and FlushStream against a standin print job, then reads back from the
// job which WritePrinter calls came and what bytes they carried. Written bytes first gather in
// stream_, whose count tells how many wait; they reach the job when a full buffer must make room
// for more or when FlushStream is called. The tests share config_, job_ and stream_ through the
// fixture, and a limit or fault has to be in place before the call that is to meet it.
class OutputStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::ResetForTest();
        job_ = standin::CreateJob(config_);
        stream_.count = 0;
    }
    void TearDown() override {
        standin::CloseJob(job_, false);
        standin::ResetForTest();
    }
    // SetUp has already made a job from the default config_, so a limit set in a test needs a new
    // one. stream_ is left as it is, so call this before the first write.
    void Recreate() {
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
    }
    // The values count up from first and wrap after 255: Bytes(3, 254) gives 254, 255, 0.
    std::vector<BYTE> Bytes(std::size_t n, BYTE first = 0) {
        std::vector<BYTE> bytes(n);
        std::iota(bytes.begin(), bytes.end(), first);
        return bytes;
    }
    standin::JobConfig config_;
    HANDLE job_ = nullptr;
    OUTPUT_STREAM stream_{};
};

struct WriteCase {
    const char* name;
    std::vector<DWORD> writes;
    std::vector<DWORD> calls;  // WritePrinter sizes before the final flush
    // The sum of writes less the sum of calls: 1200 - 1000 = 200 in the first case.
    LONG buffered;
};

class StreamWrites : public OutputStreamTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(StreamWrites, SendFullBuffersAndLargeRemaindersInOrder) {
    const WriteCase& c = GetParam();
    std::vector<BYTE> all;
    BYTE next = 0;
    for (DWORD n : c.writes) {
        std::vector<BYTE> bytes = Bytes(n, next);
        // Carries the pattern on across writes: after 600 bytes the next one starts at 88, which
        // is 600 modulo 256.
        next = static_cast<BYTE>(next + n);
        all.insert(all.end(), bytes.begin(), bytes.end());
        // A value no case writes, so that even the empty write has to set it.
        DWORD written = 12345;
        ASSERT_TRUE(StreamWritePrinter(&stream_, job_, bytes.data(), n, &written)) << c.name;
        EXPECT_EQ(written, n);
    }
    // Must be read before the flush, which adds a WritePrinter call of its own.
    EXPECT_EQ(standin::JobWriteSizes(job_), c.calls) << c.name;
    EXPECT_EQ(stream_.count, c.buffered) << c.name;
    ASSERT_TRUE(FlushStream(&stream_, job_));
    EXPECT_EQ(stream_.count, 0);
    EXPECT_EQ(standin::JobBytes(job_), all) << c.name;
}

// A full buffer waits until more bytes come, and what is left after sending it is buffered up to
// 1000 bytes, else sent in one call. After 999, a write of 1001 adds 1, sends 1000 and keeps 1000;
// a write of 1002 leaves 1001, which goes out directly.
INSTANTIATE_TEST_SUITE_P(Cases, StreamWrites,
                         ::testing::Values(WriteCase{"600 then 600", {600, 600}, {1000}, 200},
                                           WriteCase{"2500 into empty", {2500}, {1000, 1500}, 0},
                                           WriteCase{"exactly 1000", {1000}, {}, 1000},
                                           WriteCase{"1000 then 1", {1000, 1}, {1000}, 1},
                                           WriteCase{"empty write", {0}, {}, 0},
                                           WriteCase{"999 then 1001", {999, 1001}, {1000}, 1000},
                                           WriteCase{"999 then 1002", {999, 1002}, {1000, 1001}, 0}));

TEST_F(OutputStreamTest, RandomWritesArriveWholeAndInOrder) {
    std::mt19937 random(7);
    std::vector<BYTE> all;
    for (int i = 0; i < 300; ++i) {
        // Sizes run from 0 to 3000, so empty, buffered and direct writes all mix.
        DWORD n = random() % 3001;
        std::vector<BYTE> bytes(n);
        for (BYTE& b : bytes) {
            b = static_cast<BYTE>(random());
        }
        all.insert(all.end(), bytes.begin(), bytes.end());
        DWORD written = 0;
        ASSERT_TRUE(StreamWritePrinter(&stream_, job_, bytes.data(), n, &written));
    }
    ASSERT_TRUE(FlushStream(&stream_, job_));
    EXPECT_EQ(standin::JobBytes(job_), all);
}

TEST_F(OutputStreamTest, FlushSendsAnEmptyBufferToo) {
    ASSERT_TRUE(FlushStream(&stream_, job_));
    // One call of size 0 is expected, not an empty list of calls.
    EXPECT_EQ(standin::JobWriteSizes(job_), std::vector<DWORD>{0});
}

TEST_F(OutputStreamTest, FailedFlushEmptiesTheBufferAndFails) {
    std::vector<BYTE> bytes = Bytes(10);
    DWORD written = 0;
    ASSERT_TRUE(StreamWritePrinter(&stream_, job_, bytes.data(), 10, &written));
    // The 10 bytes are still in the buffer here, so the flush makes the call that fails. They are
    // dropped, not kept for another try.
    standin::ArmFault(standin::Fault::WritePrinter, 1);
    EXPECT_FALSE(FlushStream(&stream_, job_));
    EXPECT_EQ(stream_.count, 0);
}

// The first 1000 of the 1500 bytes fill the buffer and its send fails; the other 500 are then
// neither sent nor buffered.
TEST_F(OutputStreamTest, FailedSendOfAFullBufferDropsTheRest) {
    standin::ArmFault(standin::Fault::WritePrinter, 1);
    std::vector<BYTE> bytes = Bytes(1500);
    DWORD written = 0;
    written = 1;
    EXPECT_FALSE(StreamWritePrinter(&stream_, job_, bytes.data(), 1500, &written));
    EXPECT_EQ(written, 0u) << "nothing is counted as written";
    EXPECT_EQ(stream_.count, 0);
    EXPECT_TRUE(standin::JobBytes(job_).empty());
}

TEST_F(OutputStreamTest, ShortWritesAreRetriedUntilTheSpoolerStops) {
    // The spooler takes only 1200 bytes in all: nothing may be reported as
    // sent that was not taken.
    config_.shortAfterBytes = 1200;
    Recreate();
    std::vector<BYTE> bytes = Bytes(800);
    DWORD written = 0;
    ASSERT_TRUE(StreamWritePrinter(&stream_, job_, bytes.data(), 800, &written));
    ASSERT_TRUE(StreamWritePrinter(&stream_, job_, bytes.data(), 800, &written));  // sends 1000
    EXPECT_FALSE(FlushStream(&stream_, job_)) << "600 buffered, only 200 more taken";
    // The 1000 from the second write plus the 200 the flush still got through.
    EXPECT_EQ(standin::JobBytes(job_).size(), 1200u);
}

// The first 1000 bytes go through the buffer and stay under the limit of 1500; the other 2000 are
// sent directly and run past it. The whole write then counts as 0 written.
TEST_F(OutputStreamTest, DirectSendFailureIsReported) {
    config_.failAfterBytes = 1500;
    Recreate();
    std::vector<BYTE> bytes = Bytes(3000);
    DWORD written = 0;
    EXPECT_FALSE(StreamWritePrinter(&stream_, job_, bytes.data(), 3000, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(stream_.count, 0);
}

}  // namespace
