// The PCL XL driver's forms of the frame: its table, hooks, capabilities and
// variant.
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "pclxl/pdev.h"

namespace {

using testsupport::DefaultUserDevmode;

class PclXlFrameTest : public testsupport::FrameTest {};

TEST_F(PclXlFrameTest, TableHasNoDitherEntry) {
    ASSERT_EQ(ded_.c, 25u);
    for (ULONG i = 0; i < ded_.c; ++i) {
        EXPECT_NE(ded_.pdrvfn[i].iFunc, INDEX_DrvDitherColor);
    }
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
    EXPECT_EQ(devinfo_.lfDefaultFont.lfHeight, -83);
    EXPECT_EQ(gdi_.flTextCaps, 0x19EFu);
    EXPECT_EQ(gdi_.flHTFlags, 4u);
    EXPECT_EQ(gdi_.ulNumColors, 16777215u);
    EXPECT_EQ(gdi_.ulHorzRes, 4760u) << "zoom does not scale the reported page";
    EXPECT_EQ(gdi_.ulVertRes, 6814u);
    EXPECT_EQ(gdi_.ulAspectY, 60u);
    EXPECT_EQ(devinfo_.lfDefaultFont.lfHeight, -83);
    EXPECT_EQ(gdi_.ulPanningHorzRes, 0u);
    EXPECT_NE(devinfo_.flGraphicsCaps & GCAPS_BEZIERS, 0u);
    EXPECT_NE(devinfo_.flGraphicsCaps & GCAPS_ARBRUSHOPAQUE, 0u);
    EXPECT_EQ(devinfo_.flGraphicsCaps & GCAPS_DITHERONREALIZE, 0u);
    EXPECT_EQ(vdra::CoreOf(pdev)->dm.dmPrivate.iModelOption, 0);
}

// Logical pages are placed in the stream: N-up, zoom and fit leave the
// page the engine draws on as it is.
TEST_F(PclXlFrameTest, LayoutsLeaveTheReportedPageAlone) {
    struct Case {
        LONG perSheet;
        LONG zoom;
        LONG fit;
    };
    for (Case c :
         {Case{1, 100, 0}, Case{2, 100, 0}, Case{4, 100, 0}, Case{8, 100, 0}, Case{1, 50, 0}, Case{1, 100, 1}}) {
        vdra::DRIVER_DEVMODE user = testsupport::WithPageLayout(DefaultUserDevmode(true, 0), c.perSheet, c.zoom, c.fit);
        DHPDEV pdev = Enable(&user.dmPublic);
        ASSERT_NE(pdev, nullptr);
        EXPECT_EQ(gdi_.ulHorzRes, 4900u) << c.perSheet << " per sheet, zoom " << c.zoom << ", fit " << c.fit;
        EXPECT_EQ(gdi_.ulVertRes, 6400u) << c.perSheet << " per sheet, zoom " << c.zoom << ", fit " << c.fit;
        EXPECT_EQ(gdi_.ulHorzSize, 208u);
        Disable(pdev);
    }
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
    EXPECT_EQ(gdi_.ulAspectX, 30u);
    EXPECT_EQ(gdi_.ulAspectY, 30u);
    EXPECT_EQ(gdi_.ulAspectXY, 42u);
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
    standin::ArmFault(standin::Fault::LoadLibrary, 1);
    EXPECT_EQ(Enable(nullptr), nullptr);
    EXPECT_EQ(clean, standin::TakeSnapshot());
}

TEST_F(PclXlFrameTest, ResetHandsTheStreamToTheNewPdev) {
    DHPDEV old = Enable(nullptr);
    DHPDEV fresh = Enable(nullptr);
    auto* stream = reinterpret_cast<vdra::pclxl::XL_STREAM*>(0x2000);
    vdra::pclxl::PdevOf(vdra::CoreOf(old))->pStream = stream;
    ASSERT_TRUE(DrvResetPDEV(old, fresh));
    EXPECT_EQ(vdra::pclxl::PdevOf(vdra::CoreOf(fresh))->pStream, stream);
    EXPECT_EQ(vdra::pclxl::PdevOf(vdra::CoreOf(old))->pStream, nullptr);
    vdra::pclxl::PdevOf(vdra::CoreOf(fresh))->pStream = nullptr;
}

}  // namespace

namespace {

class XlBandAndResetTest : public testsupport::FrameTest {};

TEST_F(XlBandAndResetTest, BandWalkTakesOneBandMoreThanThePage) {
    struct Case {
        SHORT paper;
        ULONG height;
        std::size_t bands;
    };
    for (Case c : {Case{1, 6400, 7}, Case{258, 5500, 6}}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPrivate.iGraphicsMode = 1;
        user.dmPublic.dmPaperSize = c.paper;
        DHPDEV pdev = Enable(&user.dmPublic);
        ASSERT_NE(pdev, nullptr);
        ASSERT_EQ(vdra::CoreOf(pdev)->ulVertRes, c.height);
        HSURF hsurf = DrvEnableSurface(pdev);
        SURFOBJ* pso = standin::SurfaceObject(hsurf);
        POINTL pt{};
        ASSERT_TRUE(DrvStartBanding(pso, &pt));
        std::size_t bands = 1;
        while (bands < 20) {
            ASSERT_TRUE(DrvNextBand(pso, &pt));
            if (pt.x == -1 && pt.y == -1) {
                break;
            }
            EXPECT_EQ(pt.y, static_cast<LONG>(1100 * bands));
            ++bands;
        }
        EXPECT_EQ(bands, c.bands) << c.height;
        EXPECT_EQ(vdra::CoreOf(pdev)->ptlBandOrigin.y, 0);
        DrvDisableSurface(pdev);
        Disable(pdev);
    }
}

TEST_F(XlBandAndResetTest, ResetGivesSoftFontsArraysOfTheNewPdev) {
    DHPDEV old = Enable(nullptr);
    DHPDEV fresh = Enable(nullptr);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(fresh, nullptr);
    vdra::PDEV_CORE* oldCore = vdra::CoreOf(old);
    auto* fonts = static_cast<vdra::pclxl::DLFONT*>(oldCore->pDLFonts);
    for (int i = 0; i < 2; ++i) {
        fonts[i].cFontGlyphs = 300;
        fonts[i].adwMappedIndex = static_cast<DWORD*>(vdra::HEAPALLOC(oldCore->hHeap, 1200));
        fonts[i].DefinedGlyphs = static_cast<BYTE*>(vdra::HEAPALLOC(oldCore->hHeap, 300));
        fonts[i].phgVector = static_cast<HGLYPH*>(vdra::HEAPALLOC(oldCore->hHeap, 1200));
        for (int g = 0; g < 300; ++g) {
            fonts[i].adwMappedIndex[g] = static_cast<DWORD>(g + 1000 * i);
            fonts[i].DefinedGlyphs[g] = static_cast<BYTE>(g & 0xFF);
            fonts[i].phgVector[g] = static_cast<HGLYPH>(g * 3 + i);
        }
    }
    oldCore->cDLFontsUsed = 2;
    ASSERT_TRUE(DrvResetPDEV(old, fresh));
    Disable(old);  // its list goes; the new PDEV's copies must stay readable
    auto* copied = static_cast<vdra::pclxl::DLFONT*>(vdra::CoreOf(fresh)->pDLFonts);
    ASSERT_EQ(vdra::CoreOf(fresh)->cDLFontsUsed, 2);
    for (int i = 0; i < 2; ++i) {
        for (int g = 0; g < 300; ++g) {
            ASSERT_EQ(copied[i].adwMappedIndex[g], static_cast<DWORD>(g + 1000 * i));
            ASSERT_EQ(copied[i].DefinedGlyphs[g], static_cast<BYTE>(g & 0xFF));
            ASSERT_EQ(copied[i].phgVector[g], static_cast<HGLYPH>(g * 3 + i));
        }
    }
}

TEST_F(XlBandAndResetTest, ResetFailsWhenTheCopiesCannotBeHad) {
    DHPDEV old = Enable(nullptr);
    DHPDEV fresh = Enable(nullptr);
    vdra::PDEV_CORE* oldCore = vdra::CoreOf(old);
    auto* fonts = static_cast<vdra::pclxl::DLFONT*>(oldCore->pDLFonts);
    fonts[0].cFontGlyphs = 10;
    oldCore->cDLFontsUsed = 1;
    standin::ArmFault(standin::Fault::GlobalAlloc, 2);
    EXPECT_FALSE(DrvResetPDEV(old, fresh));
    standin::ClearFaults();
}

TEST_F(XlBandAndResetTest, ReverseOrderResetTakesTheNewCustomSize) {
    vdra::DRIVER_DEVMODE reverse = DefaultUserDevmode(true, 0);
    reverse.dmPrivate.bReversePrint = 1;
    DHPDEV old = Enable(&reverse.dmPublic);
    vdra::DRIVER_DEVMODE custom = DefaultUserDevmode(true, 0);
    custom.dmPublic.dmPaperSize = 261;
    custom.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 100.0f, 150.0f, 2};
    DHPDEV fresh = Enable(&custom.dmPublic);
    vdra::CoreOf(old)->iPaperLength = 297;
    vdra::CoreOf(old)->iPaperWidth = 210;
    ASSERT_TRUE(DrvResetPDEV(old, fresh));
    EXPECT_EQ(vdra::CoreOf(fresh)->sPaperCode, 261);
    EXPECT_EQ(vdra::CoreOf(fresh)->iPaperLength, 150);
    EXPECT_EQ(vdra::CoreOf(fresh)->iPaperWidth, 100);
}

}  // namespace
