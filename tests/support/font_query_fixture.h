// A frame fixture for the font queries: PDEVs with resident-font settings,
// and device font objects as the engine makes them, every one of which must
// be gone, with its transform, at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame_fixture.h"
#include "platform/fonts.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace testsupport {

// A GLYPHDATA whose every byte shows whether the driver wrote it.
inline GLYPHDATA Untouched() {
    GLYPHDATA gd;
    std::memset(&gd, 0x5A, sizeof(gd));
    return gd;
}

class FontQueryFixture : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        fontsBefore_ = standin::LiveFontObjects();
        xformsBefore_ = standin::LiveXformObjects();
    }

    void TearDown() override {
        for (FONTOBJ* pfo : fonts_) {
            EXPECT_TRUE(standin::DeleteFontObject(pfo));
        }
        EXPECT_EQ(standin::LiveFontObjects(), fontsBefore_);
        EXPECT_EQ(standin::LiveXformObjects(), xformsBefore_);
        FrameTest::TearDown();
    }

    DHPDEV EnableFonts(LONG trueTypeMode = 0, LONG watermark = 0, SHORT dpi = 600) {
        vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
        user.dmPrivate.TrueTypeMode = trueTypeMode;
        user.dmPrivate.bWatermark = watermark;
        user.dmPublic.dmPrintQuality = dpi;
        return Enable(&user.dmPublic);
    }

    // A device font object for face iFace as the engine makes it from the
    // metrics DrvQueryFont gave (or, where the engine has none, ifi).
    FONTOBJ* DeviceFont(ULONG iFace, const XFORML& xform, const IFIMETRICS* ifi, ULONG cxMax = 0) {
        standin::FontObjectConfig config;
        config.iFace = iFace;
        config.cxMax = cxMax;
        config.xform = xform;
        config.pifi = ifi;
        FONTOBJ* pfo = standin::CreateFontObject(config);
        fonts_.push_back(pfo);
        return pfo;
    }

    FONTOBJ* QueriedFont(DHPDEV pdev, ULONG iFace, const XFORML& xform, ULONG cxMax = 0) {
        ULONG_PTR id = 0;
        IFIMETRICS* ifi = DrvQueryFont(pdev, 0, iFace, &id);
        EXPECT_NE(ifi, nullptr) << "font " << iFace;
        return DeviceFont(iFace, xform, ifi, cxMax);
    }

    std::vector<FONTOBJ*> fonts_;
    long fontsBefore_ = 0;
    long xformsBefore_ = 0;
};

}  // namespace testsupport
