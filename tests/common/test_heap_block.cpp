// The owner of global blocks: one free per block, whatever moves it makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/heap_block.h"
#include "platform/standin.h"

namespace {

using vdra::HEAP_BLOCK;

static_assert(!std::is_copy_constructible_v<HEAP_BLOCK<BYTE>>);
static_assert(!std::is_copy_assignable_v<HEAP_BLOCK<BYTE>>);
static_assert(std::is_nothrow_move_constructible_v<HEAP_BLOCK<BYTE>>);
static_assert(std::is_nothrow_move_assignable_v<HEAP_BLOCK<BYTE>>);

class HeapBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::ResetForTest();
        start_ = standin::LiveCount(standin::Account::GlobalBlocks);
    }
    void TearDown() override {
        EXPECT_EQ(Live(), 0) << "every block freed once";
        standin::ResetForTest();
    }
    long Live() const { return standin::LiveCount(standin::Account::GlobalBlocks) - start_; }
    long start_ = 0;
};

TEST_F(HeapBlockTest, HoldsAZeroedBlockOfElementsAndFreesItAtTheEnd) {
    {
        HEAP_BLOCK<std::uint32_t> block;
        EXPECT_FALSE(block);
        ASSERT_TRUE(block.Allocate(100));
        EXPECT_EQ(Live(), 1);
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(block.Get()[i], 0u);
        }
        // The last element is in the block (the address sanitizer sees a
        // block counted in bytes).
        block.Get()[99] = 7;
        ASSERT_TRUE(block.Allocate(3)) << "the old block goes first";
        EXPECT_EQ(Live(), 1);
    }
    EXPECT_EQ(Live(), 0);
}

TEST_F(HeapBlockTest, MovesPassTheBlockOnAndFreeOnce) {
    HEAP_BLOCK<BYTE> first;
    ASSERT_TRUE(first.Allocate(16));
    BYTE* address = first.Get();
    HEAP_BLOCK<BYTE> second(std::move(first));
    EXPECT_EQ(second.Get(), address);
    EXPECT_FALSE(first) << "a moved-from owner holds nothing";
    HEAP_BLOCK<BYTE> third;
    ASSERT_TRUE(third.Allocate(8));
    EXPECT_EQ(Live(), 2);
    third = std::move(second);
    EXPECT_EQ(Live(), 1) << "the block third held is freed";
    EXPECT_EQ(third.Get(), address);
}

TEST_F(HeapBlockTest, SizeThatOverflowsOrMemoryThatIsNotThereGivesNone) {
    HEAP_BLOCK<std::uint64_t> block;
    ASSERT_TRUE(block.Allocate(4));
    EXPECT_FALSE(block.Allocate(SIZE_MAX / sizeof(std::uint64_t) + 1));
    EXPECT_FALSE(block);
    standin::ArmFault(standin::Fault::GlobalAlloc, 1);
    EXPECT_FALSE(block.Allocate(4));
    EXPECT_FALSE(block);
    EXPECT_TRUE(block.Allocate(4));
}

TEST_F(HeapBlockTest, CallThroughTheSlotReplacesTheBlock) {
    HEAP_BLOCK<BYTE> block;
    ASSERT_TRUE(block.Allocate(4));
    BYTE** slot = block.Slot();
    GlobalFree(reinterpret_cast<HGLOBAL>(*slot));
    *slot = reinterpret_cast<BYTE*>(GlobalAlloc(GPTR, 32));
    ASSERT_NE(block.Get(), nullptr);
    EXPECT_EQ(block.Get(), *slot);
    EXPECT_EQ(Live(), 1);
}

}  // namespace
