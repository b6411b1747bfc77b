// Whatever settings record an application hands over, the PCL5e driver
// prints a sound job: a stream the reader takes without an error, framed by
// universal exits, with at least one sheet.
#include <gtest/gtest.h>

#include "any_settings_job.h"
#include "sound_job.h"

namespace {

class Pcl5eAnySettings : public testsupport::AnySettingsJob {};

TEST_F(Pcl5eAnySettings, EveryRecordGivesASoundJob) {
    PrintRandomRecords(0x5E5E, {1, 2, 4, 8}, testsupport::ExpectSoundPcl5eJob);
}

}  // namespace
