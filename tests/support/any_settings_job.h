// Runs one three-page document of blank pages per settings record, each on
// a spooler job and a PDEV of its own, with an all-users folder of the
// test's own for the page store.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "booklet_support.h"
#include "common/pdev_core.h"
#include "frame_fixture.h"
#include "random_settings.h"

namespace testsupport {

class AnySettingsJob : public FrameTest {
protected:
    // Refused: DrvStartDoc said no. Abandoned: a page call said no, and the
    // document was ended as the engine ends an abandoned one. NoArea: the
    // settings leave the page no printable area, so there is no surface to
    // print on.
    enum class Outcome { Printed, Refused, Abandoned, NoArea };

    void SetUp() override {
        FrameTest::SetUp();
        standin::SetAllUsersFolder(allUsers_.Wide().c_str());
    }
    void TearDown() override {
        FrameTest::TearDown();
        EXPECT_EQ(booklettest::Join(allUsers_.Entries()), "") << "page files or folders left behind";
    }

    // A document may be refused only at its start, and only for a watermark,
    // which is not drawn. A failed page call abandons the document; whether
    // the settings explain it is the test's to say.
    Outcome Print(const vdra::DRIVER_DEVMODE& user, std::vector<BYTE>& bytes) {
        user_ = user;
        return PrintRecord(&user_.dmPublic, bytes);
    }

    // As Print, for a record handed over as the caller laid it out.
    Outcome PrintRecord(const DEVMODEW* record, std::vector<BYTE>& bytes) {
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        DHPDEV dhpdev = Enable(record);
        if (dhpdev == nullptr) {
            ADD_FAILURE() << "the settings were refused";
            return Outcome::Refused;
        }
        settingsAtEnable_ = vdra::CoreOf(dhpdev)->dm;
        HSURF hsurf = DrvEnableSurface(dhpdev);
        SURFOBJ* pso = standin::SurfaceObject(hsurf);
        Outcome outcome = StartDocument(dhpdev, hsurf);
        if (outcome == Outcome::Printed) {
            for (int page = 1; page <= 3 && outcome == Outcome::Printed; ++page) {
                outcome = PrintPage(pso);
            }
            if (outcome == Outcome::Abandoned) {
                DrvEndDoc(pso, ED_ABORTDOC);
            } else {
                EXPECT_TRUE(DrvEndDoc(pso, 0));
            }
        }
        settingsUsed_ = vdra::CoreOf(dhpdev)->dm;
        DrvDisableSurface(dhpdev);
        Disable(dhpdev);
        bytes = standin::JobBytes(job_);
        return outcome;
    }

    // One document over a PDEV for each record, one page on each: between
    // them the engine's reset, as for a ResetDC in the middle of a job (the
    // next PDEV enabled, the running document handed over, the old PDEV
    // gone, the document started again as its continuation). A reset is
    // refused exactly when the document runs and the next settings lay its
    // sheets out otherwise; the engine then keeps the old PDEV, and the
    // page goes there. Refusals of the document are judged as in Print;
    // settingsUsed_ is of the PDEV the document ended on.
    Outcome PrintAcrossResets(const std::vector<const DEVMODEW*>& records, std::vector<BYTE>& bytes) {
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(config_);
        Outcome outcome = Outcome::Printed;
        DHPDEV current = nullptr;
        SURFOBJ* pso = nullptr;
        resetsRefused_ = 0;
        for (std::size_t i = 0; i < records.size() && outcome == Outcome::Printed; ++i) {
            DHPDEV next = Enable(records[i]);
            if (next == nullptr) {
                ADD_FAILURE() << "the settings of PDEV " << i << " were refused";
                outcome = i == 0 ? Outcome::Refused : Outcome::Abandoned;
                break;
            }
            if (current != nullptr) {
                const bool relaid = LaysSheetsOutOtherwise(current, next);
                const bool reset = DrvResetPDEV(current, next) != FALSE;
                EXPECT_EQ(reset, !relaid) << "reset to PDEV " << i;
                if (!reset) {
                    ++resetsRefused_;
                    Disable(next);
                    outcome = PrintPage(pso);
                    continue;
                }
            }
            HSURF hsurf = DrvEnableSurface(next);
            if (current != nullptr) {
                DrvDisableSurface(current);
                Disable(current);
            }
            current = next;
            pso = standin::SurfaceObject(hsurf);
            // Without a surface the engine's reset fails, and the document
            // the new PDEV took over goes with it.
            outcome = StartDocument(current, hsurf);
            if (outcome == Outcome::Printed) {
                outcome = PrintPage(pso);
            } else if (outcome == Outcome::Refused && i != 0) {
                DrvEndDoc(pso, ED_ABORTDOC);  // the engine aborts the running document
            }
        }
        if (outcome == Outcome::Abandoned && pso != nullptr) {
            DrvEndDoc(pso, ED_ABORTDOC);
        } else if (outcome == Outcome::Printed) {
            EXPECT_TRUE(DrvEndDoc(pso, 0));
        }
        if (current != nullptr) {
            settingsUsed_ = vdra::CoreOf(current)->dm;
            DrvDisableSurface(current);
            Disable(current);
        }
        bytes = standin::JobBytes(job_);
        return outcome;
    }

    // Starts the document on a PDEV's surface, or its continuation after a
    // reset: Printed when it started, else why not. Without a surface the
    // page must have no area; a refused start needs a watermark.
    static Outcome StartDocument(DHPDEV dhpdev, HSURF hsurf) {
        std::u16string name = u"any";
        if (hsurf == nullptr) {
            EXPECT_TRUE(HasNoArea(dhpdev)) << "no surface for a page with an area";
            return Outcome::NoArea;
        }
        if (!DrvStartDoc(standin::SurfaceObject(hsurf), name.data(), 1)) {
            EXPECT_NE(vdra::CoreOf(dhpdev)->dm.dmPrivate.bWatermark, 0) << "refused without a watermark";
            return Outcome::Refused;
        }
        return Outcome::Printed;
    }

    static Outcome PrintPage(SURFOBJ* pso) {
        return DrvStartPage(pso) && DrvSendPage(pso) ? Outcome::Printed : Outcome::Abandoned;
    }

    // Whether the next settings would lay out the sheets of the document
    // running on a PDEV otherwise: pages per sheet, booklet order, or the
    // order of the pages on an N-up sheet.
    static bool LaysSheetsOutOtherwise(DHPDEV running, DHPDEV next) {
        if (vdra::CoreOf(running)->iPageCount == 0) {
            return false;
        }
        const vdra::PRIVATE_DEVMODE& a = vdra::CoreOf(running)->dm.dmPrivate;
        const vdra::PRIVATE_DEVMODE& b = vdra::CoreOf(next)->dm.dmPrivate;
        const bool booklet = a.bBooklet != 0;
        return a.iPagesPerSheet != b.iPagesPerSheet || booklet != (b.bBooklet != 0) ||
               (a.iPagesPerSheet != 1 && !booklet && a.iNupOrder != b.iNupOrder);
    }

    static bool HasNoArea(DHPDEV dhpdev) {
        const vdra::PDEV_CORE* core = vdra::CoreOf(dhpdev);
        return core->ulHorzRes == 0 || core->ulVertRes == 0;
    }

    // Whether an outcome is one the settings explain: a refusal only for a
    // watermark (Print and PrintAcrossResets check that themselves), a
    // document abandoned only for a pages-per-sheet value outside
    // drawnLayouts.
    static bool AbandonedForItsLayout(const vdra::DRIVER_DEVMODE& used, std::initializer_list<LONG> drawnLayouts) {
        const LONG perSheet = used.dmPrivate.iPagesPerSheet;
        return std::find(drawnLayouts.begin(), drawnLayouts.end(), perSheet) == drawnLayouts.end();
    }

    // Prints random records from the seed; check(bytes) reads each printed
    // job back. Only a pages-per-sheet value outside drawnLayouts may stop a
    // document, and most records must print.
    template <typename Check>
    void PrintRandomRecords(std::uint32_t seed, std::initializer_list<LONG> drawnLayouts, Check check) {
        RandomSettings settings(seed);
        int printed = 0;
        int abandoned = 0;
        for (int record = 0; record < 400; ++record) {
            const vdra::DRIVER_DEVMODE user = settings.Next();
            SCOPED_TRACE("record " + std::to_string(record) + ":" + RandomSettings::Changes(user));
            std::vector<BYTE> bytes;
            const Outcome outcome = Print(user, bytes);
            if (outcome == Outcome::Abandoned) {
                EXPECT_TRUE(AbandonedForItsLayout(settingsUsed_, drawnLayouts))
                    << settingsUsed_.dmPrivate.iPagesPerSheet << " pages per sheet";
                ++abandoned;
            } else if (outcome == Outcome::Printed) {
                ++printed;
                check(bytes);
            }
            if (HasFailure()) {
                return;
            }
        }
        EXPECT_GT(printed, 300) << "too few records printed to say much (" << abandoned << " abandoned)";
    }

    vdra::DRIVER_DEVMODE user_{};
    // The PDEV's own settings after the merge, of the last document: as the
    // enable left them, and as the document left them.
    vdra::DRIVER_DEVMODE settingsAtEnable_{};
    vdra::DRIVER_DEVMODE settingsUsed_{};
    // The resets of the last PrintAcrossResets that were refused.
    int resetsRefused_ = 0;
    booklettest::ScratchFolder allUsers_;
};

}  // namespace testsupport
