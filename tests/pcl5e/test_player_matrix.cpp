// Whole jobs through the job player and the built PCL5e library, read back
// by the stream tokenizer: every escape well formed, and the pages a printer
// would print match the settings.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pcl_page_model.h"

namespace {

struct MatrixCase {
    const char* name;
    std::vector<std::string> settings;
    std::size_t sheets;  // of the four-page demo job
    int copies;          // PCL copy count per sheet
    int paperCode;       // PCL page-size code, 0 when none is sent
    int orientation;
    // Compared by name, so settings the job sends beyond these do not fail the case.
    std::vector<std::pair<std::string, std::string>> pjl;
};

// Four blank pages, in a file that goes when the test program ends.
std::string FourPageScript() {
    // The static below is built on the first call and shared by later ones. Its destructor runs at
    // normal program exit, and the process id in the name keeps test programs running side by side
    // apart.
    struct ScriptFile {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vdra-four-pages-" + std::to_string(::getpid()) + ".txt");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a child process opens it.
        ScriptFile() { std::ofstream(path) << "page\npage\npage\npage\n"; }
        ~ScriptFile() {
            // The error_code overload reports a failed removal here instead of throwing out of a
            // destructor.
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const ScriptFile script;
    return script.path.string();
}

std::string PlayerCommand(const std::string& driver, const std::vector<std::string>& settings,
                          const std::string& output, const std::string& script) {
    std::string command = std::string(VDRA_BIN_DIR) + "/vdraprint --driver " + driver + " -o " + output +
                          (script.empty() ? "" : " " + script);
    for (const std::string& setting : settings) {
        command += " --set " + setting;
    }
    return command + " 2>&1";
}

class PlayerMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(PlayerMatrix, PrintsWhatTheSettingsAskFor) {
    const MatrixCase& c = GetParam();
    std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("vdra-matrix-" + std::to_string(::getpid()) + "-" + c.name + ".prn");
    std::string command = PlayerCommand("vdra5a", c.settings, out.string(), FourPageScript());
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string messages;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        messages += buffer;
    }
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << messages;
    std::ifstream file(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);

    pclreader::PageModel model = pclreader::ReadPrintStream(bytes);
    EXPECT_TRUE(model.ok()) << pclreader::Describe(model.errors);
    ASSERT_EQ(model.pages.size(), c.sheets) << c.name;
    for (const pclreader::Page& page : model.pages) {
        EXPECT_EQ(page.end, pclreader::PageEnd::FormFeed);
        EXPECT_EQ(page.setup.copies.value_or(-1), c.copies) << c.name;
        EXPECT_EQ(page.setup.paperSize.value_or(0), c.paperCode) << c.name;
        EXPECT_EQ(page.setup.orientation.value_or(-1), c.orientation) << c.name;
    }
    for (const auto& [name, value] : c.pjl) {
        auto it = model.pjlSettings.find(name);
        ASSERT_NE(it, model.pjlSettings.end()) << c.name << ": " << name;
        EXPECT_EQ(it->second, value) << c.name << ": " << name;
    }
    std::vector<std::string> entered;
    for (const pclreader::LanguageSwitch& change : model.languageSwitches) {
        if (!change.name.empty()) {
            entered.push_back(change.name);
        }
    }
    EXPECT_EQ(entered, std::vector<std::string>{"PCL"});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Settings, PlayerMatrix,
    ::testing::Values(
        MatrixCase{"defaults", {}, 4, 1, 2, 0, {{"PAPER", "LETTER"}, {"DUPLEX", "OFF"}, {"COPIES", "1"}}},
        MatrixCase{"a4_landscape_300", {"dmPaperSize=9", "dmOrientation=2", "dmPrintQuality=300"}, 4, 1, 26, 1,
                   {{"PAPER", "A4"}, {"RESOLUTION", "300"}}},
        MatrixCase{"copies_uncollated", {"dmCopies=3"}, 4, 3, 2, 0, {{"COPIES", "3"}}},
        MatrixCase{"copies_collated", {"dmCopies=3", "bCollate=1"}, 4, 1, 2, 0, {{"QTY", "3"}}},
        MatrixCase{"duplex_short_edge", {"sPrivateDuplex=3", "iBindingSide=0"}, 4, 1, 2, 0,
                   {{"DUPLEX", "ON"}, {"BINDING", "SHORTEDGE"}}},
        MatrixCase{"two_up", {"iPagesPerSheet=2"}, 2, 1, 2, 1, {}},
        MatrixCase{"four_up_order_4_borders", {"iPagesPerSheet=4", "iNupOrder=4", "bNupBorder=1"}, 1, 1, 2, 0, {}},
        MatrixCase{"eight_up", {"iPagesPerSheet=8"}, 1, 1, 2, 1, {}},
        MatrixCase{"six_up", {"iPagesPerSheet=6"}, 1, 1, 2, 1, {}},
        MatrixCase{"nine_up_borders", {"iPagesPerSheet=9", "bNupBorder=1"}, 1, 1, 2, 0, {}},
        MatrixCase{"sixteen_up_order_3", {"iPagesPerSheet=16", "iNupOrder=3"}, 1, 1, 2, 0, {}},
        MatrixCase{"zoom", {"iZoom=50"}, 4, 1, 2, 0, {}},
        MatrixCase{"fit_to_a4", {"bFitToPaper=1", "iFitPaperSize=9", "iFitPaperWidth=0", "iFitPaperLength=0",
                                 "iFitMode=1"},
                   4, 1, 26, 0, {{"PAPER", "A4"}}},
        // The settings' own user size does not stand in for a listed paper.
        MatrixCase{"fit_to_a4_beside_the_user_size", {"bFitToPaper=1", "iFitPaperSize=9", "iFitMode=1"}, 4, 1, 26, 0,
                   {{"PAPER", "A4"}}},
        MatrixCase{"custom_paper",
                   {"dmPaperSize=262", "CustomForms[1].fWidth=150", "CustomForms[1].fLength=200",
                    "CustomForms[1].iUnit=2"},
                   4, 1, 0, 0, {{"PAPER", "CUSTOM"}, {"PAPERLENGTH", "5669"}, {"PAPERWIDTH", "4252"}}},
        MatrixCase{"trays_media_bins", {"dmDefaultSource=260", "iMediaType=1", "iOutputBin=1315", "iInputTray=3"},
                   4, 1, 2, 0, {{"MEDIATYPE", "THICK"}, {"OUTBIN", "OPTIONALOUTBIN1"}, {"INTRAY", "TRAY2"}}},
        MatrixCase{"toner_stapling_punching", {"iEconoMode=1", "iStaple=4", "iPunch=2", "iBindingSide=0"}, 4, 1, 2,
                   0, {{"ECONOMODE", "ON"}, {"FINISH", "BOTH"}, {"STAPLE", "2"}, {"PUNCH", "3"}}},
        MatrixCase{"stacking", {"iStackingMode=1", "bShift=1"}, 4, 1, 2, 0, {{"SHIFT", "ON"}}}),
    [](const ::testing::TestParamInfo<MatrixCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST(DemoJob, ChangesTheSetupBetweenPagesThroughAReset) {
    std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("vdra-demo-" + std::to_string(::getpid()) + ".prn");
    FILE* pipe = popen(PlayerCommand("vdra5a", {}, out.string(), "").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    }
    ASSERT_EQ(pclose(pipe), 0);
    std::ifstream file(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    pclreader::PageModel model = pclreader::ReadPrintStream(bytes);
    EXPECT_TRUE(model.ok()) << pclreader::Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 4u);
    struct Expected {
        int paper;
        int orientation;
        int copies;
    };
    const Expected expected[] = {{2, 0, 1}, {2, 1, 1}, {26, 0, 1}, {26, 0, 2}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(model.pages[i].setup.paperSize.value_or(-1), expected[i].paper) << i;
        EXPECT_EQ(model.pages[i].setup.orientation.value_or(-1), expected[i].orientation) << i;
        EXPECT_EQ(model.pages[i].setup.copies.value_or(-1), expected[i].copies) << i;
    }
    EXPECT_EQ(model.pjlSettings.count("PAPER"), 1u) << "one job header for the whole document";
}

}  // namespace
