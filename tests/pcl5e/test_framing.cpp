// Job and page framing of the PCL5e driver.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "common/helpers.h"
#include "common/pjl_header.h"
#include "common/renderer.h"
#include "pcl5e/framing.h"
#include "pcl5e/pcl_write.h"
#include "pcl5e_fixture.h"
#include "pcl_page_model.h"

namespace {

using testsupport::Count;
using testsupport::DefaultUserDevmode;

// Kept as a separate literal because a hex escape takes every hex digit after it: "\x1bE" would be
// read as the single value 0x1BE, while ESC "E" joins two finished literals.
#define ESC "\x1b"

// The job settings in the order the header writes them for the default devmode. The text is
// compared byte for byte, so the missing space in "INTRAY =AUTO" matters.
const char kPjlDefaults[] =
    "@PJL SET DUPLEX = OFF\r\n"
    "@PJL SET FINISH = NONE\r\n"
    "@PJL SET ECONOMODE = OFF\r\n"
    "@PJL SET OUTBIN = UPPER\r\n"
    "@PJL SET PAPER = LETTER\r\n"
    "@PJL SET RESOLUTION = 600\r\n"
    "@PJL SET INTRAY =AUTO\r\n"
    "@PJL SET COPIES = 1\r\n"
    "@PJL SET MEDIATYPE = PLAIN\r\n"
    "@PJL SET CRISSCROSS = OFF\r\n"
    "@PJL SET SHIFT = OFF\r\n";

// Each test opens a device with its own devmode, prints blank pages and searches the bytes that
// reached the job.
class FramingTest : public testsupport::Pcl5eJobTest {};

// The default one-page Letter job at a resolution: the PJL line, the
// resolution and unit escapes and the HP-GL/2 scaling name it. The left
// offset is 40 dots at 600 dpi and 20 at 300, 48 decipoints either way; the
// frame of 4900 x 6400 or 2450 x 3200 dots is 5880 x 7680 decipoints.
std::string OnePageJob(const std::string& dpi, const std::string& scaling) {
    std::string pjl = kPjlDefaults;
    const std::string at600 = "@PJL SET RESOLUTION = 600\r\n";
    pjl.replace(pjl.find(at600), at600.size(), "@PJL SET RESOLUTION = " + dpi + "\r\n");
    return std::string(ESC "%-12345X") + pjl + "@PJL ENTER LANGUAGE=PCL\r\n" ESC "E" ESC "*t" + dpi + "R" ESC "&u" +
           dpi +
           "D" ESC "*r0F" ESC "&l2A" ESC "&l7H" ESC "&n6WdPlain" ESC "&l0O" ESC "&b1M" ESC "&l1E" ESC "&a1L" ESC
           "&l48U" ESC "&l0Z" ESC "%0BINWU0PW0,0PW0,1SP1TD1LO21TR0CF" ESC "%0A" ESC "*p0x0Y" ESC "*c5880x7680y0T" ESC
           "%1B"
           "IN;"
           "TR0" +
           scaling +
           "IR0,100,0,100PU0,0" ESC "%1A" ESC "*v1N" ESC "*v1O" ESC
           "%1B"
           "IW;" ESC "%1A" ESC "&l1X\f" ESC "%-12345X";
}

TEST_F(FramingTest, OnePageJobIsExactlyTheseBytes) {
    ASSERT_NE(Open(DefaultUserDevmode()), nullptr);
    // The whole output is compared, so an added, lost or reordered byte fails even where the tests
    // that search for single escapes would pass.
    EXPECT_EQ(PrintBlankPages(1), OnePageJob("600", "SC0,1.69335,0,-1.69335,2"));
}

TEST_F(FramingTest, OnePageJobAt300DpiIsExactlyTheseBytes) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPrintQuality = 300;
    ASSERT_NE(Open(user), nullptr);
    // Half the dots per inch doubles the HP-GL/2 scale: 2 x 1.69335 = 3.3867.
    EXPECT_EQ(PrintBlankPages(1), OnePageJob("300", "SC0,3.3867,0,-3.3867,2"));
}

TEST_F(FramingTest, A4ChangesThePaperAndThePictureFrame) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 9;
    ASSERT_NE(Open(user), nullptr);
    std::string out = PrintBlankPages(1);
    EXPECT_NE(out.find("@PJL SET PAPER = A4\r\n"), std::string::npos);
    EXPECT_NE(out.find(ESC "&l26A"), std::string::npos);
    // Frame sizes are in decipoints, 720 to the inch, so a dot at 600 dpi counts 1.2: the A4 width
    // of 4760 dots gives 5712.
    EXPECT_NE(out.find(ESC "*c5712x8176y0T"), std::string::npos);
}

TEST_F(FramingTest, PictureFrameStaysWithinWhatThePrinterTakes) {
    // Ledger at 400 percent: 10000 dots high is 48000 decipoints.
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 4;
    user.dmPrivate.iZoom = 400;
    ASSERT_NE(Open(user), nullptr);
    std::string out = PrintBlankPages(1);
    // The height would be 10000 x 1.2 x 4 = 48000 and is capped at 32767. The width, 6400 x 1.2 x
    // 4 = 30720, is below the cap and goes out unchanged.
    EXPECT_NE(out.find(ESC "*c30720x32767y0T"), std::string::npos);
}

TEST_F(FramingTest, SecondPageRepeatsThePageSetupInSimplexOnly) {
    ASSERT_NE(Open(DefaultUserDevmode()), nullptr);
    std::string simplex = PrintBlankPages(2);
    // One universal exit opens the job and one closes it; there is none between pages. The PJL
    // header and the HP-GL/2 setup are also sent once per job, while page setup and form feed come
    // with each simplex page.
    EXPECT_EQ(Count(simplex, ESC "%-12345X"), 2);
    EXPECT_EQ(Count(simplex, "@PJL ENTER LANGUAGE"), 1);
    EXPECT_EQ(Count(simplex, ESC "&l2A" ESC "&l7H" ESC "&n6WdPlain"), 2);
    EXPECT_EQ(Count(simplex, ESC "%0BINWU0"), 1);
    EXPECT_EQ(Count(simplex, ESC "&l1X\f"), 2);
}

TEST_F(FramingTest, DuplexSendsThePageSetupOnceAndMirrorsTheBack) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.sPrivateDuplex = 2;
    ASSERT_NE(Open(user), nullptr);
    std::string out = PrintBlankPages(2);
    EXPECT_NE(out.find("@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = LONGEDGE\r\n@PJL SET FRONTGUTTER = 0\r\n"
                       "@PJL SET BACKGUTTER = 0\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Count(out, ESC "&l2A"), 1);
    // Bound on the long edge, the printer turns the back's left offset
    // over; the back sends it negated so that the page lands as the front.
    std::size_t front = out.find(ESC "&l48U" ESC "&l0Z");
    std::size_t back = out.find(ESC "&l-48U" ESC "&l0Z");
    ASSERT_NE(front, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(front, back);
    EXPECT_EQ(Count(out, ESC "&l48U" ESC "&l0Z"), 1);
}

TEST_F(FramingTest, ShortEdgeLandscapeNegatesYOnTheBack) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.sPrivateDuplex = 3;
    user.dmPublic.dmOrientation = 2;
    ASSERT_NE(Open(user), nullptr);
    std::string out = PrintBlankPages(2);
    // Landscape moves the 48 decipoint offset from x to y with its sign changed, so the front has
    // -48. Mirroring the back makes it +48, and the front has to come first in the stream.
    std::size_t front = out.find(ESC "&l0U" ESC "&l-48Z");
    std::size_t back = out.find(ESC "&l0U" ESC "&l48Z");
    ASSERT_NE(front, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(front, back);
}

// Which offset the back of a duplex sheet negates: the left one when the
// job binds on the long edge, the top one on the short edge, as the
// BINDING line of the job header says, whatever the duplex mode; fronts,
// simplex sheets and the other duplex values keep both.
TEST_F(FramingTest, BackSidesNegateTheOffsetAcrossTheBindingEdge) {
    vdra::pcl5e::PDEV* pdev = Open(DefaultUserDevmode());
    ASSERT_NE(pdev, nullptr);
    struct Case {
        SHORT duplex;
        LONG booklet;
        LONG bindingSide;
        LONG pagesPerSheet;
        SHORT orientation;  // of the document
        BOOL backSide;
        LONG x;
        LONG y;
    };
    // clang-format off
    const Case cases[] = {
        // Bound on the left: the long edge of a portrait sheet, the short
        // edge of a landscape one; 2, 6 and 8 pages turn the sheet.
        {2, 0, 1, 1, 1, TRUE, -5, 7}, {3, 0, 1, 1, 1, TRUE, -5, 7}, {2, 0, 1, 1, 2, TRUE, 5, -7},
        {3, 0, 1, 4, 2, TRUE, 5, -7}, {2, 0, 1, 4, 1, TRUE, -5, 7}, {2, 0, 1, 9, 1, TRUE, -5, 7},
        {2, 0, 1, 2, 1, TRUE, 5, -7}, {3, 0, 1, 2, 2, TRUE, -5, 7}, {2, 0, 1, 6, 1, TRUE, 5, -7},
        {2, 0, 1, 8, 2, TRUE, -5, 7}, {2, 0, 2, 4, 1, TRUE, -5, 7},
        // Bound at the top: the other edge.
        {2, 0, 0, 1, 1, TRUE, 5, -7}, {3, 0, 0, 4, 2, TRUE, -5, 7}, {2, 0, 0, 2, 1, TRUE, -5, 7},
        // Booklets bind on the short edge.
        {2, 1, 1, 2, 1, TRUE, 5, -7}, {3, 1, 0, 2, 2, TRUE, 5, -7},
        // Nothing to mirror.
        {2, 0, 1, 4, 1, FALSE, 5, 7}, {3, 1, 1, 2, 2, FALSE, 5, 7}, {1, 0, 1, 4, 1, TRUE, 5, 7},
        {1, 1, 1, 2, 2, TRUE, 5, 7}, {100, 0, 1, 1, 1, TRUE, 5, 7}, {101, 0, 0, 4, 2, TRUE, 5, 7},
    };
    // clang-format on
    vdra::PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;
    const vdra::PRIVATE_DEVMODE saved = priv;
    const SHORT savedOrientation = pdev->dm.dmPublic.dmOrientation;
    for (const Case& c : cases) {
        priv.sPrivateDuplex = c.duplex;
        priv.bBooklet = c.booklet;
        priv.iBindingSide = c.bindingSide;
        priv.iPagesPerSheet = c.pagesPerSheet;
        pdev->dm.dmPublic.dmOrientation = c.orientation;
        const bool shortEdge = vdra::PJLBindsOnShortEdge(pdev);
        for (SHORT sheet : {SHORT{1}, SHORT{2}}) {
            LONG x = 5;
            LONG y = 7;
            vdra::pcl5e::MirrorBackSideOffsets(pdev, c.backSide, &x, &y, sheet);
            const std::string what = std::to_string(c.duplex) + " booklet " + std::to_string(c.booklet) + " side " +
                                     std::to_string(c.bindingSide) + " n " + std::to_string(c.pagesPerSheet) +
                                     " orientation " + std::to_string(c.orientation) + " sheet " +
                                     std::to_string(sheet) + " back " + std::to_string(c.backSide);
            EXPECT_EQ(x, c.x) << what;
            EXPECT_EQ(y, c.y) << what;
            if (x != 5 || y != 7) {
                EXPECT_EQ(y != 7, shortEdge) << what << ": the negated offset lies across the announced binding";
            }
        }
    }
    priv = saved;
    pdev->dm.dmPublic.dmOrientation = savedOrientation;
}

TEST_F(FramingTest, LandscapeTurnsTheRegistration) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmOrientation = 2;
    ASSERT_NE(Open(user), nullptr);
    std::string out = PrintBlankPages(1);
    EXPECT_NE(out.find(ESC "&l1O"), std::string::npos);
    // The portrait pair of 48 and 0 becomes 0 and -48.
    EXPECT_NE(out.find(ESC "&l0U" ESC "&l-48Z"), std::string::npos);
}

TEST_F(FramingTest, CopiesGoToThePrinterOnlyWhenUncollated) {
    struct Case {
        SHORT copies;
        LONG collate;
        const char* pjl;
        const char* sheetEnd;
    };
    // Collated copies are announced as QTY and each sheet still ejects once. Uncollated copies
    // appear both as COPIES and in the sheet end, so 3 gives "&l3X". A single copy uses COPIES
    // even when collation is on.
    for (Case c : {Case{3, 1, "@PJL SET QTY = 3", ESC "&l1X\f"}, Case{3, 0, "@PJL SET COPIES = 3", ESC "&l3X\f"},
                   Case{1, 1, "@PJL SET COPIES = 1", ESC "&l1X\f"}}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPublic.dmCopies = c.copies;
        user.dmPrivate.bCollate = c.collate;
        // Each case needs a new job, or the output of the case before would satisfy the searches.
        // The surface handle is cleared because that surface was disabled at the end of the
        // previous round.
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        hsurf_ = nullptr;
        vdra::pcl5e::PDEV* pdev = Open(user);
        ASSERT_NE(pdev, nullptr);
        std::string out = PrintBlankPages(1);
        EXPECT_NE(out.find(c.pjl), std::string::npos) << c.copies << " " << c.collate;
        EXPECT_NE(out.find(c.sheetEnd), std::string::npos) << c.copies << " " << c.collate;
        // The surface goes before the device that owns it.
        DrvDisableSurface(vdra::HandleOf(pdev));
        Disable(vdra::HandleOf(pdev));
    }
}

TEST_F(FramingTest, TrayAndMediaTables) {
    struct Case {
        SHORT source;
        LONG tray3;
        LONG media;
        const char* escape;
        bool mediaWritten;
    };
    // The source is 257 plus the tray number. Tray 4 selects "&l5H" only with the third tray
    // installed and otherwise falls back to "&l7H", as does the unlisted tray 9. Media type 7 is
    // outside the table and writes no media escape.
    for (Case c : {Case{257 + 4, 0, 7, ESC "&l7H", false}, Case{257 + 4, 1, 2, ESC "&l5H", true},
                   Case{257 + 3, 0, 1, ESC "&l4H", true}, Case{257 + 1, 0, 4, ESC "&l2H", true},
                   Case{257 + 9, 0, 0, ESC "&l7H", true}}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPublic.dmDefaultSource = c.source;
        user.dmPrivate.bTray3Installed = c.tray3;
        user.dmPrivate.iMediaType = c.media;
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        hsurf_ = nullptr;
        vdra::pcl5e::PDEV* pdev = Open(user);
        ASSERT_NE(pdev, nullptr);
        std::string out = PrintBlankPages(1);
        EXPECT_NE(out.find(c.escape), std::string::npos) << c.source;
        EXPECT_EQ(out.find(ESC "&n") != std::string::npos, c.mediaWritten) << c.media;
        // The tray number is stored as requested, even where the escape falls back: source 266 is
        // kept as 9.
        EXPECT_EQ(pdev->dm.dmPrivate.iInputTray, c.source - 257);
        DrvDisableSurface(vdra::HandleOf(pdev));
        Disable(vdra::HandleOf(pdev));
    }
}

TEST_F(FramingTest, CustomPaperSendsNoPageSizeEscape) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 261;
    // The form is 210 by 297 in unit 2, millimetres.
    user.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 210.0f, 297.0f, 2};
    ASSERT_NE(Open(user), nullptr);
    std::string out = PrintBlankPages(1);
    // Custom sizes are sent in decipoints, rounded: 297 / 25.4 x 720 = 8418.9 gives 8419, and 210
    // gives 5953.
    EXPECT_NE(out.find("@PJL SET PAPER = CUSTOM\r\n@PJL SET PAPERLENGTH = 8419\r\n@PJL SET PAPERWIDTH = 5953\r\n"),
              std::string::npos);
    // Neither the default Letter size nor the A4 size that matches these dimensions may be
    // selected; the PJL lines alone carry the paper.
    EXPECT_EQ(out.find(ESC "&l2A"), std::string::npos);
    EXPECT_EQ(out.find(ESC "&l26A"), std::string::npos);
}

TEST_F(FramingTest, TwoUpEndsASheetEveryOtherPageAndTheLastInEndDoc) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.iPagesPerSheet = 2;
    vdra::pcl5e::PDEV* pdev = Open(user);
    ASSERT_NE(pdev, nullptr);
    std::string out = PrintBlankPages(3);
    // Pages 1 and 2 share the first sheet. Page 3 leaves the second half filled, so DrvEndDoc has
    // to eject it.
    EXPECT_EQ(Count(out, ESC "&l1X\f"), 2);
    EXPECT_EQ(Count(out, ESC "&l2A"), 2);
    // The first 2-up box turned for a landscape sheet.
    EXPECT_NE(out.find(ESC "&l1O"), std::string::npos);
    // The first cell starts at dot (90, 425), which is (108, 510) in decipoints. The turn to
    // landscape sends y as the first offset and x negated as the second.
    EXPECT_NE(out.find(ESC "&l510U" ESC "&l-108Z"), std::string::npos) << out;
}

TEST_F(FramingTest, LayoutsWithoutCellsFailThePageStart) {
    for (LONG perSheet : {3, 0, -2}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPrivate.iPagesPerSheet = perSheet;
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        hsurf_ = nullptr;
        vdra::pcl5e::PDEV* pdev = Open(user);
        ASSERT_NE(pdev, nullptr);
        std::u16string name = u"x";
        ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
        EXPECT_FALSE(DrvStartPage(pso_)) << perSheet;
        EXPECT_EQ(pdev->iPageCount, 0);
        EXPECT_FALSE(DrvStartPage(pso_)) << perSheet;
        EXPECT_TRUE(DrvSendPage(pso_)) << "never divides by " << perSheet;
        EXPECT_TRUE(DrvEndDoc(pso_, 0));
        EXPECT_LE(Count(Output(), "@PJL ENTER LANGUAGE=PCL"), 1) << "a retried page start writes no second header";
        DrvDisableSurface(vdra::HandleOf(pdev));
        Disable(vdra::HandleOf(pdev));
    }
}

TEST_F(FramingTest, SpoolerFailureInMidPageIsReported) {
    // The limit has to be in config_ before CreateJob reads it, so the fixture's first job is
    // closed and replaced.
    config_.failAfterBytes = 400;
    standin::CloseJob(job_, false);
    job_ = standin::CreateJob(config_);
    vdra::pcl5e::PDEV* pdev = Open(DefaultUserDevmode());
    ASSERT_NE(pdev, nullptr);
    std::u16string name = u"x";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    // The page start fits the buffer; its bytes fail when they are sent.
    EXPECT_TRUE(DrvStartPage(pso_));
    EXPECT_FALSE(DrvSendPage(pso_)) << "the page did not reach the printer";
    // The loss is reported again at the end, so a caller that looks only at DrvEndDoc learns of it
    // too.
    EXPECT_FALSE(DrvEndDoc(pso_, 0));
    EXPECT_TRUE(standin::JobHadWriteFailure(job_));
    EXPECT_LE(standin::JobBytes(job_).size(), 400u);
}

TEST_F(FramingTest, OneLostWriteFailsTheWholeDocument) {
    ASSERT_NE(Open(DefaultUserDevmode()), nullptr);
    // Only the first send fails: page 1's flush. Page 2 reaches the printer,
    // but the document is incomplete.
    standin::ArmFault(standin::Fault::WritePrinter, 1);
    std::u16string name = u"x";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    EXPECT_TRUE(DrvStartPage(pso_));
    EXPECT_FALSE(DrvSendPage(pso_));
    EXPECT_TRUE(DrvStartPage(pso_));
    EXPECT_FALSE(DrvSendPage(pso_)) << "the document has already lost a page";
    EXPECT_FALSE(DrvEndDoc(pso_, 0));
    EXPECT_FALSE(standin::JobBytes(job_).empty()) << "the later writes went through";

    // The next document starts sound.
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    EXPECT_TRUE(DrvStartPage(pso_));
    EXPECT_TRUE(DrvSendPage(pso_));
    // Success here shows that the failure mark belongs to one document and was cleared by the
    // second DrvStartDoc on the same device.
    EXPECT_TRUE(DrvEndDoc(pso_, 0));
}

TEST_F(FramingTest, HpglSwitchesWriteOnlyOnChange) {
    vdra::pcl5e::PDEV* pdev = Open(DefaultUserDevmode());
    ASSERT_NE(pdev, nullptr);
    EXPECT_TRUE(vdra::pcl5e::ExitHPGL2(pdev));
    EXPECT_EQ(pdev->StateCache.bInHPGL2, 0);
    EXPECT_TRUE(vdra::pcl5e::EnterHPGL2(pdev));
    EXPECT_EQ(pdev->StateCache.bInHPGL2, 1);
    EXPECT_TRUE(vdra::pcl5e::EnterHPGL2(pdev));
    EXPECT_TRUE(vdra::pcl5e::ExitHPGL2(pdev));
    EXPECT_EQ(pdev->StateCache.bInHPGL2, 0);
    ASSERT_TRUE(vdra::pcl5e::FlushOutput(pdev));
    EXPECT_EQ(Output(), "\x1b%1B\x1b%1A") << "one switch each way";
    vdra::pcl5e::EnterHPGL2(pdev);
    // Disabling the device in HP-GL/2 sends nothing more to the spooler.
    DrvDisableSurface(pdevs_.front());
    hsurf_ = nullptr;
    Disable(pdevs_.front());
    EXPECT_EQ(Output(), "\x1b%1B\x1b%1A");
}

TEST_F(FramingTest, DisablingTheDeviceLeavesHpglWithoutAFlush) {
    vdra::pcl5e::PDEV* pdev = Open(DefaultUserDevmode());
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(vdra::pcl5e::EnterHPGL2(pdev));
    ASSERT_TRUE(vdra::pcl5e::FlushOutput(pdev));
    // The driver's own part of the disable, looked at before the PDEV goes:
    // it switches back to PCL into the buffer and sends nothing.
    vdra::RendererDisablePDEV(pdev);
    EXPECT_EQ(pdev->StateCache.bInHPGL2, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pdev->OutputStream.data),
                          static_cast<std::size_t>(pdev->OutputStream.count)),
              "\x1b%1A");
    EXPECT_EQ(Output(), "\x1b%1B");
    DrvDisableSurface(pdevs_.front());
    hsurf_ = nullptr;
    Disable(pdevs_.front());
    EXPECT_EQ(Output(), "\x1b%1B") << "the buffer goes with the device";
}

TEST_F(FramingTest, DisablingInMidDocumentReleasesItsBuffers) {
    ASSERT_NE(Open(DefaultUserDevmode()), nullptr);
    std::u16string name = u"unfinished";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    ASSERT_TRUE(DrvStartPage(pso_));
    // TearDown disables without DrvEndDoc and checks that nothing is left.
}

TEST_F(FramingTest, WatermarkDocumentIsPrinted) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.bWatermark = 1;
    vdra::WStrCopyPad(user.dmPrivate.wszWatermarkFont, u"Arial", 52);
    vdra::WStrCopyPad(user.dmPrivate.wszWatermarkText, u"Copy", 50);
    ASSERT_NE(Open(user), nullptr);
    std::string out = PrintBlankPages(1);
    EXPECT_NE(out.find("LBCopy\x03;"), std::string::npos) << out;
    EXPECT_NE(out.find(ESC "%-12345X", 1), std::string::npos);
}

// Where each logical page of a duplex job lands, read as a printer places
// it: the HP-GL/2 picture frame of every page, anchored under the page's
// registration as the printer applies it on that side. On every side each
// page lies in the cell its border frames (drawn with no offset), and a
// back side places its pages as the front does.
struct DuplexLayout {
    LONG pagesPerSheet;
    SHORT duplex;
    SHORT orientation;
    LONG bindingSide;
    LONG reverse = 0;  // bReversePrint: the sheet's sides come back to front
};

std::ostream& operator<<(std::ostream& out, const DuplexLayout& c) {
    return out << c.pagesPerSheet << "-up, duplex " << c.duplex << ", orientation " << c.orientation
               << ", binding side " << c.bindingSide << (c.reverse != 0 ? ", reverse order" : "");
}

class DuplexPlacementTest : public testsupport::Pcl5eJobTest, public ::testing::WithParamInterface<DuplexLayout> {};

TEST_P(DuplexPlacementTest, BackSidesPlaceThePagesAsTheFront) {
    const DuplexLayout& c = GetParam();
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.sPrivateDuplex = c.duplex;
    user.dmPrivate.iPagesPerSheet = c.pagesPerSheet;
    user.dmPrivate.bNupBorder = c.pagesPerSheet > 1 ? 1 : 0;
    user.dmPrivate.iBindingSide = c.bindingSide;
    user.dmPublic.dmOrientation = c.orientation;
    user.dmPrivate.bReversePrint = c.reverse;
    ASSERT_NE(Open(user), nullptr);
    const pclreader::PageModel model = pclreader::ReadPrintStream(PrintBlankPages(2 * c.pagesPerSheet));
    ASSERT_TRUE(model.ok()) << pclreader::Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 2u);
    ASSERT_FALSE(model.pages[0].backSide);
    ASSERT_TRUE(model.pages[1].backSide);

    using Kind = pclreader::Placement::Kind;
    std::vector<std::vector<pclreader::Placement>> frames(2);
    for (int side = 0; side < 2; ++side) {
        std::vector<pclreader::Placement> tops;  // the top rule of each border starts at its corner
        for (const pclreader::Placement& p : model.pages[side].placements) {
            if (p.kind == Kind::PictureFrame) {
                frames[side].push_back(p);
            } else if (p.height == 2 && p.width > 2) {
                tops.push_back(p);
            }
        }
        ASSERT_EQ(frames[side].size(), static_cast<std::size_t>(c.pagesPerSheet)) << "side " << side;
        if (c.pagesPerSheet == 1) {
            continue;
        }
        ASSERT_EQ(tops.size(), 2u * c.pagesPerSheet) << "side " << side << ": top and bottom rules";
        for (const pclreader::Placement& frame : frames[side]) {
            bool inItsCell = false;
            for (const pclreader::Placement& rule : tops) {
                // Decipoints round the offsets by less than two dots.
                inItsCell = inItsCell || (std::abs(rule.x - frame.x) < 2 && std::abs(rule.y - frame.y) < 2);
            }
            EXPECT_TRUE(inItsCell) << "side " << side << ": a page at (" << frame.x << ", " << frame.y
                                   << ") off every border";
        }
    }
    for (int i = 0; i < c.pagesPerSheet; ++i) {
        EXPECT_NEAR(frames[1][i].x, frames[0][i].x, 2) << "page " << i + 1 << " of the back";
        EXPECT_NEAR(frames[1][i].y, frames[0][i].y, 2) << "page " << i + 1 << " of the back";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layouts, DuplexPlacementTest,
                         ::testing::Values(DuplexLayout{1, 2, 1, 1}, DuplexLayout{1, 3, 2, 1},
                                           DuplexLayout{2, 2, 1, 1}, DuplexLayout{2, 3, 2, 0},
                                           DuplexLayout{4, 2, 1, 1}, DuplexLayout{4, 2, 2, 1},
                                           DuplexLayout{4, 3, 1, 1}, DuplexLayout{4, 3, 1, 0},
                                           DuplexLayout{6, 2, 1, 1}, DuplexLayout{8, 3, 2, 1},
                                           DuplexLayout{9, 2, 1, 1}, DuplexLayout{9, 3, 2, 2}));
// clang-format on

// In reverse order the sheet's second side comes first, and the page that
// carries the job's page setup comes last, on the back.
INSTANTIATE_TEST_SUITE_P(ReverseOrder, DuplexPlacementTest,
                         ::testing::Values(DuplexLayout{1, 2, 1, 1, 1}, DuplexLayout{1, 3, 2, 1, 1},
                                           DuplexLayout{2, 2, 1, 1, 1}, DuplexLayout{2, 3, 2, 0, 1},
                                           DuplexLayout{4, 2, 1, 1, 1}, DuplexLayout{4, 2, 2, 1, 1},
                                           DuplexLayout{4, 3, 1, 0, 1}, DuplexLayout{8, 3, 2, 1, 1}));

}  // namespace
