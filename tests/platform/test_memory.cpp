// Global memory and the fault plan that governs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/standin.h"
#include "platform/system.h"
#include "standin_test.h"

namespace {

using standintest::StandinTest;

// The parameter is a block size in bytes, and the suite runs once for each size in the list below.
class GlobalAllocTest : public StandinTest, public ::testing::WithParamInterface<SIZE_T> {};

TEST_P(GlobalAllocTest, GivesZeroedAlignedBlocks) {
    // Size 0 goes through every step too: the allocation must still give a pointer, while the
    // fills and the byte loop touch nothing.
    const SIZE_T n = GetParam();
    // Dirty a block of the same size first, so that reused memory shows up.
    HGLOBAL dirty = GlobalAlloc(GMEM_FIXED, n);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, n);
    ASSERT_EQ(GlobalFree(dirty), nullptr);

    // GMEM_FIXED carries no zeroing flag and GPTR does, yet both must come back zeroed here, so
    // code that relies on zeroed memory works with either.
    for (UINT flags : {GMEM_FIXED, GPTR}) {
        auto* block = static_cast<unsigned char*>(static_cast<void*>(GlobalAlloc(flags, n)));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        for (SIZE_T i = 0; i < n; ++i) {
            ASSERT_EQ(block[i], 0) << "byte " << i << " of " << n;
        }
        // The whole block is the caller's (the address sanitizer checks the end).
        std::memset(block, 0x5A, n);
        EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(block)), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GlobalAllocTest,
                         ::testing::Values(0, 1, 15, 16, 17, 100, 4096, 65537, (SIZE_T{2} << 20) - 1, SIZE_T{2} << 20,
                                           (SIZE_T{5} << 20) + 3));

class MemoryTest : public StandinTest {};

TEST_F(MemoryTest, ZeroBytesGiveDistinctValidBlocks) {
    HGLOBAL a = GlobalAlloc(GPTR, 0);
    HGLOBAL b = GlobalAlloc(GPTR, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Distinct addresses let each empty block be freed by itself; a shared address would make the
    // second free below a double free.
    EXPECT_NE(a, b);
    EXPECT_EQ(GlobalFree(a), nullptr);
    EXPECT_EQ(GlobalFree(b), nullptr);
}

TEST_F(MemoryTest, CountsLiveBlocks) {
    // The count is compared with its value on entry, so blocks that were already live do not
    // matter.
    const long start = standin::LiveCount(standin::Account::GlobalBlocks);
    HGLOBAL a = GlobalAlloc(GPTR, 8);
    HGLOBAL b = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks), start + 2);
    EXPECT_EQ(GlobalFree(a), nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks), start + 1);
    // NULL is accepted and frees nothing.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks), start + 1);
    EXPECT_EQ(GlobalFree(b), nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks), start);
}

TEST_F(MemoryTest, AbsurdSizeFails) {
    // Clearing the last error first proves that the code read below was set by this call and not
    // left over from an earlier one.
    SetLastError(0);
    // 1 << 40 is 1 TiB. The SIZE_T operand matters, because shifting a plain 32-bit int that far
    // would be undefined.
    EXPECT_EQ(GlobalAlloc(GPTR, SIZE_T{1} << 40), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

using MemoryDeathTest = MemoryTest;

// The statement runs in a child process, so the abort and the block allocated there leave this
// process and its counts alone.
TEST_F(MemoryDeathTest, FreeingTwiceStopsTheTest) {
    EXPECT_DEATH(
        {
            HGLOBAL block = GlobalAlloc(GPTR, 8);
            GlobalFree(block);
            GlobalFree(block);
        },
        "");
}

// The ordinal starts at 1 and counts from arming. With ordinal 3, andAfter false fails only the
// third call, while true fails the third and those after it.
struct FaultPlanCase {
    unsigned ordinal;
    bool andAfter;
    std::vector<bool> fails;  // per allocation from arming
};

class FaultPlanTest : public StandinTest, public ::testing::WithParamInterface<FaultPlanCase> {};

TEST_P(FaultPlanTest, FailsTheArmedAllocations) {
    const FaultPlanCase& t = GetParam();
    // Calls before arming do not count towards the ordinal.
    HGLOBAL early = GlobalAlloc(GPTR, 4);
    ASSERT_NE(early, nullptr);
    // Arming comes after the early allocation; armed before it, every expected failure would
    // arrive one step sooner.
    standin::ArmFault(standin::Fault::GlobalAlloc, t.ordinal, t.andAfter);

    std::vector<HGLOBAL> blocks;
    for (std::size_t i = 0; i < t.fails.size(); ++i) {
        SetLastError(0);
        HGLOBAL block = GlobalAlloc(GPTR, 4);
        EXPECT_EQ(block == nullptr, t.fails[i]) << "allocation " << i + 1;
        if (block == nullptr) {
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "allocation " << i + 1;
        } else {
            blocks.push_back(block);
        }
    }
    const long failed = static_cast<long>(std::count(t.fails.begin(), t.fails.end(), true));
    // The starting count comes from the fixture's snapshot, which does not include the early
    // block, hence the + 1 below. For {3, true} five calls with three failures leave start + 1 + 5
    // - 3 = start + 3 blocks.
    const long start = before_.counts[static_cast<int>(standin::Account::GlobalBlocks)];
    EXPECT_EQ(standin::LiveCount(standin::Account::GlobalBlocks),
              start + 1 + static_cast<long>(t.fails.size()) - failed);

    // A plan with andAfter set keeps failing until it is cleared, so this must come before the
    // next allocation.
    standin::ClearFaults();
    HGLOBAL after = GlobalAlloc(GPTR, 4);
    EXPECT_NE(after, nullptr) << "the plan outlived ClearFaults";
    // Should this allocation have failed, the null in the list does no harm, as GlobalFree accepts
    // it.
    blocks.push_back(after);
    blocks.push_back(early);
    for (HGLOBAL block : blocks) {
        GlobalFree(block);
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, FaultPlanTest,
                         ::testing::Values(FaultPlanCase{3, false, {false, false, true, false, false}},
                                           FaultPlanCase{3, true, {false, false, true, true, true}},
                                           FaultPlanCase{1, false, {true, false, false}},
                                           FaultPlanCase{1, true, {true, true, true}}));

TEST_F(MemoryTest, FaultsOfOneKindLeaveOthersAlone) {
    // The palette plan fails from the first call on, so it would hit the allocation below if the
    // kinds shared one plan or one counter.
    standin::ArmFault(standin::Fault::Palette, 1, true);
    HGLOBAL block = GlobalAlloc(GPTR, 4);
    EXPECT_NE(block, nullptr);
    GlobalFree(block);
}

TEST_F(MemoryTest, ResetClearsTheFaultPlan) {
    // With ordinal 1 and andAfter set, the next allocation is bound to fail unless the reset drops
    // the plan.
    standin::ArmFault(standin::Fault::GlobalAlloc, 1, true);
    standin::ResetForTest();
    HGLOBAL block = GlobalAlloc(GPTR, 4);
    EXPECT_NE(block, nullptr);
    GlobalFree(block);
}

}  // namespace
