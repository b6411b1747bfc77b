// The PJL job header over its settings.
#include <gtest/gtest.h>

#include <functional>

#include "common/pjl_header.h"
#include "pcl5e/pcl_write.h"
#include "pcl5e_fixture.h"

namespace {

using testsupport::DefaultUserDevmode;

// One set of settings with the text the header must and must not contain. A present entry that
// spans several lines also proves that nothing is written between them.
struct HeaderCase {
    const char* name;
    std::function<void(vdra::DRIVER_DEVMODE&)> set;
    std::vector<std::string> present;  // each a run of whole lines, in order within itself
    std::vector<std::string> absent;
};

class PjlHeader : public testsupport::Pcl5eJobTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(PjlHeader, WritesTheLinesOfItsSettings) {
    const HeaderCase& c = GetParam();
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    // The settings are applied before Open, so they pass through the driver's own merging and
    // checking of the devmode.
    c.set(user);
    vdra::pcl5e::PDEV* pdev = Open(user);
    ASSERT_NE(pdev, nullptr);
    EXPECT_TRUE(vdra::SendPJLCommands(pdev));
    // SendPJLCommands only fills the output buffer; without the flush Output would not show the
    // header.
    vdra::pcl5e::FlushOutput(pdev);
    std::string out = Output();
    for (const std::string& text : c.present) {
        EXPECT_NE(out.find(text), std::string::npos) << c.name << ": " << text << "\n" << out;
    }
    for (const std::string& text : c.absent) {
        EXPECT_EQ(out.find(text), std::string::npos) << c.name << ": " << text << "\n" << out;
    }
    // The header marks itself as sent in the device's devmode.
    EXPECT_EQ(pdev->dm.dmPrivate.bPJLSent, 1);
}

void Duplex(vdra::DRIVER_DEVMODE& dm, SHORT mode) { dm.dmPrivate.sPrivateDuplex = mode; }

// Long-edge duplex with a binding side, pages per sheet and orientation.
std::function<void(vdra::DRIVER_DEVMODE&)> Bound(LONG side, LONG perSheet, SHORT orientation) {
    // Captures by value because the function is stored in the parameter list and runs long after
    // Bound has returned.
    return [=](vdra::DRIVER_DEVMODE& dm) {
        Duplex(dm, 2);
        dm.dmPrivate.iBindingSide = side;
        dm.dmPrivate.iPagesPerSheet = perSheet;
        dm.dmPublic.dmOrientation = orientation;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PjlHeader,
    ::testing::Values(
        HeaderCase{"simplex, nothing to finish",
                   [](auto&) {},
                   {"@PJL SET DUPLEX = OFF\r\n@PJL SET FINISH = NONE\r\n"},
                   {"BINDING", "GUTTER"}},
        HeaderCase{"simplex with a staple",
                   [](auto& dm) { dm.dmPrivate.iStaple = 1; },
                   {"@PJL SET BINDING = LONGEDGE\r\n@PJL SET FRONTGUTTER = 0\r\n@PJL SET FINISH = STAPLE\r\n"
                    "@PJL SET STAPLE = -1\r\n"},
                   {"BACKGUTTER"}},
        HeaderCase{"long-edge duplex with gutters in inches",
                   [](auto& dm) {
                       Duplex(dm, 2);
                       dm.dmPrivate.iBindingSide = 0;
                       dm.dmPrivate.fFrontGutter = 0.5f;
                       dm.dmPrivate.fBackGutter = 1.18f;
                   },
                   {"@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = SHORTEDGE\r\n@PJL SET FRONTGUTTER = 300\r\n"
                    "@PJL SET BACKGUTTER = 707\r\n@PJL SET FINISH = NONE\r\n"},
                   {}},
        HeaderCase{"gutter in millimetres on binding side 2",
                   [](auto& dm) {
                       Duplex(dm, 3);
                       dm.dmPrivate.iGutterUnit = 2;
                       dm.dmPrivate.iBindingSide = 2;
                       dm.dmPrivate.fFrontGutter = 10.7f;
                   },
                   {"@PJL SET FRONTGUTTER = -246\r\n@PJL SET BACKGUTTER = 0\r\n"},
                   {}},
        HeaderCase{"staple 2 on side 1 writes no staple line",
                   [](auto& dm) {
                       dm.dmPrivate.iStaple = 2;
                       dm.dmPrivate.iBindingSide = 1;
                   },
                   {"@PJL SET FINISH = STAPLE\r\n@PJL SET ECONOMODE"},
                   {"@PJL SET STAPLE"}},
        HeaderCase{"staple and punch",
                   [](auto& dm) {
                       dm.dmPrivate.iStaple = 16;
                       dm.dmPrivate.iBindingSide = 2;
                       dm.dmPrivate.iPunch = 8;
                   },
                   {"@PJL SET FINISH = BOTH\r\n@PJL SET STAPLE = 2\r\n@PJL SET PUNCH = 3\r\n"},
                   {}},
        HeaderCase{"binding side out of range writes no staple line",
                   [](auto& dm) {
                       dm.dmPrivate.iStaple = 1;
                       dm.dmPrivate.iBindingSide = 7;
                   },
                   {"@PJL SET FINISH = STAPLE\r\n"},
                   {"@PJL SET STAPLE ="}},
        HeaderCase{"toner saving, optional bin, tray 2, transparency, 300 dpi",
                   [](auto& dm) {
                       dm.dmPrivate.iEconoMode = 1;
                       dm.dmPrivate.iOutputBin = 1317;
                       dm.dmPrivate.iInputTray = 3;
                       dm.dmPrivate.iMediaType = 2;
                       dm.dmPublic.dmPrintQuality = 300;
                   },
                   {"@PJL SET ECONOMODE = ON\r\n@PJL SET OUTBIN = OPTIONALOUTBIN1\r\n@PJL SET PAPER = LETTER\r\n"
                    "@PJL SET RESOLUTION = 300\r\n@PJL SET INTRAY =TRAY2\r\n@PJL SET COPIES = 1\r\n"
                    "@PJL SET MEDIATYPE = TRANSPARENCY\r\n"},
                   {}},
        HeaderCase{"values out of range fall to their defaults",
                   [](auto& dm) {
                       dm.dmPrivate.iInputTray = 9;
                       dm.dmPrivate.iMediaType = -1;
                       dm.dmPublic.dmPaperSize = 256;
                   },
                   {"@PJL SET PAPER = LETTER\r\n", "@PJL SET INTRAY =AUTO\r\n", "@PJL SET MEDIATYPE = PLAIN\r\n"},
                   {}},
        HeaderCase{"five collated copies",
                   [](auto& dm) {
                       dm.dmPublic.dmCopies = 5;
                       dm.dmPrivate.bCollate = 1;
                   },
                   {"@PJL SET QTY = 5\r\n"},
                   {"COPIES"}},
        HeaderCase{"shifted stacking",
                   [](auto& dm) {
                       dm.dmPrivate.iStackingMode = 1;
                       dm.dmPrivate.bShift = 1;
                   },
                   {"@PJL SET SHIFT = ON\r\n@PJL SET CRISSCROSS = OFF\r\n"},
                   {}},
        HeaderCase{"criss-cross stacking",
                   [](auto& dm) { dm.dmPrivate.bCrissCross = 1; },
                   {"@PJL SET CRISSCROSS = ON\r\n@PJL SET SHIFT = OFF\r\n"},
                   {"DENSITYBIAS"}},
        HeaderCase{"custom paper in landscape exchanges length and width",
                   [](auto& dm) {
                       dm.dmPublic.dmPaperSize = 261;
                       dm.dmPublic.dmOrientation = 2;
                       dm.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 210.0f, 297.0f, 2};
                   },
                   {"@PJL SET PAPER = CUSTOM\r\n@PJL SET PAPERLENGTH = 8419\r\n@PJL SET PAPERWIDTH = 5953\r\n"},
                   {}},
        HeaderCase{"custom paper in portrait",
                   [](auto& dm) {
                       dm.dmPublic.dmPaperSize = 261;
                       dm.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 210.0f, 297.0f, 2};
                   },
                   {"@PJL SET PAPER = CUSTOM\r\n@PJL SET PAPERLENGTH = 8419\r\n@PJL SET PAPERWIDTH = 5953\r\n"},
                   {}},
        // The binding edge of every other combination.
        HeaderCase{"binding side 0, 1-up portrait", Bound(0, 1, 1), {"@PJL SET BINDING = SHORTEDGE\r\n"}, {}},
        HeaderCase{"binding side 0, 4-up landscape", Bound(0, 4, 2), {"@PJL SET BINDING = LONGEDGE\r\n"}, {}},
        HeaderCase{"binding side 0, 2-up portrait", Bound(0, 2, 1), {"@PJL SET BINDING = LONGEDGE\r\n"}, {}},
        HeaderCase{"binding side 0, 2-up landscape", Bound(0, 2, 2), {"@PJL SET BINDING = SHORTEDGE\r\n"}, {}},
        HeaderCase{"binding side 1, 1-up portrait", Bound(1, 1, 1), {"@PJL SET BINDING = LONGEDGE\r\n"}, {}},
        HeaderCase{"binding side 2, 4-up landscape", Bound(2, 4, 2), {"@PJL SET BINDING = SHORTEDGE\r\n"}, {}},
        HeaderCase{"binding side 1, 8-up portrait", Bound(1, 8, 1), {"@PJL SET BINDING = SHORTEDGE\r\n"}, {}},
        HeaderCase{"binding side 2, 2-up landscape", Bound(2, 2, 2), {"@PJL SET BINDING = LONGEDGE\r\n"}, {}},
        // 9-up and 16-up keep the sheet as 4-up does, 6-up turns it as 2-up.
        HeaderCase{"binding side 0, 9-up portrait", Bound(0, 9, 1), {"@PJL SET BINDING = SHORTEDGE\r\n"}, {}},
        HeaderCase{"binding side 1, 16-up landscape", Bound(1, 16, 2), {"@PJL SET BINDING = SHORTEDGE\r\n"}, {}},
        HeaderCase{"binding side 0, 6-up portrait", Bound(0, 6, 1), {"@PJL SET BINDING = LONGEDGE\r\n"}, {}},
        HeaderCase{"fit to a user size",
                   [](auto& dm) {
                       dm.dmPrivate.bFitToPaper = 1;
                       dm.dmPrivate.iFitPaperSize = 500;
                       dm.dmPrivate.iFitPaperWidth = 1000;
                       dm.dmPrivate.iFitPaperLength = 2000;
                   },
                   {"@PJL SET PAPER = CUSTOM\r\n@PJL SET PAPERLENGTH = 5669\r\n@PJL SET PAPERWIDTH = 2835\r\n"},
                   {}},
        // The settings always hold a user size (216 x 280 by default): a
        // listed target paper is still the one fitted to.
        HeaderCase{"fit to a listed paper beside a user size",
                   [](auto& dm) {
                       dm.dmPrivate.bFitToPaper = 1;
                       dm.dmPrivate.iFitPaperSize = 9;
                       dm.dmPrivate.iFitPaperWidth = 216;
                       dm.dmPrivate.iFitPaperLength = 280;
                   },
                   {"@PJL SET PAPER = A4\r\n"},
                   {"CUSTOM", "PAPERLENGTH"}},
        // The longest group of lines the header has, whole.
        HeaderCase{"the longest lines together",
                   [](auto& dm) {
                       dm.dmPrivate.iEconoMode = 1;
                       dm.dmPrivate.iOutputBin = 1315;
                       dm.dmPrivate.bFitToPaper = 1;
                       dm.dmPrivate.iFitPaperSize = 500;
                       dm.dmPrivate.iFitPaperWidth = 32767;
                       dm.dmPrivate.iFitPaperLength = 32767;
                       dm.dmPublic.dmCopies = 999;
                       dm.dmPrivate.bCollate = 1;
                       dm.dmPrivate.iMediaType = 2;
                       dm.dmPrivate.iStackingMode = 1;
                       dm.dmPrivate.bShift = 1;
                   },
                   {"@PJL SET ECONOMODE = ON\r\n@PJL SET OUTBIN = OPTIONALOUTBIN1\r\n@PJL SET PAPER = CUSTOM\r\n"
                    "@PJL SET PAPERLENGTH = 92883\r\n@PJL SET PAPERWIDTH = 92883\r\n",
                    "@PJL SET QTY = 999\r\n@PJL SET MEDIATYPE = TRANSPARENCY\r\n@PJL SET SHIFT = ON\r\n"
                    "@PJL SET CRISSCROSS = OFF\r\n"},
                   {}}));

// The looked-up lines of the header, each setting on its own.
class PjlLookups : public testsupport::Pcl5eJobTest {
protected:
    // The header of the PDEV's settings as they stand now.
    std::string Header(vdra::pcl5e::PDEV* pdev) {
        // The header can be written repeatedly on one device; the sent mark does not suppress it.
        // That lets a test change one setting and ask again.
        vdra::SendPJLCommands(pdev);
        vdra::pcl5e::FlushOutput(pdev);
        std::string all = Output();
        // Output returns everything since the job began, so only the part after the last call is
        // handed back. Otherwise a line from an earlier header could satisfy or spoil a search.
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }
    // Length of the output already returned by Header.
    std::size_t seen_ = 0;
};

TEST_F(PjlLookups, StaplePunchTrayAndMediaTables) {
    vdra::pcl5e::PDEV* pdev = Open(DefaultUserDevmode());
    ASSERT_NE(pdev, nullptr);
    vdra::PRIVATE_DEVMODE& priv = pdev->dm.dmPrivate;

    struct Staple {
        LONG position;
        LONG side;
        const char* line;  // nullptr: no staple line
    };
    // clang-format off
    const Staple staples[] = {
        {1, 0, "+1"}, {1, 1, "-1"}, {1, 2, nullptr}, {2, 0, "-1"},   {2, 1, nullptr}, {2, 2, "+1"},
        {4, 0, "2"},  {4, 1, nullptr}, {4, 2, nullptr}, {8, 0, nullptr}, {8, 1, "2"},  {8, 2, nullptr},
        {16, 0, nullptr}, {16, 1, nullptr}, {16, 2, "2"},
        // A side outside 0..2 and an unlisted position write no line.
        {1, 3, nullptr}, {1, -1, nullptr}, {2, -1, nullptr}, {3, 0, nullptr},
    };
    // clang-format on
    for (const Staple& c : staples) {
        priv.iStaple = c.position;
        priv.iBindingSide = c.side;
        const std::string out = Header(pdev);
        EXPECT_NE(out.find("@PJL SET FINISH = STAPLE\r\n"), std::string::npos) << c.position << "/" << c.side;
        if (c.line == nullptr) {
            EXPECT_EQ(out.find("@PJL SET STAPLE ="), std::string::npos) << c.position << "/" << c.side;
        } else {
            EXPECT_NE(out.find(std::string("@PJL SET STAPLE = ") + c.line + "\r\n"), std::string::npos)
                << c.position << "/" << c.side;
        }
    }
    priv.iStaple = 0;
    priv.iBindingSide = 1;

    struct Named {
        LONG value;
        const char* text;  // nullptr: no such line
    };
    for (const Named& c : {Named{1, "2"}, Named{4, "2"}, Named{16, "2"}, Named{2, "3"}, Named{8, "3"}, Named{32, "3"},
                           Named{3, nullptr}, Named{64, nullptr}, Named{-1, nullptr}}) {
        priv.iPunch = c.value;
        const std::string out = Header(pdev);
        EXPECT_NE(out.find("@PJL SET FINISH = PUNCH\r\n"), std::string::npos) << c.value;
        if (c.text == nullptr) {
            EXPECT_EQ(out.find("@PJL SET PUNCH ="), std::string::npos) << c.value;
        } else {
            EXPECT_NE(out.find(std::string("@PJL SET PUNCH = ") + c.text + "\r\n"), std::string::npos) << c.value;
        }
    }
    priv.iPunch = 0;

    for (const Named& c :
         {Named{0, "AUTO"}, Named{1, "MANUALTRAY"}, Named{2, "TRAY1"}, Named{3, "TRAY2"}, Named{4, "TRAY3"},
          Named{5, "TRAY4"}, Named{6, "LARGETRAY"}, Named{7, "AUTO"}, Named{-1, "AUTO"}}) {
        priv.iInputTray = c.value;
        EXPECT_NE(Header(pdev).find(std::string("@PJL SET INTRAY =") + c.text + "\r\n"), std::string::npos) << c.value;
    }
    for (const Named& c : {Named{0, "PLAIN"}, Named{1, "THICK"}, Named{2, "TRANSPARENCY"}, Named{3, "POST"},
                           Named{4, "ENVELOPE"}, Named{5, "PLAIN"}, Named{7, "PLAIN"}}) {
        priv.iMediaType = c.value;
        EXPECT_NE(Header(pdev).find(std::string("@PJL SET MEDIATYPE = ") + c.text + "\r\n"), std::string::npos)
            << c.value;
    }
}

class PjlPaperRecord : public testsupport::Pcl5eJobTest {};

TEST_F(PjlPaperRecord, HeaderRecordsTheAnnouncedPaper) {
    vdra::DRIVER_DEVMODE user = DefaultUserDevmode();
    user.dmPublic.dmPaperSize = 261;
    user.dmPrivate.CustomForms[0] = vdra::CUSTOM_FORM{{}, 210.0f, 297.0f, 2};
    vdra::pcl5e::PDEV* pdev = Open(user);
    ASSERT_NE(pdev, nullptr);
    vdra::SendPJLCommands(pdev);
    EXPECT_EQ(pdev->sPaperCode, 261);
    // The record keeps whole millimetres, not the decipoints sent to the printer.
    EXPECT_EQ(pdev->iPaperLength, 297);
    EXPECT_EQ(pdev->iPaperWidth, 210);
    // The paper is changed on the open device and the header sent again, which shows that each
    // header overwrites the record, the old form's sizes included.
    pdev->dm.dmPublic.dmPaperSize = 300;
    pdev->dm.dmPublic.dmPaperWidth = 0;
    pdev->dm.dmPublic.dmPaperLength = 0;
    vdra::SendPJLCommands(pdev);
    EXPECT_EQ(pdev->sPaperCode, 300) << "an unlisted code is kept though LETTER is sent";
    EXPECT_EQ(pdev->iPaperLength, 0);
    EXPECT_EQ(pdev->iPaperWidth, 0);
}

TEST(PjlPaperNames, EveryListedPaperHasItsName) {
    // clang-format off
    const std::pair<LONG, const char*> names[] = {
        {1, "LETTER"}, {4, "LEDGER"},  {5, "LEGAL"},     {7, "EXECUTIVE"}, {8, "A3"},      {9, "A4"},
        {11, "A5"},    {12, "JISB4"},  {13, "JISB5"},    {27, "DL"},       {37, "MONARCH"}, {43, "JPOST"},
        {60, "F4"},    {69, "JPOSTD"}, {70, "A6"},       {71, "KAKU2"},    {74, "CHOU4"},   {257, "HALFLETTER"},
        {258, "COM10"}, {259, "8K"},   {260, "16K"},     {261, "LETTER"},  {0, "LETTER"},
    };
    // clang-format on
    for (const auto& [code, name] : names) {
        // Compares the characters, not the pointers, so the names need not share storage.
        EXPECT_STREQ(vdra::PjlPaperName(code), name) << code;
    }
}

}  // namespace
