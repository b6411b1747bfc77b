// Whatever settings record an application hands over, the PCL XL driver
// prints a sound job: the decoder takes it whole, with at least one page.
#include <gtest/gtest.h>

#include "any_settings_job.h"
#include "pclxl_decoder.h"
#include "random_settings.h"

namespace {

bool IsDrawnLayout(LONG perSheet) {
    for (LONG drawn : {1, 2, 4, 8}) {
        if (perSheet == drawn) {
            return true;
        }
    }
    return false;
}

class XlAnySettings : public testsupport::AnySettingsJob {};

TEST_F(XlAnySettings, EveryRecordGivesASoundJob) {
    testsupport::RandomSettings settings(0x7E7E);
    int printed = 0;
    int abandoned = 0;
    for (int record = 0; record < 400; ++record) {
        const vdra::DRIVER_DEVMODE user = settings.Next();
        SCOPED_TRACE("record " + std::to_string(record) + ":" + testsupport::RandomSettings::Changes(user));
        std::vector<BYTE> bytes;
        const Outcome outcome = Print(user, bytes);
        if (outcome == Outcome::Refused) {
            continue;
        }
        if (outcome == Outcome::Abandoned) {
            // Only a page layout that is not drawn may stop a document.
            const LONG perSheet = settingsUsed_.dmPrivate.iPagesPerSheet;
            EXPECT_FALSE(IsDrawnLayout(perSheet)) << perSheet << " pages per sheet";
            ++abandoned;
            continue;
        }
        ++printed;
        xlcheck::Decoded job = xlcheck::DecodeJob(bytes);
        EXPECT_TRUE(job.ok()) << job.Report();
        EXPECT_GE(job.pages, 1u);
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(printed, 300) << "too few records printed to say much (" << abandoned << " abandoned)";
}

}  // namespace
