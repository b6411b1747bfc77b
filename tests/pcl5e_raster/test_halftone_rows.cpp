// The row kernels of the halftoner: where vector registers do the work they
// must give the bytes the plain loops give, for every row length (the
// vector steps and the plain tail meet at each of them), and touch nothing
// outside the buffers they are handed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pcl5e/halftone_rows.h"

namespace {

using vdra::pcl5e::HT_INK_LINE;
using vdra::pcl5e::HT_SUM;

TEST(HalftoneRows, SumsAgreeWithThePlainLoopForEveryLength) {
    std::mt19937 random(77);
    for (int bytesPerPixel : {3, 4}) {
        for (LONG n = 0; n <= 300; ++n) {
            // Exactly the row's bytes, so a read past them is caught.
            std::vector<BYTE> row(static_cast<std::size_t>(n) * bytesPerPixel);
            for (BYTE& b : row) b = static_cast<BYTE>(random());
            if (n % 7 == 0) {
                for (BYTE& b : row) b = 0xFF;  // the largest sums
            }
            std::vector<HT_SUM> fast(static_cast<std::size_t>(n), 0xBEEF);
            std::vector<HT_SUM> plain(static_cast<std::size_t>(n), 0xBEEF);
            vdra::pcl5e::HtSumsOfDirectRow(row.data(), bytesPerPixel, fast.data(), n);
            vdra::pcl5e::HtSumsOfDirectRowPortable(row.data(), bytesPerPixel, plain.data(), n);
            ASSERT_EQ(fast, plain) << bytesPerPixel << " bytes a pixel, " << n << " pixels";
            for (LONG x = 0; x < n; ++x) {
                const BYTE* p = row.data() + x * bytesPerPixel;
                ASSERT_EQ(plain[x], 3 * p[2] + 6 * p[1] + p[0]) << "pixel " << x;
            }
        }
    }
}

TEST(HalftoneRows, InkBytesAgreeWithThePlainLoopForEveryLength) {
    std::mt19937 random(78);
    for (LONG cBytes = 0; cBytes <= 40; ++cBytes) {
        for (int trial = 0; trial < 8; ++trial) {
            HT_SUM thresholds[12];
            for (HT_SUM& t : thresholds) t = static_cast<HT_SUM>(10 * (1 + random() % 254));
            HT_SUM line[HT_INK_LINE];
            for (int k = 0; k < HT_INK_LINE; ++k) line[k] = thresholds[k % 12];
            std::vector<HT_SUM> sums(static_cast<std::size_t>(8 * cBytes));
            for (HT_SUM& s : sums) {
                // Near the thresholds as often as anywhere, and both ends.
                const int pick = static_cast<int>(random() % 4);
                s = static_cast<HT_SUM>(pick == 0 ? 0 : pick == 1 ? 2550 : random() % 2551);
            }
            for (std::size_t x = 0; x < sums.size(); x += 5) sums[x] = line[x % HT_INK_LINE];
            std::vector<BYTE> fast(static_cast<std::size_t>(cBytes) + 1, 0x5A);
            std::vector<BYTE> plain(static_cast<std::size_t>(cBytes) + 1, 0x5A);
            vdra::pcl5e::HtInkBytes(sums.data(), line, fast.data(), cBytes);
            vdra::pcl5e::HtInkBytesPortable(sums.data(), line, plain.data(), cBytes);
            ASSERT_EQ(fast, plain) << cBytes << " bytes";
            ASSERT_EQ(fast.back(), 0x5A) << "nothing past the asked bytes";
            for (std::size_t x = 0; x < sums.size(); ++x) {
                const bool ink = (plain[x / 8] >> (7 - x % 8) & 1) != 0;
                ASSERT_EQ(ink, sums[x] < line[x % HT_INK_LINE]) << "pixel " << x;
            }
        }
    }
}

}  // namespace
