// A failed write of the PCL5e driver fails its page and its document even
// when the caller of the write goes on as if it had succeeded.
#include <gtest/gtest.h>

#include <string>

#include "common/booklet_store.h"
#include "document_fixture.h"
#include "pcl5e/pcl_write.h"
#include "pcl5e/pdev.h"
#include "pcl5e_fixture.h"
#include "platform/standin.h"

namespace {

using vdra::pcl5e::PDEV;

// Larger than the output buffer, so that it reaches the spooler at once.
const std::string kLongRun(3 * vdra::OUTPUT_STREAM_SIZE, 'x');
// Longer than a formatted command may be.
const std::string kOverlongArgument(300, 'v');

struct WriteFailureCase {
    const char* name;
    booklettest::Layout layout;
    // Spooler limit of the job, in bytes; negative: none.
    long long shortAfterBytes;
    // Brings about the failure in the open page, ignoring what the write
    // helper returns.
    void (*fail)(PDEV* pdev);
};

constexpr booklettest::Layout kDirect{false, false, 1, 1};

const WriteFailureCase kCases[] = {
    {"SpoolerRefusesTheFlush", kDirect, -1,
     [](PDEV* pdev) {
         testsupport::FailWriteAt(pdev, 2);
         vdra::pcl5e::PCL_WriteString(pdev, "\x1b*p10X");
     }},
    {"SpoolerRefusesTheDirectWrite", kDirect, -1,
     [](PDEV* pdev) {
         // The buffer's flush goes through; the remainder sent from the
         // caller's memory fails.
         standin::ArmFault(standin::Fault::WritePrinter, 2);
         vdra::pcl5e::PCL_Write(pdev, kLongRun.data(), static_cast<DWORD>(kLongRun.size()));
     }},
    {"SpoolerTakesOnlyPart", kDirect, 1500,
     [](PDEV* pdev) { vdra::pcl5e::PCL_Write(pdev, kLongRun.data(), static_cast<DWORD>(kLongRun.size())); }},
    {"CommandMissesAnArgument", kDirect, -1, [](PDEV* pdev) { vdra::pcl5e::PCL_WriteCommand(pdev, "\x1b*p%dX"); }},
    {"CommandArgumentOfTheWrongKind", kDirect, -1,
     [](PDEV* pdev) { vdra::pcl5e::PCL_WriteCommand(pdev, "\x1b*p%dX", "ten"); }},
    {"CommandOverflowsItsBuffer", kDirect, -1,
     [](PDEV* pdev) { vdra::pcl5e::PCL_WriteCommand(pdev, "\x1b(s%sW", kOverlongArgument.c_str()); }},
    {"NoText", kDirect, -1, [](PDEV* pdev) { vdra::pcl5e::PCL_WriteString(pdev, nullptr); }},
    {"NoBytes", kDirect, -1, [](PDEV* pdev) { vdra::pcl5e::PCL_Write(pdev, nullptr, 4); }},
    {"PageFileRefusesTheWrite", booklettest::kReverse1Simplex, -1,
     [](PDEV* pdev) {
         standin::ArmFault(standin::Fault::FileWrite, 1);
         vdra::pcl5e::PCL_WriteString(pdev, "\x1b*p10X");
     }},
    {"PageFileTakesHalf", booklettest::kReverse1Simplex, -1,
     [](PDEV* pdev) {
         standin::ArmFault(standin::Fault::FileShortWrite, 1);
         vdra::pcl5e::PCL_WriteString(pdev, "\x1b*p10X");
     }},
    {"StoredHeaderCannotGrow", booklettest::kReverse1Simplex, -1,
     [](PDEV* pdev) {
         // The job header is kept in memory; a run longer than its block
         // needs a larger one, which cannot be had.
         const LONG state = pdev->iBooklet_Reverse_State;
         pdev->iBooklet_Reverse_State = vdra::BOOKLET_REVERSE_START_DOC;
         standin::ArmFault(standin::Fault::GlobalAlloc, 1, true);
         vdra::pcl5e::PCL_Write(pdev, kLongRun.data(), static_cast<DWORD>(kLongRun.size()));
         standin::ClearFaults();
         pdev->iBooklet_Reverse_State = state;
     }},
};

class WriteFailureTest : public booklettest::DocumentTest, public ::testing::WithParamInterface<WriteFailureCase> {
protected:
    WriteFailureTest() : DocumentTest(1) {}
};

TEST_P(WriteFailureTest, IgnoredFailureStillFailsThePageAndTheDocument) {
    const WriteFailureCase& c = GetParam();
    standin::JobConfig config;
    config.shortAfterBytes = c.shortAfterBytes;
    UseJob(config);
    DHPDEV dhpdev = Open(c.layout);
    ASSERT_NE(dhpdev, nullptr);
    PDEV* pdev = vdra::pcl5e::PdevOf(dhpdev);
    SURFOBJ* pso = Surface(dhpdev);
    StartDoc(dhpdev);
    ASSERT_TRUE(DrvStartPage(pso));
    ASSERT_EQ(pdev->bOutputFailed, 0);

    c.fail(pdev);
    EXPECT_NE(pdev->bOutputFailed, 0) << "the write helper kept the failure";
    EXPECT_FALSE(DrvSendPage(pso));
    EXPECT_FALSE(DrvEndDoc(pso, 0));
}

TEST_P(WriteFailureTest, NextDocumentStartsSound) {
    const WriteFailureCase& c = GetParam();
    DHPDEV dhpdev = Open(c.layout);
    ASSERT_NE(dhpdev, nullptr);
    PDEV* pdev = vdra::pcl5e::PdevOf(dhpdev);
    SURFOBJ* pso = Surface(dhpdev);
    StartDoc(dhpdev);
    ASSERT_TRUE(DrvStartPage(pso));
    c.fail(pdev);
    DrvSendPage(pso);
    DrvEndDoc(pso, 0);
    standin::ClearFaults();

    StartDoc(dhpdev);
    EXPECT_TRUE(DrvStartPage(pso));
    EXPECT_TRUE(DrvSendPage(pso));
    EXPECT_TRUE(DrvEndDoc(pso, 0));
}

INSTANTIATE_TEST_SUITE_P(EachWriteSite, WriteFailureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WriteFailureCase>& param) { return param.param.name; });

// A command that does not format sends nothing of itself, not even the
// prefix that fitted.
TEST(CommandFormatting, FailedCommandSendsNoPrefix) {
    PDEV pdev{};
    vdra::pcl5e::PCL_WriteCommand(&pdev, "\x1b(s%sW", kOverlongArgument.c_str());
    EXPECT_EQ(pdev.OutputStream.count, 0);
    EXPECT_NE(pdev.bOutputFailed, 0);
}

}  // namespace
