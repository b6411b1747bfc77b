// The fixture of the document tests of both drivers: page layouts, PDEVs
// enabled with their surfaces, and an all-users folder of the test's own
// that must be empty again at the end.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "booklet_support.h"
#include "common/settings.h"
#include "frame_fixture.h"

namespace booklettest {

struct Layout {
    bool booklet;
    bool reverse;
    LONG perSheet;
    SHORT duplex;
};

constexpr Layout kBooklet{true, false, 2, 2};
constexpr Layout kBookletReverse{true, true, 2, 2};
constexpr Layout kReverse1Simplex{false, true, 1, 1};
constexpr Layout kReverse1Duplex{false, true, 1, 2};
constexpr Layout kReverse2Simplex{false, true, 2, 1};
constexpr Layout kReverse2Duplex{false, true, 2, 2};
constexpr Layout kReverse4Simplex{false, true, 4, 1};
constexpr Layout kReverse4Duplex{false, true, 4, 2};
constexpr Layout kReverse6Simplex{false, true, 6, 1};
constexpr Layout kReverse9Duplex{false, true, 9, 2};

class DocumentTest : public testsupport::FrameTest {
protected:
    // The model option of the variant the test links.
    explicit DocumentTest(LONG modelOption) : modelOption_(modelOption) {}

    void SetUp() override {
        FrameTest::SetUp();
        standin::SetAllUsersFolder(allUsers_.Wide().c_str());
    }
    void TearDown() override {
        for (DHPDEV pdev : surfaces_) {
            DrvDisableSurface(pdev);
        }
        FrameTest::TearDown();
        EXPECT_EQ(Join(allUsers_.Entries()), "") << "page files or folders left behind";
    }

    // Letter settings with the layout's booklet, order, pages per sheet and
    // duplex.
    vdra::DRIVER_DEVMODE Settings(const Layout& layout) const {
        vdra::DRIVER_DEVMODE dm = testsupport::DefaultUserDevmode(true, modelOption_);
        dm.dmPublic.dmPaperSize = 1;
        dm.dmPublic.dmDuplex = layout.duplex;
        dm.dmPrivate.sPrivateDuplex = layout.duplex;
        dm.dmPrivate.bBooklet = layout.booklet ? 1 : 0;
        dm.dmPrivate.iBookletPaperSize = 1;
        dm.dmPrivate.bReversePrint = layout.reverse ? 1 : 0;
        dm.dmPrivate.iPagesPerSheet = layout.perSheet;
        return dm;
    }

    // A spooler job of the given kind in place of the fixture's; before Open.
    void UseJob(const standin::JobConfig& config) {
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config);
        ASSERT_NE(job_, nullptr);
    }
    // A PDEV and its surface with the layout's settings, which it must keep.
    DHPDEV Open(const Layout& layout) {
        devmodes_.push_back(Settings(layout));
        DHPDEV dhpdev = Enable(&devmodes_.back().dmPublic);
        EXPECT_NE(dhpdev, nullptr);
        if (dhpdev == nullptr) {
            return nullptr;
        }
        const vdra::DRIVER_DEVMODE& dm = vdra::CoreOf(dhpdev)->dm;
        EXPECT_EQ(dm.dmPrivate.iPagesPerSheet, layout.perSheet);
        EXPECT_EQ(vdra::GetDuplexSetting(&dm), layout.duplex);
        EXPECT_NE(DrvEnableSurface(dhpdev), nullptr);
        surfaces_.push_back(dhpdev);
        return dhpdev;
    }
    // Disables a PDEV and its surface before the end of the test.
    void Close(DHPDEV dhpdev) {
        DrvDisableSurface(dhpdev);
        std::erase(surfaces_, dhpdev);
        Disable(dhpdev);
    }
    static SURFOBJ* Surface(DHPDEV dhpdev) { return standin::SurfaceObject(vdra::CoreOf(dhpdev)->hsurf); }

    void StartDoc(DHPDEV dhpdev) {
        std::u16string name = u"booklet";
        EXPECT_TRUE(DrvStartDoc(Surface(dhpdev), name.data(), 1));
    }

    ScratchFolder allUsers_;
    std::deque<vdra::DRIVER_DEVMODE> devmodes_;
    std::vector<DHPDEV> surfaces_;

private:
    LONG modelOption_;
};

}  // namespace booklettest
