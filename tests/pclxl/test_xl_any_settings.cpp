// Whatever settings record an application hands over, the PCL XL driver
// prints a sound job: the decoder takes it whole, with at least one page.
#include <gtest/gtest.h>

#include "any_settings_job.h"
#include "sound_job.h"

namespace {

class XlAnySettings : public testsupport::AnySettingsJob {};

TEST_F(XlAnySettings, EveryRecordGivesASoundJob) {
    PrintRandomRecords(0x7E7E, {1, 2, 4, 8}, testsupport::ExpectSoundXlJob);
}

}  // namespace
