// The run-length rows of PCL XL images against a plain reference encoder
// and the page model's independent decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pclxl/images.h"
#include "pclxl_page_model.h"
#include "xl_test_support.h"

namespace {

using vdra::pclxl::CompressImage;
using xltest::Bytes;
using xltest::Hex;

// One pair per byte, merged while the byte repeats and the pair holds fewer
// than 127; -1 when the next pair would not fit.
std::int64_t ReferenceEncode(const Bytes& src, std::size_t stride, std::size_t rows, std::size_t capacity, Bytes& out) {
    out.clear();
    for (std::size_t r = 0; r < rows; ++r) {
        if (capacity - out.size() <= 2) {
            return -1;
        }
        const std::size_t rowStart = out.size();
        int control = 0;
        BYTE value = src[r * stride];
        for (std::size_t i = 1; i < stride; ++i) {
            const BYTE b = src[r * stride + i];
            if (b == value && (control == 0 || control > 0x82)) {
                control = control == 0 ? 0xFF : control - 1;
                continue;
            }
            if (out.size() - rowStart + 4 > capacity - rowStart) {
                return -1;
            }
            out.push_back(static_cast<BYTE>(control));
            out.push_back(value);
            control = 0;
            value = b;
        }
        out.push_back(static_cast<BYTE>(control));
        out.push_back(value);
    }
    return static_cast<std::int64_t>(out.size());
}

Bytes Encode(const Bytes& row, std::size_t capacity, std::int64_t& length) {
    Bytes out(capacity + 8, 0xEE);
    length = CompressImage(row.data(), out.data(), capacity, row.size(), 1);
    out.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return out;
}

struct RowCase {
    const char* name;
    Bytes row;
    Bytes expected;
};

TEST(XlCompressImage, RowsBecomeRepeatPairsOfAtMost127) {
    const BYTE v = 0x5C;
    const RowCase cases[] = {
        {"one byte", Bytes{v}, Bytes{0x00, v}},
        {"two equal", Bytes{v, v}, Bytes{0xFF, v}},
        {"eight equal", Bytes(8, v), Bytes{0xF9, v}},
        {"127 equal", Bytes(127, v), Bytes{0x82, v}},
        {"128 equal", Bytes(128, v), Bytes{0x82, v, 0x00, v}},
        {"200 equal", Bytes(200, v), Bytes{0x82, v, 0xB8, v}},
        {"two runs", Bytes{1, 1, 1, 2}, Bytes{0xFE, 1, 0x00, 2}},
    };
    for (const RowCase& c : cases) {
        std::int64_t length = 0;
        const Bytes encoded = Encode(c.row, 1000, length);
        EXPECT_EQ(Hex(encoded), Hex(c.expected)) << c.name;
    }
}

TEST(XlCompressImage, RefusesWhenTheEncodingWouldNotBeShorter) {
    std::int64_t length = 0;
    // Distinct bytes take twice their size.
    Encode(Bytes{1, 2, 3, 4}, 4, length);
    EXPECT_EQ(length, -1);
    // Exactly the capacity still fits; the caller then sends raw.
    const Bytes encoded = Encode(Bytes{7, 7, 9, 9}, 4, length);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(Hex(encoded), "FF 07 FF 09");
    // No room for a first pair.
    Encode(Bytes{7, 7}, 2, length);
    EXPECT_EQ(length, -1);
}

TEST(XlCompressImage, RunsStopAtEachRowEnd) {
    const Bytes rows(12, 0x33);
    Bytes out(64);
    EXPECT_EQ(CompressImage(rows.data(), out.data(), out.size(), 4, 3), 6);
    out.resize(6);
    EXPECT_EQ(Hex(out), "FD 33 FD 33 FD 33");
    // The second row does not fit: the whole block is refused.
    EXPECT_EQ(CompressImage(rows.data(), out.data(), 3, 4, 3), -1);
}

TEST(XlCompressImage, MatchesTheReferenceAndDecodesBackOnRandomBlocks) {
    std::mt19937 random(20270103);
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t stride = 4 * (1 + random() % 90);
        const std::size_t rows = 1 + random() % 6;
        Bytes src(stride * rows);
        // Runs of random lengths, some longer than one pair holds.
        for (std::size_t i = 0; i < src.size();) {
            const std::size_t run = 1 + (random() % 4 == 0 ? random() % 300 : random() % 3);
            const BYTE value = static_cast<BYTE>(random() % 4);
            for (std::size_t k = 0; k < run && i < src.size(); ++k) {
                src[i++] = value;
            }
        }
        const std::size_t capacity = trial % 3 == 0 ? src.size() : 4 * src.size();
        Bytes expected;
        const std::int64_t reference = ReferenceEncode(src, stride, rows, capacity, expected);
        Bytes out(capacity);
        const std::int64_t length = CompressImage(src.data(), out.data(), capacity, stride, rows);
        ASSERT_EQ(length, reference) << "trial " << trial;
        if (length < 0) {
            continue;
        }
        out.resize(static_cast<std::size_t>(length));
        ASSERT_EQ(out, expected) << "trial " << trial;
        for (std::size_t i = 0; i < out.size(); i += 2) {
            EXPECT_FALSE(out[i] >= 0x01 && out[i] <= 0x81) << "control " << int{out[i]};
        }
        const auto decoded = xlcheck::UnpackRunLength(out);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, src) << "trial " << trial;
    }
}

}  // namespace
