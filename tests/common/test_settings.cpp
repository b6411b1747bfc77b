// The settings record: defaults, the merge of a caller's record and the
// duplex and INI rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/helpers.h"
#include "common/settings.h"
#include "frame_fixture.h"

namespace {

using namespace std::literals;
using testsupport::DefaultUserDevmode;
using vdra::DRIVER_DEVMODE;

// Checks how the driver builds its settings record from defaults, a caller's record and an INI
// file. Most checks enable a device with a caller's record, or with none, and read the merged
// record kept in the device core; a few call the merge, duplex and INI functions directly.
// Table-driven tests change a single public field or custom form at a time. The INI tests replace
// the job of the base fixture, and this has to happen before a device is enabled, because the INI
// value is taken in at that point.
class SettingsTest : public testsupport::FrameTest {
protected:
    const DRIVER_DEVMODE& Merged(DHPDEV pdev) { return vdra::CoreOf(pdev)->dm; }

    // The copy is made before Disable because Merged returns a reference into the device. Use this
    // when only the record matters, and Enable with Merged when the device should stay open.
    DRIVER_DEVMODE MergeOf(const DEVMODEW* user) {
        DHPDEV pdev = Enable(user);
        EXPECT_NE(pdev, nullptr);
        DRIVER_DEVMODE copy = Merged(pdev);
        Disable(pdev);
        return copy;
    }
};

// The offset counts bytes from the start of the whole record, and T sets how many bytes are
// written. Copying with memcpy lets a table name a field by number without alignment or aliasing
// trouble.
template <typename T>
void Put(DRIVER_DEVMODE& dm, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&dm) + offset, &value, sizeof(value));
}

TEST_F(SettingsTest, NullDevmodeGivesTheDefaults) {
    DHPDEV pdev = Enable(nullptr);
    ASSERT_NE(pdev, nullptr);
    const DRIVER_DEVMODE& dm = Merged(pdev);
    EXPECT_EQ(dm.dmPublic.dmSize, 220);
    EXPECT_EQ(dm.dmPublic.dmDriverExtra, 3856);
    // The mask has neither DM_SCALE (0x10) nor DM_COLLATE (0x8000), in line with the cases below
    // where those two fields are not merged.
    EXPECT_EQ(dm.dmPublic.dmFields, 0x15F0Fu);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, 1);
    EXPECT_EQ(dm.dmPublic.dmPrintQuality, 600);
    EXPECT_EQ(dm.dmPublic.dmDefaultSource, 257);
    EXPECT_EQ(std::u16string(dm.dmPublic.dmFormName), u"Letter");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&dm);
    // The private part starts right after the 220 public bytes, and its signature comes first.
    // With 3856 private bytes the record is 4076 bytes long.
    EXPECT_EQ(std::memcmp(bytes + 220, "PRIV", 4), 0);
    EXPECT_EQ(dm.dmPrivate.iOutputBin, 1314);
    EXPECT_EQ(std::u16string(dm.dmPrivate.wszEasySetName), u"Factory Default");
    EXPECT_EQ(std::u16string(dm.dmPrivate.wszWatermarkFont), u"Albertus (WN)");
    EXPECT_EQ(dm.dmPrivate.iModelOption, 1);  // variant A
    // These offsets count from the start of the record, so 1144 lies 924 bytes into the private
    // part.
    EXPECT_EQ(bytes[1144], 0xFF);
    EXPECT_EQ(bytes[1146], 0xFF);
    SHORT unknown;
    std::memcpy(&unknown, bytes + 1162, 2);
    EXPECT_EQ(unknown, -1);
    EXPECT_EQ(dm.dmPrivate.bEngineVersion3, 1);
}

TEST_F(SettingsTest, NonLetterCodePageDefaultsToA4) {
    // The code pages have to be set before Enable, which picks the default paper from them. Paper,
    // form name, list index and fit target all describe the same sheet, so they must change
    // together.
    standin::SetCodePages(850, 1250);
    DHPDEV pdev = Enable(nullptr);
    ASSERT_NE(pdev, nullptr);
    const DRIVER_DEVMODE& dm = Merged(pdev);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, 9);
    EXPECT_EQ(std::u16string(dm.dmPublic.dmFormName), u"A4");
    EXPECT_EQ(dm.dmPrivate.iPaperListIndex, 5);
    EXPECT_EQ(dm.dmPrivate.iFitPaperSize, 9);
    EXPECT_EQ(dm.dmPrivate.iGutterUnit, 2);
}

// The offset is that of a SHORT in the public part, for example 86 for dmCopies, 90 for
// dmPrintQuality and 94 for dmDuplex.
struct PublicCase {
    const char* name;
    std::size_t offset;
    SHORT given;
    SHORT merged;
};

class PublicFieldRules : public SettingsTest, public ::testing::WithParamInterface<PublicCase> {};

TEST_P(PublicFieldRules, TakesOrReplacesTheValue) {
    const PublicCase& c = GetParam();
    DRIVER_DEVMODE user = DefaultUserDevmode();
    Put<SHORT>(user, c.offset, c.given);
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    // Read back by the same byte offset that was written, so one test body serves all the fields.
    SHORT merged;
    std::memcpy(&merged, reinterpret_cast<unsigned char*>(&dm) + c.offset, 2);
    EXPECT_EQ(merged, c.merged) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PublicFieldRules,
    ::testing::Values(PublicCase{"copies 0", 86, 0, 1}, PublicCase{"copies 1000", 86, 1000, 1},
                      PublicCase{"copies 999", 86, 999, 999}, PublicCase{"quality 1200", 90, 1200, 600},
                      PublicCase{"quality 300", 90, 300, 300}, PublicCase{"orientation 3", 76, 3, 1},
                      PublicCase{"orientation 2", 76, 2, 2}, PublicCase{"color 3", 92, 3, 1},
                      PublicCase{"duplex 101", 94, 101, 101}, PublicCase{"duplex 4", 94, 4, 1},
                      PublicCase{"scale 50 is not merged", 84, 50, 100},
                      PublicCase{"collate is not merged", 100, 1, 0},
                      PublicCase{"paper 256 not listed", 78, 256, 1}, PublicCase{"paper 9", 78, 9, 9}));
// clang-format on

TEST_F(SettingsTest, UnlistedPaperFallsBackByCodePage) {
    standin::SetCodePages(850, 1250);
    DRIVER_DEVMODE user = DefaultUserDevmode(false);
    // The same code 256 becomes 1 in the table above, so the replacement is the default paper of
    // the code page and not a fixed Letter.
    user.dmPublic.dmPaperSize = 256;
    EXPECT_EQ(MergeOf(&user.dmPublic).dmPublic.dmPaperSize, 9);
}

TEST_F(SettingsTest, PaperAbove310ClearsTheCustomSize) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    // A replaced paper must not keep the size that came with the old code, so the length and width
    // of 1000 go back to 0 along with it.
    user.dmPublic.dmPaperSize = 311;
    user.dmPublic.dmPaperLength = 1000;
    user.dmPublic.dmPaperWidth = 1000;
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, 1);
    EXPECT_EQ(dm.dmPublic.dmPaperLength, 0);
    EXPECT_EQ(dm.dmPublic.dmPaperWidth, 0);
}

// Width and length are given in iUnit, where 1 is inches and 2 is millimetres, and are expected in
// tenths of a millimetre.
struct FormCase {
    const char* name;
    float width;
    float length;
    LONG unit;
    SHORT orientation;
    SHORT paper;
    SHORT expectWidth;
    SHORT expectLength;
};

class CustomForms : public SettingsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(CustomForms, GiveTheSizeInTenthsOfAMillimetre) {
    const FormCase& c = GetParam();
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 265;
    user.dmPublic.dmOrientation = c.orientation;
    // The form index is the paper code less 261, so 265 reads entry 4 and the NaN test's 270 reads
    // entry 9.
    user.dmPrivate.CustomForms[4].fWidth = c.width;
    user.dmPrivate.CustomForms[4].fLength = c.length;
    user.dmPrivate.CustomForms[4].iUnit = c.unit;
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, c.paper) << c.name;
    EXPECT_EQ(dm.dmPublic.dmPaperWidth, c.expectWidth) << c.name;
    EXPECT_EQ(dm.dmPublic.dmPaperLength, c.expectLength) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomForms,
    ::testing::Values(FormCase{"mm portrait", 100.0f, 150.0f, 2, 1, 265, 1000, 1500},
                      FormCase{"mm landscape swaps", 100.0f, 150.0f, 2, 2, 265, 1500, 1000},
                      // 6.0 x 25.4 x 10.0 lies just below 1524.
                      FormCase{"inches truncate", 4.0f, 6.0f, 1, 1, 265, 1016, 1523},
                      FormCase{"zero size", 0.0f, 0.0f, 2, 1, 1, 0, 0},
                      FormCase{"zero width", 0.0f, 150.0f, 2, 1, 1, 0, 0},
                      FormCase{"negative length", 100.0f, -5.0f, 2, 1, 1, 0, 0},
                      FormCase{"huge saturates", 1e30f, 1e30f, 2, 1, 265, 32767, 32767}));
// clang-format on

TEST_F(SettingsTest, NanFormSizeGivesTheDefaultPaper) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 270;
    // A NaN compares false with every number, so a check such as width <= 0 would let it pass. The
    // length is valid here, which leaves the width alone to cause the rejection.
    user.dmPrivate.CustomForms[9].fWidth = std::nanf("");
    user.dmPrivate.CustomForms[9].fLength = 100.0f;
    user.dmPrivate.CustomForms[9].iUnit = 2;
    EXPECT_EQ(MergeOf(&user.dmPublic).dmPublic.dmPaperSize, 1);
}

TEST_F(SettingsTest, CallersOwnPaperSizeIsNeverTaken) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 9;
    user.dmPublic.dmPaperWidth = 1234;
    user.dmPublic.dmPaperLength = 2345;
    // The caller marks the length and width as set, yet both come out as 0, because sizes come
    // from custom forms. The defaults carry DM_FORMNAME too, so choosing a paper by code has to
    // clear that bit.
    user.dmPublic.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, 9);
    EXPECT_EQ(dm.dmPublic.dmPaperWidth, 0);
    EXPECT_EQ(dm.dmPublic.dmPaperLength, 0);
    EXPECT_EQ(dm.dmPublic.dmFields & (DM_PAPERSIZE | DM_FORMNAME), DM_PAPERSIZE);
    EXPECT_EQ(dm.dmPrivate.iPaperListIndex, 5);
}

TEST_F(SettingsTest, FormNameAloneKeepsTheDefaultPaper) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    // Without DM_PAPERSIZE the 9 in dmPaperSize is ignored. The record then holds paper 1 beside
    // the name A4, and the field bits tell a reader that the name is the one chosen.
    user.dmPublic.dmFields = DM_FORMNAME;
    user.dmPublic.dmPaperSize = 9;
    vdra::WStrCopyPad(user.dmPublic.dmFormName, u"A4", CCHFORMNAME);
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, 1);
    EXPECT_EQ(std::u16string(dm.dmPublic.dmFormName), u"A4");
    EXPECT_EQ(dm.dmPublic.dmFields & (DM_PAPERSIZE | DM_FORMNAME), DM_FORMNAME);
}

TEST_F(SettingsTest, UnsignedPrivatePartIsIgnoredWhole) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    std::memcpy(&user.dmPrivate.dwPrivSignature, "PRIW", 4);
    user.dmPrivate.iZoom = 50;
    user.dmPrivate.iPagesPerSheet = 4;
    user.dmPublic.dmPaperSize = 265;
    // This form is valid and would give 1000 x 1500 in a signed record, so the fallback to paper 1
    // can come only from the signature. The signature thus has to be checked before the paper is
    // worked out.
    user.dmPrivate.CustomForms[4] = vdra::CUSTOM_FORM{{}, 100.0f, 150.0f, 2};
    user.dmPublic.dmCopies = 3;
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    EXPECT_EQ(dm.dmPrivate.iZoom, 100);
    EXPECT_EQ(dm.dmPrivate.iPagesPerSheet, 1);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, 1) << "custom forms of an unsigned part are not used";
    EXPECT_EQ(dm.dmPublic.dmCopies, 3) << "the public part is still taken";
}

TEST_F(SettingsTest, SignedPrivatePartIsTakenAsGiven) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    // With a matching signature, private values pass without a range check, so code that reads
    // these fields can meet any number.
    user.dmPrivate.iZoom = -7;
    user.dmPrivate.iNupOrder = 99;
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    EXPECT_EQ(dm.dmPrivate.iZoom, -7);
    EXPECT_EQ(dm.dmPrivate.iNupOrder, 99);
}

TEST_F(SettingsTest, BookletForcesTwoUpDuplex) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    // Booklet overrides the caller's other choices: 4 pages per sheet become 2, private duplex
    // goes from 1 to 2 and the order from 3 to 1. These rules have to win over the copied private
    // part, or the caller's values would come back.
    user.dmPrivate.bBooklet = 1;
    user.dmPrivate.iPagesPerSheet = 4;
    user.dmPrivate.iNupOrder = 3;
    user.dmPrivate.sPrivateDuplex = 1;
    user.dmPrivate.iUiField420 = 0;
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    EXPECT_EQ(dm.dmPrivate.iPagesPerSheet, 2);
    EXPECT_EQ(dm.dmPrivate.sPrivateDuplex, 2);
    EXPECT_EQ(dm.dmPrivate.iNupOrder, 1);
    EXPECT_EQ(dm.dmPrivate.iUiField420, 1);
    EXPECT_NE(dm.dmPublic.dmFields & DM_DUPLEX, 0u);
}

TEST_F(SettingsTest, ShortPublicPartCountsAsNone) {
    DRIVER_DEVMODE user = DefaultUserDevmode();
    // Only the 64 bytes of the device name would fit in this size, so the merge returns 0 and
    // takes no field.
    user.dmPublic.dmSize = 64;
    user.dmPublic.dmDriverExtra = 0;
    EXPECT_EQ(vdra::MergeDevmode(&user.dmPublic, &user), 0);
    DRIVER_DEVMODE dm = MergeOf(&user.dmPublic);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, 1);
}

TEST_F(SettingsTest, OldPrivateLayoutTakesDuplexFromThePublicPart) {
    // A caller's record with the older, shorter private part.
    std::vector<unsigned char> record(220 + vdra::OLD_PRIVATE_DEVMODE_SIZE);
    DRIVER_DEVMODE full = DefaultUserDevmode();
    full.dmPublic.dmDuplex = 3;
    full.dmPublic.dmDriverExtra = vdra::OLD_PRIVATE_DEVMODE_SIZE;
    // Copies just the front of the full record, cutting the private part short. dmDriverExtra was
    // set to the same shorter size, since the merge can tell the layout only from the sizes in the
    // record.
    std::memcpy(record.data(), &full, record.size());
    DRIVER_DEVMODE dst = DefaultUserDevmode();
    // The result is the total size of 4040 bytes, 36 fewer than the full 4076.
    EXPECT_EQ(vdra::MergeDevmode(reinterpret_cast<DEVMODEW*>(record.data()), &dst), 220 + 3820);
    EXPECT_EQ(dst.dmPrivate.sPrivateDuplex, 3);

    // The merged copy of a driver record always has the long layout: the
    // public duplex counts only with FDuplex set.
    DRIVER_DEVMODE dm = DefaultUserDevmode();
    dm.dmPublic.dmDuplex = 2;
    dm.dmPrivate.sPrivateDuplex = 3;
    EXPECT_EQ(vdra::GetDuplexSetting(&dm), 3);
    dm.dmPrivate.FDuplex = 1;
    EXPECT_EQ(vdra::GetDuplexSetting(&dm), 2);
    // FDuplex is cleared again here, so the shorter private size alone makes the public value 2
    // win over the private 3.
    dm.dmPublic.dmDriverExtra = vdra::OLD_PRIVATE_DEVMODE_SIZE;
    dm.dmPrivate.FDuplex = 0;
    EXPECT_EQ(vdra::GetDuplexSetting(&dm), 2);
    EXPECT_EQ(vdra::GetDuplexSetting(nullptr), 1);
}

TEST(FindIniInDependentFiles, MatchesTheFileNameOnly) {
    struct Case {
        std::u16string list;  // NUL-separated, ended by an empty name
        const char16_t* expected;
    };
    // The s suffix keeps the embedded NULs; a plain literal would end at the first one. The search
    // ignores case and accepts the pattern anywhere in the file name, so Y.Ini.bak matches. It
    // passes over a match in a directory name and an entry without a backslash.
    const Case cases[] = {
        {u"C:\\drv\\A.DLL\0C:\\drv\\x.ini\0\0"s, u"C:\\drv\\x.ini"},
        {u"C:\\DRIVERS.INI\\X.DLL\0\0"s, nullptr},
        {u"noslash.ini\0C:\\d\\Y.Ini.bak\0\0"s, u"C:\\d\\Y.Ini.bak"},
        {u"\0"s, nullptr},
    };
    for (const Case& c : cases) {
        const WCHAR* found = vdra::FindIniInDependentFiles(c.list.data(), u".INI");
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(std::u16string(found), c.expected);
        }
    }
}

// Adds a private folder and a job that points to an INI file in it. The process id in the folder
// name keeps test programs that run at the same time apart.
class IniTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("vdra-ini-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The folder goes first and the base fixture last, the reverse of SetUp.
        std::filesystem::remove_all(dir_);
        SettingsTest::TearDown();
    }
    // A job whose driver lists the INI file among its dependent files.
    void UseIni(const std::string& contents) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a device is enabled.
        std::ofstream(dir_ / "vdra.ini") << contents;
        std::string path = (dir_ / "vdra.ini").string();
        std::u16string wide(path.begin(), path.end());
        // The file name is recognised by the backslash before it, so a path with forward slashes
        // would be passed over like the entry without one in the search test.
        for (char16_t& c : wide) {
            if (c == u'/') {
                c = u'\\';
            }
        }
        standin::CloseJob(job_, false);
        config_.hasDriverInfo = true;
        // The separating NUL is built as a string of length one, because a NUL written inside the
        // literal would be lost in the concatenation.
        config_.dependentFiles = u"C:\\drivers\\vdra5a.so" + std::u16string(1, u'\0') + wide;
        job_ = standin::CreateJob(config_);
    }
    std::filesystem::path dir_;
};

TEST_F(IniTest, FDuplexComesFromTheDriverIni) {
    UseIni("[Devmode]\nFDuplex=1\n");
    DHPDEV pdev = Enable(nullptr);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(Merged(pdev).dmPrivate.FDuplex, 1);
}

TEST_F(IniTest, FDuplexIsZeroWithoutTheKeyOrTheFile) {
    // The key counts only in its own section, so the 1 under [Other] leaves FDuplex at 0.
    UseIni("[Other]\nFDuplex=1\n");
    DHPDEV pdev = Enable(nullptr);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(Merged(pdev).dmPrivate.FDuplex, 0);
    // Makes the driver query fail, so the INI file cannot be found. Enable still has to succeed,
    // with FDuplex at 0.
    standin::ArmFault(standin::Fault::GetPrinterDriver, 1, true);
    DHPDEV second = Enable(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Merged(second).dmPrivate.FDuplex, 0);
}

TEST_F(IniTest, UnsignedPrivatePartKeepsTheIniValue) {
    // Section and key are in lower case with blanks round the equals sign, and are still
    // recognised.
    UseIni("[devmode]\nfduplex = 1\n");
    DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPrivate.dwPrivSignature = 0;
    // This 0 must not replace the 1 from the INI file: the INI value belongs to the defaults, and
    // an unsigned private part leaves those alone.
    user.dmPrivate.FDuplex = 0;
    DHPDEV pdev = Enable(&user.dmPublic);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(Merged(pdev).dmPrivate.FDuplex, 1);
}

TEST_F(IniTest, OverlongIniPathIsRefused) {
    // The path has 3 + 1100 + 6 = 1109 characters and matches the search, so its length alone
    // causes the refusal. It must fail with an error and not return a shortened path, which could
    // name a different file.
    std::u16string longName = u"C:\\" + std::u16string(1100, u'a') + u"\\x.ini";
    standin::CloseJob(job_, false);
    config_.hasDriverInfo = true;
    config_.dependentFiles = longName;
    job_ = standin::CreateJob(config_);
    WCHAR path[vdra::MAX_INI_PATH];
    EXPECT_FALSE(vdra::GetDriverIniPath(job_, path));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
