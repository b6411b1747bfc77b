// MulDiv rounding and the stand-in's own pseudo-random numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/standin.h"
#include "platform/system.h"
#include "standin_test.h"

namespace {

using standintest::StandinTest;

constexpr INT kMax = std::numeric_limits<INT>::max();
constexpr INT kMin = std::numeric_limits<INT>::min();

// An expected -1 may be a true quotient or the answer for a failure: -4 * 1 / 3 rounds to -1,
// while 7 * 1 / 0 gives -1 because the divisor is zero.
struct MulDivCase {
    INT a;
    INT b;
    INT c;
    INT expected;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one from StandinTest.
class MulDivTest : public StandinTest, public ::testing::WithParamInterface<MulDivCase> {};

TEST_P(MulDivTest, RoundsHalfAwayFromZeroInSixtyFourBits) {
    const MulDivCase& t = GetParam();
    EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.expected) << t.a << " * " << t.b << " / " << t.c;
}

// For example 5 / 3 is 1.67 and rounds to 2, while 4 / 3 is 1.33 and rounds to 1. kMin * -1 / 1
// would be 2147483648, one more than kMax, so -1 is expected.
INSTANTIATE_TEST_SUITE_P(Cases, MulDivTest,
                         ::testing::Values(
                             // 12 points in 24.8 at 600 dpi.
                             MulDivCase{25600, 72, 600, 3072},
                             // An exact half goes away from zero whichever argument carries the sign.
                             MulDivCase{5, 1, 2, 3}, MulDivCase{-5, 1, 2, -3}, MulDivCase{5, -1, 2, -3},
                             MulDivCase{5, 1, -2, -3}, MulDivCase{-5, -1, 2, 3}, MulDivCase{-5, 1, -2, 3},
                             MulDivCase{5, -1, -2, 3}, MulDivCase{-5, -1, -2, -3}, MulDivCase{1, 1, 2, 1},
                             MulDivCase{-1, 1, 2, -1},
                             // Below and above a half.
                             MulDivCase{4, 1, 3, 1}, MulDivCase{5, 1, 3, 2}, MulDivCase{-4, 1, 3, -1},
                             MulDivCase{-5, 1, 3, -2}, MulDivCase{1, 1, 4, 0}, MulDivCase{-1, 1, 4, 0},
                             // Division by zero.
                             MulDivCase{7, 1, 0, -1}, MulDivCase{0, 0, 0, -1},
                             // The product needs 64 bits; the result fits.
                             MulDivCase{kMax, kMax, kMax, kMax}, MulDivCase{65536, 65536, 4, 1 << 30},
                             MulDivCase{kMin, kMin, kMin, kMin}, MulDivCase{kMin, 1, 1, kMin},
                             MulDivCase{kMin, -1, -1, kMin},
                             // The result leaves 32 bits.
                             MulDivCase{65536, 65536, 2, -1}, MulDivCase{kMax, 3, 2, -1}, MulDivCase{kMin, -1, 1, -1},
                             MulDivCase{kMin, 1, -1, -1}, MulDivCase{kMax, kMax, 1, -1}, MulDivCase{kMin, 3, 2, -1}));

class RandomTest : public StandinTest {};

// The generator the stand-in promises, written out to compare against.
std::vector<INT> Reference(std::uint32_t seed, int count) {
    std::vector<INT> out;
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which the recurrence relies on. Seed 1 becomes
        // 2745024, whose upper half is 41, the first number expected below.
        seed = seed * 214013u + 2531011u;
        // Keeps bits 16 to 30, so a value lies between 0 and 32767.
        out.push_back(static_cast<INT>((seed >> 16) & 0x7FFF));
    }
    return out;
}

std::vector<INT> Draw(int count) {
    std::vector<INT> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(rand15());
    }
    return out;
}

TEST_F(RandomTest, StartsFromSeedOne) {
    srand15(1);
    EXPECT_EQ(Draw(4), (std::vector<INT>{41, 18467, 6334, 26500}));
    // The reset between tests returns to the start state.
    srand15(99);
    // Moves the state on, so that the reset has something to undo.
    Draw(3);
    standin::ResetForTest();
    EXPECT_EQ(Draw(4), (std::vector<INT>{41, 18467, 6334, 26500}));
}

TEST_F(RandomTest, FollowsTheGeneratorAndStaysInFifteenBits) {
    for (std::uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        srand15(seed);
        std::vector<INT> drawn = Draw(5000);
        EXPECT_EQ(drawn, Reference(seed, 5000)) << "seed " << seed;
        for (INT v : drawn) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 32767);
        }
    }
}

TEST_F(RandomTest, ReseedingRepeatsTheSequence) {
    srand15(777);
    std::vector<INT> first = Draw(10);
    // Leaves the state away from where the first run ended, so the repeat can come only from
    // seeding again.
    Draw(3);
    srand15(777);
    EXPECT_EQ(Draw(10), first);
    // A generator that returned the same numbers for every seed would pass the comparison above
    // but fail this one.
    srand15(778);
    EXPECT_NE(Draw(10), first);
}

}  // namespace
