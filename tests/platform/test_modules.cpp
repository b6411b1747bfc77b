// The module registry: names, resources and references.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/engine.h"
#include "platform/module_image.h"
#include "platform/standin.h"
#include "platform/system.h"
#include "standin_test.h"

namespace {

using standintest::StandinTest;

// This is the numeric resource type that most lookups use, and the default type of Find.
constexpr ULONG kMetrics = 258;
// The three resources differ in length (5, 3 and 1 bytes) as well as in content, so a lookup that
// returns the wrong entry shows up in either check.
constexpr unsigned char kFirst[] = {1, 2, 3, 4, 5};
constexpr unsigned char kSecond[] = {9, 8, 7};
constexpr unsigned char kOtherType[] = {42};

// Each entry starts with its type, then its name. Name 1 exists under both types and name 2 only
// under kMetrics, so a lookup must match the pair.
constexpr standin::ResourceEntry kEntries[] = {
    {kMetrics, 1, 1033, kFirst, sizeof(kFirst)},
    {kMetrics, 2, 1033, kSecond, sizeof(kSecond)},
    {10, 1, 1033, kOtherType, sizeof(kOtherType)},
};

// Gives every test a registered module "vdratest" holding the entries above.
class ModuleTest : public StandinTest {
protected:
    // The module is added after the base set-up and removed before the base tear-down, so it
    // exists only inside the base fixture's span.
    void SetUp() override {
        StandinTest::SetUp();
        standin::RegisterModule(u"vdratest", kEntries, std::size(kEntries));
    }
    void TearDown() override {
        standin::UnregisterModule(u"vdratest");
        StandinTest::TearDown();
    }

    // Tests compare this count with an earlier reading and do not rely on its absolute value.
    long Refs() const { return standin::LiveCount(standin::Account::ModuleRefs); }
};

// Name comes before type, as in FindResourceW, which is the reverse of the order in kEntries.
// MAKEINTRESOURCEW packs the number into the pointer argument, so no string is passed.
HRSRC Find(HMODULE module, ULONG name, ULONG type = kMetrics) {
    return FindResourceW(module, MAKEINTRESOURCEW(name), MAKEINTRESOURCEW(type));
}

TEST_F(ModuleTest, LoadsByNameWithoutRegardToCaseOrSuffix) {
    const HMODULE registered = standin::FindModule(u"vdratest");
    ASSERT_NE(registered, nullptr);
    const long start = Refs();
    long taken = 0;
    for (const char16_t* name : {u"vdratest", u"vdratest.dll", u"VDRATEST.DLL", u"VdraTest.Dll"}) {
        HMODULE module = LoadLibraryW(name);
        EXPECT_EQ(module, registered) << standintest::Ascii(name);
        // Only loads that succeeded are counted, so the release loop gives back exactly what was
        // taken.
        if (module != nullptr) {
            ++taken;
        }
        // Loading a module that is already loaded still takes a reference: after the fourth name
        // the count is start + 4.
        EXPECT_EQ(Refs(), start + taken);
    }
    for (long i = 0; i < taken; ++i) {
        // The drivers release with either call.
        EXPECT_EQ(i % 2 == 0 ? FreeLibrary(registered) : EngFreeModule(registered), TRUE);
    }
    EXPECT_EQ(Refs(), start);
}

TEST_F(ModuleTest, UnknownNamesLoadNothing) {
    const long start = Refs();
    // The near misses are one character too long, one too short, a different suffix and a doubled
    // one. Just one ".dll" may be dropped, so "vdratest.dll.dll" does not match.
    for (const char16_t* name : {u"vdratest2", u"vdrates", u"vdratest.so", u"", u"vdratest.dll.dll"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
    EXPECT_EQ(Refs(), start);
}

TEST_F(ModuleTest, FindsAndLoadsResources) {
    HMODULE module = LoadLibraryW(u"vdratest");
    ASSERT_NE(module, nullptr);
    struct Case {
        ULONG type;
        ULONG name;
        const unsigned char* data;
        DWORD size;
    };
    for (Case c : {Case{kMetrics, 1, kFirst, sizeof(kFirst)}, Case{kMetrics, 2, kSecond, sizeof(kSecond)},
                   Case{10, 1, kOtherType, sizeof(kOtherType)}}) {
        HRSRC found = Find(module, c.name, c.type);
        ASSERT_NE(found, nullptr) << "type " << c.type << " name " << c.name;
        HGLOBAL bytes = LoadResource(module, found);
        ASSERT_NE(bytes, nullptr);
        // The size is asserted before the comparison, so that memcmp never reads past a shorter
        // resource.
        ASSERT_EQ(SizeofResource(module, found), c.size);
        EXPECT_EQ(std::memcmp(bytes, c.data, c.size), 0);
    }
    // Three ways to miss: an unknown name, an unknown type, and a name that exists only under
    // another type.
    EXPECT_EQ(Find(module, 3), nullptr);
    EXPECT_EQ(Find(module, 1, 259), nullptr);
    EXPECT_EQ(Find(module, 2, 10), nullptr);
    EXPECT_EQ(GetProcAddress(module, "GetAllUsersProfileDirectoryW"), nullptr);
    EXPECT_EQ(FreeLibrary(module), TRUE);
}

TEST_F(ModuleTest, MissingResourceAndFaults) {
    HMODULE module = LoadLibraryW(u"vdratest");
    ASSERT_NE(module, nullptr);

    // The entry is hidden by type and name, and the module name is matched without regard to case
    // or suffix here too. Its neighbour stays visible, and passing false brings it back.
    standin::SetResourceMissing(u"VDRATEST.dll", kMetrics, 2, true);
    EXPECT_EQ(Find(module, 2), nullptr);
    EXPECT_NE(Find(module, 1), nullptr);
    standin::SetResourceMissing(u"vdratest", kMetrics, 2, false);
    EXPECT_NE(Find(module, 2), nullptr);

    // The count starts at arming, so the lookups above do not use it up: the first call below
    // passes, the second fails and the third passes again.
    standin::ArmFault(standin::Fault::FindResource, 2);
    EXPECT_NE(Find(module, 1), nullptr);
    EXPECT_EQ(Find(module, 1), nullptr);
    EXPECT_NE(Find(module, 1), nullptr);

    HRSRC found = Find(module, 1);
    ASSERT_NE(found, nullptr);
    // The same handle fails once and then loads, so the fault spoils the call and not the
    // resource.
    standin::ArmFault(standin::Fault::LoadResource, 1);
    EXPECT_EQ(LoadResource(module, found), nullptr);
    EXPECT_NE(LoadResource(module, found), nullptr);

    // This already includes the reference held by module, which stays loaded while the faulted
    // load is tried.
    const long start = Refs();
    standin::ArmFault(standin::Fault::LoadLibrary, 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"vdratest"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(Refs(), start) << "a failed load took a reference";
    HMODULE again = LoadLibraryW(u"vdratest");
    EXPECT_EQ(again, module);
    EXPECT_EQ(FreeLibrary(again), TRUE);

    EXPECT_EQ(FreeLibrary(module), TRUE);
}

TEST_F(ModuleTest, ReleasesOnlyWhatWasTaken) {
    int notAModule = 0;
    // The address of a local variable can never be a registered module, and both release calls
    // must refuse it.
    EXPECT_EQ(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)), FALSE);
    EXPECT_EQ(EngFreeModule(&notAModule), FALSE);

    HMODULE module = LoadLibraryW(u"vdratest");
    ASSERT_NE(module, nullptr);
    // Read after the load, so it includes the one reference this test holds; the first release
    // brings it to start - 1 and the refused one leaves it there.
    const long start = Refs();
    EXPECT_EQ(EngFreeModule(module), TRUE);
    EXPECT_EQ(Refs(), start - 1);
    // A registered module whose references are all released takes no more releases.
    EXPECT_EQ(FreeLibrary(module), FALSE);
    EXPECT_EQ(Refs(), start - 1);
}

TEST_F(ModuleTest, UnregisteredModuleIsGone) {
    standin::UnregisterModule(u"VDRATEST.DLL");
    EXPECT_EQ(standin::FindModule(u"vdratest"), nullptr);
    EXPECT_EQ(LoadLibraryW(u"vdratest"), nullptr);
    // Registering again brings it back for the fixture's own removal.
    standin::RegisterModule(u"vdratest", kEntries, std::size(kEntries));
    EXPECT_NE(standin::FindModule(u"vdratest.dll"), nullptr);
}

}  // namespace
