// Whatever settings record an application hands over, the PCL XL driver
// prints a sound job: the decoder takes it whole, with at least one page.
#include <gtest/gtest.h>

#include "any_settings_job.h"
#include "pclxl_decoder.h"

namespace {

class XlAnySettings : public testsupport::AnySettingsJob {};

TEST_F(XlAnySettings, EveryRecordGivesASoundJob) {
    PrintRandomRecords(0x7E7E, {1, 2, 4, 8}, [](const std::vector<BYTE>& bytes) {
        xlcheck::Decoded job = xlcheck::DecodeJob(bytes);
        EXPECT_TRUE(job.ok()) << job.Report();
        EXPECT_GE(job.pages, 1u);
    });
}

}  // namespace
