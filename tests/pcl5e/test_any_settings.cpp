// Whatever settings record an application hands over, the PCL5e driver
// prints a sound job: a stream the reader takes without an error, framed by
// universal exits, with at least one sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "any_settings_job.h"
#include "pcl_tokenizer.h"

namespace {

class Pcl5eAnySettings : public testsupport::AnySettingsJob {};

TEST_F(Pcl5eAnySettings, EveryRecordGivesASoundJob) {
    PrintRandomRecords(0x5E5E, {1, 2, 4, 8}, [](const std::vector<BYTE>& bytes) {
        pcl_reader::TokenStream stream = pcl_reader::tokenize(bytes);
        ASSERT_TRUE(stream.ok()) << pcl_reader::describe(stream.errors);
        ASSERT_GE(stream.tokens.size(), 2u);
        EXPECT_EQ(stream.tokens.front().kind, pcl_reader::TokenKind::UniversalExit);
        EXPECT_EQ(stream.tokens.back().kind, pcl_reader::TokenKind::UniversalExit);
        EXPECT_TRUE(std::any_of(stream.tokens.begin(), stream.tokens.end(), [](const pcl_reader::Token& t) {
            return t.kind == pcl_reader::TokenKind::Control && t.text == "\f";
        })) << "no sheet was fed";
    });
}

}  // namespace
