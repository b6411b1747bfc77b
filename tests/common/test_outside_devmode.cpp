// Settings records as raw bytes through DrvEnablePDEV and DrvResetPDEV: the
// driver reads no further than a record claims, takes from it what its sizes
// say (a record with nothing usable leaves the defaults), never refuses the
// enable, and prints a sound job with what it took, also when a document
// goes through a reset to such a record and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "any_settings_job.h"
#include "common/variant.h"
#include "random_settings.h"
#include "raw_devmode.h"
#include "sound_job.h"

namespace {

using testsupport::RawDevmode;
using vdra::DRIVER_DEVMODE;

constexpr std::initializer_list<LONG> kDrawnLayouts = {1, 2, 4, 8};

class OutsideDevmode : public testsupport::AnySettingsJob {
protected:
    DRIVER_DEVMODE Defaults() const { return testsupport::DefaultUserDevmode(true, vdra::gVariant.iModelOption); }

    DRIVER_DEVMODE MergedFrom(const DEVMODEW* record) {
        DHPDEV pdev = Enable(record);
        EXPECT_NE(pdev, nullptr) << "the enable refused the record";
        if (pdev == nullptr) {
            return DRIVER_DEVMODE{};
        }
        DRIVER_DEVMODE dm = vdra::CoreOf(pdev)->dm;
        Disable(pdev);
        return dm;
    }

    // The driver's settings from raw are those of the well-formed record
    // holding what raw's sizes let it take, or the defaults when they let it
    // take nothing; the record's own sizes and versions never stay.
    void ExpectMergedAsItsSizesSay(const RawDevmode& raw, const DRIVER_DEVMODE& got) {
        const DRIVER_DEVMODE usable = testsupport::UsableContent(raw, Defaults());
        const DRIVER_DEVMODE expected = MergedFrom(testsupport::NothingUsable(raw) ? nullptr : &usable.dmPublic);
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0)
            << "got" << testsupport::RandomSettings::Differences(got, expected);
        EXPECT_EQ(got.dmPublic.dmSize, sizeof(DEVMODEW));
        EXPECT_EQ(got.dmPublic.dmDriverExtra, vdra::PRIVATE_DEVMODE_SIZE);
        EXPECT_EQ(got.dmPublic.dmSpecVersion, Defaults().dmPublic.dmSpecVersion);
        EXPECT_EQ(got.dmPublic.dmDriverVersion, Defaults().dmPublic.dmDriverVersion);
    }

    // Prints count raw records from the seed, each by print(raw, bytes): a
    // printed job must be sound, an abandoned one is explained by its
    // layout, and most must print.
    template <typename PrintOne>
    void PrintRawRecords(std::uint32_t seed, int count, PrintOne print) {
        testsupport::RawDevmodes records(seed, vdra::gVariant.iModelOption);
        int printed = 0;
        for (int i = 0; i < count; ++i) {
            const RawDevmode raw = records.Next();
            SCOPED_TRACE("record " + std::to_string(i) + ": " + raw.made);
            std::vector<BYTE> bytes;
            const Outcome outcome = print(raw, bytes);
            if (outcome == Outcome::Printed) {
                ++printed;
                testsupport::ExpectSoundJob(bytes);
            } else if (outcome == Outcome::Abandoned) {
                EXPECT_TRUE(AbandonedForItsLayout(settingsUsed_, kDrawnLayouts))
                    << settingsUsed_.dmPrivate.iPagesPerSheet << " pages per sheet";
            }
            if (HasFailure()) {
                return;
            }
        }
        EXPECT_GT(printed, count * 3 / 4) << "too few records printed to say much";
    }
};

TEST_F(OutsideDevmode, RawRecordsAreTakenAsTheirSizesSayAndPrintSoundJobs) {
    PrintRawRecords(0xDE70, 200, [this](const RawDevmode& raw, std::vector<BYTE>& bytes) {
        const Outcome outcome = PrintRecord(raw.Record(), bytes);
        ExpectMergedAsItsSizesSay(raw, settingsAtEnable_);
        return outcome;
    });
}

TEST_F(OutsideDevmode, ADocumentGoesThroughAResetToARawRecordAndBack) {
    const DRIVER_DEVMODE sound = Defaults();
    PrintRawRecords(0x2E5E, 100, [&](const RawDevmode& raw, std::vector<BYTE>& bytes) {
        return PrintAcrossResets({&sound.dmPublic, raw.Record(), &sound.dmPublic}, bytes);
    });
}

// Resets in a running document to settings of another sheet layout were
// taken: the PCL XL driver then wrote the page after one outside any page
// (no BeginPage, as if the sheet were still open) or closed a sheet it never
// began, and the PCL5e driver failed the page when booklet order came in
// without its page store. Such a reset is refused now and the document goes
// on as it began; one that keeps the layout is taken as before.
struct SheetLayout {
    LONG pagesPerSheet;
    LONG nupOrder;
    LONG booklet;
    SHORT orientation;
};

struct PinnedReset {
    const char* name;
    SheetLayout running;
    SheetLayout next;
    bool taken;
};

void PrintTo(const PinnedReset& r, std::ostream* os) { *os << r.name; }

constexpr PinnedReset kPinnedResets[] = {
    {"1-up to 2-up", {1, 1, 0, 1}, {2, 1, 0, 1}, false},
    {"2-up to 1-up", {2, 1, 0, 1}, {1, 1, 0, 1}, false},
    {"4-up to 8-up", {4, 1, 0, 2}, {8, 1, 0, 2}, false},
    {"plain to booklet", {1, 1, 0, 1}, {2, 1, 1, 1}, false},
    {"booklet to 2-up", {2, 1, 1, 1}, {2, 1, 0, 1}, false},
    {"2-up in another order", {2, 1, 0, 1}, {2, 2, 0, 1}, false},
    {"1-up to landscape", {1, 1, 0, 1}, {1, 1, 0, 2}, true},
    {"1-up in another order", {1, 1, 0, 1}, {1, 3, 0, 1}, true},
    {"2-up to landscape", {2, 1, 0, 1}, {2, 1, 0, 2}, true},
    {"booklet to landscape", {2, 1, 1, 1}, {2, 1, 1, 2}, true},
};

class PinnedResets : public OutsideDevmode, public ::testing::WithParamInterface<PinnedReset> {
protected:
    DRIVER_DEVMODE With(const SheetLayout& layout) const {
        DRIVER_DEVMODE dm = Defaults();
        dm.dmPrivate.iPagesPerSheet = layout.pagesPerSheet;
        dm.dmPrivate.iNupOrder = layout.nupOrder;
        dm.dmPrivate.bBooklet = layout.booklet;
        dm.dmPublic.dmOrientation = layout.orientation;
        return dm;
    }
};

TEST_P(PinnedResets, ARunningDocumentKeepsItsSheetLayout) {
    const PinnedReset& r = GetParam();
    const DRIVER_DEVMODE running = With(r.running);
    const DRIVER_DEVMODE next = With(r.next);
    std::vector<BYTE> bytes;
    ASSERT_EQ(PrintAcrossResets({&running.dmPublic, &next.dmPublic, &running.dmPublic}, bytes), Outcome::Printed);
    // Back to the first settings is a reset to the running layout again.
    EXPECT_EQ(resetsRefused_, r.taken ? 0 : 1);
    testsupport::ExpectSoundJob(bytes);
}

INSTANTIATE_TEST_SUITE_P(Faults, PinnedResets, ::testing::ValuesIn(kPinnedResets));

}  // namespace
