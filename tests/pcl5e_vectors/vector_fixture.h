// A PCL5e device in vector or raster mode with the engine objects a drawing
// call takes: brushes, clips, paths, bitmaps and translations made through
// the stand-in and deleted at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcl5e/pcl_write.h"
#include "pcl5e/state_cache.h"
#include "pcl5e_fixture.h"
#include "platform/standin.h"

namespace vectors {

// Opens a device for each test and makes the engine objects that drawing calls need. The makers
// store each object in a list and return a plain pointer; TearDown deletes what the lists hold, so
// a test must not delete these objects itself. SetUp leaves the device with its state cache reset
// and marked as being in HP-GL/2. Tests then draw through pdev_ and read the result with
// Written(), which advances seen_ so that each call returns new bytes only.
class VectorTest : public testsupport::Pcl5eJobTest {
public:
    // Vector mode unless the test asks for raster mode before SetUp.
    void SetUp() override {
        Pcl5eJobTest::SetUp();
        standin::ResetFallbacks();
        standin::SetDeviceFunctions(hdev_, ded_);
        vdra::DRIVER_DEVMODE user = testsupport::DefaultUserDevmode();
        user.dmPrivate.iGraphicsMode = raster_ ? 1 : 0;
        pdev_ = Open(user);
        // A failure here skips the test body, but TearDown still runs, so it has to work with
        // empty lists.
        ASSERT_NE(pdev_, nullptr);
        vdra::pcl5e::UpdatePrinterStateCache(pdev_, vdra::pcl5e::CACHE_ALL);
        // Tells the driver that HP-GL/2 is already active, so the first primitive writes no
        // switch. A test of the switch itself sets this back to 0.
        pdev_->StateCache.bInHPGL2 = 1;
    }

    void TearDown() override {
        // Brushes go first and bitmaps last, because a pattern brush is made from a bitmap and a
        // translation that are in the later lists.
        for (BRUSHOBJ* pbo : brushes_) {
            EXPECT_TRUE(standin::DeleteBrushObject(pbo));
        }
        for (CLIPOBJ* pco : clips_) {
            EXPECT_TRUE(standin::DeleteClipObject(pco));
        }
        for (PATHOBJ* ppo : paths_) {
            EXPECT_TRUE(standin::DeletePathObject(ppo));
        }
        for (XLATEOBJ* pxlo : xlates_) {
            EXPECT_TRUE(standin::DeleteXlateObject(pxlo));
        }
        for (SURFOBJ* pso : bitmaps_) {
            EXPECT_TRUE(standin::DeleteBitmap(pso));
        }
        // Undoes what SetUp registered for this device before the base class takes the job down.
        standin::ClearDeviceFunctions(hdev_);
        standin::ResetFallbacks();
        Pcl5eJobTest::TearDown();
    }

    // What the calls since the last look wrote.
    std::string Written() {
        // Output is buffered, so without the flush the latest commands would be missing from the
        // result.
        vdra::pcl5e::FlushOutput(pdev_);
        std::string all = Output();
        // seen_ is an offset into the whole output, which therefore may only grow; substr throws
        // if the offset lies beyond the end.
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

    BRUSHOBJ* Solid(ULONG color) {
        standin::BrushConfig config;
        config.iSolidColor = color;
        config.target = pso_;
        return Keep(standin::CreateBrushObject(config));
    }

    BRUSHOBJ* Hatch(ULONG hatch) {
        standin::BrushConfig config;
        config.iHatch = hatch;
        config.target = pso_;
        return Keep(standin::CreateBrushObject(config));
    }

    // A pattern brush of an 8 x 8 1-bpp bitmap of alternating rows.
    BRUSHOBJ* Pattern() {
        SURFOBJ* bits = Bitmap(SIZEL{8, 8}, BMF_1BPP);
        for (LONG y = 0; y < 8; y += 2) {
            *standin::BitmapRow(bits, y) = 0xFF;
        }
        standin::XlateConfig xlate;
        xlate.flXlate = XO_TABLE;
        xlate.iSrcType = PAL_INDEXED;
        // Index 0 is white and index 1 black, so the rows filled with 0xFF above are the black
        // ones.
        xlate.table = {0xFFFFFF, 0x000000};
        standin::BrushConfig config;
        // The first value after the standard hatches, so that the brush is taken as a pattern and
        // not as a hatch.
        config.iHatch = HS_DDI_MAX;
        config.target = pso_;
        config.pattern = bits;
        config.xlate = Xlate(xlate);
        return Keep(standin::CreateBrushObject(config));
    }

    CLIPOBJ* Clip(BYTE complexity, RECTL bounds, std::vector<RECTL> rects = {}, ULONG batch = 0) {
        standin::ClipConfig config;
        config.iDComplexity = complexity;
        config.rclBounds = bounds;
        config.rects = std::move(rects);
        config.batch = batch;
        // A failure is recorded but does not stop the test; the null pointer goes back to the
        // caller, who must check it before use, and stays out of the list.
        CLIPOBJ* pco = standin::CreateClipObject(config);
        EXPECT_NE(pco, nullptr);
        if (pco != nullptr) {
            clips_.push_back(pco);
        }
        return pco;
    }

    PATHOBJ* Path(const standin::PathObjectConfig& config) {
        PATHOBJ* ppo = standin::CreatePathObject(config);
        EXPECT_NE(ppo, nullptr);
        if (ppo != nullptr) {
            paths_.push_back(ppo);
        }
        return ppo;
    }

    SURFOBJ* Bitmap(SIZEL size, ULONG format, bool topDown = false) {
        SURFOBJ* pso = standin::CreateBitmap(size, format, topDown);
        EXPECT_NE(pso, nullptr);
        if (pso != nullptr) {
            bitmaps_.push_back(pso);
        }
        return pso;
    }

    XLATEOBJ* Xlate(const standin::XlateConfig& config) {
        XLATEOBJ* pxlo = standin::CreateXlateObject(config);
        xlates_.push_back(pxlo);
        return pxlo;
    }

    // The translation the engine gives 24-bpp bitmaps: red and blue swapped.
    XLATEOBJ* SwapXlate() {
        standin::XlateConfig config;
        // Neither the trivial nor the table flag is set, so a caller gets no lookup table with
        // this translation.
        config.flXlate = 0;
        config.iSrcType = PAL_BGR;
        return Xlate(config);
    }

    // Read once, in SetUp; changing it in a test body has no effect on the open device.
    bool raster_ = false;
    vdra::pcl5e::PDEV* pdev_ = nullptr;
    std::size_t seen_ = 0;

private:
    // Uses EXPECT because the fatal ASSERT forms need a function that returns void.
    BRUSHOBJ* Keep(BRUSHOBJ* pbo) {
        EXPECT_NE(pbo, nullptr);
        if (pbo != nullptr) {
            brushes_.push_back(pbo);
        }
        return pbo;
    }

    std::vector<BRUSHOBJ*> brushes_;
    std::vector<CLIPOBJ*> clips_;
    std::vector<PATHOBJ*> paths_;
    std::vector<XLATEOBJ*> xlates_;
    std::vector<SURFOBJ*> bitmaps_;
};

// Points in 28.4 from whole dots.
inline POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

}  // namespace vectors
