// Whatever settings record an application hands over, the PCL5e driver
// prints a sound job: a stream the reader takes without an error, framed by
// universal exits, with at least one sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "any_settings_job.h"
#include "pcl_tokenizer.h"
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

class Pcl5eAnySettings : public testsupport::AnySettingsJob {};

TEST_F(Pcl5eAnySettings, EveryRecordGivesASoundJob) {
    testsupport::RandomSettings settings(0x5E5E);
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
        pcl_reader::TokenStream stream = pcl_reader::tokenize(bytes);
        ASSERT_TRUE(stream.ok()) << pcl_reader::describe(stream.errors);
        ASSERT_GE(stream.tokens.size(), 2u);
        EXPECT_EQ(stream.tokens.front().kind, pcl_reader::TokenKind::UniversalExit);
        EXPECT_EQ(stream.tokens.back().kind, pcl_reader::TokenKind::UniversalExit);
        EXPECT_TRUE(std::any_of(stream.tokens.begin(), stream.tokens.end(), [](const pcl_reader::Token& t) {
            return t.kind == pcl_reader::TokenKind::Control && t.text == "\f";
        })) << "no sheet was fed";
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(printed, 300) << "too few records printed to say much (" << abandoned << " abandoned)";
}

}  // namespace
