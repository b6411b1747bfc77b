// Drives the PCL5e driver's document calls against a memory spooler job.
#pragma once

#include <string>

#include "common/output_stream.h"
#include "frame_fixture.h"
#include "pcl5e/pdev.h"
#include "platform/standin.h"

namespace testsupport {

class Pcl5eJobTest : public FrameTest {
protected:
    // Enables a PDEV and its surface for the given settings.
    vdra::pcl5e::PDEV* Open(const vdra::DRIVER_DEVMODE& user) {
        user_ = user;
        DHPDEV dhpdev = Enable(&user_.dmPublic);
        EXPECT_NE(dhpdev, nullptr);
        if (dhpdev == nullptr) {
            return nullptr;
        }
        hsurf_ = DrvEnableSurface(dhpdev);
        EXPECT_NE(hsurf_, nullptr);
        pso_ = standin::SurfaceObject(hsurf_);
        return vdra::pcl5e::PdevOf(dhpdev);
    }

    void TearDown() override {
        if (hsurf_ != nullptr && !pdevs_.empty()) {
            DrvDisableSurface(pdevs_.front());
        }
        FrameTest::TearDown();
    }

    // A whole document of blank pages; the bytes the spooler received.
    std::string PrintBlankPages(int pages) {
        std::u16string name = u"test";
        EXPECT_TRUE(DrvStartDoc(pso_, name.data(), 1));
        for (int i = 0; i < pages; ++i) {
            EXPECT_TRUE(DrvStartPage(pso_)) << "page " << i + 1;
            EXPECT_TRUE(DrvSendPage(pso_));
        }
        EXPECT_TRUE(DrvEndDoc(pso_, 0));
        return Output();
    }

    std::string Output() const {
        const auto& bytes = standin::JobBytes(job_);
        return std::string(bytes.begin(), bytes.end());
    }

    vdra::DRIVER_DEVMODE user_{};
    HSURF hsurf_ = nullptr;
    SURFOBJ* pso_ = nullptr;
};

// The driver's write that starts at this offset of what it writes next
// fails: the buffer fills there, and its flush to the spooler fails. The
// writes after it succeed.
inline void FailWriteAt(vdra::pcl5e::PDEV* pdev, std::size_t offset) {
    pdev->OutputStream.count = static_cast<LONG>(vdra::OUTPUT_STREAM_SIZE - offset);
    standin::ArmFault(standin::Fault::WritePrinter, 1);
}

// Counts the occurrences of a byte string.
inline int Count(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace testsupport
