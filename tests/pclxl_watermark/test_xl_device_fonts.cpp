// The resident fonts as the PCL XL driver names and selects them.
#include <gtest/gtest.h>

#include <string>

#include "frame_fixture.h"
#include "pclxl/pdev.h"
#include "pclxl/xl_device_fonts.h"

namespace {

TEST(XlDeviceFonts, NamesAreSixteenCharactersInFontOrder) {
    for (const auto& name : vdra::pclxl::XLDeviceFontNames) {
        EXPECT_EQ(std::char_traits<char>::length(name), vdra::pclxl::XL_FONT_NAME_LENGTH) << name;
    }
    EXPECT_STREQ(vdra::pclxl::XLDeviceFontNames[0], "Coronet         ");
    EXPECT_STREQ(vdra::pclxl::XLDeviceFontNames[2], "Albertus      Xb");
    EXPECT_STREQ(vdra::pclxl::XLDeviceFontNames[27], "Courier         ");
    EXPECT_STREQ(vdra::pclxl::XLDeviceFontNames[77], "ZapfDingbats    ");
    EXPECT_STREQ(vdra::pclxl::XLDeviceFontNames[78], "MS Mincho       ");
    EXPECT_STREQ(vdra::pclxl::XLDeviceFontNames[81], "MS PGothic      ");
}

class XlSelectStringTest : public testsupport::FrameTest {};

TEST_F(XlSelectStringTest, SelectStringsAreCutAtTwentyCharacters) {
    vdra::DRIVER_DEVMODE user = testsupport::DefaultUserDevmode();
    DHPDEV dhpdev = Enable(&user.dmPublic);
    ASSERT_NE(dhpdev, nullptr);
    vdra::pclxl::PDEV* pdev = vdra::pclxl::PdevOf(vdra::CoreOf(dhpdev));
    char select[vdra::pclxl::XL_SELECT_STRING_SIZE];
    // Font 1's string goes on past its 20th character.
    ASSERT_TRUE(vdra::pclxl::GetDeviceFontSelectString(pdev, 1, select));
    EXPECT_STREQ(select, "\x1b(19U\x1b(s1p1s0b4116T\x1b");
    ASSERT_TRUE(vdra::pclxl::GetDeviceFontSelectString(pdev, 28, select));
    EXPECT_EQ(std::string(select).substr(0, 6), "\x1b(19U\x1b");
    for (LONG outside : {0, -1, 79, 1000}) {
        EXPECT_FALSE(vdra::pclxl::GetDeviceFontSelectString(pdev, outside, select)) << outside;
        EXPECT_STREQ(select, "");
    }
}

}  // namespace
