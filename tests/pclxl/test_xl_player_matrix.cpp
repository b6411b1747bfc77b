// Whole PCL XL jobs through the job player and the built library, read back
// by the stream decoder: the structure and schema hold, and the pages carry
// the settings.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pclxl/xl_wire.h"
#include "pclxl_decoder.h"

namespace {

namespace op = vdra::pclxl::op;
namespace attr = vdra::pclxl::attr;

struct MatrixCase {
    const char* name;
    std::vector<std::string> settings;
    std::size_t sheets;  // of the four-page demo job
    int copies;
    int orientation;
    int mediaSize;  // -1 for a custom size
    int mediaSource;
    std::vector<std::string> pjl;
};

std::vector<std::uint8_t> Play(const MatrixCase& c, std::string& messages, int pages = 4) {
    std::filesystem::path out = std::filesystem::temp_directory_path() /
                                ("vdra-xl-matrix-" + std::to_string(::getpid()) + "-" + c.name + ".prn");
    std::filesystem::path script = out;
    script.replace_extension(".txt");
    {
        std::ofstream lines(script);
        for (int i = 0; i < pages; ++i) {
            lines << "page\n";
        }
    }
    std::string command =
        std::string(VDRA_BIN_DIR) + "/vdraprint --driver vdraxb -o " + out.string() + " " + script.string();
    for (const std::string& setting : c.settings) {
        command += " --set " + setting;
    }
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        std::filesystem::remove(script);
        return {};
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        messages += buffer;
    }
    int status = pclose(pipe);
    std::filesystem::remove(script);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        messages += "(player failed)";
        return {};
    }
    std::ifstream file(out, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    return bytes;
}

class XlPlayerMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(XlPlayerMatrix, DecodesToTheSheetsTheSettingsAskFor) {
    const MatrixCase& c = GetParam();
    std::string messages;
    std::vector<std::uint8_t> bytes = Play(c, messages);
    ASSERT_FALSE(bytes.empty()) << messages;
    xlcheck::Decoded job = xlcheck::DecodeJob(bytes);
    ASSERT_TRUE(job.ok()) << job.Report();
    EXPECT_EQ(job.header.protocolClass, 2);
    EXPECT_EQ(job.pages, c.sheets);
    std::size_t beginPages = 0;
    for (const xlcheck::Operation& operation : job.operations) {
        if (operation.op == op::BeginPage) {
            ++beginPages;
            const xlcheck::Value* orientation = operation.Get(attr::Orientation);
            ASSERT_NE(orientation, nullptr);
            EXPECT_EQ(orientation->Int(0), c.orientation) << c.name;
            const xlcheck::Value* size = operation.Get(attr::MediaSize);
            if (c.mediaSize >= 0) {
                ASSERT_NE(size, nullptr) << c.name;
                EXPECT_EQ(size->Int(0), c.mediaSize) << c.name;
            } else {
                EXPECT_EQ(size, nullptr) << c.name;
                EXPECT_NE(operation.Get(attr::CustomMediaSize), nullptr) << c.name;
            }
            const xlcheck::Value* source = operation.Get(attr::MediaSource);
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->Int(0), c.mediaSource) << c.name;
        }
        if (operation.op == op::EndPage) {
            const xlcheck::Value* copies = operation.Get(attr::PageCopies);
            ASSERT_NE(copies, nullptr);
            EXPECT_EQ(copies->Int(0), c.copies) << c.name;
        }
    }
    EXPECT_EQ(beginPages, c.sheets);
    for (const std::string& line : c.pjl) {
        bool found = false;
        for (const std::string& seen : job.pjlLines) {
            found = found || seen.find(line) != std::string::npos;
        }
        EXPECT_TRUE(found) << c.name << ": " << line;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Settings, XlPlayerMatrix,
    ::testing::Values(
        MatrixCase{"defaults", {}, 4, 1, 0, 0, 1, {"@PJL SET PAPER = LETTER", "@PJL SET DENSITYBIAS = 0"}},
        MatrixCase{"a4_landscape_300", {"dmPaperSize=9", "dmOrientation=2", "dmPrintQuality=300"}, 4, 1, 1, 2, 1,
                   {"@PJL SET RESOLUTION = 300"}},
        MatrixCase{"copies", {"dmCopies=4"}, 4, 4, 0, 0, 1, {"@PJL SET COPIES = 4"}},
        MatrixCase{"collated", {"dmCopies=4", "bCollate=1"}, 4, 1, 0, 0, 1, {"@PJL SET QTY = 4"}},
        MatrixCase{"two_up", {"iPagesPerSheet=2"}, 2, 1, 1, 0, 1, {}},
        MatrixCase{"four_up_border", {"iPagesPerSheet=4", "bNupBorder=1", "iNupOrder=3"}, 1, 1, 0, 0, 1, {}},
        MatrixCase{"eight_up", {"iPagesPerSheet=8"}, 1, 1, 1, 0, 1, {}},
        MatrixCase{"six_up", {"iPagesPerSheet=6"}, 1, 1, 1, 0, 1, {}},
        MatrixCase{"nine_up_border", {"iPagesPerSheet=9", "bNupBorder=1"}, 1, 1, 0, 0, 1, {}},
        MatrixCase{"sixteen_up_order_4", {"iPagesPerSheet=16", "iNupOrder=4"}, 1, 1, 0, 0, 1, {}},
        MatrixCase{"zoom_fit", {"iZoom=75"}, 4, 1, 0, 0, 1, {}},
        MatrixCase{"fit_to_a4", {"bFitToPaper=1", "iFitPaperSize=9", "iFitPaperWidth=0", "iFitPaperLength=0",
                                 "iFitMode=1"},
                   4, 1, 0, 2, 1, {"@PJL SET PAPER = A4"}},
        // The settings' own user size does not stand in for a listed paper.
        MatrixCase{"fit_to_a4_beside_the_user_size", {"bFitToPaper=1", "iFitPaperSize=9", "iFitMode=1"}, 4, 1, 0, 2, 1,
                   {"@PJL SET PAPER = A4"}},
        MatrixCase{"custom", {"dmPaperSize=263", "CustomForms[2].fWidth=120", "CustomForms[2].fLength=180",
                              "CustomForms[2].iUnit=2"},
                   4, 1, 0, -1, 1, {"@PJL SET PAPER = CUSTOM"}},
        MatrixCase{"tray_and_finishing", {"dmDefaultSource=259", "iStaple=1", "iPunch=1", "iEconoMode=1",
                                          "sPrivateDuplex=2", "iDensity=-20"},
                   4, 1, 0, 0, 4, {"@PJL SET DUPLEX = ON", "@PJL SET FINISH = BOTH", "@PJL SET DENSITYBIAS = -20"}}),
    [](const ::testing::TestParamInfo<MatrixCase>& param) { return std::string(param.param.name); });
// clang-format on

// Duplex back sides: the printer is told the page origin of every logical
// page, which no registration moves, so a back sheet places its pages as
// the front one, each at the corner of the cell its border frames.
struct DuplexCase {
    int pagesPerSheet;
    int duplex;
    int orientation;
};

class XlDuplexSides : public ::testing::TestWithParam<DuplexCase> {};

TEST_P(XlDuplexSides, BackSheetsPlaceThePagesAsTheFront) {
    const DuplexCase& c = GetParam();
    const MatrixCase job{
        "duplex",
        {"sPrivateDuplex=" + std::to_string(c.duplex), "iPagesPerSheet=" + std::to_string(c.pagesPerSheet),
         "dmOrientation=" + std::to_string(c.orientation), "bNupBorder=1"},
        2,
        1,
        0,
        0,
        1,
        {}};
    std::string messages;
    std::vector<std::uint8_t> bytes = Play(job, messages, 2 * c.pagesPerSheet);
    ASSERT_FALSE(bytes.empty()) << messages;
    xlcheck::Decoded decoded = xlcheck::DecodeJob(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.Report();
    std::vector<std::vector<std::pair<double, double>>> origins;
    std::vector<std::vector<std::pair<double, double>>> corners;
    for (const xlcheck::Operation& operation : decoded.operations) {
        if (operation.op == op::BeginPage) {
            origins.emplace_back();
            corners.emplace_back();
        } else if (operation.op == op::SetPageOrigin && !origins.empty()) {
            const xlcheck::Value* origin = operation.Get(attr::PageOrigin);
            ASSERT_NE(origin, nullptr);
            origins.back().emplace_back(origin->Number(0), origin->Number(1));
        } else if (operation.op == op::Rectangle && !corners.empty()) {
            const xlcheck::Value* box = operation.Get(attr::BoundingBox);
            ASSERT_NE(box, nullptr);
            corners.back().emplace_back(box->Number(0), box->Number(1));
        }
    }
    ASSERT_EQ(origins.size(), 2u) << "front and back";
    for (std::size_t side = 0; side < 2; ++side) {
        ASSERT_EQ(origins[side].size(), static_cast<std::size_t>(c.pagesPerSheet)) << "side " << side;
        if (c.pagesPerSheet > 1) {
            EXPECT_EQ(corners[side], origins[side]) << "side " << side << ": each border frames its page";
        }
    }
    EXPECT_EQ(origins[1], origins[0]);
}

INSTANTIATE_TEST_SUITE_P(Layouts, XlDuplexSides,
                         ::testing::Values(DuplexCase{1, 2, 1}, DuplexCase{1, 3, 2}, DuplexCase{2, 2, 1},
                                           DuplexCase{2, 3, 2}, DuplexCase{4, 2, 1}, DuplexCase{4, 3, 2},
                                           DuplexCase{6, 2, 2}, DuplexCase{8, 3, 1}, DuplexCase{9, 2, 1},
                                           DuplexCase{9, 3, 2}));

}  // namespace
