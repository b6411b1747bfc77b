// A PCL XL PDEV of the tests' own, on a recording stream: state caches
// reset as at a page start, the grey space sent, a Letter page at 600 dpi.
// Bitmaps, translations and clip objects made through the fixture go at the
// end of the test.
#pragma once

#include <memory>
#include <vector>

#include "pclxl/pdev.h"
#include "pclxl/state_cache.h"
#include "pclxl_decoder.h"
#include "platform/standin.h"
#include "xl_test_support.h"

namespace xltest {

class XlDrawTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        pdev_ = std::make_unique<vdra::pclxl::PDEV>();
        pdev_->dwSignature = vdra::PDEV_SIGNATURE;
        pdev_->dwSignature2 = vdra::PDEV_SIGNATURE;
        pdev_->ulHorzRes = 5100;
        pdev_->ulVertRes = 6600;
        pdev_->rclBand = RECTL{0, 0, 5100, vdra::BAND_HEIGHT};
        pdev_->pStream = NewStream();
        vdra::pclxl::ResetXLStateCache(pdev_.get());
        pdev_->bGraySpaceSet = 1;
        device_.dhpdev = vdra::HandleOf(pdev_.get());
        device_.iType = STYPE_DEVICE;
        device_.sizlBitmap = SIZEL{5100, 6600};
    }

    void TearDown() override {
        for (SURFOBJ* pso : bitmaps_) {
            standin::DeleteBitmap(pso);
        }
        for (XLATEOBJ* pxlo : xlates_) {
            standin::DeleteXlateObject(pxlo);
        }
        for (CLIPOBJ* pco : clips_) {
            standin::DeleteClipObject(pco);
        }
        StreamTest::TearDown();
    }

    vdra::pclxl::PDEV* Pdev() { return pdev_.get(); }

    // Everything the PDEV's stream has written so far.
    Bytes Out() { return Written(pdev_->pStream); }

    void Clear() {
        recorder_.chunks.clear();
        pdev_->pStream->cbUsed = 0;
    }

    xlcheck::Decoded Decode() { return xlcheck::DecodeBody(Out()); }

    SURFOBJ* Bitmap(LONG cx, LONG cy, ULONG format, bool topDown = false) {
        SURFOBJ* pso = standin::CreateBitmap(SIZEL{cx, cy}, format, topDown);
        EXPECT_NE(pso, nullptr);
        bitmaps_.push_back(pso);
        return pso;
    }

    XLATEOBJ* Xlate(const standin::XlateConfig& config) {
        XLATEOBJ* pxlo = standin::CreateXlateObject(config);
        EXPECT_NE(pxlo, nullptr);
        xlates_.push_back(pxlo);
        return pxlo;
    }

    XLATEOBJ* Table(std::vector<ULONG> colours) {
        standin::XlateConfig config;
        config.flXlate = XO_TABLE;
        config.table = std::move(colours);
        return Xlate(config);
    }

    CLIPOBJ* Clip(const standin::ClipConfig& config) {
        CLIPOBJ* pco = standin::CreateClipObject(config);
        EXPECT_NE(pco, nullptr);
        clips_.push_back(pco);
        return pco;
    }

    std::unique_ptr<vdra::pclxl::PDEV> pdev_;
    SURFOBJ device_{};
    std::vector<SURFOBJ*> bitmaps_;
    std::vector<XLATEOBJ*> xlates_;
    std::vector<CLIPOBJ*> clips_;
};

// The bytes of a run of operators, as the golden examples give them.
inline Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<BYTE>(v));
    }
    return out;
}

}  // namespace xltest
