// The page model: what pages a stream prints, with which setup, and the PJL
// settings of the job.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "one_page_job.h"
#include "pcl_page_model.h"

namespace {

using namespace pclreader;

// Feeds short byte streams to read_print_stream and compares the pages, PJL settings and errors of
// the returned model with values worked out by hand. page_ends reduces a model to the reasons its
// pages ended, in order, so a row of the eject table states both how many pages come out and why.
// The PageEject suite runs that table; the tests around it look at the setup kept with each page,
// the token range it covers and the offset at which it was ejected.
std::vector<PageEnd> page_ends(const PageModel& model) {
    std::vector<PageEnd> ends;
    for (const Page& page : model.pages) ends.push_back(page.end);
    return ends;
}

TEST(OnePageJobModel, PrintsOneBlankLetterPortraitPage) {
    const std::string job = pcltest::OnePageJob();
    const PageModel model = ReadPrintStream(job);
    ASSERT_TRUE(model.ok()) << Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 1u);

    const Page& page = model.pages.front();
    PageSetup expected;
    expected.copies = 1;
    expected.paperSize = 2;
    expected.orientation = 0;
    expected.paperSource = 7;
    expected.leftRegistration = 48;
    expected.topRegistration = 0;
    expected.mediaType = "Plain";
    EXPECT_EQ(page.setup, expected);
    EXPECT_EQ(page.end, PageEnd::FormFeed);
    EXPECT_FALSE(page.marked);
    EXPECT_EQ(page.ejectOffset, job.size() - 10);
    // The page runs from the first token to the form feed; the closing UEL is not part of it.
    EXPECT_EQ(page.firstToken, 0u);
    ASSERT_EQ(page.endToken + 1, model.tokens.size());
    EXPECT_EQ(Describe(model.tokens[page.endToken - 1]), "FF");
}

TEST(OnePageJobModel, KeepsThePjlSettingsAndLanguageSwitches) {
    const PageModel model = ReadPrintStream(pcltest::OnePageJob());
    const std::map<std::string, std::string> expected = {
        {"DUPLEX", "OFF"},      {"FINISH", "NONE"},    {"ECONOMODE", "OFF"}, {"OUTBIN", "UPPER"},
        {"PAPER", "LETTER"},    {"RESOLUTION", "600"}, {"INTRAY", "AUTO"},   {"COPIES", "1"},
        {"MEDIATYPE", "PLAIN"}, {"CRISSCROSS", "OFF"}, {"SHIFT", "OFF"},
    };
    EXPECT_EQ(model.pjlSettings, expected);
    ASSERT_EQ(model.languageSwitches.size(), 9u);
    EXPECT_EQ(model.languageSwitches[1].name, "PCL");
}

struct Ejects {
    const char* what;
    std::string bytes;
    std::vector<PageEnd> ends;
};

// googletest finds this overload by argument-dependent lookup and prints a failing case by its
// description, not by a dump of the struct.
void PrintTo(const Ejects& c, std::ostream* os) { *os << c.what; }

class PageEject : public ::testing::TestWithParam<Ejects> {};

TEST_P(PageEject, FollowsThePrinterRules) {
    const PageModel model = ReadPrintStream(GetParam().bytes);
    ASSERT_TRUE(model.ok()) << Describe(model.errors);
    EXPECT_EQ(page_ends(model), GetParam().ends);
}

using E = PageEnd;

// Each row lists the expected page ends in stream order, and an empty list means that no page
// comes out. In the PE rows the flag < lifts the pen for the next pair only: =<\xBF\xBF just moves
// to 0,0, while the further pair \xC1\xC1 has no < before it and draws. In the row with raster
// data, 2W takes both form feeds as data, so the later ESC E gives the only page.
const Ejects kEjects[] = {
    {"FF ejects blank pages too", "\033E\f\f", {E::FormFeed, E::FormFeed}},
    {"ESC E ejects no blank page", "\033E\033E", {}},
    {"ESC E ejects a marked page", "\033Eabc\033E", {E::Reset}},
    {"blanks and line ends do not mark", "  \r\n\t\033E", {}},
    {"the end of the stream ejects a marked page", "abc", {E::EndOfStream}},
    {"the UEL ejects a marked page", "abc\033%-12345X", {E::UniversalExit}},
    {"raster rows with data mark", "\033*r1A\033*b1W\001\033*rC\033E", {E::Reset}},
    {"empty raster rows do not mark", "\033*r1A\033*b0W\033*rC\033E", {}},
    {"a rectangle fill marks", "\033*c10a10b0P\033E", {E::Reset}},
    {"form feeds inside raster data are data", "\033*b2W\f\f\033E", {E::Reset}},
    {"HP-GL/2 set-up and moves do not mark", "\033%1BIN;SP1;PU0,0;PA10,10;PE=<\xBF\xBF;\033%0A\033E", {}},
    {"PD with points marks", "\033%1BPU0,0;PD10,10;\033%0A\033E", {E::Reset}},
    {"PA with the pen down marks", "\033%1BPD;PA10,10;\033%0A\033E", {E::Reset}},
    {"PE with a drawn pair marks", "\033%1BPE=<\xBF\xBF\xC1\xC1;\033%0A\033E", {E::Reset}},
    {"a relative rectangle fill marks", "\033%1BRR10,10;\033%0A\033E", {E::Reset}},
    {"a label marks", "\033%1BLBx\003\033%0A\033E", {E::Reset}},
    {"a page size change ejects a marked page", "x\033&l26A\f", {E::SetupChange, E::FormFeed}},
    {"a page size change on a blank page does not", "\033&l26Ax\f", {E::FormFeed}},
    {"ESC&l0H ejects a marked page", "x\033&l0Hy\033E", {E::SetupChange, E::Reset}},
};

INSTANTIATE_TEST_SUITE_P(Rules, PageEject, ::testing::ValuesIn(kEjects));

TEST(PageSetupModel, EachPageKeepsTheSetupItWasPrintedWith) {
    const PageModel model = ReadPrintStream(
        "\033E\033&l2a1o3X\033&l7H\033&l48u-24Zx\f"
        "\033&l26Ay\f"
        "\033E\033&n6WdThickz\f");
    ASSERT_TRUE(model.ok()) << Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 3u);

    PageSetup first;
    first.copies = 3;
    first.paperSize = 2;
    first.orientation = 1;
    first.paperSource = 7;
    first.leftRegistration = 48;
    first.topRegistration = -24;
    EXPECT_EQ(model.pages[0].setup, first);

    PageSetup second = first;  // settings stay until changed
    second.paperSize = 26;
    EXPECT_EQ(model.pages[1].setup, second);

    PageSetup third;  // ESC E restored the defaults
    third.mediaType = "Thick";
    EXPECT_EQ(model.pages[2].setup, third);
}

TEST(PageSetupModel, ASettingThatEjectsStartsTheNextPage) {
    const PageModel model = ReadPrintStream("x\033&l26A\033&l1Oy\f");
    ASSERT_TRUE(model.ok()) << Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 2u);
    EXPECT_EQ(model.pages[0].setup.paperSize, std::nullopt);
    EXPECT_EQ(model.pages[1].setup.paperSize, 26);
    EXPECT_EQ(model.pages[1].setup.orientation, 1);
    EXPECT_EQ(model.pages[0].endToken, model.pages[1].firstToken);
    EXPECT_EQ(Describe(model.tokens[model.pages[1].firstToken]), "ESC &l26A");
    EXPECT_EQ(model.pages[0].ejectOffset, 1u);
}

TEST(PjlSettingsModel, TheLastValueOfEachNameCounts) {
    const PageModel model = ReadPrintStream(
        "\033%-12345X@PJL SET COPIES = 1\r\n@PJL SET copies=3\r\n@PJL SET LPARM:PCL  symset = ROMAN8\r\n"
        "@PJL SET INTRAY =TRAY2\r\n@PJL JOB NAME = \"x\"\r\n@PJL ENTER LANGUAGE=PCL\r\n\033E");
    ASSERT_TRUE(model.ok()) << Describe(model.errors);
    const std::map<std::string, std::string> expected = {
        {"COPIES", "3"}, {"LPARM:PCL SYMSET", "ROMAN8"}, {"INTRAY", "TRAY2"}};
    EXPECT_EQ(model.pjlSettings, expected);
}

TEST(PageModelErrors, AreTheTokenizerErrors) {
    const PageModel model = ReadPrintStream("abc\033*b5W\001");
    ASSERT_EQ(model.errors.size(), 1u);
    EXPECT_EQ(model.errors[0].offset, 8u);
    ASSERT_EQ(model.pages.size(), 1u) << "the text before the cut-off row still prints";
    EXPECT_EQ(model.pages[0].end, PageEnd::EndOfStream);
}

// Duplex sides and where a rectangle lands on them: one page with a left
// offset of 360 decipoints (300 dots at 600 dots an inch), one with a top
// offset of 360, each on a front and then on a back, in portrait and in
// landscape (where the logical x runs up the sheet and y across it).
struct SideCase {
    const char* name;
    const char* duplex;  // the job's duplex setting: PJL lines, or a PCL escape
    int orientation;
    // (x, y) of the mark on front and back with the left offset, then
    // with the top offset.
    double left_front[2], left_back[2], top_front[2], top_back[2];
    bool backs;
};

class DuplexSides : public ::testing::TestWithParam<SideCase> {};

TEST_P(DuplexSides, TurnTheRegistrationOverTheBindingEdge) {
    const SideCase& c = GetParam();
    const bool pjl = c.duplex[0] == '@';
    std::string job = std::string("\033%-12345X") + (pjl ? c.duplex : "") + "@PJL ENTER LANGUAGE=PCL\r\n\033E" +
                      (pjl ? "" : c.duplex) + "\033&u600D";
    job += "\033&l" + std::to_string(c.orientation) + "O";
    for (const char* offset : {"\033&l360U\033&l0Z", "\033&l0U\033&l360Z"}) {
        for (int side = 0; side < 2; ++side) {
            job += std::string(offset) + "\033*p10x20Y\033*c30a40b0P\f";
        }
    }
    const PageModel model = ReadPrintStream(job + "\033%-12345X");
    ASSERT_TRUE(model.ok()) << Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 4u);
    const double* expected[] = {c.left_front, c.left_back, c.top_front, c.top_back};
    for (std::size_t i = 0; i < 4; ++i) {
        const Page& page = model.pages[i];
        EXPECT_EQ(page.backSide, c.backs && i % 2 == 1) << c.name << " page " << i;
        ASSERT_EQ(page.placements.size(), 1u) << c.name << " page " << i;
        const Placement& mark = page.placements[0];
        EXPECT_EQ(mark.kind, Placement::Kind::Rectangle);
        EXPECT_DOUBLE_EQ(mark.x, 10 + expected[i][0]) << c.name << " page " << i;
        EXPECT_DOUBLE_EQ(mark.y, 20 + expected[i][1]) << c.name << " page " << i;
        EXPECT_DOUBLE_EQ(mark.width, 30);
        EXPECT_DOUBLE_EQ(mark.height, 40);
    }
}

const char kLongEdge[] = "@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = LONGEDGE\r\n";
const char kShortEdge[] = "@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = SHORTEDGE\r\n";

INSTANTIATE_TEST_SUITE_P(
    Sides, DuplexSides,
    ::testing::Values(
        SideCase{"simplex", "@PJL SET DUPLEX = OFF\r\n", 0, {300, 0}, {300, 0}, {0, 300}, {0, 300}, false},
        SideCase{"long_portrait", kLongEdge, 0, {300, 0}, {-300, 0}, {0, 300}, {0, 300}, true},
        SideCase{"short_portrait", kShortEdge, 0, {300, 0}, {300, 0}, {0, 300}, {0, -300}, true},
        SideCase{"long_landscape", kLongEdge, 1, {0, 300}, {0, -300}, {-300, 0}, {-300, 0}, true},
        SideCase{"short_landscape", kShortEdge, 1, {0, 300}, {0, 300}, {-300, 0}, {300, 0}, true},
        SideCase{"binding_unset", "@PJL SET DUPLEX = ON\r\n", 0, {300, 0}, {-300, 0}, {0, 300}, {0, 300}, true},
        SideCase{"short_escape", "\033&l2S", 0, {300, 0}, {300, 0}, {0, 300}, {0, -300}, true}),
    [](const ::testing::TestParamInfo<SideCase>& param) { return std::string(param.param.name); });

TEST(DuplexSides, AJobOrAResetStartsOnAFront) {
    const std::string front_back = "\033&l1Sx\fy\f";
    const PageModel model = ReadPrintStream("\033E" + front_back + "z\f\033E" + front_back);
    ASSERT_TRUE(model.ok()) << Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 5u);
    const bool backs[] = {false, true, false, false, true};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(model.pages[i].backSide, backs[i]) << i;
    }
}

// A paper source other than the one in force feeds the next page from a new
// sheet, as a front; the same source again, source 0 (eject only) and
// simplex change no side.
TEST(DuplexSides, AnotherPaperSourceStartsOnAFront) {
    struct Case {
        const char* pages;  // after a reset
        std::vector<bool> backs;
    };
    const Case cases[] = {
        {"\033&l1Sa\f\033&l7Hb\fc\f", {false, false, true}},
        {"\033&l1S\033&l7Ha\f\033&l7Hb\fc\f", {false, true, false}},
        {"\033&l1S\033&l7Ha\f\033&l1Hb\fc\f", {false, false, true}},
        {"\033&l1Sa\f\033&l0Hb\fc\f", {false, true, false}},
        {"\033&l1S\033&l7Ha\fb\f\033&l1Hc\fd\f", {false, true, false, true}},
        {"\033&l0Sa\f\033&l7Hb\fc\f", {false, false, false}},
    };
    for (const Case& c : cases) {
        const PageModel model = ReadPrintStream(std::string("\033E") + c.pages);
        ASSERT_TRUE(model.ok()) << Describe(model.errors);
        ASSERT_EQ(model.pages.size(), c.backs.size()) << c.pages;
        for (std::size_t i = 0; i < c.backs.size(); ++i) {
            EXPECT_EQ(model.pages[i].backSide, c.backs[i]) << c.pages << " page " << i;
        }
    }
}

}  // namespace
