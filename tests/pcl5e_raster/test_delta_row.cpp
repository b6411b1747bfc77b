// Delta-row compression: the encoding's worked rows byte for byte, and rows
// of every shape decoded back by the test-side decoder, within the output
// block's n + n / 8 + 1 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "delta_row.h"
#include "pcl5e/raster.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vdra::pcl5e::CompressDeltaRow;

// The result starts at -1 so that a call which never set it cannot pass for success (1) or for
// lack of memory (0).
struct Compressed {
    LONG result = -1;
    bool identical = false;
    Bytes bytes;
};

// Runs the compressor once and takes its output over. The row's length is used for both inputs, so
// the seed must be at least as long as the row.
Compressed Compress(const Bytes& seed, const Bytes& row) {
    Compressed out;
    BYTE* block = nullptr;
    LONG length = -1;
    BOOL identical = FALSE;
    out.result = CompressDeltaRow(seed.data(), row.data(), static_cast<LONG>(row.size()), &block, &length, &identical);
    out.identical = identical != FALSE;
    // The caller owns the block, so it is copied and then freed here. It stays null when no memory
    // was to be had, and bytes is then empty. Passing the pointer as the handle is right for fixed
    // global memory.
    if (block != nullptr) {
        out.bytes.assign(block, block + length);
        GlobalFree(reinterpret_cast<HGLOBAL>(block));
    }
    return out;
}

// A row of zeros with the given bytes at the given places.
Bytes RowWith(std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes row(size, 0);
    for (auto [at, value] : bytes) row[at] = value;
    return row;
}

// Counts from 1 so that, up to 255 bytes, none is zero and each differs from an all-zero seed.
Bytes Counting(std::size_t count) {
    Bytes row;
    for (std::size_t i = 1; i <= count; ++i) row.push_back(static_cast<std::uint8_t>(i));
    return row;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A row and its encoding against a seed of zeros of the same length, so the row's non-zero bytes
// are the changes.
struct Example {
    const char* name;
    Bytes row;
    Bytes expected;
};

class DeltaRowExample : public ::testing::TestWithParam<Example> {};

TEST_P(DeltaRowExample, CompressesAsWorked) {
    const Example& e = GetParam();
    Compressed c = Compress(Bytes(e.row.size(), 0), e.row);
    ASSERT_EQ(c.result, 1);
    EXPECT_FALSE(c.identical);
    EXPECT_EQ(c.bytes, e.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Worked, DeltaRowExample,
    ::testing::Values(
        Example{"OneByte", {0, 0, 0xFF, 0, 0, 0}, {0x02, 0xFF}},
        Example{"TwoRuns", {0, 0, 0, 0xAA, 0, 0xBB, 0}, {0x03, 0xAA, 0x01, 0xBB}},
        Example{"TenBytes", Concat({Counting(10), Bytes(3, 0)}),
                Concat({{0xE0}, Counting(8), {0x20, 0x09, 0x0A}})},
        Example{"SeventeenBytes", Counting(17),
                Concat({{0xE0}, Counting(8), {0xE0, 9, 10, 11, 12, 13, 14, 15, 16}, {0x00, 0x11}})},
        Example{"Offset30", RowWith(40, {{30, 0x55}}), {0x1E, 0x55}},
        Example{"Offset31", RowWith(40, {{31, 0x55}}), {0x1F, 0x00, 0x55}},
        Example{"Offset40", RowWith(50, {{40, 0x55}}), {0x1F, 0x09, 0x55}},
        Example{"Offset285", RowWith(300, {{285, 0x55}}), {0x1F, 0xFE, 0x55}},
        Example{"Offset286", RowWith(300, {{286, 0x55}}), {0x1F, 0xFF, 0x00, 0x55}},
        Example{"Offset541", RowWith(600, {{541, 0x55}}), {0x1F, 0xFF, 0xFF, 0x00, 0x55}}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(DeltaRow, RowEqualToItsSeedIsIdentical) {
    // Includes the empty row, which counts as identical too. Identical is a success with a flag
    // and no data, not a failure.
    for (std::size_t n : {0u, 1u, 7u, 640u}) {
        Bytes seed(n, 0x5A);
        Compressed c = Compress(seed, seed);
        EXPECT_EQ(c.result, 1);
        EXPECT_TRUE(c.identical) << n << " bytes";
        EXPECT_TRUE(c.bytes.empty());
    }
}

TEST(DeltaRow, OffsetsCountFromTheEndOfThePreviousRun) {
    // Runs at 2..3 and 40: the second offset is 36, not 40.
    Compressed c = Compress(Bytes(45, 0), RowWith(45, {{2, 1}, {3, 2}, {40, 3}}));
    // 0x22 is two bytes at offset 2, which ends the run at 4. From there to 40 is 36, written as
    // 31 in the command and 5 in the extra byte.
    EXPECT_EQ(c.bytes, (Bytes{0x22, 1, 2, 0x1F, 0x05, 3}));
}

// Rows whose differences come in the shapes that cost most: runs one byte
// longer than a piece, long gaps, and gaps at the continuation boundaries.
std::vector<std::pair<Bytes, Bytes>> HardRows() {
    std::vector<std::pair<Bytes, Bytes>> rows;
    std::mt19937 random(2024);
    for (int run : {1, 8, 9, 16, 17, 255}) {
        for (int gap : {1, 2, 30, 31, 32, 285, 286, 541}) {
            Bytes seed(2000);
            for (auto& b : seed) b = static_cast<std::uint8_t>(random());
            Bytes row = seed;
            for (std::size_t at = 0; at < row.size();) {
                for (int k = 0; k < run && at < row.size(); ++k, ++at)
                    row[at] = static_cast<std::uint8_t>(seed[at] ^ 0xFF);
                at += static_cast<std::size_t>(gap);
            }
            rows.emplace_back(seed, row);
        }
    }
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t n = 1 + random() % 700;
        Bytes seed(n);
        for (auto& b : seed) b = static_cast<std::uint8_t>(random() % 3);
        Bytes row = seed;
        for (auto& b : row) {
            if (random() % 4 == 0) b = static_cast<std::uint8_t>(random());
        }
        rows.emplace_back(seed, row);
    }
    return rows;
}

TEST(DeltaRow, EveryRowDecodesBackWithinTheBlock) {
    for (const auto& [seed, row] : HardRows()) {
        Compressed c = Compress(seed, row);
        ASSERT_EQ(c.result, 1);
        if (c.identical) {
            ASSERT_EQ(seed, row);
            continue;
        }
        ASSERT_LE(c.bytes.size(), row.size() + row.size() / 8 + 1);
        Bytes decoded = seed;
        auto fault = rastercheck::ApplyDeltaRow(c.bytes, decoded);
        ASSERT_FALSE(fault) << fault->message;
        ASSERT_EQ(decoded, row);
    }
}

// The encoding read plainly, byte by byte: each run of bytes that differ
// from the seed, in pieces of up to 8, the first piece carrying the offset
// from the end of the run before.
Bytes ReferenceDeltaRow(const Bytes& seed, const Bytes& row) {
    Bytes out;
    std::size_t previousEnd = 0;
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == seed[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < row.size() && row[end] != seed[end]) ++end;
        std::size_t offset = i - previousEnd;
        for (std::size_t start = i; start < end; start += 8) {
            const std::size_t piece = std::min<std::size_t>(8, end - start);
            // The offset field stops at 31, which means that more offset bytes follow. A piece of
            // 8 bytes at offset 3 gives 7 << 5 | 3 = 0xE3.
            out.push_back(static_cast<std::uint8_t>(((piece - 1) << 5) | std::min<std::size_t>(offset, 31)));
            if (offset >= 31) {
                std::size_t rest = offset - 31;
                // A byte of 255 says that another follows, so the list must end with a smaller
                // one, if need be 0. Hence >= here: a rest of exactly 255 becomes 255, 0.
                for (; rest >= 255; rest -= 255) out.push_back(255);
                out.push_back(static_cast<std::uint8_t>(rest));
            }
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(start),
                       row.begin() + static_cast<std::ptrdiff_t>(start + piece));
            // The later pieces of a run start where the one before ended. Seventeen bytes become
            // pieces of 8, 8 and 1, the last two with offset 0.
            offset = 0;
        }
        previousEnd = end;
        i = end;
    }
    return out;
}

// Rows are compared with their seeds in blocks: runs that start, end or
// cross at every place near a block's edge, and rows that end there.
TEST(DeltaRow, BytesAsThePlainEncodingForRunsAcrossEveryBoundary) {
    std::vector<std::pair<Bytes, Bytes>> rows = HardRows();
    std::mt19937 random(99);
    // Lengths just below, at and above 8, 64 and 128. The longer rows try each third starting
    // place to keep the number of rows down.
    for (std::size_t n : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        for (std::size_t at = 0; at < n; at += (n > 70 ? 3 : 1)) {
            for (std::size_t run : {1u, 2u, 9u, 70u}) {
                Bytes seed(n);
                for (auto& b : seed) b = static_cast<std::uint8_t>(random());
                Bytes row = seed;
                // A run that would pass the end of the row is cut there, which gives the rows that
                // end inside a run.
                for (std::size_t k = at; k < at + run && k < n; ++k) row[k] = static_cast<std::uint8_t>(~seed[k]);
                rows.emplace_back(seed, row);
            }
        }
    }
    for (const auto& [seed, row] : rows) {
        Compressed c = Compress(seed, row);
        ASSERT_EQ(c.result, 1);
        ASSERT_EQ(c.identical, seed == row);
        if (!c.identical) {
            // Compares exact bytes, not just the decoded row: a run split in a different way would
            // decode correctly and still fail here.
            ASSERT_EQ(c.bytes, ReferenceDeltaRow(seed, row)) << "row of " << row.size() << " bytes";
        }
    }
}

TEST(DeltaRow, EveryShapeOfShortRows) {
    // Each of the 2^n patterns of changed bytes, for rows up to 12 bytes:
    // the block's bound is tight for some of them.
    std::size_t tight = 0;
    for (std::size_t n = 1; n <= 12; ++n) {
        for (unsigned mask = 0; mask < (1u << n); ++mask) {
            Bytes seed(n, 0);
            // Built by push_back: GCC 12 at -O3 takes a store through an
            // index of a vector of n bytes for one past a region of size 0.
            Bytes row;
            for (std::size_t i = 0; i < n; ++i) row.push_back((mask >> i & 1) != 0 ? 0x80 : 0);
            Compressed c = Compress(seed, row);
            ASSERT_EQ(c.result, 1);
            ASSERT_EQ(c.identical, mask == 0);
            ASSERT_LE(c.bytes.size(), n + n / 8 + 1) << "mask " << mask;
            tight += c.bytes.size() == n + n / 8 + 1 ? 1 : 0;
            Bytes decoded = seed;
            ASSERT_FALSE(rastercheck::ApplyDeltaRow(c.bytes, decoded));
            ASSERT_EQ(decoded, row) << "mask " << mask;
        }
    }
    EXPECT_GT(tight, 0u) << "some rows need the whole block";
}

TEST(DeltaRow, NoBlockNoCompression) {
    standin::ResetForTest();
    // Compared again at the end, so that a failed call is shown to leave no global block behind.
    const long before = standin::LiveCount(standin::Account::GlobalBlocks);
    standin::ArmFault(standin::Fault::GlobalAlloc, 1);
    Compressed c = Compress(Bytes(8, 0), Bytes(8, 1));
    standin::ClearFaults();
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(c.bytes.empty());
    EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks), before);
}

// The decoder's own faults: it stops where the data stops.
TEST(DeltaRowDecoder, ReportsCutData) {
    struct Case {
        Bytes data;
        std::size_t offset;
    };
    for (const Case& c : {Case{{0x20, 0x01}, 0}, Case{{0x1F}, 0}, Case{{0x1F, 0xFF}, 0}, Case{{0x00, 0x01, 0x40}, 2}}) {
        Bytes seed(8, 0);
        auto fault = rastercheck::ApplyDeltaRow(c.data, seed);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->offset, c.offset);
    }
    Bytes seed(2, 0);
    EXPECT_FALSE(rastercheck::ApplyDeltaRow(Bytes{0x41, 1, 2, 3}, seed)) << "bytes past the row are dropped";
    EXPECT_EQ(seed, (Bytes{0, 1}));
}

TEST(PackBitsDecoder, RunsAndLiterals) {
    Bytes row(8, 0xEE);
    ASSERT_FALSE(rastercheck::DecodePackBits(Bytes{0xFE, 0xAA, 0x01, 1, 2, 0x80}, row));
    EXPECT_EQ(row, (Bytes{0xAA, 0xAA, 0xAA, 1, 2, 0, 0, 0}));
    EXPECT_TRUE(rastercheck::DecodePackBits(Bytes{0x03, 1, 2}, row));
    EXPECT_TRUE(rastercheck::DecodePackBits(Bytes{0xFD}, row));
}

}  // namespace
