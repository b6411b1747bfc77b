// Booklet and reverse-order jobs of both drivers through the job player,
// read back by the stream decoders. The player's pages are blank, so a page
// is told by what only it carries: the first page by its paper source (and
// in PCL5e by the HP-GL/2 set-up of the job), a booklet place by its
// registration.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "booklet_support.h"
#include "pcl_page_model.h"
#include "pclxl/xl_wire.h"
#include "pclxl_decoder.h"

namespace {

using namespace booklettest;

constexpr int kUnset = -99999;

// Plays a job of blank pages with the given settings; the printed bytes.
// Page files go to the scratch folder given as the temporary folder, which
// must be empty again afterwards.
std::string Play(const std::string& driver, const std::vector<std::string>& settings, int pages) {
    ScratchFolder temp;
    ScratchFolder work;
    std::string script;
    for (int i = 0; i < pages; ++i) {
        script += "page\n";
    }
    WriteFile(work.path() / "job.txt", script);
    const std::filesystem::path out = work.path() / "job.prn";
    std::string command = "TEMP='" + temp.path().string() + "' TMP='" + temp.path().string() + "' " +
                          std::string(VDRA_BIN_DIR) + "/vdraprint --driver " + driver + " -o '" + out.string() + "'";
    for (const std::string& setting : settings) {
        command += " --set " + setting;
    }
    command += " '" + (work.path() / "job.txt").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) {
        return "";
    }
    std::string messages;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        messages += buffer;
    }
    int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << messages;
    EXPECT_EQ(Join(temp.Entries()), "") << "page files or folders left in the temporary folder";
    return ReadFile(out);
}

int ValueOr(const std::optional<int>& value) { return value.value_or(kUnset); }

struct Pcl5eJob {
    const char* name;
    std::vector<std::string> settings;
    int pages;
    std::size_t sides;
    std::size_t jobSetupSide;  // the side that carries the first page
    std::vector<int> sources;  // per side; empty: not checked
    std::vector<int> lefts;    // registration at each side's eject; empty: not checked
    std::vector<int> tops;
};

class Pcl5ePlayerTest : public ::testing::TestWithParam<Pcl5eJob> {};

TEST_P(Pcl5ePlayerTest, SidesComeInTheOrderOfTheSheets) {
    const Pcl5eJob& c = GetParam();
    const std::string printed = Play("vdra5a", c.settings, c.pages);
    pclreader::PageModel model = pclreader::ReadPrintStream(printed);
    EXPECT_TRUE(model.ok()) << pclreader::Describe(model.errors);
    ASSERT_EQ(model.pages.size(), c.sides);
    std::vector<int> sources;
    std::vector<int> lefts;
    std::vector<int> tops;
    for (const pclreader::Page& side : model.pages) {
        EXPECT_EQ(side.end, pclreader::PageEnd::FormFeed) << "every side is ended by its sheet-end sequence";
        sources.push_back(ValueOr(side.setup.paperSource));
        lefts.push_back(ValueOr(side.setup.leftRegistration));
        tops.push_back(ValueOr(side.setup.topRegistration));
    }
    // The HP-GL/2 set-up of the job comes with the document's first page.
    std::vector<std::size_t> setups;
    for (std::size_t i = 0; i < model.tokens.size(); ++i) {
        if (model.tokens[i].kind == pclreader::TokenKind::HpglCommand && model.tokens[i].mnemonic == "WU") {
            setups.push_back(i);
        }
    }
    ASSERT_EQ(setups.size(), 1u);
    const pclreader::Page& side = model.pages[c.jobSetupSide];
    EXPECT_TRUE(setups[0] >= side.firstToken && setups[0] < side.endToken) << "page 1 is on side " << c.jobSetupSide;
    if (!c.sources.empty()) {
        EXPECT_EQ(sources, c.sources);
    }
    if (!c.lefts.empty()) {
        EXPECT_EQ(lefts, c.lefts);
    }
    if (!c.tops.empty()) {
        EXPECT_EQ(tops, c.tops);
    }
}

const std::vector<std::string> kBookletSettings{"bBooklet=1", "iBookletPaperSize=1", "dmPaperSize=1"};
const std::vector<std::string> kFirstPageManual{"bFirstPageSource=1", "iFirstPageSource=1"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Booklet sides (order 1 8 7 2 | 3 6 5 4, reversed 7 2 1 8 | 5 4 3 6) end
// alternately with the front place of the second page and its back-side
// mirror; reverse order puts page 1 last, or on the last side.
INSTANTIATE_TEST_SUITE_P(
    Jobs, Pcl5ePlayerTest,
    ::testing::Values(
        Pcl5eJob{"booklet_5", kBookletSettings, 5, 4, 0, {}, {510, 510, 510, 510}, {-108, 108, -108, 108}},
        Pcl5eJob{
            "booklet_reverse_5", With(kBookletSettings, {"bReversePrint=1"}), 5, 4, 1, {}, {}, {-108, 108, -108, 108}},
        Pcl5eJob{"reverse_simplex_3",
                 With({"bReversePrint=1"}, kFirstPageManual),
                 3,
                 3,
                 2,
                 {7, 7, 2},
                 {48, 48, 48},
                 {0, 0, 0}},
        Pcl5eJob{"reverse_two_up_duplex_5",
                 {"bReversePrint=1", "iPagesPerSheet=2", "sPrivateDuplex=2"},
                 5,
                 4,
                 3,
                 {},
                 {kUnset, 510, 510, 510},
                 {kUnset, 108, -3948, 3948}}),
    [](const auto& param) { return std::string(param.param.name); });

struct XlJob {
    const char* name;
    std::vector<std::string> settings;
    int pages;
    std::vector<int> sources;  // MediaSource of each side, in the order sent
};

class XlPlayerTest : public ::testing::TestWithParam<XlJob> {};

TEST_P(XlPlayerTest, SidesComeInTheOrderOfTheSheets) {
    const XlJob& c = GetParam();
    const std::string printed = Play("vdraxa", c.settings, c.pages);
    xlcheck::Decoded decoded = xlcheck::DecodeJob(std::vector<std::uint8_t>(printed.begin(), printed.end()));
    EXPECT_TRUE(decoded.ok()) << decoded.Report();
    EXPECT_EQ(decoded.pages, c.sources.size());
    std::vector<int> sources;
    for (const xlcheck::Operation& o : decoded.operations) {
        if (o.op == vdra::pclxl::op::BeginPage) {
            const xlcheck::Value* source = o.Get(vdra::pclxl::attr::MediaSource);
            sources.push_back(source != nullptr ? static_cast<int>(source->Int(0)) : kUnset);
        }
    }
    EXPECT_EQ(sources, c.sources);
}

// Page 1 is fed from the manual tray (2), the others automatically (1). A
// padded side takes the first page's setup, its tray included.
INSTANTIATE_TEST_SUITE_P(
    Jobs, XlPlayerTest,
    ::testing::Values(
        XlJob{"booklet_5", With(kBookletSettings, kFirstPageManual), 5, {2, 2, 1, 1}},
        XlJob{"reverse_simplex_3", With({"bReversePrint=1"}, kFirstPageManual), 3, {1, 1, 2}},
        XlJob{"reverse_duplex_3", With({"bReversePrint=1", "sPrivateDuplex=2"}, kFirstPageManual), 3, {2, 1, 1, 2}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
