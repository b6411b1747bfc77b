// The driver frame: enabling, the function table, the PDEV lifecycle with
// its failure paths, the surface and the band walk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/pdev_core.h"
#include "frame_fixture.h"
#include "pcl5e/pdev.h"

namespace {

using testsupport::DefaultUserDevmode;
using vdra::DRIVER_DEVMODE;

// Each test here doubles as a leak check. The account counts are taken before the driver is
// enabled and compared again after it has been disabled, so a glyph set that a test leaves alive
// fails in TearDown even when the test's own checks pass.
class EnableDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::ResetForTest();
        before_ = standin::TakeSnapshot();
    }
    void TearDown() override {
        // The disable comes before the comparison because the tests end with the driver still
        // enabled. It also runs after tests whose last enable was refused, so it has to cope with
        // that state too.
        DrvDisableDriver();
        standin::ResetForTest();
        EXPECT_EQ(before_, standin::TakeSnapshot()) << standin::DescribeDifference(before_, standin::TakeSnapshot());
    }
    standin::AccountSnapshot before_{};
};

TEST_F(EnableDriverTest, HandsOverTheTableInOrder) {
    DRVENABLEDATA ded{};
    ASSERT_TRUE(DrvEnableDriver(0x30000, sizeof(ded), &ded));
    EXPECT_EQ(vdra::gbEngineVersion3, 1);
    EXPECT_EQ(ded.iDriverVersion, 0x20000u);
    const ULONG expected[] = {0,  7,  1,  2,  3,  4,  23, 26, 27, 28, 37, 32, 33,
                              35, 34, 18, 20, 19, 31, 14, 15, 16, 13, 12, 57, 58};
    ASSERT_EQ(ded.c, std::size(expected));
    for (ULONG i = 0; i < ded.c; ++i) {
        EXPECT_EQ(ded.pdrvfn[i].iFunc, expected[i]) << i;
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << i;
    }
    EXPECT_EQ(ded.pdrvfn[0].pfn, reinterpret_cast<PFN>(&DrvEnablePDEV));
    EXPECT_EQ(ded.pdrvfn[22].pfn, reinterpret_cast<PFN>(&DrvDitherColor));
    EXPECT_EQ(standin::LiveCount(standin::Account::GlyphSets),
              before_.counts[static_cast<int>(standin::Account::GlyphSets)] + 1);
    // A second enable replaces the glyph set.
    ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof(ded), &ded));
    EXPECT_EQ(vdra::gbEngineVersion3, 0);
    ASSERT_NE(vdra::gpGlyphSet, nullptr);
    EXPECT_EQ(vdra::gpGlyphSet->cGlyphsSupported, 256u);
}

TEST_F(EnableDriverTest, RefusesOldEnginesAndShortTables) {
    DRVENABLEDATA ded{};
    // The flag is preset to 1 so that the 0 checked after the refused call can only have been
    // written by that call.
    vdra::gbEngineVersion3 = 1;
    EXPECT_FALSE(DrvEnableDriver(0x10000, sizeof(ded), &ded));
    EXPECT_EQ(vdra::gbEngineVersion3, 0);
    // Fifteen bytes cannot hold the structure, so the table is refused although the version is
    // acceptable.
    EXPECT_FALSE(DrvEnableDriver(0x30000, 15, &ded));
    EXPECT_EQ(vdra::gbEngineVersion3, 1) << "the version is recorded before the checks";
    EXPECT_FALSE(DrvEnableDriver(0x30000, sizeof(ded), nullptr));
    // The second argument is the ordinal of the call that fails, so the next attempt to create a
    // glyph set fails. The arguments of the following enable are otherwise good, which leaves the
    // glyph set as the reason for its FALSE.
    standin::ArmFault(standin::Fault::GlyphSet, 1);
    EXPECT_FALSE(DrvEnableDriver(0x30000, sizeof(ded), &ded));
}

TEST(QueryDriverInfo, AnswersTheUserModeQueryOnly) {
    DWORD needed = 0;
    // The required size is reported although the call itself fails, so a caller can ask with no
    // buffer first and then come back with 4 bytes.
    EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, nullptr, 0, &needed));
    EXPECT_EQ(needed, 4u);
    DWORD value = 0;
    // Three bytes is one short of a DWORD, which makes this the boundary just below the accepted
    // size.
    EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &value, 3, &needed));
    EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &value, 4, &needed));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(DrvQueryDriverInfo(2, &value, 4, &needed));
    // The size pointer is optional: with a large enough buffer the query succeeds without it.
    EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &value, 4, nullptr));
}

TEST(DllEntryPoint, KeepsTheModuleOnAttach) {
    auto module = reinterpret_cast<HINSTANCE>(0x1234);
    EXPECT_TRUE(DllEntryPoint(module, 1, nullptr));
    EXPECT_EQ(vdra::ghModule, module);
    // Reason 0 is the process detach and reason 1 above is the attach. A null module is passed
    // here so that a handler which stored its argument regardless of the reason would visibly
    // overwrite the handle.
    EXPECT_TRUE(DllEntryPoint(nullptr, 0, nullptr));
    EXPECT_EQ(vdra::ghModule, module);
}

class PdevTest : public testsupport::FrameTest {};

TEST_F(PdevTest, EnableLoadsTheResidentFonts) {
    DHPDEV pdev = Enable(nullptr);
    ASSERT_NE(pdev, nullptr);
    const vdra::PDEV_CORE* core = vdra::CoreOf(pdev);
    EXPECT_TRUE(vdra::bValidatePDEV(core));
    EXPECT_EQ(core->hPrinter, job_);
    EXPECT_EQ(core->hdev, hdev_);
    EXPECT_EQ(core->iDitherFormat, 5);
    EXPECT_EQ(core->cDLFontSlots, 5);
    // This is the starting value of a PDEV without soft fonts. The reset tests expect the same
    // 0x4000 wherever no fonts are handed over.
    EXPECT_EQ(core->iNextDLFontId, 0x4000);
    ASSERT_NE(core->pDeviceFonts, nullptr);
    EXPECT_EQ(core->pDeviceFonts[0].pPfmResource, nullptr);
    // Font numbers start at 1 and run to 78. Entry 0 exists but carries no metrics, so code that
    // walks the array has to start at 1 and include 78.
    for (int n = 1; n <= 78; ++n) {
        const vdra::DEVICE_FONT_ENTRY& entry = core->pDeviceFonts[n];
        ASSERT_NE(entry.pPfmResource, nullptr) << n;
        ASSERT_NE(entry.pIfiMetrics, nullptr) << n;
        // The size grows by 2 bytes for each letter of the name on top of 210, so the lower bound
        // used here is that of a four-letter name. For Arial the sum is 210 + 2 * 5 = 220, as
        // checked after the loop.
        EXPECT_GE(entry.cbIfiMetrics, 210u + 2 * 4) << n;
    }
    // Font 7: "Arial" has five letters.
    EXPECT_EQ(core->pDeviceFonts[7].cbIfiMetrics, 220u);
    // Seventy-eight fonts cost one module reference, not one per font, and it is still held while
    // the PDEV lives.
    EXPECT_EQ(standin::LiveCount(standin::Account::ModuleRefs),
              before_.counts[static_cast<int>(standin::Account::ModuleRefs)] + 1);
}

TEST_F(PdevTest, TrueTypeModeLoadsFontsOnlyForTheWatermark) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.TrueTypeMode = 1;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(vdra::CoreOf(pdev)->cFonts, 0);
    // The array can be indexed even when no font is loaded, so readers have to go by cFonts and
    // not by whether the pointer is null.
    EXPECT_EQ(vdra::CoreOf(pdev)->pDeviceFonts[0].pPfmResource, nullptr);
    Disable(pdev);

    user.dmPrivate.bWatermark = 1;
    pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    // The two counts part ways here: the fonts are loaded for the watermark and cFonts says 78,
    // yet cDeviceFonts stays 0. Code that reports fonts and code that looks up metrics must not
    // use one count for the other.
    EXPECT_EQ(vdra::CoreOf(pdev)->cDeviceFonts, 0);
    EXPECT_EQ(vdra::CoreOf(pdev)->cFonts, 78);
    EXPECT_NE(vdra::CoreOf(pdev)->pDeviceFonts[78].pPfmResource, nullptr);
}

// Every allocation of DrvEnablePDEV may fail: the call gives NULL and
// leaves nothing behind.
TEST_F(PdevTest, EveryFailedAllocationLeavesNothingBehind) {
    unsigned allocations = 0;
    {
        unsigned start = standin::CallCount(standin::Fault::GlobalAlloc);
        DHPDEV pdev = Enable(nullptr);
        ASSERT_NE(pdev, nullptr);
        allocations = standin::CallCount(standin::Fault::GlobalAlloc) - start;
        Disable(pdev);
    }
    ASSERT_GT(allocations, 78u * 2);
    standin::AccountSnapshot clean = standin::TakeSnapshot();
    for (unsigned k = 1; k <= allocations; ++k) {
        standin::ArmFault(standin::Fault::GlobalAlloc, k);
        DHPDEV pdev = Enable(nullptr);
        standin::ClearFaults();
        // Without a caller's record there is no merge copy and no INI
        // lookup: every allocation is needed.
        EXPECT_EQ(pdev, nullptr) << "allocation " << k << " failed unseen";
        if (pdev != nullptr) {
            Disable(pdev);
        }
        ASSERT_EQ(clean, standin::TakeSnapshot())
            << "allocation " << k << ": " << standin::DescribeDifference(clean, standin::TakeSnapshot());
    }
}

TEST_F(PdevTest, EngineAndModuleFailuresLeaveNothingBehind) {
    struct Case {
        standin::Fault fault;
        unsigned ordinal;
    };
    standin::AccountSnapshot clean = standin::TakeSnapshot();
    for (Case c :
         {Case{standin::Fault::Palette, 1}, Case{standin::Fault::LoadLibrary, 1}, Case{standin::Fault::FindResource, 1},
          Case{standin::Fault::FindResource, 40}, Case{standin::Fault::LoadResource, 78}}) {
        standin::ArmFault(c.fault, c.ordinal);
        EXPECT_EQ(Enable(nullptr), nullptr) << static_cast<int>(c.fault) << " " << c.ordinal;
        standin::ClearFaults();
        ASSERT_EQ(clean, standin::TakeSnapshot()) << standin::DescribeDifference(clean, standin::TakeSnapshot());
    }
}

TEST_F(PdevTest, MissingOrDamagedMetricRecordFailsTheEnable) {
    // A single missing record refuses the whole enable, as there is no PDEV with a partly filled
    // font list. The second Enable, with the record back in place, shows that the refusal came
    // from the record and did not spoil later calls.
    standin::SetResourceMissing(u"vdra5a", 258, 33, true);
    EXPECT_EQ(Enable(nullptr), nullptr);
    standin::SetResourceMissing(u"vdra5a", 258, 33, false);
    EXPECT_NE(Enable(nullptr), nullptr);
}

TEST_F(PdevTest, DisableWithADamagedSignatureDoesNothing) {
    DHPDEV pdev = Enable(nullptr);
    ASSERT_NE(pdev, nullptr);
    vdra::PDEV_CORE* core = vdra::CoreOf(pdev);
    // Flipping one bit is enough to make the record invalid. The disable then has to leave it
    // untouched, which the equal snapshots show, and the surface call refuses the same handle.
    core->dwSignature2 ^= 1;
    standin::AccountSnapshot live = standin::TakeSnapshot();
    DrvDisablePDEV(pdev);
    EXPECT_EQ(live, standin::TakeSnapshot());
    EXPECT_EQ(DrvEnableSurface(pdev), nullptr);
    // The same XOR a second time restores the old value. Without it the PDEV would stay
    // unrecognised, and a later disable would release nothing.
    core->dwSignature2 ^= 1;
}

TEST_F(PdevTest, SurfaceIsThePageOrOneBand) {
    DHPDEV pdev = Enable(nullptr);
    ASSERT_NE(pdev, nullptr);
    HSURF hsurf = DrvEnableSurface(pdev);
    ASSERT_NE(hsurf, nullptr);
    SURFOBJ* so = standin::SurfaceObject(hsurf);
    ASSERT_NE(so, nullptr);
    // The size is the printable area and not the sheet: 8.5 by 11 inches at 600 dots per inch is
    // 5100 by 6600, and 200 dots less in each direction leaves 4900 by 6400.
    EXPECT_EQ(so->sizlBitmap.cx, 4900);
    EXPECT_EQ(so->sizlBitmap.cy, 6400);
    EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
    EXPECT_EQ(so->dhpdev, pdev);
    standin::SurfaceState state;
    ASSERT_TRUE(standin::GetSurfaceState(hsurf, state));
    EXPECT_EQ(state.hooks, 0x46Bu);
    EXPECT_FALSE(state.banding);
    DrvDisableSurface(pdev);
    // Clearing the handle is what lets the next call see that the surface is already gone. With a
    // stale handle, the second DrvDisableSurface would delete it twice.
    EXPECT_EQ(vdra::CoreOf(pdev)->hsurf, nullptr);
    DrvDisableSurface(pdev);  // a second call finds nothing to delete

    DRIVER_DEVMODE user = DefaultUserDevmode();
    // Graphics mode 1 selects banding, where the surface is one band of 1100 lines instead of the
    // 6400 lines of the page.
    user.dmPrivate.iGraphicsMode = 1;
    DHPDEV banded = Enable(&user.dmPublic);
    hsurf = DrvEnableSurface(banded);
    ASSERT_NE(hsurf, nullptr);
    EXPECT_EQ(standin::SurfaceObject(hsurf)->sizlBitmap.cy, 1100);
    ASSERT_TRUE(standin::GetSurfaceState(hsurf, state));
    EXPECT_TRUE(state.banding);
    DrvDisableSurface(banded);
}

TEST_F(PdevTest, SurfaceFailuresLeaveNoSurface) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    // Banding is switched on so that the step that marks the surface for banding takes part;
    // without it, that fault would have no call to hit.
    user.dmPrivate.iGraphicsMode = 1;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    for (standin::Fault fault :
         {standin::Fault::DeviceSurface, standin::Fault::BandingMark, standin::Fault::Associate}) {
        long surfaces = standin::LiveCount(standin::Account::Surfaces);
        standin::ArmFault(fault, 1);
        EXPECT_EQ(DrvEnableSurface(pdev), nullptr);
        standin::ClearFaults();
        // The later faults strike when the surface already exists. The driver then has to delete
        // it and also leave no handle in the PDEV, or DrvDisableSurface would work on a dead one.
        EXPECT_EQ(vdra::CoreOf(pdev)->hsurf, nullptr);
        EXPECT_EQ(standin::LiveCount(standin::Account::Surfaces), surfaces);
    }
}

// The parameters of one walk: the paper and its orientation (1 portrait, 2 landscape), the page
// height expected from them, and the top of each band. The first top comes from DrvStartBanding,
// the others from DrvNextBand, and the closing mark is not listed.
struct BandCase {
    SHORT paper;
    SHORT orientation;
    ULONG height;
    std::vector<LONG> tops;
};

class BandWalk : public testsupport::FrameTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandWalk, CoversThePageIn1100LineBands) {
    const BandCase& c = GetParam();
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.iGraphicsMode = 1;
    user.dmPublic.dmPaperSize = c.paper;
    user.dmPublic.dmOrientation = c.orientation;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    vdra::PDEV_CORE* core = vdra::CoreOf(pdev);
    ASSERT_EQ(core->ulVertRes, c.height);
    HSURF hsurf = DrvEnableSurface(pdev);
    ASSERT_NE(hsurf, nullptr);
    SURFOBJ* pso = standin::SurfaceObject(hsurf);
    // The point starts at a value that is no band's top, so the expected first entry of 0 proves
    // that DrvStartBanding writes it.
    POINTL pt{7, 7};
    ASSERT_TRUE(DrvStartBanding(pso, &pt));
    std::vector<LONG> tops{pt.y};
    EXPECT_EQ(core->rclBand.bottom, 1100);
    // The guard bounds the walk in case the end mark never comes. The longest list has six tops,
    // so 20 rounds leave ample room, and a runaway walk then fails on the comparison of the tops.
    for (int guard = 0; guard < 20; ++guard) {
        ASSERT_TRUE(DrvNextBand(pso, &pt));
        // The end is announced by the point (-1, -1) together with a TRUE return. A FALSE return
        // means an error, so callers must not treat the two alike.
        if (pt.x == -1 && pt.y == -1) {
            break;
        }
        EXPECT_EQ(core->rclBand.top, pt.y);
        // The last band is not cut at the page end. With 4900 lines the fifth band runs from 4400
        // to 5500, so drawing code may see a band that reaches 600 lines past the page.
        EXPECT_EQ(core->rclBand.bottom, pt.y + 1100);
        tops.push_back(pt.y);
    }
    EXPECT_EQ(tops, c.tops);
    EXPECT_EQ(core->rclBand.top, 0) << "the band state is reset after the last band";
    EXPECT_EQ(core->rclBand.right, static_cast<LONG>(core->ulHorzRes));
    DrvDisableSurface(pdev);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Heights, BandWalk,
    ::testing::Values(BandCase{1, 1, 6400, {0, 1100, 2200, 3300, 4400, 5500}},
                      // Letter landscape is 4900 lines: 5 bands.
                      BandCase{1, 2, 4900, {0, 1100, 2200, 3300, 4400}},
                      // Japanese postcard landscape is 2162 lines.
                      BandCase{43, 2, 2162, {0, 1100}},
                      // Com-10 portrait is exactly five bands.
                      BandCase{258, 1, 5500, {0, 1100, 2200, 3300, 4400}}));
// clang-format on

TEST_F(PdevTest, BandWalkJustBelowAndAboveOneBand) {
    // Custom lengths whose printable heights lie just below and just above
    // one band.
    struct Case {
        float lengthMm;
        ULONG height;
        std::size_t bands;
    };
    for (Case c : {Case{55.0f, 1099, 1}, Case{55.12f, 1101, 2}}) {
        DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPrivate.iGraphicsMode = 1;
        // Paper code 261 selects the first custom form, so the entry filled in on the next line
        // decides the page height.
        user.dmPublic.dmPaperSize = 261;
        user.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 210.0f, c.lengthMm, 2};
        DHPDEV pdev = Enable(&user.dmPublic);
        ASSERT_NE(pdev, nullptr);
        ASSERT_EQ(vdra::CoreOf(pdev)->ulVertRes, c.height) << c.lengthMm;
        HSURF hsurf = DrvEnableSurface(pdev);
        SURFOBJ* pso = standin::SurfaceObject(hsurf);
        POINTL pt{};
        DrvStartBanding(pso, &pt);
        // Counting starts at 1 because DrvStartBanding has already delivered the first band. A
        // page of 1101 lines needs a second band for its single extra line.
        std::size_t bands = 1;
        while (DrvNextBand(pso, &pt) && !(pt.x == -1 && pt.y == -1) && bands < 10) {
            ++bands;
        }
        EXPECT_EQ(bands, c.bands) << c.height;
        DrvDisableSurface(pdev);
        Disable(pdev);
    }
}

TEST_F(PdevTest, BandWalkOfWholeBands) {
    // A page of exactly k bands takes k bands, not one more.
    struct Case {
        ULONG height;
        std::vector<LONG> tops;
    };
    for (const Case& c : {Case{1100, {0}}, Case{6600, {0, 1100, 2200, 3300, 4400, 5500}}}) {
        DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPrivate.iGraphicsMode = 1;
        DHPDEV pdev = Enable(&user.dmPublic);
        ASSERT_NE(pdev, nullptr);
        vdra::PDEV_CORE* core = vdra::CoreOf(pdev);
        HSURF hsurf = DrvEnableSurface(pdev);
        ASSERT_NE(hsurf, nullptr);
        // The height is set directly after the surface has been created, so that it is an exact
        // multiple whatever the paper gives. The walk reads it from the PDEV: with 1100, the next
        // top after 0 equals the height and the walk ends.
        core->ulVertRes = c.height;
        SURFOBJ* pso = standin::SurfaceObject(hsurf);
        POINTL pt{};
        ASSERT_TRUE(DrvStartBanding(pso, &pt));
        std::vector<LONG> tops{pt.y};
        while (DrvNextBand(pso, &pt) && !(pt.x == -1 && pt.y == -1) && tops.size() < 10) {
            tops.push_back(pt.y);
        }
        EXPECT_EQ(tops, c.tops) << c.height;
        DrvDisableSurface(pdev);
        Disable(pdev);
    }
}

class ResetTest : public testsupport::FrameTest {
protected:
    vdra::pcl5e::PDEV* Pcl(DHPDEV pdev) { return vdra::pcl5e::PdevOf(pdev); }
};

TEST_F(ResetTest, PlainDocumentTakesThePaperFromTheNewSettings) {
    DHPDEV old = Enable(nullptr);
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 261;
    user.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 210.0f, 297.0f, 2};
    DHPDEV fresh = Enable(&user.dmPublic);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(fresh, nullptr);
    // These values are planted in the old PDEV to see which of them cross over. The page count and
    // the flag for the PJL header belong to the running job and must follow it, while the paper
    // comes from the new settings.
    vdra::CoreOf(old)->iPageCount = 3;
    vdra::CoreOf(old)->dm.dmPrivate.bPJLSent = 1;
    Pcl(old)->OutputStream.count = 5;
    ASSERT_TRUE(DrvResetPDEV(old, fresh));
    const vdra::PDEV_CORE* core = vdra::CoreOf(fresh);
    EXPECT_EQ(core->sPaperCode, 261);
    EXPECT_EQ(core->iPaperWidth, 210);
    EXPECT_EQ(core->iPaperLength, 297);
    EXPECT_EQ(core->iPageCount, 3);
    EXPECT_EQ(core->dm.dmPrivate.bPJLSent, 1);
    EXPECT_EQ(Pcl(fresh)->OutputStream.count, 0) << "the plain case carries no buffer";
}

TEST_F(ResetTest, NupKeepsTheOldPaperAndMovesTheBuffer) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.iPagesPerSheet = 2;
    DHPDEV old = Enable(&user.dmPublic);
    DHPDEV fresh = Enable(nullptr);
    vdra::CoreOf(old)->sPaperCode = 9;
    vdra::CoreOf(old)->iPaperWidth = 100;
    // A length of 0 counts as not set. The code and the width of the old paper are taken over, but
    // the new PDEV keeps its own length, planted as 77 below.
    vdra::CoreOf(old)->iPaperLength = 0;
    vdra::CoreOf(fresh)->iPaperLength = 77;
    Pcl(old)->OutputStream.count = 3;
    std::memcpy(Pcl(old)->OutputStream.data, "abc", 3);
    ASSERT_TRUE(DrvResetPDEV(old, fresh));
    EXPECT_EQ(vdra::CoreOf(fresh)->sPaperCode, 9);
    EXPECT_EQ(vdra::CoreOf(fresh)->iPaperWidth, 100);
    EXPECT_EQ(vdra::CoreOf(fresh)->iPaperLength, 77);
    EXPECT_EQ(Pcl(fresh)->OutputStream.count, 3);
    EXPECT_EQ(std::memcmp(Pcl(fresh)->OutputStream.data, "abc", 3), 0);
    // The old count has to drop to 0, or both PDEVs would hold the same three bytes and could each
    // send them.
    EXPECT_EQ(Pcl(old)->OutputStream.count, 0) << "moved, not copied";
}

TEST_F(ResetTest, BookletHandsOverTheSameStoreAndSoftFonts) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.bBooklet = 1;
    DHPDEV old = Enable(&user.dmPublic);
    DHPDEV fresh = Enable(&user.dmPublic);
    // The address is made up and serves for comparison alone. It must therefore be taken out of
    // the new PDEV again at the end of the test, before anything tries to release it.
    auto* store = reinterpret_cast<vdra::BOOKLET_REVERSE_INFO*>(0x1000);
    vdra::CoreOf(old)->pBooklet_Reverse_Info = store;
    vdra::CoreOf(old)->iBooklet_Reverse_State = 3;
    vdra::CoreOf(old)->hsurf = reinterpret_cast<HSURF>(1);
    vdra::CoreOf(old)->dm.dmPrivate.bReversePrint = 0;
    vdra::CoreOf(old)->cDLFontsUsed = 2;
    vdra::CoreOf(old)->iNextDLFontId = 0x3FFE;
    auto* fonts = static_cast<vdra::pcl5e::DLFONT*>(vdra::CoreOf(old)->pDLFonts);
    fonts[1].iFontId = 0x3FFF;
    ASSERT_TRUE(DrvResetPDEV(old, fresh));
    // The handle planted above belongs to no real surface, so it is removed as soon as the reset
    // has run.
    vdra::CoreOf(old)->hsurf = nullptr;
    EXPECT_EQ(vdra::CoreOf(fresh)->pBooklet_Reverse_Info, store);
    EXPECT_EQ(vdra::CoreOf(fresh)->iBooklet_Reverse_State, 3);
    EXPECT_EQ(vdra::CoreOf(old)->pBooklet_Reverse_Info, nullptr);
    EXPECT_EQ(vdra::CoreOf(fresh)->cDLFontsUsed, 2);
    EXPECT_EQ(vdra::CoreOf(fresh)->iNextDLFontId, 0x3FFE);
    EXPECT_EQ(static_cast<vdra::pcl5e::DLFONT*>(vdra::CoreOf(fresh)->pDLFonts)[1].iFontId, 0x3FFFu);
    // The fonts change owner: once the new PDEV has the list, the old one counts none, and its
    // disable has no claim on them.
    EXPECT_EQ(vdra::CoreOf(old)->cDLFontsUsed, 0);
    vdra::CoreOf(fresh)->pBooklet_Reverse_Info = nullptr;
}

TEST_F(ResetTest, SoftFontsMoveOnlyWhenTheirCountIsInRange) {
    struct Case {
        LONG used;
        bool moved;
    };
    // The count is accepted from 1 to 5, the number of slots. Zero moves nothing, and 6 or -1
    // would reach outside the array. In those cases the reset still succeeds, and the new PDEV
    // keeps its starting values.
    for (Case c : {Case{0, false}, Case{3, true}, Case{5, true}, Case{6, false}, Case{-1, false}}) {
        const DHPDEV old = Enable(nullptr);
        const DHPDEV fresh = Enable(nullptr);
        ASSERT_TRUE(old != nullptr && fresh != nullptr);
        vdra::PDEV_CORE* from = vdra::CoreOf(old);
        auto* fonts = static_cast<vdra::pcl5e::DLFONT*>(from->pDLFonts);
        // All five entries are filled, also those beyond the count. With a count of 3, the new
        // list must show 0x3FF0 to 0x3FF2 and then two zeros, so copying the whole array would be
        // noticed.
        for (int i = 0; i < 5; ++i) {
            fonts[i].iFontId = 0x3FF0u + static_cast<ULONG>(i);
        }
        from->cDLFontsUsed = c.used;
        from->iNextDLFontSlot = 2;
        from->iNextDLFontId = 0x3FF0;
        ASSERT_TRUE(DrvResetPDEV(old, fresh));
        const vdra::PDEV_CORE* to = vdra::CoreOf(fresh);
        const auto* moved = static_cast<const vdra::pcl5e::DLFONT*>(to->pDLFonts);
        EXPECT_EQ(to->cDLFontsUsed, c.moved ? c.used : 0) << c.used;
        EXPECT_EQ(to->iNextDLFontSlot, c.moved ? 2 : 0) << c.used;
        EXPECT_EQ(to->iNextDLFontId, c.moved ? 0x3FF0 : 0x4000) << c.used;
        for (LONG i = 0; i < 5; ++i) {
            EXPECT_EQ(moved[i].iFontId, c.moved && i < c.used ? 0x3FF0u + static_cast<ULONG>(i) : 0u)
                << c.used << " entry " << i;
        }
        // In the refused cases the planted count is still 6 or -1, so it is reset before the
        // disable can use it to walk the font list.
        from->cDLFontsUsed = 0;
        Disable(old);
        Disable(fresh);
    }
}

TEST_F(ResetTest, InvalidRecordsAreRefused) {
    DHPDEV a = Enable(nullptr);
    DHPDEV b = Enable(nullptr);
    vdra::CoreOf(b)->dwSignature ^= 0xFF;
    // The last error is cleared first, so the code found after the call is known to come from the
    // call.
    SetLastError(0);
    EXPECT_FALSE(DrvResetPDEV(a, b));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The XOR restores the signature. The next refusal is therefore due to the null old handle
    // alone.
    vdra::CoreOf(b)->dwSignature ^= 0xFF;
    EXPECT_FALSE(DrvResetPDEV(nullptr, b));
}

}  // namespace
