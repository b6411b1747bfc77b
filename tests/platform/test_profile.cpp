// Reading integers from profile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/standin.h"
#include "platform/system.h"
#include "standin_test.h"
#include "temp_dir.h"

namespace {

using standintest::Ascii;
using standintest::StandinTest;
using standintest::TempDir;

// The section comes first so that a byte-order mark sits right before it.
constexpr const char* kProfile =
    "[Paper]\n"
    "; written by hand\n"
    "Size = 42\n"
    "  Tray=  7  \n"
    "hex=0x1F\n"
    "HexUpper=0X2a\n"
    "neg=-5\n"
    "word=abc\n"
    "digits=12abc\n"
    "empty=\n"
    ";Commented=9\n"
    "\n"
    "[Other]\n"
    "Size=99\n";

// One query and its answer. The fallback is signed but the result is unsigned, so a fallback of -1
// is expected back as 4294967295.
struct Lookup {
    std::u16string section;
    std::u16string key;
    INT fallback;
    UINT expected;
};

// One way of writing the same profile text to disk; name becomes the suffix of the test's name.
struct ProfileFile {
    const char* name;
    bool byteOrderMark;
    const char* lineEnd;
};

// Writes kProfile to prefs.ini in the form the parameter asks for, so the same lookups must
// succeed whatever the mark and line ends.
class ProfileTest : public StandinTest, public ::testing::WithParamInterface<ProfileFile> {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        // Binary mode keeps the stream from translating line ends, so the file holds exactly the
        // ones chosen. The stream closes when SetUp returns, before a test reads the file.
        std::ofstream out(dir_.path() / "prefs.ini", std::ios::binary);
        if (GetParam().byteOrderMark) {
            // The UTF-8 mark lands right before "[Paper]"; a reader that took it as text would not
            // find that section.
            out << "\xEF\xBB\xBF";
        }
        for (const char* c = kProfile; *c != '\0'; ++c) {
            if (*c == '\n') {
                out << GetParam().lineEnd;
            } else {
                out << *c;
            }
        }
    }

    // The name as the drivers build it, with '\' between the parts.
    std::u16string Name(const char* leaf) const {
        std::u16string name = (dir_.path() / leaf).u16string();
        std::replace(name.begin(), name.end(), u'/', u'\\');
        return name;
    }

    // Each test has its own fixture object and so its own folder.
    TempDir dir_;
};

TEST_P(ProfileTest, ReadsKeys) {
    const std::u16string file = Name("prefs.ini");
    // A key that is present but not numeric gives 0, not the fallback; the fallback is for a
    // missing key or section. Digits are read up to the first other character, so "12abc" gives
    // 12, and "-5" gives 0. Size stands in both sections to show that a search stays within its
    // own.
    const Lookup lookups[] = {
        {u"Paper", u"Size", 5, 42},
        {u"PAPER", u"sIZE", 5, 42},
        {u"paper", u"TRAY", 5, 7},
        {u"Paper", u"hex", 5, 0x1F},
        {u"Paper", u"hexupper", 5, 0x2A},
        {u"Paper", u"neg", 5, 0},
        {u"Paper", u"word", 5, 0},
        {u"Paper", u"digits", 5, 12},
        {u"Paper", u"empty", 5, 0},
        {u"Paper", u"Commented", 5, 5},
        {u"Paper", u";Commented", 5, 5},
        {u"Paper", u"Missing", 77, 77},
        {u"Paper", u"Missing", -1, static_cast<UINT>(-1)},
        {u"Other", u"Size", 5, 99},
        {u"Other", u"Tray", 5, 5},
        {u"Missing", u"Size", 5, 5},
    };
    for (const Lookup& l : lookups) {
        EXPECT_EQ(GetPrivateProfileIntW(l.section.c_str(), l.key.c_str(), l.fallback, file.c_str()), l.expected)
            << Ascii(l.section) << "/" << Ascii(l.key);
    }
}

TEST_P(ProfileTest, MissingOrUnreadableFileGivesTheDefault) {
    EXPECT_EQ(GetPrivateProfileIntW(u"Paper", u"Size", 5, Name("absent.ini").c_str()), 5u);
    // The file is there and holds 42, so getting 5 proves that the read failed. The second call
    // reads 42, so the failure is not remembered.
    standin::ArmFault(standin::Fault::ProfileRead, 1);
    EXPECT_EQ(GetPrivateProfileIntW(u"Paper", u"Size", 5, Name("prefs.ini").c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Paper", u"Size", 5, Name("prefs.ini").c_str()), 42u);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileTest,
                         ::testing::Values(ProfileFile{"Plain", false, "\n"}, ProfileFile{"MarkedCrLf", true, "\r\n"}),
                         [](const ::testing::TestParamInfo<ProfileFile>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must be unique.
                             return std::string(param.param.name);
                         });

}  // namespace
