// Settings records through DrvResetPDEV in a running document: a reset to
// settings that would lay the document's sheets out otherwise is refused,
// and the document goes on as it began; one that keeps the layout is taken.
#include <gtest/gtest.h>

#include <vector>

#include "any_settings_job.h"
#include "common/variant.h"
#include "sound_job.h"

namespace {

using vdra::DRIVER_DEVMODE;

class OutsideDevmode : public testsupport::AnySettingsJob {
protected:
    DRIVER_DEVMODE Defaults() const { return testsupport::DefaultUserDevmode(true, vdra::gVariant.iModelOption); }
};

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
