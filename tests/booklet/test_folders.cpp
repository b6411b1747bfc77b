// Where the page files go: the folder the store chooses, the probe that
// tells whether a folder takes files, and the private folder each document
// gets inside the chosen one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "booklet_support.h"
#include "common/booklet_store.h"
#include "frame_fixture.h"

namespace {

using namespace booklettest;

// Checks where page files are put, using two scratch folders and replaced environment values in
// place of the system's own. Parameterised cases compare the chosen folder with the expected one,
// and the other tests drive the probe and the making of a store directly. The names tried are
// random, so tests seed the generator, learn or plant the names, and seed it again before the call
// they check. A store under test is kept in info_, where the fixture can discard it even if an
// assertion ends the test early.
constexpr vdra::STORE_SETTINGS kBooklet{vdra::DriverLanguage::Pcl5e, 1, 0, 2, 2};

class FolderTest : public testsupport::FrameTest {
protected:
    void TearDown() override {
        // Also runs when a test made no store or has already discarded it, so the call must cope
        // with both. The scratch folders still exist here, as their destructors run later.
        vdra::DiscardBookletReverseStore(info_);
        FrameTest::TearDown();
    }

    // "{A}" and "{B}" stand for the two scratch folders, "{M}" and "{N}" for
    // folders that do not exist, "{L}" for a value too long to be a folder.
    std::u16string Expand(const std::string& text) const {
        std::string out = text;
        auto replace = [&out](const std::string& key, const std::string& value) {
            // The search resumes after the inserted text, so a path that happens to contain a key
            // is not expanded again and the loop ends.
            for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size())) {
                out.replace(at, key.size(), value);
            }
        };
        replace("{A}", a_.path().string());
        replace("{B}", b_.path().string());
        replace("{M}", a_.path().string() + "\\missing");
        replace("{N}", b_.path().string() + "\\missing");
        replace("{L}", b_.path().string() + "\\" + std::string(300, 'x'));
        return Widen(out);
    }
    void SetVariable(const char16_t* name, const char* value) {
        // Null removes the variable, while an empty string leaves it set with nothing in it; the
        // cases use both.
        if (value == nullptr) {
            standin::UnsetEnvironmentValue(name);
        } else {
            standin::SetEnvironmentValue(name, Expand(value).c_str());
        }
    }
    // The probe names of a seed, in the order the probe tries them.
    static std::vector<std::string> ProbeNames(unsigned seed, int count) {
        // Reseeds the shared generator and leaves it advanced by count draws, so a caller must
        // seed again before the probe runs. Names can repeat; a draw of 10 gives 0A.tmp.
        srand15(seed);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "%02X.tmp", static_cast<unsigned>(rand15()));
            names.push_back(name);
        }
        return names;
    }

    ScratchFolder a_;
    ScratchFolder b_;
    vdra::BOOKLET_REVERSE_INFO* info_ = nullptr;
};

// The scratch paths are unknown when the cases are registered, so the strings hold placeholders
// that the test expands. The name becomes part of the test's name and must keep to letters, digits
// and underscores.
struct FolderCase {
    const char* name;
    const char* allUsers;  // nullptr: the system reports none
    bool userEnvFails;
    const char* temp;  // nullptr: unset
    const char* tmp;
    const char* allUsersProfile;
    const char* userProfile;
    const char* chosen;
};

class FolderChoiceTest : public FolderTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderChoiceTest, TheFirstFolderThatTakesFilesIsChosen) {
    const FolderCase& c = GetParam();
    // For null nothing is set, so the case relies on the base fixture leaving no all-users folder.
    if (c.allUsers != nullptr) {
        standin::SetAllUsersFolder(Expand(c.allUsers).c_str());
    }
    if (c.userEnvFails) {
        standin::ArmFault(standin::Fault::UserEnvModule, 1);
    }
    // Every case sets or removes all four variables, so no leftover value can compete.
    SetVariable(u"TEMP", c.temp);
    SetVariable(u"TMP", c.tmp);
    SetVariable(u"ALLUSERSPROFILE", c.allUsersProfile);
    SetVariable(u"USERPROFILE", c.userProfile);
    WCHAR folder[vdra::STORE_PATH_SIZE] = {};
    vdra::GetBooklet_Reverse_TempDir(folder);
    EXPECT_EQ(Narrow(folder), Narrow(Expand(c.chosen).c_str()));
    EXPECT_EQ(Join(a_.Entries()), "") << "the probe leaves nothing";
    EXPECT_EQ(Join(b_.Entries()), "") << "the probe leaves nothing";
}

// Each case makes the earlier candidates unusable to show which comes next. In the fourth, the
// empty and overlong values are passed over and ALLUSERSPROFILE gives {B}, although {A} in
// USERPROFILE would also do. In the last, neither {M} nor {N} exists and {N} is still returned, so
// a returned folder is no proof that it takes files.
INSTANTIATE_TEST_SUITE_P(
    Candidates, FolderChoiceTest,
    ::testing::Values(
        FolderCase{"all_users_first", "{A}", false, "{B}", "{B}", nullptr, nullptr, "{A}"},
        FolderCase{"temp_loses_its_trailing_backslash", "{M}", false, "{B}\\", nullptr, nullptr, nullptr, "{B}"},
        FolderCase{"temp_when_the_profile_library_fails", "{A}", true, "{B}", nullptr, nullptr, nullptr, "{B}"},
        FolderCase{"empty_and_overlong_values_are_skipped", nullptr, false, "", "{L}", "{B}", "{A}", "{B}"},
        FolderCase{"user_profile_last", nullptr, false, nullptr, "{M}", "{N}", "{A}", "{A}"},
        FolderCase{"none_takes_files_the_last_value_stays", nullptr, false, "{M}", nullptr, nullptr, "{N}", "{N}"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FolderTest, NamesThatExistAreSkippedAndLeftAlone) {
    const std::vector<std::string> taken = ProbeNames(77, 3);
    for (const std::string& name : taken) {
        WriteFile(a_.path() / name, "keep");
    }
    // Rewinds the generator, so the probe first meets the three planted names and has to move on
    // to a free one.
    srand15(77);
    EXPECT_TRUE(vdra::bCanCreateTempFile(a_.Wide().c_str()));
    // A set, because a repeated draw would list one file twice.
    std::set<std::string> expected(taken.begin(), taken.end());
    std::vector<std::string> entries = a_.Entries();
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), expected) << "the free name was removed";
    for (const std::string& name : taken) {
        EXPECT_EQ(ReadFile(a_.path() / name), "keep") << name;
    }
}

// Plants the first 256 names of the seed. The probe must give up within those draws, since going
// further could turn up a free name.
TEST_F(FolderTest, AFolderWhoseProbeNamesAllExistIsRefused) {
    const std::vector<std::string> taken = ProbeNames(5, 256);
    for (const std::string& name : taken) {
        WriteFile(a_.path() / name, "");
    }
    // Counted in the folder rather than taken from the list, as repeated names make fewer files.
    const std::size_t before = a_.Entries().size();
    srand15(5);
    EXPECT_FALSE(vdra::bCanCreateTempFile(a_.Wide().c_str()));
    EXPECT_EQ(a_.Entries().size(), before);
    EXPECT_FALSE(vdra::bCanCreateTempFile(Expand("{M}").c_str())) << "a folder that is not there";
}

TEST_F(FolderTest, EachDocumentGetsAPrivateFolderInsideTheChosenOne) {
    // The trailing backslash must not be doubled: if it were, the part after base would start with
    // a backslash and the check on own would fail.
    standin::SetEnvironmentValue(u"TEMP", Expand("{A}\\").c_str());
    info_ = vdra::CreateBookletReverseStore(kBooklet);
    ASSERT_NE(info_, nullptr);
    const std::string folder = Narrow(info_->folder);
    const std::string base = a_.path().string() + "\\";
    // Searching backwards from position 0 is a starts-with test. It must stop the test on failure,
    // because the substr below relies on it.
    ASSERT_EQ(folder.rfind(base, 0), 0u) << folder;
    const std::string own = folder.substr(base.size());
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(own.find('\\'), std::string::npos) << "one backslash before the document's folder: " << folder;
    EXPECT_EQ(Mode(SystemPath(info_->folder)), 0700u) << "the owner's only";

    const std::string prefix = Narrow(info_->prefix);
    ASSERT_EQ(prefix.rfind(folder + "\\BKT", 0), 0u) << prefix;
    // The 4 skips the backslash and BKT, so a prefix ending in \BKT12 leaves 12.
    const std::string number = prefix.substr(folder.size() + 4);
    // An empty string would pass the digits check that follows.
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << prefix;

    vdra::DiscardBookletReverseStore(info_);
    EXPECT_EQ(Join(a_.Entries()), "") << "the folder goes with the store";
}

TEST_F(FolderTest, AFolderOrPageFileThatAlreadyExistsIsNeverTakenOver) {
    standin::SetAllUsersFolder(a_.Wide().c_str());
    srand15(9);
    info_ = vdra::CreateBookletReverseStore(kBooklet);
    ASSERT_NE(info_, nullptr);
    // Copied before the discard, while the store's fields can still be read.
    const std::filesystem::path first = SystemPath(info_->folder);
    vdra::DiscardBookletReverseStore(info_);
    // Someone else's folder under the name the same seed leads to.
    std::filesystem::create_directory(first);
    // A file inside makes it visible if the folder is later emptied or removed.
    WriteFile(first / "theirs", "theirs");

    // The same seed leads to the planted folder again, so the store has to pick another name.
    srand15(9);
    info_ = vdra::CreateBookletReverseStore(kBooklet);
    ASSERT_NE(info_, nullptr);
    EXPECT_NE(SystemPath(info_->folder), first);

    // A page file planted under the next page's name is neither opened nor
    // truncated; the page fails instead.
    const std::filesystem::path planted = SystemPath(info_->prefix).string() + "1.txt";
    WriteFile(planted, "planted");
    const BYTE bytes[] = {'x'};
    EXPECT_FALSE(vdra::StoreBookletReverseData(info_, vdra::BOOKLET_REVERSE_START_PAGE, bytes, 1));
    EXPECT_EQ(ReadFile(planted), "planted");
    vdra::DiscardBookletReverseStore(info_);

    // Only the planted folder and its file may remain, so the discard must also clear the store's
    // own folder with the planted page file in it. Entries are sorted, which puts the folder
    // before its content.
    EXPECT_EQ(Join(a_.Entries()), first.filename().string() + " " + (first.filename() / "theirs").string());
    EXPECT_EQ(ReadFile(first / "theirs"), "theirs");
}

TEST_F(FolderTest, WithoutAFolderThatTakesFilesNoStoreIsMade) {
    // The cast gives both list items the same type; a bare nullptr would not let the list's type
    // be deduced.
    for (const char* last : {static_cast<const char*>(nullptr), "{M}"}) {
        for (const char16_t* name : {u"TEMP", u"TMP", u"ALLUSERSPROFILE", u"USERPROFILE"}) {
            standin::UnsetEnvironmentValue(name);
        }
        // With {M} a path is still set but leads nowhere, so making the store must fail even
        // though a candidate exists.
        SetVariable(u"USERPROFILE", last);
        info_ = vdra::CreateBookletReverseStore(kBooklet);
        EXPECT_EQ(info_, nullptr) << (last != nullptr ? "a missing folder" : "no folder at all");
        if (info_ != nullptr) {
            // A store made by mistake is reported and discarded at once, so that the next pass
            // does not overwrite the only pointer to it.
            ADD_FAILURE() << "store made in " << Narrow(info_->folder);
            vdra::DiscardBookletReverseStore(info_);
        }
    }
}

}  // namespace
