// Helpers for the encoder tests: a stream whose callback records every chunk
// it is offered, and byte-vector shorthands.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "pclxl/xl_stream.h"
#include "pclxl/xl_writers.h"
#include "platform/standin.h"

namespace xltest {

using Bytes = std::vector<BYTE>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline std::string Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (BYTE b : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// The chunks offered to the recording callback, in order. The callback
// empties the buffer unless told to refuse.
struct Recorder {
    std::vector<Bytes> chunks;
    bool refuse = false;

    Bytes Joined() const {
        Bytes out;
        for (const Bytes& c : chunks) {
            out.insert(out.end(), c.begin(), c.end());
        }
        return out;
    }
};

// The recorder of the running test; the callback's user value is only 32
// bits, too small for a pointer.
inline Recorder* gRecorder = nullptr;

inline void RecordOutput(vdra::pclxl::XL_STREAM* pStream, DWORD /*dwUser*/, BYTE* pBuffer, LONG cbUsed) {
    EXPECT_EQ(pBuffer, pStream->pBuffer);
    EXPECT_EQ(cbUsed, pStream->cbUsed);
    gRecorder->chunks.emplace_back(pBuffer, pBuffer + cbUsed);
    if (!gRecorder->refuse) {
        pStream->cbUsed = 0;
    }
}

// Streams made here are freed at the end of the test, and the test must
// leave no global block behind.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::ResetForTest();
        before_ = standin::TakeSnapshot();
        gRecorder = &recorder_;
    }
    void TearDown() override {
        for (vdra::pclxl::XL_STREAM* s : streams_) {
            vdra::pclxl::HP_DeleteStream(s);
        }
        gRecorder = nullptr;
        standin::ResetForTest();
        EXPECT_EQ(before_, standin::TakeSnapshot()) << standin::DescribeDifference(before_, standin::TakeSnapshot());
    }

    // A recording stream; normal printing unless booklet is set.
    vdra::pclxl::XL_STREAM* NewStream(LONG size = vdra::pclxl::XL_STREAM_BUFFER_SIZE, bool booklet = false) {
        vdra::pclxl::XL_STREAM* s = vdra::pclxl::HP_NewStream(size, RecordOutput, 0);
        EXPECT_NE(s, nullptr);
        if (s != nullptr) {
            s->Route.bBooklet = booklet ? 1 : 0;
            streams_.push_back(s);
        }
        return s;
    }

    // What was offered to the callback followed by what is still buffered.
    Bytes Written(const vdra::pclxl::XL_STREAM* s) const {
        Bytes out = recorder_.Joined();
        out.insert(out.end(), s->pBuffer, s->pBuffer + s->cbUsed);
        return out;
    }

    static Bytes Buffered(const vdra::pclxl::XL_STREAM* s) { return Bytes(s->pBuffer, s->pBuffer + s->cbUsed); }

    Recorder recorder_;
    std::vector<vdra::pclxl::XL_STREAM*> streams_;
    standin::AccountSnapshot before_{};
};

}  // namespace xltest
