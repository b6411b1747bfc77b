// A small engine for the driver tests that link one driver statically: a
// spooler job, a device, the driver enabled, and helpers to make PDEVs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ddi.h"
#include "common/devmode_private.h"
#include "common/pdev_core.h"
#include "common/settings_defaults.h"
#include "platform/engine.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace testsupport {

// The record an application would hand over: the defaults with the given
// changes applied by the test.
inline vdra::DRIVER_DEVMODE DefaultUserDevmode(bool isLetter = true, LONG modelOption = 1) {
    vdra::DRIVER_DEVMODE dm;
    vdra::FillDefaultSettings(&dm, isLetter, modelOption);
    return dm;
}

// The record with a logical-page layout: pages per sheet, zoom in percent,
// and fitting (when fit is set) to A4 by its listed size.
inline vdra::DRIVER_DEVMODE WithPageLayout(vdra::DRIVER_DEVMODE dm, LONG perSheet, LONG zoom, LONG fit) {
    dm.dmPrivate.iPagesPerSheet = perSheet;
    dm.dmPrivate.iZoom = zoom;
    dm.dmPrivate.bFitToPaper = fit;
    dm.dmPrivate.iFitPaperSize = 9;
    dm.dmPrivate.iFitPaperWidth = 0;
    dm.dmPrivate.iFitPaperLength = 0;
    return dm;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::ResetForTest();
        before_ = standin::TakeSnapshot();
        ASSERT_TRUE(DrvEnableDriver(0x30000, sizeof(ded_), &ded_));
        job_ = standin::CreateJob(config_);
        ASSERT_NE(job_, nullptr);
        hdev_ = standin::CreateDevice();
    }

    void TearDown() override {
        for (DHPDEV pdev : pdevs_) {
            DrvDisablePDEV(pdev);
        }
        standin::DeleteDevice(hdev_);
        standin::CloseJob(job_, false);
        DrvDisableDriver();
        standin::ResetForTest();
        EXPECT_EQ(before_, standin::TakeSnapshot()) << standin::DescribeDifference(before_, standin::TakeSnapshot());
    }

    // Enables a PDEV; it is disabled at the end of the test. The address is
    // handed over in a block of exactly its size, so that a read past its
    // end shows under the address sanitizer.
    DHPDEV Enable(const DEVMODEW* dm, const char16_t* logAddress = u"LPT1:") {
        std::u16string text = logAddress != nullptr ? logAddress : u"";
        std::vector<char16_t> address(text.c_str(), text.c_str() + text.size() + 1);
        HSURF patterns[6];
        for (HSURF& p : patterns) {
            p = reinterpret_cast<HSURF>(1);
        }
        DHPDEV pdev = DrvEnablePDEV(const_cast<DEVMODEW*>(dm), address.data(), 6, patterns, sizeof(gdi_),
                                    reinterpret_cast<ULONG*>(&gdi_), sizeof(devinfo_), &devinfo_, hdev_, nullptr, job_);
        if (pdev != nullptr) {
            for (HSURF p : patterns) {
                EXPECT_EQ(p, nullptr);
            }
            standin::SetDevicePdev(hdev_, pdev);
            DrvCompletePDEV(pdev, hdev_);
            pdevs_.push_back(pdev);
        }
        return pdev;
    }

    // Disables one of this test's PDEVs early.
    void Disable(DHPDEV pdev) {
        DrvDisablePDEV(pdev);
        std::erase(pdevs_, pdev);
    }

    standin::JobConfig config_;
    HANDLE job_ = nullptr;
    HDEV hdev_ = nullptr;
    DRVENABLEDATA ded_{};
    GDIINFO gdi_{};
    DEVINFO devinfo_{};
    std::vector<DHPDEV> pdevs_;
    standin::AccountSnapshot before_{};
};

}  // namespace testsupport
