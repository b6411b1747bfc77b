// Device surfaces, their banding mark and association, and palettes.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine.h"
#include "platform/standin.h"
#include "standin_test.h"

namespace {

using standintest::StandinTest;

struct SurfaceDelete {
    void operator()(HSURF__* hsurf) const { EngDeleteSurface(hsurf); }
};
using SurfacePtr = std::unique_ptr<HSURF__, SurfaceDelete>;

// The two hook sets the drivers hand over.
constexpr FLONG kHooksFirst = 0x46B;
constexpr FLONG kHooksSecond = 0x5EB;

class SurfaceTest : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        hdev_ = standin::CreateDevice();
        standin::SetDevicePdev(hdev_, pdev_);
    }
    void TearDown() override {
        standin::DeleteDevice(hdev_);
        StandinTest::TearDown();
    }

    SurfacePtr Make(SIZEL size = {4800, 1100}) { return SurfacePtr(EngCreateDeviceSurface(dhsurf_, size, BMF_24BPP)); }

    HDEV hdev_ = nullptr;
    int pdevRecord_ = 0;
    DHPDEV pdev_ = reinterpret_cast<DHPDEV>(&pdevRecord_);
    DHSURF dhsurf_ = reinterpret_cast<DHSURF>(&pdevRecord_);
};

TEST_F(SurfaceTest, DeviceSurfaceHasNoBits) {
    const long start = standin::LiveCount(standin::Account::Surfaces);
    SurfacePtr first = Make({4800, 1100});
    SurfacePtr second = Make({4800, 6600});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::Surfaces), start + 2);

    const SURFOBJ* so = standin::SurfaceObject(first.get());
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->dhsurf, dhsurf_);
    EXPECT_EQ(so->hsurf, first.get());
    EXPECT_EQ(so->sizlBitmap.cx, 4800);
    EXPECT_EQ(so->sizlBitmap.cy, 1100);
    EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
    EXPECT_EQ(so->pvBits, nullptr);
    EXPECT_EQ(so->pvScan0, nullptr);
    EXPECT_EQ(so->lDelta, 0);
    EXPECT_EQ(so->cjBits, 0u);
    EXPECT_EQ(so->dhpdev, nullptr) << "associated before EngAssociateSurface";
    EXPECT_EQ(so->hdev, nullptr);

    const SURFOBJ* other = standin::SurfaceObject(second.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->sizlBitmap.cy, 6600);
    EXPECT_NE(so->iUniq, 0u);
    EXPECT_GT(other->iUniq, so->iUniq) << "iUniq must be fresh per surface";

    standin::SurfaceState state;
    ASSERT_TRUE(standin::GetSurfaceState(first.get(), state));
    EXPECT_FALSE(state.banding);
    EXPECT_FALSE(state.associated);
}

TEST_F(SurfaceTest, BandingMarkAndAssociation) {
    for (FLONG hooks : {kHooksFirst, kHooksSecond}) {
        SurfacePtr surface = Make();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(EngMarkBandingSurface(surface.get()), TRUE);
        EXPECT_EQ(EngAssociateSurface(surface.get(), hdev_, hooks), TRUE);

        const SURFOBJ* so = standin::SurfaceObject(surface.get());
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->hdev, hdev_);
        EXPECT_EQ(so->dhpdev, pdev_);
        standin::SurfaceState state;
        ASSERT_TRUE(standin::GetSurfaceState(surface.get(), state));
        EXPECT_TRUE(state.banding);
        EXPECT_TRUE(state.associated);
        EXPECT_EQ(state.hooks, hooks);
    }
}

TEST_F(SurfaceTest, UnknownSurfaceOrDeviceIsRefused) {
    SurfacePtr surface = Make();
    ASSERT_NE(surface, nullptr);
    int notAnObject = 0;
    const HSURF unknownSurface = reinterpret_cast<HSURF>(&notAnObject);
    const HDEV unknownDevice = reinterpret_cast<HDEV>(&notAnObject);
    EXPECT_EQ(EngMarkBandingSurface(unknownSurface), FALSE);
    EXPECT_EQ(EngAssociateSurface(unknownSurface, hdev_, kHooksFirst), FALSE);
    EXPECT_EQ(EngAssociateSurface(surface.get(), unknownDevice, kHooksFirst), FALSE);
    EXPECT_EQ(EngDeleteSurface(unknownSurface), FALSE);

    standin::SurfaceState state;
    ASSERT_TRUE(standin::GetSurfaceState(surface.get(), state));
    EXPECT_FALSE(state.associated);
    EXPECT_EQ(standin::SurfaceObject(surface.get())->hdev, nullptr);

    HSURF deleted = surface.release();
    EXPECT_EQ(EngDeleteSurface(deleted), TRUE);
    EXPECT_EQ(EngDeleteSurface(deleted), FALSE) << "deleted twice";
    EXPECT_EQ(standin::SurfaceObject(deleted), nullptr);
}

TEST_F(SurfaceTest, Faults) {
    const long start = standin::LiveCount(standin::Account::Surfaces);
    standin::ArmFault(standin::Fault::DeviceSurface, 1);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::Surfaces), start) << "a failed create left a surface";

    SurfacePtr surface = Make();
    ASSERT_NE(surface, nullptr);
    standin::ArmFault(standin::Fault::BandingMark, 1);
    standin::ArmFault(standin::Fault::Associate, 1);
    EXPECT_EQ(EngMarkBandingSurface(surface.get()), FALSE);
    EXPECT_EQ(EngAssociateSurface(surface.get(), hdev_, kHooksFirst), FALSE);
    standin::SurfaceState state;
    ASSERT_TRUE(standin::GetSurfaceState(surface.get(), state));
    EXPECT_FALSE(state.banding);
    EXPECT_FALSE(state.associated);
    EXPECT_EQ(standin::SurfaceObject(surface.get())->dhpdev, nullptr);

    // Each fault was for one call.
    EXPECT_EQ(EngMarkBandingSurface(surface.get()), TRUE);
    EXPECT_EQ(EngAssociateSurface(surface.get(), hdev_, kHooksFirst), TRUE);
}

TEST_F(SurfaceTest, PalettesAreCounted) {
    const long start = standin::LiveCount(standin::Account::Palettes);
    HPALETTE a = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    HPALETTE b = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(standin::LiveCount(standin::Account::Palettes), start + 2);

    EXPECT_EQ(EngDeletePalette(a), TRUE);
    EXPECT_EQ(EngDeletePalette(a), FALSE) << "deleted twice";
    EXPECT_EQ(standin::LiveCount(standin::Account::Palettes), start + 1);

    standin::ArmFault(standin::Fault::Palette, 1);
    EXPECT_EQ(EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::Palettes), start + 1);

    EXPECT_EQ(EngDeletePalette(b), TRUE);
    EXPECT_EQ(standin::LiveCount(standin::Account::Palettes), start);
}

}  // namespace
