// The PCL XL driver's forms of the frame: its table, hooks, capabilities and
// variant.
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "pclxl/pdev.h"

namespace {

using testsupport::DefaultUserDevmode;

// The base fixture runs the enable calls and keeps what they hand out in ded_, gdi_ and devinfo_,
// which is where these tests read the function table and the device capabilities.
class PclXlFrameTest : public testsupport::FrameTest {};

TEST_F(PclXlFrameTest, TableHasNoDitherEntry) {
    ASSERT_EQ(ded_.c, 25u);
    for (ULONG i = 0; i < ded_.c; ++i) {
        EXPECT_NE(ded_.pdrvfn[i].iFunc, INDEX_DrvDitherColor);
    }
    // Without the dither entry everything behind it moves up by one: index 22 is now the brush
    // entry, and the last of the 25 entries, index 24, is DrvNextBand.
    EXPECT_EQ(ded_.pdrvfn[22].iFunc, INDEX_DrvRealizeBrush);
    EXPECT_EQ(ded_.pdrvfn[24].iFunc, INDEX_DrvNextBand);
}

TEST_F(PclXlFrameTest, A4CapabilitiesDescribeThePhysicalPage) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPublic.dmPaperSize = 9;
    user.dmPrivate.iZoom = 50;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi_.ulHorzSize, 202u);
    EXPECT_EQ(gdi_.ulVertSize, 289u);
    EXPECT_EQ(gdi_.ulAspectX, 60u);
    EXPECT_EQ(gdi_.ulAspectXY, 84u);
    EXPECT_EQ(gdi_.flTextCaps, 0x19EFu);
    EXPECT_EQ(gdi_.flHTFlags, 4u);
    EXPECT_EQ(gdi_.ulNumColors, 16777215u);
    EXPECT_EQ(gdi_.ulHorzRes, 4760u) << "zoom does not scale the reported page";
    EXPECT_EQ(gdi_.ulPanningHorzRes, 0u);
    EXPECT_NE(devinfo_.flGraphicsCaps & GCAPS_BEZIERS, 0u);
    EXPECT_NE(devinfo_.flGraphicsCaps & GCAPS_ARBRUSHOPAQUE, 0u);
    EXPECT_EQ(devinfo_.flGraphicsCaps & GCAPS_DITHERONREALIZE, 0u);
    EXPECT_EQ(vdra::CoreOf(pdev)->dm.dmPrivate.iModelOption, 0);
}

TEST_F(PclXlFrameTest, BandingDropsBeziersAndLetterSizeIsInIntegerMargins) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPrivate.iGraphicsMode = 1;
    user.dmPublic.dmPrintQuality = 300;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(devinfo_.flGraphicsCaps & GCAPS_BEZIERS, 0u);
    EXPECT_EQ(devinfo_.lfDefaultFont.lfHeight, -41);
    EXPECT_EQ(gdi_.ulHorzSize, 208u);
    EXPECT_EQ(gdi_.ulVertSize, 272u);
    HSURF hsurf = DrvEnableSurface(pdev);
    ASSERT_NE(hsurf, nullptr);
    standin::SurfaceState state;
    ASSERT_TRUE(standin::GetSurfaceState(hsurf, state));
    EXPECT_EQ(state.hooks, 0x5EBu);
    DrvDisableSurface(pdev);
}

TEST_F(PclXlFrameTest, BookletForcingLeavesTheOrderAlone) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPrivate.bBooklet = 1;
    // Values are planted in the two fields that the booklet must not touch. It does force two
    // pages per sheet and the duplex setting, as checked below, so a forced order would replace
    // the 3.
    user.dmPrivate.iNupOrder = 3;
    user.dmPrivate.iUiField420 = 0;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    const vdra::PRIVATE_DEVMODE& priv = vdra::CoreOf(pdev)->dm.dmPrivate;
    EXPECT_EQ(priv.iPagesPerSheet, 2);
    EXPECT_EQ(priv.sPrivateDuplex, 2);
    EXPECT_EQ(priv.iNupOrder, 3);
    EXPECT_EQ(priv.iUiField420, 0);
}

TEST_F(PclXlFrameTest, MissingOwnModuleFailsWithNothingLeft) {
    standin::AccountSnapshot clean = standin::TakeSnapshot();
    // The first library load of the enable fails, at a point where parts of the PDEV may already
    // exist. The equal snapshots show that those were released.
    standin::ArmFault(standin::Fault::LoadLibrary, 1);
    EXPECT_EQ(Enable(nullptr), nullptr);
    EXPECT_EQ(clean, standin::TakeSnapshot());
}

TEST_F(PclXlFrameTest, ResetHandsTheStreamToTheNewPdev) {
    DHPDEV old = Enable(nullptr);
    DHPDEV fresh = Enable(nullptr);
    // The address is invented and must not be followed. Handing the stream over means that the old
    // PDEV ends with null, so a single PDEV owns it at any time.
    auto* stream = reinterpret_cast<vdra::pclxl::XL_STREAM*>(0x2000);
    vdra::pclxl::PdevOf(vdra::CoreOf(old))->pStream = stream;
    ASSERT_TRUE(DrvResetPDEV(old, fresh));
    EXPECT_EQ(vdra::pclxl::PdevOf(vdra::CoreOf(fresh))->pStream, stream);
    EXPECT_EQ(vdra::pclxl::PdevOf(vdra::CoreOf(old))->pStream, nullptr);
    // The invented pointer is taken out again, so that the release of the new PDEV does not try to
    // close a stream that does not exist.
    vdra::pclxl::PdevOf(vdra::CoreOf(fresh))->pStream = nullptr;
}

}  // namespace
