// Every drawing command of a job script through the player and the PCL XL
// driver, in vector and in raster mode: the job decodes with its schema and
// structure, the page model reads every mark, and the page drawn from it
// has the command's ink where the script put it and none where it did not.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pclxl_decoder.h"
#include "pclxl_page_model.h"

namespace {

namespace fs = std::filesystem;

struct Probe {
    int x;
    int y;
    bool ink;
};

// An area that a pattern covers: some of it ink, some of it paper.
struct Area {
    int left;
    int top;
    int right;
    int bottom;
};

struct DrawingCase {
    const char* name;
    std::string script;  // one page; PICTURE names the test's picture
    std::vector<Probe> probes;
    std::vector<Area> patterned = {};
};

// The page area the probes lie in.
constexpr std::size_t kWidth = 1200;
constexpr std::size_t kHeight = 2400;

fs::path Temp(const std::string& name) {
    return fs::temp_directory_path() / ("vdra-xl-draw-" + std::to_string(::getpid()) + "-" + name);
}

// A 40 x 20 grey picture: black on its left half, white on its right.
fs::path WritePicture() {
    fs::path file = Temp("picture.pgm");
    std::ofstream out(file, std::ios::binary);
    out << "P5\n40 20\n255\n";
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            out.put(static_cast<char>(x < 20 ? 0 : 255));
        }
    }
    return file;
}

// The script played, or with none the built-in demo.
std::vector<std::uint8_t> Play(const std::string& script, const std::string& mode, std::string& messages) {
    const fs::path out = Temp("job.prn");
    const fs::path file = Temp("job.txt");
    if (!script.empty()) {
        std::ofstream(file) << script;
    }
    const std::string command = std::string(VDRA_BIN_DIR) + "/vdraprint --driver vdraxa --set iGraphicsMode=" + mode +
                                " -o " + out.string() + (script.empty() ? std::string() : " " + file.string()) +
                                " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::uint8_t> bytes;
    if (pipe != nullptr) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
            messages += buffer;
        }
        const int status = pclose(pipe);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            std::ifstream in(out, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            messages += "(player failed)";
        }
    }
    fs::remove(out);
    fs::remove(file);
    return bytes;
}

class XlPlayerDrawing : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(XlPlayerDrawing, EveryModeDrawsTheCommandWhereTheScriptPutIt) {
    const DrawingCase& c = GetParam();
    const fs::path picture = WritePicture();
    std::string script = c.script;
    if (const std::size_t at = script.find("PICTURE"); at != std::string::npos) {
        script.replace(at, 7, picture.string());
    }
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(std::string("iGraphicsMode=") + mode);
        std::string messages;
        const std::vector<std::uint8_t> bytes = Play("page\n" + script, mode, messages);
        ASSERT_FALSE(bytes.empty()) << messages;
        const xlcheck::Decoded job = xlcheck::DecodeJob(bytes);
        ASSERT_TRUE(job.ok()) << job.Report();
        ASSERT_EQ(job.pages, 1u);
        const xlcheck::PageModel model = xlcheck::BuildPageModel(job);
        ASSERT_TRUE(model.ok()) << model.Report();
        const xlcheck::Raster page = xlcheck::RenderPage(model, 0, kWidth, kHeight);
        for (const Probe& p : c.probes) {
            const int grey = page.At(static_cast<std::size_t>(p.x), static_cast<std::size_t>(p.y));
            if (p.ink) {
                EXPECT_LT(grey, 200) << "no ink at " << p.x << "," << p.y;
            } else {
                EXPECT_EQ(grey, 255) << "ink at " << p.x << "," << p.y;
            }
        }
        for (const Area& a : c.patterned) {
            int ink = 0;
            int paper = 0;
            for (int y = a.top; y < a.bottom; ++y) {
                for (int x = a.left; x < a.right; ++x) {
                    (page.At(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) < 200 ? ink : paper) += 1;
                }
            }
            EXPECT_GT(ink, 0) << "no pattern in " << a.left << "," << a.top;
            EXPECT_GT(paper, ink) << "a solid fill in " << a.left << "," << a.top;
        }
    }
    fs::remove(picture);
}

const DrawingCase kCases[] = {
    {"solid_rect",
     "brush solid 000000\nrect 100 100 300 300\n",
     {{200, 200, true}, {100, 100, true}, {310, 200, false}}},
    {"grey_rect", "brush solid 808080\nrect 100 100 300 300\n", {{200, 200, true}, {50, 50, false}}},
    {"hatched_rect",
     "brush hatch cross 000000\nrect 96 96 304 304\n",
     {{400, 400, false}, {310, 200, false}},
     {{100, 100, 300, 300}}},
    {"hatched_line",
     "brush hatch vertical 000000\nline 100 2300 900 2300\n",
     {{500, 2310, false}},
     {{100, 2300, 900, 2301}}},
    {"rect_rops",
     "brush solid 000000\nrect 100 100 300 300\nrect 150 150 250 250 rop FF\nrect 400 100 500 200 rop 00\n",
     {{120, 120, true}, {200, 200, false}, {450, 150, true}}},
    {"line", "line 100 500 900 500\n", {{100, 500, true}, {500, 500, true}, {500, 520, false}}},
    {"styled_stroke", "pen cosmetic style 24 12\nstroke M 100 700 L 900 700\n", {{101, 700, true}, {500, 720, false}}},
    {"wide_stroke",
     "pen width 12\nstroke M 100 900 L 900 900\n",
     {{500, 900, true}, {500, 903, true}, {500, 920, false}}},
    {"curve", "stroke M 100 1000 C 200 1000 300 1000 400 1000\n", {{250, 1000, true}, {250, 1010, false}}},
    {"fill", "brush solid 404040\nfill M 100 1100 L 500 1100 L 300 1500 Z\n", {{300, 1200, true}, {120, 1400, false}}},
    {"winding_fill",
     "brush solid 000000\nfill winding M 600 1100 L 1000 1100 L 800 1500 Z\n",
     {{800, 1200, true}, {620, 1400, false}}},
    {"stroke_fill",
     "brush solid 000000\nstrokefill M 100 1600 L 500 1600 L 300 1900 Z\n",
     {{300, 1700, true}, {100, 1600, true}, {120, 1850, false}}},
    {"clip",
     "clip 100 2000 200 2100 300 2000 400 2100\nbrush solid 000000\nrect 50 1950 450 2150\nclip none\n",
     {{150, 2050, true}, {350, 2050, true}, {250, 2050, false}, {60, 1960, false}}},
    {"xor_mix",
     "brush solid FFFFFF\nmix xorpen\nfill M 600 1600 L 1000 1600 L 1000 1900 L 600 1900 Z\n",
     {{800, 1750, true}, {1100, 1750, false}}},
    {"picture", "image PICTURE 700 2200\n", {{705, 2205, true}, {735, 2205, false}, {705, 2230, false}}},
};

// The demo's four pages, each with the drawing of its PCL5e twin.
TEST(XlPlayerDemo, EveryPageOfTheDemoCarriesItsDrawingInBothModes) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(std::string("iGraphicsMode=") + mode);
        std::string messages;
        const std::vector<std::uint8_t> bytes = Play("", mode, messages);
        ASSERT_FALSE(bytes.empty()) << messages;
        const xlcheck::Decoded job = xlcheck::DecodeJob(bytes);
        ASSERT_TRUE(job.ok()) << job.Report();
        const xlcheck::PageModel model = xlcheck::BuildPageModel(job);
        ASSERT_TRUE(model.ok()) << model.Report();
        ASSERT_EQ(model.pages, 4u);
        std::vector<std::size_t> marks(model.pages, 0);
        for (const xlcheck::ShapeMark& shape : model.shapes) {
            ++marks[shape.page];
        }
        for (const xlcheck::ImageMark& image : model.images) {
            ++marks[image.page];
        }
        for (std::size_t page = 0; page < model.pages; ++page) {
            EXPECT_GE(marks[page], 2u) << "page " << page;
        }
        // The first page's black bar and grey rectangle, where the demo puts
        // them.
        const xlcheck::Raster first = xlcheck::RenderPage(model, 0, 2400, 1700);
        EXPECT_EQ(first.At(1000, 350), 0);
        EXPECT_EQ(first.At(1000, 1000), 128);
        EXPECT_EQ(first.At(1000, 500), 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, XlPlayerDrawing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawingCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
