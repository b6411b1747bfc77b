// The printer-state cache: each state is sent only when it changes.
#include <gtest/gtest.h>

#include "pcl5e/framing.h"
#include "pcl5e/pcl_write.h"
#include "pcl5e/state_cache.h"
#include "pcl5e_fixture.h"

namespace {

using namespace vdra::pcl5e;
using testsupport::DefaultUserDevmode;

// These tests call the setters on an opened device and compare the exact bytes that come out, so a
// state that is already cached shows up as an empty string. The fixture opens the device and
// resets the cache, which makes the first request for a cached state produce output. Written()
// returns only the output added since its previous call, so each test alternates between setter
// calls and looks. Some tests also read pdev_->StateCache directly, to see what was remembered
// after a failed write, an oversized text or a reset.
class StateCacheTest : public testsupport::Pcl5eJobTest {
protected:
    // The base set-up has to run before Open. A failed assertion here also keeps the test body
    // from running with a null device.
    void SetUp() override {
        Pcl5eJobTest::SetUp();
        pdev_ = Open(DefaultUserDevmode());
        ASSERT_NE(pdev_, nullptr);
        UpdatePrinterStateCache(pdev_, CACHE_ALL);
    }
    // What the calls since the last look wrote.
    std::string Written() {
        // Output still waiting in the driver's buffer would be missing from Output() without this
        // flush.
        FlushOutput(pdev_);
        std::string all = Output();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }
    PDEV* pdev_ = nullptr;
    // Length of the output already returned; Written() cuts the next piece from this offset.
    std::size_t seen_ = 0;
};

TEST_F(StateCacheTest, NumbersAreSentOnChangeOnly) {
    // Zero is sent because the reset slot holds -999, not 0.
    EXPECT_TRUE(PCL_SetCursorY(pdev_, 0));
    EXPECT_EQ(Written(), "\x1b*p0Y");
    // A skipped write still reports success.
    EXPECT_TRUE(PCL_SetCursorY(pdev_, 0));
    EXPECT_EQ(Written(), "");
    EXPECT_TRUE(PCL_SetCursorX(pdev_, 5));
    EXPECT_TRUE(PCL_SetCursorX(pdev_, 5));
    EXPECT_EQ(Written(), "\x1b*p5X\x1b*p5X") << "the x position goes out every time";
    EXPECT_TRUE(PCL_SetPatternTransparency(pdev_));
    EXPECT_TRUE(PCL_SetPatternTransparency(pdev_));
    EXPECT_EQ(Written(), "\x1b*v1O");
    EXPECT_TRUE(PCL_SetRop(pdev_, 252));
    EXPECT_TRUE(PCL_SetTextParsing(pdev_, 0));
    EXPECT_TRUE(PCL_SetSourceTransparency(pdev_, 1));
    EXPECT_EQ(Written(), "\x1b*l252O\x1b&t0P\x1b*v1N");
}

// Changing a slot by hand writes nothing itself; it only decides whether the next setter call
// does. Marking the slot unknown makes an equal value go out again, while storing 40 silences a
// request for 40.
TEST_F(StateCacheTest, AMarkedSlotSendsAgain) {
    PCL_SetRop(pdev_, 252);
    // Discards the first send, so the comparison below sees only the repeat.
    Written();
    UpdatePrinterStateCache(pdev_, CACHE_ROP, vdra::pcl5e::PCL_CACHE_UNKNOWN);
    PCL_SetRop(pdev_, 252);
    EXPECT_EQ(Written(), "\x1b*l252O");
    UpdatePrinterStateCache(pdev_, CACHE_CURSOR_Y, 40);
    PCL_SetCursorY(pdev_, 40);
    EXPECT_EQ(Written(), "");
    UpdatePrinterStateCache(pdev_, 99, 1);  // unknown types change nothing
    PCL_SetCursorY(pdev_, 40);
    EXPECT_EQ(Written(), "");
}

TEST_F(StateCacheTest, FailedWriteKeepsTheOldValue) {
    // The buffer is nearly full, so the setter's bytes go out and fail.
    standin::ArmFault(standin::Fault::WritePrinter, 1, true);
    std::string fill(999, 'y');
    PCL_Write(pdev_, fill.data(), 999);
    EXPECT_FALSE(PCL_SetCursorY(pdev_, 12));
    // Since the slot stays unknown, a later request for 12 is not mistaken for one already sent.
    EXPECT_EQ(pdev_->StateCache.iCursorY, vdra::pcl5e::PCL_CACHE_UNKNOWN);
    standin::ClearFaults();
}

TEST_F(StateCacheTest, FailedHpglWriteStillUpdatesTheText) {
    // As above; an HP-GL/2 text counts as sent all the same, so the same
    // request writes nothing the next time.
    standin::ArmFault(standin::Fault::WritePrinter, 1, true);
    std::string fill(999, 'y');
    PCL_Write(pdev_, fill.data(), 999);
    HPGL_SetLineType(pdev_, "LT1,4;");
    HPGL_SelectPen(pdev_, "SP1;");
    // The fault is cleared before Written() flushes, and that first look only discards what the
    // failed part left behind.
    standin::ClearFaults();
    EXPECT_STREQ(pdev_->StateCache.szLineType, "LT1,4;");
    EXPECT_STREQ(pdev_->StateCache.szScreenedVector, "SV;");
    EXPECT_STREQ(pdev_->StateCache.szPen, "SP1;");
    Written();
    HPGL_SetLineType(pdev_, "LT1,4;");
    HPGL_SelectPen(pdev_, "SP1;");
    EXPECT_EQ(Written(), "");
}

// The first pen selection finds the screened vector slot unknown and sends SV; ahead of the pen.
// By SP0; the slot already holds SV;, so the pen goes out alone.
TEST_F(StateCacheTest, PenSelectionResetsTheScreenedVectorFirst) {
    HPGL_SelectPen(pdev_, "SP1;");
    HPGL_SelectPen(pdev_, "SP1;");
    EXPECT_EQ(Written(), "SV;SP1;");
    HPGL_SelectPen(pdev_, "SP0;");
    EXPECT_EQ(Written(), "SP0;");
}

// Each text setter has its own slot, so a repeat is dropped even though other commands went out in
// between.
TEST_F(StateCacheTest, StringSlots) {
    HPGL_SetLineType(pdev_, "LT;");
    HPGL_SetLineType(pdev_, "LT;");
    HPGL_SetLabelMode(pdev_, "LM1;");
    HPGL_SetLabelMode(pdev_, "LM1;");
    HPGL_SetLineAttributes(pdev_, "LA1,4;");
    HPGL_SetLineAttributes(pdev_, "LA1,4;");
    EXPECT_EQ(Written(), "LT;LM1;LA1,4;");
    // The unconditional setters always write and remember.
    HPGL_SetFillType(pdev_, "FT1;");
    HPGL_SetFillType(pdev_, "FT1;");
    HPGL_SetInputWindow(pdev_, "IW;");
    EXPECT_EQ(Written(), "FT1;FT1;IW;");
    EXPECT_STREQ(pdev_->StateCache.szFillType, "FT1;");
    EXPECT_STREQ(pdev_->StateCache.szInputWindow, "IW;");
}

TEST_F(StateCacheTest, CommandTooLongForItsSlotIsSentAndMarkedUnknown) {
    // Thirteen characters: LM, ten digits and the semicolon. The slot is left empty rather than
    // holding a cut-off text, so the second, equal request is sent in full again.
    std::string label = "LM" + std::string(10, '1') + ";";
    HPGL_SetLabelMode(pdev_, label.c_str());
    HPGL_SetLabelMode(pdev_, label.c_str());
    EXPECT_EQ(Written(), label + label);
    EXPECT_STREQ(pdev_->StateCache.szLabelMode, "");
}

// The mode flag must survive the reset because the device is still in HP-GL/2 at that point;
// clearing it would make the cache disagree with what was sent. Numeric slots fall back to -999
// and text slots to the empty string.
TEST_F(StateCacheTest, PageStartForgetsEverythingButTheMode) {
    PCL_SetCursorY(pdev_, 3);
    HPGL_SetLineType(pdev_, "LT;");
    EnterHPGL2(pdev_);
    UpdatePrinterStateCache(pdev_, CACHE_ALL);
    EXPECT_EQ(pdev_->StateCache.iCursorY, -999);
    EXPECT_EQ(pdev_->StateCache.iPatternTransparency, -999);
    EXPECT_STREQ(pdev_->StateCache.szLineType, "");
    EXPECT_EQ(pdev_->StateCache.bInHPGL2, 1);
    ExitHPGL2(pdev_);
}

}  // namespace
