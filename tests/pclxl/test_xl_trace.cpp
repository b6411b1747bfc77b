// The PCL XL driver's trace reaches the engine side once it is switched on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "platform/standin.h"

namespace {

class XlTraceTest : public testsupport::FrameTest {
protected:
    SURFOBJ* Open() {
        user_ = testsupport::DefaultUserDevmode();
        DHPDEV dhpdev = Enable(&user_.dmPublic);
        EXPECT_NE(dhpdev, nullptr);
        if (dhpdev == nullptr) {
            return nullptr;
        }
        dhpdev_ = dhpdev;
        hsurf_ = DrvEnableSurface(dhpdev);
        return standin::SurfaceObject(hsurf_);
    }
    void TearDown() override {
        if (hsurf_ != nullptr) {
            DrvDisableSurface(dhpdev_);
        }
        FrameTest::TearDown();
    }
    // One page, and a band step with its formatted numbers.
    void PlayOnePage(SURFOBJ* pso) {
        std::u16string name = u"doc";
        EXPECT_TRUE(DrvStartDoc(pso, name.data(), 1));
        EXPECT_TRUE(DrvStartPage(pso));
        POINTL origin{};
        EXPECT_TRUE(DrvNextBand(pso, &origin));
        EXPECT_TRUE(DrvSendPage(pso));
        EXPECT_TRUE(DrvEndDoc(pso, 0));
    }

    vdra::DRIVER_DEVMODE user_{};
    DHPDEV dhpdev_ = nullptr;
    HSURF hsurf_ = nullptr;
};

TEST_F(XlTraceTest, SwitchedOnTheLinesReachTheSink) {
    SURFOBJ* pso = Open();
    ASSERT_NE(pso, nullptr);
    std::vector<std::string> lines;
    standin::SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
    PlayOnePage(pso);
    standin::SetTraceSink(nullptr);

    bool pageStart = false;
    bool band = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("vdrax: ", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        pageStart = pageStart || line == "vdrax: Exiting DrvStartPage";
        // The band below the first, as the driver's own record has it.
        band = band || line.rfind("vdrax: Band = 0 ", 0) == 0;
        EXPECT_EQ(line.find('%'), std::string::npos) << "formatted: " << line;
    }
    EXPECT_TRUE(pageStart);
    EXPECT_TRUE(band);
}

TEST_F(XlTraceTest, SwitchedOffNothingArrivesAndTheBytesAreTheSame) {
    SURFOBJ* pso = Open();
    ASSERT_NE(pso, nullptr);
    std::vector<std::string> lines;
    standin::SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
    PlayOnePage(pso);
    const std::vector<BYTE> traced = standin::JobBytes(job_);
    standin::SetTraceSink(nullptr);
    EXPECT_FALSE(lines.empty());

    const std::size_t seen = lines.size();
    standin::CloseJob(job_, false);
    job_ = standin::CreateJob(config_);
    DrvDisableSurface(dhpdev_);
    hsurf_ = nullptr;
    Disable(dhpdev_);
    pso = Open();
    ASSERT_NE(pso, nullptr);
    PlayOnePage(pso);
    EXPECT_EQ(lines.size(), seen) << "no sink, no lines";
    EXPECT_EQ(standin::JobBytes(job_), traced);
}

}  // namespace
