// Brushes: engine memory for their realisations, and realisation on demand
// through the function table of the brush's device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/objects.h"
#include "platform/standin.h"
#include "standin_test.h"

namespace {

// What the fake driver saw, and what it does.
struct RealizeCall {
    int calls = 0;
    BRUSHOBJ* pbo = nullptr;
    SURFOBJ* target = nullptr;
    SURFOBJ* pattern = nullptr;
    // Starts as a non-null marker, so a null seen later was really passed by the engine and is not
    // just the initial value.
    SURFOBJ* mask = reinterpret_cast<SURFOBJ*>(1);
    XLATEOBJ* xlate = nullptr;
    // Starts at a value no test expects, so a match must come from a call.
    ULONG hatch = 99;
    // This field and bytes are instructions to the fake, set by a test before it asks for a
    // realisation; the fields above are what the fake records.
    BOOL result = TRUE;
    ULONG bytes = 24;
};
// Global because the driver entry is a plain function pointer and cannot carry the fixture along.
// SetUp puts it back to its defaults for each test.
RealizeCall gCall;

// Records its arguments, then allocates the realisation through the engine and only afterwards
// returns the chosen result. A refusal therefore leaves a block behind for the engine to free.
BOOL FakeRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch) {
    ++gCall.calls;
    gCall.pbo = pbo;
    gCall.target = target;
    gCall.pattern = pattern;
    gCall.mask = mask;
    gCall.xlate = xlate;
    gCall.hatch = hatch;
    auto* block = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, gCall.bytes));
    // The mark lets a test recognise memory that the driver has filled. A block of zero bytes has
    // no first byte to write.
    if (block != nullptr && gCall.bytes > 0) block[0] = 0x5A;
    return gCall.result;
}

// Gives each test a device whose function table holds just the brush entry, and owns the brushes
// made through Make.
class BrushObjectTest : public standintest::StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        gCall = RealizeCall{};
        hdev_ = standin::CreateDevice();
        device_.hdev = hdev_;
        device_.iType = STYPE_DEVICE;
        // The table stores untyped entries, so the index is what tells the engine the signature;
        // the fake must match it exactly.
        DRVFN entries[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&FakeRealizeBrush)}};
        DRVENABLEDATA ded{0x20000, 1, entries};
        standin::SetDeviceFunctions(hdev_, ded);
        // Taken once the device is set up, so that blocks belonging to the setup do not count as
        // realisations.
        engineBlocks_ = standin::LiveCount(standin::Account::EngineBlocks);
    }
    void TearDown() override {
        // Brushes go first, so that the block count can be compared before the device is removed.
        // The base TearDown comes last, since it expects the accounts back where they were before
        // the device existed.
        for (BRUSHOBJ* pbo : brushes_) EXPECT_TRUE(standin::DeleteBrushObject(pbo));
        EXPECT_EQ(standin::LiveBrushObjects(), 0);
        EXPECT_EQ(standin::LiveCount(standin::Account::EngineBlocks), engineBlocks_) << "realisations go with brushes";
        standin::ClearDeviceFunctions(hdev_);
        standin::DeleteDevice(hdev_);
        StandinTest::TearDown();
    }
    // Takes the configuration by value, so filling in the default target does not change the
    // caller's copy. The brush is deleted in TearDown and a test must not delete it itself.
    BRUSHOBJ* Make(standin::BrushConfig config) {
        if (config.target == nullptr) config.target = &device_;
        BRUSHOBJ* pbo = standin::CreateBrushObject(config);
        brushes_.push_back(pbo);
        return pbo;
    }

    HDEV hdev_ = nullptr;
    SURFOBJ device_{};
    std::vector<BRUSHOBJ*> brushes_;
    long engineBlocks_ = 0;
};

TEST_F(BrushObjectTest, RealisationMemoryIsZeroedAlignedAndReplaced) {
    standin::BrushConfig solid;
    solid.iSolidColor = 0x102030;
    BRUSHOBJ* pbo = Make(solid);
    EXPECT_EQ(pbo->iSolidColor, 0x102030u);
    for (ULONG size : {0u, 1u, 33u, 4096u}) {
        auto* block = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        EXPECT_EQ(pbo->pvRbrush, block) << "recorded as the realisation";
        for (ULONG i = 0; i < size; ++i) ASSERT_EQ(block[i], 0);
        std::memset(block, 0xA5, size);
        EXPECT_EQ(standin::LiveCount(standin::Account::EngineBlocks), engineBlocks_ + 1)
            << "the earlier block is freed";
    }
    standin::ArmFault(standin::Fault::RealizationMemory, 1);
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(pbo, 8), nullptr);
    BRUSHOBJ onStack{0, nullptr, 0};
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&onStack, 8), nullptr) << "a brush the engine did not make";
}

TEST_F(BrushObjectTest, RealisedOnDemandThroughTheDevicesDriver) {
    standin::BrushConfig config;
    SURFOBJ pattern{};
    XLATEOBJ xlate{};
    config.pattern = &pattern;
    config.xlate = &xlate;
    BRUSHOBJ* pbo = Make(config);
    auto* realization = static_cast<BYTE*>(BRUSHOBJ_pvGetRbrush(pbo));
    ASSERT_NE(realization, nullptr);
    EXPECT_EQ(realization[0], 0x5A);
    EXPECT_EQ(gCall.calls, 1);
    EXPECT_EQ(gCall.pbo, pbo);
    EXPECT_EQ(gCall.target, &device_);
    EXPECT_EQ(gCall.pattern, &pattern);
    EXPECT_EQ(gCall.mask, nullptr);
    EXPECT_EQ(gCall.xlate, &xlate);
    EXPECT_EQ(gCall.hatch, HS_DDI_MAX) << "a bitmap pattern";
    // The second request finds pvRbrush already set, so it returns the same block without going to
    // the driver.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), realization);
    EXPECT_EQ(gCall.calls, 1) << "realised once";
    EXPECT_EQ(standin::RealizeCalls(pbo), 1u);
}

TEST_F(BrushObjectTest, HatchesComeWithTheEnginesOwnBitmap) {
    for (ULONG style = 0; style < HS_DDI_MAX; ++style) {
        standin::BrushConfig config;
        config.iHatch = style;
        config.hatchForeground = 0x0000FF;
        config.hatchBackground = 0x00FF00;
        // A new brush for each style, because a realised one would not call the driver again. The
        // recorded pattern and colour translation are read after the driver has returned, so both
        // must outlive that call.
        BRUSHOBJ* pbo = Make(config);
        ASSERT_NE(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
        EXPECT_EQ(gCall.hatch, style);
        ASSERT_NE(gCall.pattern, nullptr);
        EXPECT_EQ(gCall.pattern->iBitmapFormat, BMF_1BPP);
        EXPECT_EQ(gCall.pattern->sizlBitmap.cx, 8);
        EXPECT_EQ(gCall.pattern->sizlBitmap.cy, 8);
        int lines = 0;
        // Eight pixels at one bit each fill one byte, so the first byte of a row is the whole row.
        for (LONG y = 0; y < 8; ++y) lines += *standin::BitmapRow(gCall.pattern, y) != 0 ? 1 : 0;
        EXPECT_GT(lines, 0) << "style " << style << " draws something";
        EXPECT_EQ(XLATEOBJ_iXlate(gCall.xlate, 0), 0x00FF00u) << "index 0 the background";
        EXPECT_EQ(XLATEOBJ_iXlate(gCall.xlate, 1), 0x0000FFu) << "index 1 the foreground";
    }
}

TEST_F(BrushObjectTest, NoRealisationWithoutADriverThatGivesOne) {
    {
        // The fake allocates before it returns FALSE, so pvRbrush is set during the call and has
        // to be cleared again afterwards.
        gCall.result = FALSE;
        BRUSHOBJ* pbo = Make(standin::BrushConfig{});
        EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr) << "the driver refused";
        EXPECT_EQ(pbo->pvRbrush, nullptr);
        EXPECT_EQ(standin::LiveCount(standin::Account::EngineBlocks), engineBlocks_) << "its block is freed";
        gCall.result = TRUE;
    }
    {
        BRUSHOBJ* pbo = Make(standin::BrushConfig{});
        standin::ArmFault(standin::Fault::RealizationRefused, 1);
        // The block above already made one call, so the count is compared with its present value
        // and not with zero.
        const int before = gCall.calls;
        EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
        EXPECT_EQ(gCall.calls, before) << "the driver is not asked";
        standin::ClearFaults();
        EXPECT_NE(BRUSHOBJ_pvGetRbrush(pbo), nullptr) << "asked again later";
    }
    {
        SURFOBJ elsewhere{};
        // This device never gets SetDeviceFunctions, so there is no entry to call.
        elsewhere.hdev = standin::CreateDevice();
        standin::BrushConfig config;
        config.target = &elsewhere;
        BRUSHOBJ* pbo = Make(config);
        EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr) << "a device without a function table";
        standin::DeleteDevice(elsewhere.hdev);
    }
    BRUSHOBJ onStack{0xFFFFFFFF, nullptr, 0};
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&onStack), nullptr) << "a brush without engine state";
    // Only the address matters: it has to come back unchanged, without a driver call.
    int mine = 0;
    onStack.pvRbrush = &mine;
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&onStack), &mine) << "a realisation the driver set is handed back";
}

}  // namespace
