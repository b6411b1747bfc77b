// Job and page framing of the PCL XL driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/helpers.h"
#include "frame_fixture.h"
#include "pclxl/framing.h"
#include "pclxl/pdev.h"
#include "pclxl/xl_stream.h"

namespace {

using testsupport::DefaultUserDevmode;
using Bytes = std::vector<BYTE>;

Bytes Hex(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<BYTE>(v));
    }
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

class XlFramingTest : public testsupport::FrameTest {
protected:
    vdra::pclxl::PDEV* Open(vdra::DRIVER_DEVMODE user) {
        user_ = user;
        DHPDEV dhpdev = Enable(&user_.dmPublic);
        EXPECT_NE(dhpdev, nullptr);
        hsurf_ = DrvEnableSurface(dhpdev);
        pso_ = standin::SurfaceObject(hsurf_);
        return vdra::pclxl::PdevOf(vdra::CoreOf(dhpdev));
    }
    void TearDown() override {
        if (hsurf_ != nullptr) {
            DrvDisableSurface(pdevs_.front());
        }
        FrameTest::TearDown();
    }
    Bytes Print(int pages) {
        std::u16string name = u"doc";
        EXPECT_TRUE(DrvStartDoc(pso_, name.data(), 1));
        for (int i = 0; i < pages; ++i) {
            EXPECT_TRUE(DrvStartPage(pso_));
            EXPECT_TRUE(DrvSendPage(pso_));
        }
        EXPECT_TRUE(DrvEndDoc(pso_, 0));
        return standin::JobBytes(job_);
    }
    // A one-page job with these settings, on a job and a PDEV of its own.
    Bytes PrintWith(const vdra::DRIVER_DEVMODE& user) {
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        if (hsurf_ != nullptr) {
            DrvDisableSurface(pdevs_.front());
            Disable(pdevs_.front());
        }
        if (Open(user) == nullptr) {
            ADD_FAILURE() << "the settings were refused";
            return {};
        }
        return Print(1);
    }
    static std::size_t Find(const Bytes& haystack, const Bytes& needle, std::size_t from = 0) {
        auto it = std::search(haystack.begin() + static_cast<long>(from), haystack.end(), needle.begin(), needle.end());
        return it == haystack.end() ? std::string::npos : static_cast<std::size_t>(it - haystack.begin());
    }
    static int Count(const Bytes& haystack, const Bytes& needle) {
        int n = 0;
        for (std::size_t at = Find(haystack, needle); at != std::string::npos; at = Find(haystack, needle, at + 1)) {
            ++n;
        }
        return n;
    }
    vdra::DRIVER_DEVMODE user_{};
    HSURF hsurf_ = nullptr;
    SURFOBJ* pso_ = nullptr;
};

const Bytes kBeginPageA4 = Hex({0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43});
const Bytes kEndPageOneCopy = Hex({0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44});

TEST_F(XlFramingTest, OnePageJobAfterThePjlLinesIsExactlyTheseBytes) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPublic.dmPaperSize = 9;
    ASSERT_NE(Open(user), nullptr);
    Bytes out = Print(1);
    Bytes expected = Text("@PJL SET DENSITYBIAS = 0\r\n@PJL ENTER LANGUAGE=PCLXL\n");
    Append(expected, Text(std::string(") HP-PCL XL;2;0;Comment") + vdra::pclxl::XL_STREAM_COMMENT + "\n"));
    Append(expected,
           Hex({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F, 0x41}));
    Append(expected, Hex({0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48}));
    Append(expected, kBeginPageA4);
    Append(expected, Hex({0x74, 0xD3, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x2A, 0x75, 0xD5, 0x00,
                          0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xF8, 0x2B, 0x77}));
    Append(expected, Hex({0xC0, 0x01, 0xF8, 0x54, 0x7F, 0xD3, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x4C, 0x6B, 0xC0, 0x01,
                          0xF8, 0x03, 0x6A}));
    Append(expected, kEndPageOneCopy);
    Append(expected, Hex({0x49, 0x42}));
    Append(expected, Text("\x1b%-12345X"));
    std::size_t start = Find(out, Text("@PJL SET DENSITYBIAS"));
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(Bytes(out.begin() + static_cast<long>(start), out.end()), expected);
    Bytes head = Text("\x1b%-12345X@PJL SET DUPLEX = OFF\r\n@PJL SET FINISH = NONE\r\n");
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(head.size())), head);
    // The stream header is 65 bytes: it ends right before BeginSession's
    // first attribute.
    std::size_t header = Find(expected, Text(") HP-PCL XL"));
    EXPECT_EQ(Find(expected, Hex({0xD1, 0x58})) - header, 65u);
}

TEST_F(XlFramingTest, DocumentWithoutPagesWritesNothing) {
    ASSERT_NE(Open(DefaultUserDevmode(true, 0)), nullptr);
    EXPECT_TRUE(Print(0).empty());
}

TEST_F(XlFramingTest, TwoUpOpensSheetsAtPagesOneAndThree) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPrivate.iPagesPerSheet = 2;
    ASSERT_NE(Open(user), nullptr);
    Bytes out = Print(3);
    EXPECT_EQ(Count(out, Hex({0x43, 0x74})), 2) << "two BeginPage";
    EXPECT_EQ(Count(out, kEndPageOneCopy), 2) << "the second sheet ends in DrvEndDoc";
    // 2-up turns the sheet: Orientation 1 in BeginPage.
    EXPECT_EQ(Count(out, Hex({0xC0, 0x01, 0xF8, 0x28})), 2);
}

TEST_F(XlFramingTest, PageCopiesDependOnCollation) {
    struct Case {
        SHORT copies;
        LONG collate;
        int expected;
    };
    for (Case c : {Case{5, 1, 1}, Case{5, 0, 5}}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPublic.dmCopies = c.copies;
        user.dmPrivate.bCollate = c.collate;
        const Bytes out = PrintWith(user);
        EXPECT_NE(Find(out, Hex({0xC1, c.expected, 0x00, 0xF8, 0x31, 0x44})), std::string::npos) << c.copies;
    }
}

TEST_F(XlFramingTest, MediaSizeSourceAndCustomSize) {
    struct Case {
        SHORT paper;
        SHORT source;
        LONG tray3;
        Bytes expected;
    };
    // clang-format off
    const Case cases[] = {
        {258, 257, 0, Hex({0xC0, 0x06, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43})},
        {300, 257 + 3, 0, Hex({0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x05, 0xF8, 0x26, 0x43})},
        {1, 257 + 4, 0, Hex({0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43})},
        {1, 257 + 4, 1, Hex({0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x06, 0xF8, 0x26, 0x43})},
        {265, 257, 0, Hex({0xD1, 0x64, 0x00, 0x96, 0x00, 0xF8, 0x2F, 0xC0, 0x01, 0xF8, 0x30, 0xC0, 0x01, 0xF8, 0x26, 0x43})},
    };
    // clang-format on
    for (const Case& c : cases) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPublic.dmPaperSize = c.paper;
        user.dmPublic.dmDefaultSource = c.source;
        user.dmPrivate.bTray3Installed = c.tray3;
        user.dmPrivate.CustomForms[4] = vdra::CUSTOM_FORM{{}, 100.0f, 150.0f, 2};
        const Bytes out = PrintWith(user);
        EXPECT_NE(Find(out, c.expected), std::string::npos) << c.paper << " " << c.source;
    }
}

// The job header's lines where this driver differs: gutters are cut to
// whole units before they are scaled, a custom size keeps its length and
// width in landscape, and the density closes the header.
TEST_F(XlFramingTest, JobHeaderGuttersCustomSizeAndDensity) {
    struct Case {
        const char* name;
        std::function<void(vdra::DRIVER_DEVMODE&)> set;
        std::string lines;
    };
    auto duplexGutters = [](LONG unit, float front, float back) {
        return [=](vdra::DRIVER_DEVMODE& dm) {
            dm.dmPrivate.sPrivateDuplex = 2;
            dm.dmPrivate.iGutterUnit = unit;
            dm.dmPrivate.fFrontGutter = front;
            dm.dmPrivate.fBackGutter = back;
        };
    };
    auto custom = [](SHORT orientation) {
        return [=](vdra::DRIVER_DEVMODE& dm) {
            dm.dmPublic.dmPaperSize = 261;
            dm.dmPublic.dmOrientation = orientation;
            dm.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 210.0f, 297.0f, 2};
        };
    };
    const Case cases[] = {
        {"10.7 mm", duplexGutters(2, 10.7f, 0.0f), "@PJL SET FRONTGUTTER = 230\r\n@PJL SET BACKGUTTER = 0\r\n"},
        {"inches", duplexGutters(1, 0.5f, 1.18f), "@PJL SET FRONTGUTTER = 0\r\n@PJL SET BACKGUTTER = 600\r\n"},
        {"custom portrait", custom(1),
         "@PJL SET PAPER = CUSTOM\r\n@PJL SET PAPERLENGTH = 8419\r\n@PJL SET PAPERWIDTH = 5953\r\n"},
        {"custom landscape", custom(2),
         "@PJL SET PAPER = CUSTOM\r\n@PJL SET PAPERLENGTH = 5953\r\n@PJL SET PAPERWIDTH = 8419\r\n"},
        {"density", [](vdra::DRIVER_DEVMODE& dm) { dm.dmPrivate.iDensity = -7; },
         "@PJL SET SHIFT = OFF\r\n@PJL SET DENSITYBIAS = -7\r\n@PJL ENTER LANGUAGE=PCLXL\n"},
    };
    for (const Case& c : cases) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        c.set(user);
        const Bytes out = PrintWith(user);
        EXPECT_NE(Find(out, Text(c.lines)), std::string::npos) << c.name << "\n" << std::string(out.begin(), out.end());
    }
}

// BeginPage alone, as the sheet start writes it for the PDEV's settings.
class XlBeginPageTest : public XlFramingTest {
protected:
    void SetUp() override {
        XlFramingTest::SetUp();
        pdev_ = Open(DefaultUserDevmode(true, 0));
        ASSERT_NE(pdev_, nullptr);
        std::u16string name = u"x";
        ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
        pdev_->iPaperWidth = 0;
        pdev_->iPaperLength = 0;
    }
    void TearDown() override {
        pdev_->iPageCount = 0;
        EXPECT_TRUE(DrvEndDoc(pso_, 0));
        XlFramingTest::TearDown();
    }
    // The bytes of one BeginPage.
    Bytes Begin() {
        const std::size_t before = standin::JobBytes(job_).size();
        EXPECT_TRUE(vdra::pclxl::XL_BeginPage(pdev_, 0));
        EXPECT_TRUE(vdra::pclxl::XL_FlushRouteToPrinter(pdev_->pStream));
        const Bytes& all = standin::JobBytes(job_);
        return Bytes(all.begin() + static_cast<long>(before), all.end());
    }
    static Bytes Expected(int mediaSize, int mediaSource) {
        return Hex({0xC0, 0x00, 0xF8, 0x28, 0xC0, mediaSize, 0xF8, 0x25, 0xC0, mediaSource, 0xF8, 0x26, 0x43});
    }
    vdra::pclxl::PDEV* pdev_ = nullptr;
};

TEST_F(XlBeginPageTest, EveryPaperCodeHasItsMediaSize) {
    const std::pair<SHORT, int> sizes[] = {
        {1, 0},   {4, 4},    {5, 1},    {7, 3},   {8, 5},   {9, 2},   {11, 16}, {12, 10}, {13, 11},
        {27, 9},  {37, 7},   {43, 14},  {60, 19}, {69, 15}, {70, 17}, {71, 24}, {74, 23}, {257, 20},
        {258, 6}, {259, 21}, {260, 22}, {0, 0},   {2, 0},   {300, 0}, {-1, 0},
    };
    for (auto [paper, mediaSize] : sizes) {
        pdev_->sPaperCode = paper;
        EXPECT_EQ(Begin(), Expected(mediaSize, 1)) << "paper " << paper;
    }
}

TEST_F(XlBeginPageTest, EveryTrayHasItsMediaSource) {
    struct Case {
        LONG tray;       // the input source less 257
        LONG installed;  // the optional tray it needs, when it needs one
        int source;
    };
    const Case cases[] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 4}, {3, 0, 5}, {4, 0, 1}, {4, 1, 6},
                          {5, 0, 1}, {5, 1, 7}, {6, 0, 1}, {6, 1, 9}, {7, 1, 1}, {-1, 1, 1}};
    vdra::PRIVATE_DEVMODE& priv = pdev_->dm.dmPrivate;
    for (const Case& c : cases) {
        pdev_->dm.dmPublic.dmDefaultSource = static_cast<SHORT>(257 + c.tray);
        priv.bTray3Installed = c.tray == 4 ? c.installed : 0;
        priv.bTray4Installed = c.tray == 5 ? c.installed : 0;
        priv.bLargeTrayInstalled = c.tray == 6 ? c.installed : 0;
        EXPECT_EQ(Begin(), Expected(0, c.source)) << "tray " << c.tray << ", installed " << c.installed;
        EXPECT_EQ(priv.iInputTray, c.tray);
    }
}

// A custom size goes out in millimetres, width first; fitting to a size of
// the user's own on a landscape page gives it the other way round.
TEST_F(XlBeginPageTest, CustomSizesInMillimetres) {
    pdev_->iPaperWidth = 100;
    pdev_->iPaperLength = 150;
    const Bytes upright = Hex({0xC0, 0x00, 0xF8, 0x28, 0xD1, 0x64, 0x00, 0x96, 0x00, 0xF8,
                               0x2F, 0xC0, 0x01, 0xF8, 0x30, 0xC0, 0x01, 0xF8, 0x26, 0x43});
    const Bytes turned = Hex({0xC0, 0x00, 0xF8, 0x28, 0xD1, 0x96, 0x00, 0x64, 0x00, 0xF8,
                              0x2F, 0xC0, 0x01, 0xF8, 0x30, 0xC0, 0x01, 0xF8, 0x26, 0x43});
    EXPECT_EQ(Begin(), upright);
    vdra::PRIVATE_DEVMODE& priv = pdev_->dm.dmPrivate;
    priv.bFitToPaper = 1;
    priv.iFitPaperSize = 500;  // not listed: the user size is the target
    priv.iFitPaperWidth = 1000;
    priv.iFitPaperLength = 1500;
    EXPECT_EQ(Begin(), upright) << "portrait";
    pdev_->dm.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(Begin(), turned) << "landscape";
    priv.bFitToPaper = 0;
    EXPECT_EQ(Begin(), upright) << "landscape without fitting";
}

TEST_F(XlBeginPageTest, TheFirstPageTrayServesTheFirstSheetOnly) {
    vdra::PRIVATE_DEVMODE& priv = pdev_->dm.dmPrivate;
    pdev_->dm.dmPublic.dmDefaultSource = 257 + 1;
    priv.bFirstPageSource = 1;
    priv.iFirstPageSource = 3;
    EXPECT_EQ(Begin(), Expected(0, 5)) << "sheet 1";
    pdev_->iPageCount = 1;
    EXPECT_EQ(Begin(), Expected(0, 2)) << "sheet 2";
    priv.bFirstPageSource = 0;
    pdev_->iPageCount = 0;
    EXPECT_EQ(Begin(), Expected(0, 2)) << "no first-page tray";
}

TEST_F(XlFramingTest, ZoomSetsOriginAndScale) {
    struct Case {
        LONG zoom;
        Bytes origin;
        Bytes scale;
    };
    // clang-format off
    const Case cases[] = {
        {50, Hex({0xD3, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x2A}), Hex({0xD5, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F})},
        {150, Hex({0xD3, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x2A}), Hex({0xD5, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0xC0, 0x3F})},
        // Outside the settings' range the page is not zoomed.
        {401, Hex({0xD3, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x2A}), Hex({0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F})},
        {20000, Hex({0xD3, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x2A}), Hex({0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F})},
    };
    // clang-format on
    for (const Case& c : cases) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPrivate.iZoom = c.zoom;
        const Bytes out = PrintWith(user);
        EXPECT_NE(Find(out, c.origin), std::string::npos) << c.zoom;
        EXPECT_NE(Find(out, c.scale), std::string::npos) << c.zoom;
    }
}

TEST_F(XlFramingTest, LayoutsWithoutGeometryFailThePageStart) {
    for (LONG perSheet : {3, 0, -4}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPrivate.iPagesPerSheet = perSheet;
        if (hsurf_ != nullptr) {
            DrvDisableSurface(pdevs_.front());
            Disable(pdevs_.front());
        }
        vdra::pclxl::PDEV* pdev = Open(user);
        ASSERT_NE(pdev, nullptr);
        std::u16string name = u"x";
        ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
        EXPECT_FALSE(DrvStartPage(pso_)) << perSheet;
        EXPECT_EQ(pdev->iPageCount, 0);
        std::size_t headers = standin::JobBytes(job_).size();
        EXPECT_FALSE(DrvStartPage(pso_));
        EXPECT_TRUE(DrvSendPage(pso_)) << "never divides by " << perSheet;
        EXPECT_TRUE(DrvEndDoc(pso_, 0));
        EXPECT_EQ(Count(standin::JobBytes(job_), Text("@PJL ENTER LANGUAGE=PCLXL")), 1)
            << "a retried page start writes no second header (" << headers << ")";
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
    }
}

TEST_F(XlFramingTest, ResetInTheMiddleKeepsTheStream) {
    vdra::pclxl::PDEV* old = Open(DefaultUserDevmode(true, 0));
    std::u16string name = u"doc";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    ASSERT_TRUE(DrvStartPage(pso_));
    ASSERT_TRUE(DrvSendPage(pso_));
    vdra::pclxl::XL_STREAM* stream = old->pStream;
    DHPDEV fresh = Enable(nullptr);
    ASSERT_TRUE(DrvResetPDEV(vdra::HandleOf(old), fresh));
    HSURF freshSurface = DrvEnableSurface(fresh);
    DrvDisableSurface(vdra::HandleOf(old));
    hsurf_ = nullptr;
    Disable(vdra::HandleOf(old));
    SURFOBJ* pso = standin::SurfaceObject(freshSurface);
    std::size_t before = standin::JobBytes(job_).size();
    ASSERT_TRUE(DrvStartDoc(pso, name.data(), 1));
    EXPECT_EQ(standin::JobBytes(job_).size(), before) << "the continuation writes nothing";
    EXPECT_EQ(vdra::pclxl::PdevOf(vdra::CoreOf(fresh))->pStream, stream);
    ASSERT_TRUE(DrvStartPage(pso));
    ASSERT_TRUE(DrvSendPage(pso));
    ASSERT_TRUE(DrvEndDoc(pso, 0));
    Bytes out = standin::JobBytes(job_);
    EXPECT_EQ(Count(out, Text("@PJL ENTER LANGUAGE=PCLXL")), 1);
    EXPECT_EQ(Count(out, kEndPageOneCopy), 2);
    DrvDisableSurface(fresh);
}

TEST_F(XlFramingTest, SpoolerFailureStopsTheDocument) {
    config_.failAfterBytes = 300;
    standin::CloseJob(job_, false);
    job_ = standin::CreateJob(config_);
    ASSERT_NE(Open(DefaultUserDevmode(true, 0)), nullptr);
    std::u16string name = u"doc";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    ASSERT_TRUE(DrvStartPage(pso_)) << "the page is still in the stream's buffer";
    EXPECT_FALSE(DrvSendPage(pso_)) << "the page did not reach the printer";
    EXPECT_FALSE(DrvStartPage(pso_)) << "the stream is in error";
    EXPECT_FALSE(DrvEndDoc(pso_, 0)) << "a document that did not reach the printer is not reported as printed";
    EXPECT_TRUE(standin::JobHadWriteFailure(job_));
    EXPECT_LE(standin::JobBytes(job_).size(), 300u);
}

TEST_F(XlFramingTest, OneLostWriteFailsTheWholeDocument) {
    ASSERT_NE(Open(DefaultUserDevmode(true, 0)), nullptr);
    // Only the first send fails: page 1's flush.
    standin::ArmFault(standin::Fault::WritePrinter, 1);
    std::u16string name = u"doc";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    EXPECT_TRUE(DrvStartPage(pso_));
    EXPECT_FALSE(DrvSendPage(pso_));
    EXPECT_FALSE(DrvStartPage(pso_));
    EXPECT_FALSE(DrvEndDoc(pso_, 0));

    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    EXPECT_TRUE(DrvStartPage(pso_));
    EXPECT_TRUE(DrvSendPage(pso_));
    EXPECT_TRUE(DrvEndDoc(pso_, 0)) << "the next document starts sound";
}

TEST_F(XlFramingTest, FitToAPaperWithoutAreaKeepsThePageScale) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPrivate.bFitToPaper = 1;
    user.dmPrivate.iFitMode = 1;
    user.dmPrivate.iFitPaperSize = 500;
    user.dmPrivate.iFitPaperWidth = 0;
    user.dmPrivate.iFitPaperLength = 0;
    const Bytes out = PrintWith(user);
    EXPECT_NE(Find(out, Hex({0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xF8, 0x2B})), std::string::npos)
        << "a scale of 1";
}

TEST_F(XlFramingTest, FitUserSizeOutsideItsRangeIsNoSize) {
    struct Case {
        LONG width;
        LONG length;
        bool custom;
    };
    const Bytes customSize = Hex({0xF8, 0x2F});
    const Bytes letter = Hex({0xC0, 0x00, 0xF8, 0x25});
    for (const Case& c : {Case{1000, 1500, true}, Case{-32768, 1000, false}, Case{0, 1000, false},
                          Case{1000, 32768, false}, Case{INT32_MAX, INT32_MAX, false}}) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
        user.dmPrivate.bFitToPaper = 1;
        user.dmPrivate.iFitPaperSize = 500;
        user.dmPrivate.iFitPaperWidth = c.width;
        user.dmPrivate.iFitPaperLength = c.length;
        const Bytes out = PrintWith(user);
        EXPECT_EQ(Find(out, customSize) != std::string::npos, c.custom) << c.width << " x " << c.length;
        EXPECT_EQ(Find(out, letter) != std::string::npos, !c.custom) << c.width << " x " << c.length;
    }
}

// The settings always hold a user size: a listed target paper is still the
// medium of the page.
TEST_F(XlFramingTest, FitToAListedPaperAsksForThatMedium) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPrivate.bFitToPaper = 1;
    user.dmPrivate.iFitMode = 1;
    user.dmPrivate.iFitPaperSize = 9;
    user.dmPrivate.iFitPaperWidth = 216;
    user.dmPrivate.iFitPaperLength = 280;
    const Bytes out = PrintWith(user);
    EXPECT_NE(Find(out, Hex({0xC0, 0x02, 0xF8, 0x25})), std::string::npos) << "A4";
    EXPECT_EQ(Find(out, Hex({0xF8, 0x2F})), std::string::npos) << "no custom size";
}

// A surface whose device is not this driver's is refused before anything
// of it is read, at every document call.
TEST_F(XlFramingTest, AForeignSurfaceIsRefused) {
    ASSERT_NE(Open(DefaultUserDevmode(true, 0)), nullptr);
    std::vector<std::uint64_t> foreign(sizeof(vdra::pclxl::PDEV) / 8 + 1, 0x1111111111111111ull);
    SURFOBJ other = *pso_;
    other.dhpdev = reinterpret_cast<DHPDEV>(foreign.data());
    std::u16string name = u"x";
    EXPECT_FALSE(DrvStartDoc(&other, name.data(), 1));
    EXPECT_FALSE(DrvStartPage(&other));
    EXPECT_FALSE(DrvSendPage(&other));
    EXPECT_FALSE(DrvEndDoc(&other, 0));
    EXPECT_TRUE(standin::JobBytes(job_).empty());
}

TEST_F(XlFramingTest, WatermarkDocumentIsPrinted) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode(true, 0);
    user.dmPrivate.bWatermark = 1;
    vdra::WStrCopyPad(user.dmPrivate.wszWatermarkFont, u"Arial", 52);
    vdra::WStrCopyPad(user.dmPrivate.wszWatermarkText, u"Copy", 50);
    ASSERT_NE(Open(user), nullptr);
    std::u16string name = u"x";
    ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
    ASSERT_TRUE(DrvStartPage(pso_));
    ASSERT_TRUE(DrvSendPage(pso_));
    ASSERT_TRUE(DrvEndDoc(pso_, 0));
    const std::vector<std::uint8_t>& bytes = standin::JobBytes(job_);
    const std::string text(bytes.begin(), bytes.end());
    // The text's codes, two bytes each.
    EXPECT_NE(text.find(std::string("C\0o\0p\0y\0", 8)), std::string::npos);
}

}  // namespace
