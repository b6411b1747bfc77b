// The image path's row loops held to the plain ones and to the formula:
// the same bytes on every processor, nothing written past the row.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "pclxl/image_rows.h"

namespace {

using vdra::pclxl::XlByteChanges;
using vdra::pclxl::XlByteChangesPortable;
using vdra::pclxl::XlGreysOfDirectRow;
using vdra::pclxl::XlGreysOfDirectRowPortable;

constexpr BYTE GUARD = 0xA7;

// Rows of every length up to a few vector steps and a page width, from
// uneven starts, with noise, extremes and long equal stretches.
TEST(XlImageRows, GreysOfDirectPixelsMatchTheFormulaOnEveryLength) {
    std::mt19937 random(20270103);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 70; ++n) {
        lengths.push_back(n);
    }
    lengths.insert(lengths.end(), {127, 128, 129, 1000, 5100});
    for (const std::size_t bytesPerPixel : {std::size_t{3}, std::size_t{4}}) {
        for (const std::size_t n : lengths) {
            for (int kind = 0; kind < 3; ++kind) {
                const std::size_t start = (n + kind) % 7;
                // Two rows: the second is the one asked for ahead.
                const std::size_t rowBytes = start + n * bytesPerPixel;
                std::vector<BYTE> bitmap(2 * rowBytes + 1);
                for (BYTE& b : bitmap) {
                    b = kind == 0   ? static_cast<BYTE>(random())
                        : kind == 1 ? BYTE{0xFF}
                                    : static_cast<BYTE>(random() % 2);
                }
                const BYTE* row = bitmap.data() + start;
                std::vector<BYTE> fast(n + 32, GUARD);
                std::vector<BYTE> plain(n + 32, GUARD);
                XlGreysOfDirectRow(row, bytesPerPixel, fast.data(), n, static_cast<std::ptrdiff_t>(rowBytes));
                XlGreysOfDirectRowPortable(row, bytesPerPixel, plain.data(), n);
                ASSERT_EQ(fast, plain) << bytesPerPixel << " bytes a pixel, " << n << " pixels, kind " << kind;
                for (std::size_t x = 0; x < n; ++x) {
                    const BYTE* p = row + x * bytesPerPixel;
                    ASSERT_EQ(plain[x], (3 * p[2] + 6 * p[1] + p[0]) / 10) << n << " pixels, at " << x;
                }
                for (std::size_t x = n; x < fast.size(); ++x) {
                    ASSERT_EQ(fast[x], GUARD) << "written past " << n << " pixels";
                }
            }
        }
    }
}

// Every blue-green-red value whose grey sum sits next to a multiple of ten:
// where a wrong division would show first.
TEST(XlImageRows, GreysAreExactAtEveryBoundaryOfTen) {
    std::vector<BYTE> pixels;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; g += 5) {
            for (int b = 0; b < 256; b += 17) {
                const int sum = 3 * r + 6 * g + b;
                if (sum % 10 == 0 || sum % 10 == 9) {
                    pixels.insert(pixels.end(), {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r)});
                }
            }
        }
    }
    const std::size_t n = pixels.size() / 3;
    std::vector<BYTE> fast(n);
    std::vector<BYTE> plain(n);
    XlGreysOfDirectRow(pixels.data(), 3, fast.data(), n, 0);
    XlGreysOfDirectRowPortable(pixels.data(), 3, plain.data(), n);
    EXPECT_EQ(fast, plain);
    for (std::size_t x = 0; x < n; ++x) {
        const BYTE* p = &pixels[3 * x];
        ASSERT_EQ(fast[x], (3 * p[2] + 6 * p[1] + p[0]) / 10) << x;
    }
}

// Rows of runs of random lengths, some longer than the byte lanes count
// before they are gathered (255 steps of 16).
TEST(XlImageRows, ChangesOfByteMatchThePlainCount) {
    std::mt19937 random(1103);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) {
        lengths.push_back(n);
    }
    lengths.insert(lengths.end(), {4080, 4081, 4097, 5100, 9000});
    for (const std::size_t n : lengths) {
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<BYTE> row(n);
            for (std::size_t i = 0; i < n;) {
                const std::size_t run = kind == 0 ? 1 : kind == 1 ? 1 + random() % 5 : 1 + random() % 600;
                const auto value = static_cast<BYTE>(random() % 3);
                for (std::size_t k = 0; k < run && i < n; ++k) {
                    row[i++] = value;
                }
            }
            std::size_t expected = 0;
            for (std::size_t i = 1; i < n; ++i) {
                expected += row[i] != row[i - 1] ? 1 : 0;
            }
            EXPECT_EQ(XlByteChangesPortable(row.data(), n), expected) << n << " bytes, kind " << kind;
            EXPECT_EQ(XlByteChanges(row.data(), n), expected) << n << " bytes, kind " << kind;
        }
    }
}

}  // namespace
