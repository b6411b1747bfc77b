// Device capabilities and the paper table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/devcaps.h"
#include "common/paper.h"
#include "frame_fixture.h"

namespace {

using testsupport::DefaultUserDevmode;
using vdra::DRIVER_DEVMODE;
using vdra::PaperTable;

TEST(PaperTableRows, PrintableIsPhysicalLessTheMarginsAndLandscapeSwaps) {
    for (int row = 0; row < vdra::NUM_STANDARD_PAPERS; ++row) {
        const vdra::PAPER_INFO& p = PaperTable[row];
        const vdra::PAPER_INFO& l = PaperTable[row + vdra::PAPER_ROWS_PER_ORIENTATION];
        EXPECT_EQ(p.iPrintableWidth, p.iPhysicalWidth - 2 * p.iLeftOffset) << row;
        EXPECT_EQ(p.iPrintableHeight, p.iPhysicalHeight - 2 * p.iTopOffset) << row;
        EXPECT_EQ(l.iWidthMM, p.iHeightMM) << row;
        EXPECT_EQ(l.iPhysicalWidth, p.iPhysicalHeight) << row;
        EXPECT_EQ(l.iPrintableHeight, p.iPrintableWidth) << row;
        EXPECT_EQ(l.iLeftOffset, p.iLeftOffset) << row;
    }
    EXPECT_EQ(PaperTable[4].iWidthMM, 298);   // A3 as the printer has it
    EXPECT_EQ(PaperTable[0].iHeightMM, 280);  // Letter likewise
}

TEST(PaperTableRows, IdAndListTablesHoldTheSameCodes) {
    for (const vdra::PAPER_LIST_ENTRY& entry : vdra::PaperListTable) {
        // A negative result means the code has no row, so this catches a paper that is offered in
        // the list but cannot be looked up.
        EXPECT_GE(vdra::FindPaperRow(entry.sPaperCode), 0) << entry.sPaperCode;
    }
    EXPECT_EQ(vdra::FindPaperListIndex(1), 0);
    // The list position is not the table row. The two lookups number papers separately, and their
    // results must not be mixed.
    EXPECT_EQ(vdra::FindPaperListIndex(9), 5);
    EXPECT_EQ(vdra::FindPaperRow(71), 20);
    EXPECT_EQ(vdra::FindPaperRow(256), -1);
    // The id table has one more entry behind the standard papers, and its code is 0.
    EXPECT_EQ(vdra::PaperIdTable[vdra::NUM_STANDARD_PAPERS].sPaperCode, 0);
}

// Adds nothing to the fixture but a suite name. Enable refills the shared gdi_ and devinfo_, so
// their values must be read before the next Enable.
class DevCapsTest : public testsupport::FrameTest {};

TEST_F(DevCapsTest, A4PortraitAt600Dpi) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 9;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi_.ulVersion, 0x400u);
    EXPECT_EQ(gdi_.ulTechnology, DT_RASPRINTER);
    EXPECT_EQ(gdi_.ulHorzSize, 201u);
    EXPECT_EQ(gdi_.ulVertSize, 288u);
    // Physical size less a margin on both sides: 4960 - 2 * 100 = 4760, and 7014 - 2 * 100 = 6814
    // for the height.
    EXPECT_EQ(gdi_.ulHorzRes, 4760u);
    EXPECT_EQ(gdi_.ulVertRes, 6814u);
    EXPECT_EQ(gdi_.szlPhysSize.cx, 4960);
    EXPECT_EQ(gdi_.szlPhysSize.cy, 7014);
    EXPECT_EQ(gdi_.ptlPhysOffset.x, 100);
    EXPECT_EQ(gdi_.ptlPhysOffset.y, 100);
    EXPECT_EQ(gdi_.ulLogPixelsX, 600u);
    // The diagonal of 600 by 600 is 848.5, and the fraction is dropped.
    EXPECT_EQ(gdi_.ulAspectXY, 848u);
    EXPECT_EQ(gdi_.denStyleStep, 24);
    EXPECT_EQ(gdi_.flTextCaps, 0x5837u);
    EXPECT_EQ(gdi_.flHTFlags, 0x28Au);
    EXPECT_EQ(gdi_.ulNumColors, 8u);
    EXPECT_EQ(gdi_.ulHTPatternSize, 15u);
    EXPECT_EQ(gdi_.ciDevice.AlignmentWhite.y, 3290);
    EXPECT_EQ(gdi_.ulPanningHorzRes, 201u);
    const vdra::PDEV_CORE* core = vdra::CoreOf(pdev);
    // The driver's own record must carry the same area as the structure handed to GDI.
    EXPECT_EQ(core->cxPrintable, 4760);
    EXPECT_EQ(core->cyPrintable, 6814);
    EXPECT_EQ(core->sPaperCode, 9);
    EXPECT_EQ(core->ulHorzRes, 4760u);
    EXPECT_EQ(core->iResolution, 600);
}

TEST_F(DevCapsTest, LetterLandscapeAt300Dpi) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmOrientation = 2;
    user.dmPublic.dmPrintQuality = 300;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    // Letter is row 0 in portrait, so its landscape row is 23, one orientation's worth of rows
    // further on.
    EXPECT_EQ(vdra::CurrentPaperRow(vdra::CoreOf(pdev)), 23);
    // The margins shrink with the resolution: 50 pixels a side at 300 dpi, so 3300 - 100 = 3200.
    EXPECT_EQ(gdi_.ulHorzRes, 3200u);
    EXPECT_EQ(gdi_.ulVertRes, 2450u);
    EXPECT_EQ(gdi_.szlPhysSize.cx, 3300);
    EXPECT_EQ(gdi_.szlPhysSize.cy, 2550);
    EXPECT_EQ(gdi_.ptlPhysOffset.x, 50);
    EXPECT_EQ(gdi_.denStyleStep, 12);  // 12.5 truncates
    // Fits the table's 280 mm for this edge: 280 * 3200 / 3300 = 271.5, cut to 271. Converting
    // 3200 pixels at 25.4 mm to the inch would give 270.9 instead.
    EXPECT_EQ(gdi_.ulHorzSize, 271u);
    EXPECT_EQ(gdi_.ulVertSize, 207u);
}

TEST_F(DevCapsTest, CustomPaperFillsItsOwnRow) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 261;
    user.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 210.0f, 297.0f, 2};
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    const vdra::PAPER_INFO& row = vdra::PaperRow(vdra::CoreOf(pdev), vdra::PAPER_ROW_CUSTOM);
    EXPECT_EQ(row.iPhysicalWidth, 4960);
    // 297 / 25.4 * 600 = 7015.7, cut to 7015. That is one pixel more than the built-in A4 row, so
    // the 6815 lines reported below prove that the custom row was used.
    EXPECT_EQ(row.iPhysicalHeight, 7015);
    EXPECT_EQ(row.iPrintableWidth, 4760);
    EXPECT_EQ(row.iPrintableHeight, 6815);
    EXPECT_EQ(row.iWidthMM, 210);
    EXPECT_EQ(row.iHeightMM, 297);
    EXPECT_EQ(gdi_.ulVertRes, 6815u);
}

TEST_F(DevCapsTest, PaperSmallerThanItsMarginsHasNoArea) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 261;
    // 0.1 mm is about 2 pixels at 600 dpi, far less than the 200 the margins take. The results are
    // unsigned, so the area has to stop at zero; a negative difference would turn into a huge
    // size.
    user.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 0.1f, 0.1f, 2};
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi_.ulHorzRes, 0u);
    EXPECT_EQ(gdi_.ulVertRes, 0u);
    EXPECT_EQ(gdi_.ulHorzSize, 0u);
    EXPECT_EQ(gdi_.ulVertSize, 0u);
    // Enabling such a context still succeeds; the refusal comes when the surface is asked for.
    EXPECT_EQ(DrvEnableSurface(pdev), nullptr) << "no surface without an area";
}

TEST_F(DevCapsTest, TwoPdevsKeepTheirOwnCustomRows) {
    DRIVER_DEVMODE first = DefaultUserDevmode();
    first.dmPublic.dmPaperSize = 261;
    first.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 100.0f, 150.0f, 2};
    DRIVER_DEVMODE second = first;
    second.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 200.0f, 300.0f, 2};
    DHPDEV a = Enable(&first.dmPublic);
    DHPDEV b = Enable(&second.dmPublic);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Read after the second context was enabled: a custom row shared between contexts would now
    // say 200 here.
    EXPECT_EQ(vdra::PaperRow(vdra::CoreOf(a), vdra::PAPER_ROW_CUSTOM).iWidthMM, 100);
    EXPECT_EQ(vdra::PaperRow(vdra::CoreOf(b), vdra::PAPER_ROW_CUSTOM).iWidthMM, 200);
}

TEST_F(DevCapsTest, ZoomScalesOnlyWhilePrinting) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.iZoom = 50;
    ASSERT_NE(Enable(&user.dmPublic, u"LPT1:"), nullptr);
    // 4900 * 50 / 100. Resolution and pixel counts are halved together, which is why the
    // millimetre sizes below do not move.
    EXPECT_EQ(gdi_.ulHorzRes, 2450u);
    EXPECT_EQ(gdi_.ulVertRes, 3200u);
    EXPECT_EQ(gdi_.ulAspectX, 300u);
    EXPECT_EQ(gdi_.ulLogPixelsY, 300u);
    EXPECT_EQ(gdi_.ulHorzSize, 207u) << "sizes in mm stay";

    // An information-only context: the address does not name the port.
    ASSERT_NE(Enable(&user.dmPublic, u"\\\\server\\other"), nullptr);
    EXPECT_EQ(gdi_.ulHorzRes, 4900u);
    ASSERT_NE(Enable(&user.dmPublic, u""), nullptr);
    EXPECT_EQ(gdi_.ulHorzRes, 4900u);
    // Shorter than the port name.
    ASSERT_NE(Enable(&user.dmPublic, u"L"), nullptr);
    EXPECT_EQ(gdi_.ulHorzRes, 4900u);
    // The port name has to stand at the start of the address; finding similar text further in is
    // no match.
    ASSERT_NE(Enable(&user.dmPublic, u"xLPT1"), nullptr);
    EXPECT_EQ(gdi_.ulHorzRes, 4900u);

    // Within a document every context scales.
    vdra::SetInStartDoc(true);
    ASSERT_NE(Enable(&user.dmPublic, u""), nullptr);
    // The flag belongs to no context, so it is cleared at once, before it can make later contexts
    // scale.
    vdra::SetInStartDoc(false);
    EXPECT_EQ(gdi_.ulHorzRes, 2450u);
}

TEST_F(DevCapsTest, AnEmptyPortNameNamesNoPrintingContext) {
    // The job is closed and created again so that the changed port name takes effect. An empty
    // name is a prefix of every address and would match them all if it were simply compared.
    standin::CloseJob(job_, false);
    config_.portName = u"";
    job_ = standin::CreateJob(config_);
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.iZoom = 50;
    ASSERT_NE(Enable(&user.dmPublic, u"LPT1:"), nullptr);
    EXPECT_EQ(gdi_.ulHorzRes, 4900u);
}

TEST_F(DevCapsTest, FailedPrinterQueryLeavesTheDecisionToTheDocumentFlag) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.iZoom = 50;
    // Makes the second GetPrinter call fail. The address names the port, as in the zoom test, but
    // without an answer it does not count, and with no document started the page stays at full
    // size.
    standin::ArmFault(standin::Fault::GetPrinter, 2);
    ASSERT_NE(Enable(&user.dmPublic, u"LPT1:"), nullptr);
    EXPECT_EQ(gdi_.ulHorzRes, 4900u);
}

TEST_F(DevCapsTest, ZoomOutsideItsRangeDoesNotScale) {
    // Takes in zero, a negative value and values too small or too large. Each leaves the page at
    // full size and still lets the context open.
    for (LONG zoom : {0, -50, 24, 401, 65535}) {
        DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPrivate.iZoom = zoom;
        ASSERT_NE(Enable(&user.dmPublic), nullptr);
        EXPECT_EQ(gdi_.ulHorzRes, 4900u) << zoom;
    }
}

TEST_F(DevCapsTest, FitToAPaperWithoutAreaDoesNotScale) {
    // An unlisted target selects the custom row, empty without a custom
    // paper; a user size of 5 mm (with an unlisted target) has no printable
    // area.
    struct Case {
        LONG target;
        LONG width;
        LONG length;
    };
    for (const Case& c : {Case{500, 0, 0}, Case{500, 50, 50}}) {
        DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPrivate.bFitToPaper = 1;
        user.dmPrivate.iFitMode = 1;
        user.dmPrivate.iFitPaperSize = c.target;
        user.dmPrivate.iFitPaperWidth = c.width;
        user.dmPrivate.iFitPaperLength = c.length;
        ASSERT_NE(Enable(&user.dmPublic), nullptr) << c.target;
        EXPECT_EQ(gdi_.ulHorzRes, 4900u) << c.target;
    }
}

TEST_F(DevCapsTest, FitsToTheListedTargetBeforeTheUserSize) {
    // The engine's page is the page scaled onto the target: Letter onto A4
    // is 4900 x 4760 / 4900; A4 onto Letter (listed, or a user size of
    // 215.9 x 279.4 mm) is 4760 x 6400 / 6814.
    struct Case {
        SHORT paper;
        LONG target;
        LONG width;
        LONG length;
        ULONG horzRes;
    };
    for (const Case& c : {Case{1, 9, 216, 280, 4760}, Case{9, 1, 1000, 1500, 4470}, Case{9, 500, 2159, 2794, 4470}}) {
        DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPublic.dmPaperSize = c.paper;
        user.dmPrivate.bFitToPaper = 1;
        user.dmPrivate.iFitMode = 1;
        user.dmPrivate.iFitPaperSize = c.target;
        user.dmPrivate.iFitPaperWidth = c.width;
        user.dmPrivate.iFitPaperLength = c.length;
        ASSERT_NE(Enable(&user.dmPublic), nullptr) << c.target;
        EXPECT_EQ(gdi_.ulHorzRes, c.horzRes) << c.target << " " << c.width << " x " << c.length;
    }
}

TEST_F(DevCapsTest, FontCountFollowsTheTrueTypeModeAndWatermark) {
    struct Case {
        LONG trueTypeMode;
        LONG watermark;
        ULONG fonts;
        // Expected cDeviceFonts, which can differ from the count reported to GDI.
        LONG published;
    };
    // Mode 2 reports no fonts unless a watermark is on. Then all 78 are reported while the
    // published count stays 0, so neither count can replace the other.
    for (const Case& c : {Case{0, 0, 78, 78}, Case{2, 1, 78, 0}, Case{2, 0, 0, 0}, Case{1, 0, 0, 0}}) {
        DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPrivate.TrueTypeMode = c.trueTypeMode;
        user.dmPrivate.bWatermark = c.watermark;
        DHPDEV pdev = Enable(&user.dmPublic);
        ASSERT_NE(pdev, nullptr);
        EXPECT_EQ(devinfo_.cFonts, c.fonts);
        EXPECT_EQ(vdra::CoreOf(pdev)->cFonts, static_cast<LONG>(c.fonts));
        EXPECT_EQ(vdra::CoreOf(pdev)->cDeviceFonts, c.published);
        Disable(pdev);
    }
}

TEST_F(DevCapsTest, DevInfoDescribesTheDevice) {
    for (SHORT dpi : {600, 300}) {
        DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPublic.dmPrintQuality = dpi;
        ASSERT_NE(Enable(&user.dmPublic), nullptr);
        // A negative height asks for a character height. The values fit ten points, rounded to
        // nearest: 10 * 600 / 72 = 83.3 and 10 * 300 / 72 = 41.7.
        EXPECT_EQ(devinfo_.lfDefaultFont.lfHeight, dpi == 600 ? -83 : -42);
        EXPECT_EQ(devinfo_.lfAnsiVarFont.lfPitchAndFamily, 0x22);
        EXPECT_EQ(std::u16string(devinfo_.lfAnsiFixFont.lfFaceName), u"CG Times (WN)");
        EXPECT_EQ(devinfo_.lfDefaultFont.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(devinfo_.iDitherFormat, BMF_24BPP);
        EXPECT_NE(devinfo_.hpalDefault, nullptr);
        // Capability bits are tested one by one, so a change to other bits does not fail this
        // test.
        EXPECT_EQ(devinfo_.flGraphicsCaps & GCAPS_BEZIERS, 0u);
        EXPECT_NE(devinfo_.flGraphicsCaps & GCAPS_DITHERONREALIZE, 0u);
    }
}

TEST_F(DevCapsTest, ShortCallerBuffersAreNotOverrun) {
    // The caller's buffers hold a guard behind the size it states.
    std::vector<unsigned char> caps(sizeof(GDIINFO) + 16, 0xAB);
    std::vector<unsigned char> info(sizeof(DEVINFO) + 16, 0xAB);
    std::u16string address = u"LPT1:";
    // States 24 and 8 bytes although the buffers are larger, and passes no devmode, so the call
    // has to manage without settings from the caller.
    DHPDEV pdev = DrvEnablePDEV(nullptr, address.data(), 0, nullptr, 24, reinterpret_cast<ULONG*>(caps.data()), 8,
                                reinterpret_cast<DEVINFO*>(info.data()), hdev_, nullptr, job_);
    ASSERT_NE(pdev, nullptr);
    // This context was opened without the fixture's Enable, so the test adds it to the fixture's
    // list itself.
    pdevs_.push_back(pdev);
    // Starts at the stated size, not at the end of the structure: the rest of the structure must
    // be as untouched as the guard.
    for (std::size_t i = 24; i < caps.size(); ++i) {
        ASSERT_EQ(caps[i], 0xAB) << i;
    }
    for (std::size_t i = 8; i < info.size(); ++i) {
        ASSERT_EQ(info[i], 0xAB) << i;
    }
    ULONG horzSize;
    // This field lies at bytes 8 to 11, inside the stated 24, so it must have been filled: a short
    // buffer gets a cut copy, not an empty one.
    std::memcpy(&horzSize, caps.data() + offsetof(GDIINFO, ulHorzSize), 4);
    EXPECT_EQ(horzSize, 207u);
}

}  // namespace
