// Pictures in job scripts, through the player and the built PCL5e library:
// read through the stand-in when the script is, reported clearly when the
// file or the line is bad, and handed to the driver in every page or band
// they reach, so that the page decoded from the stream shows the halftone
// of the picture at its corner.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "raster_page.h"
#include "raster_test_support.h"

namespace {

namespace fs = std::filesystem;
using rastercheck::MonoBitmap;

// A picture the test writes, with the grey of each pixel as the driver must
// see it.
struct Picture {
    const char* file;
    int width;
    int height;
    std::function<int(int, int)> grey;
};

// 24 x 12: pure blue on the left, pure red on the right, so that exchanging
// red and blue shows.
const Picture kColour{"colour.ppm", 24, 12, [](int x, int) { return x < 12 ? 25 : 76; }};
// 3 x 1 at maximum 15: black, 7 / 15 and white.
const Picture kGrey{"my grey.pgm", 3, 1, [](int x, int) { return x == 0 ? 0 : (x == 1 ? 119 : 255); }};
// 8 x 100: the first and last column of each row black.
const Picture kTall{"tall.pbm", 8, 100, [](int x, int) { return x == 0 || x == 7 ? 0 : 255; }};

void WritePictures(const fs::path& dir) {
    std::string colour = "P6\n24 12\n255\n";
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 24; ++x) colour += x < 12 ? std::string("\0\0\xFF", 3) : std::string("\xFF\0\0", 3);
    }
    std::ofstream(dir / kColour.file, std::ios::binary) << colour;
    std::ofstream(dir / kGrey.file, std::ios::binary) << "P2\n# grey\n3 1\n15\n0 7 15\n";
    std::ofstream(dir / kTall.file, std::ios::binary) << "P4\n8 100\n" << std::string(100, '\x81');
    std::ofstream(dir / "cut.ppm", std::ios::binary) << "P6\n4 2\n255\n" << std::string(5, '\x40');
}

struct Placed {
    const Picture* picture;
    int x;
    int y;
};

struct ImageJob {
    const char* name;
    std::string script;  // {D} stands for the folder of the pictures
    std::vector<std::string> settings;
    int status;
    std::vector<std::string> messages;  // each must appear
    std::vector<Placed> pictures;       // what the printed page shows
};

struct Played {
    int status = -1;
    std::string messages;
    std::string output;
    bool written = false;
};

class PlayerImages : public ::testing::TestWithParam<ImageJob> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vdra-images-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        WritePictures(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string Expand(std::string text) const {
        for (std::size_t at = text.find("{D}"); at != std::string::npos; at = text.find("{D}", at)) {
            text.replace(at, 3, dir_.string());
        }
        return text;
    }

    Played Play(const ImageJob& c) {
        const fs::path script = dir_ / "job.txt";
        std::ofstream(script) << Expand(c.script);
        const fs::path out = dir_ / "job.prn";
        std::string command = std::string(VDRA_BIN_DIR) + "/vdraprint --driver vdra5a -o '" + out.string() + "' '" +
                              script.string() + "'";
        for (const std::string& setting : c.settings) command += " --set " + setting;
        Played played;
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr) return played;
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) played.messages += buffer;
        const int status = pclose(pipe);
        played.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        played.written = fs::exists(out);
        std::ifstream file(out, std::ios::binary);
        played.output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return played;
    }

    fs::path dir_;
};

TEST_P(PlayerImages, PlaysOrReportsTheJob) {
    const ImageJob& c = GetParam();
    const Played played = Play(c);
    ASSERT_EQ(played.status, c.status) << played.messages;
    for (const std::string& m : c.messages)
        EXPECT_NE(played.messages.find(Expand(m)), std::string::npos) << played.messages;
    if (c.status != 0) {
        EXPECT_FALSE(played.written) << "no output passed off as complete";
        return;
    }
    rastercheck::RasterModel model = rastercheck::ModelRaster(played.output, rastercheck::PageOptions{200, 1300, 600});
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_EQ(model.pages.size(), 1u);
    const MonoBitmap& page = model.pages[0];
    std::size_t inked = 0;
    for (const Placed& p : c.pictures) {
        const MonoBitmap expected =
            rastertest::ExpectedHalftone(p.picture->grey, p.picture->width, p.picture->height, false, p.picture->width,
                                         p.picture->height, p.x, p.y, rastertest::Thresholds(0));
        EXPECT_EQ(rastercheck::DescribeDifference(expected, page.Crop(p.x, p.y, p.picture->width, p.picture->height)),
                  "")
            << p.picture->file;
        inked += expected.BlackPixels();
    }
    EXPECT_EQ(page.BlackPixels(), inked) << "nothing printed outside the pictures";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Scripts, PlayerImages,
    ::testing::Values(
        ImageJob{"ColourPicture", "page\nimage {D}/colour.ppm 100 100\n", {}, 0, {}, {{&kColour, 100, 100}}},
        ImageJob{"QuotedNameWithABlank", "page\n# a grey picture\nimage \"{D}/my grey.pgm\" 31 7\n", {}, 0, {},
                 {{&kGrey, 31, 7}}},
        ImageJob{"TwoPictures", "page\nimage {D}/colour.ppm 0 0\nimage {D}/tall.pbm 150 20\n", {}, 0, {},
                 {{&kColour, 0, 0}, {&kTall, 150, 20}}},
        // 100 rows from row 1050 reach the first two bands of 1100 rows.
        ImageJob{"PictureAcrossTwoBands", "page\nimage {D}/tall.pbm 10 1050\n", {"iGraphicsMode=1"}, 0, {},
                 {{&kTall, 10, 1050}}},
        ImageJob{"PictureInTheSecondBandOnly", "page\nimage {D}/tall.pbm 10 1150\n", {"iGraphicsMode=1"}, 0, {},
                 {{&kTall, 10, 1150}}},
        ImageJob{"MissingFile", "page\nimage {D}/none.ppm 0 0\n", {}, 2, {"line 2: {D}/none.ppm: cannot be opened"},
                 {}},
        ImageJob{"CutFile", "page\nimage {D}/cut.ppm 0 0\n", {}, 2, {"line 2: {D}/cut.ppm: ", "truncated"}, {}},
        ImageJob{"NoCorner", "page\nimage {D}/colour.ppm 5\n", {}, 2, {"line 2: image takes 'FILE X Y'"}, {}},
        ImageJob{"TrailingWord", "page\nimage {D}/colour.ppm 5 5 big\n", {}, 2, {"line 2: unexpected 'big'"}, {}},
        ImageJob{"BeforeThePage", "image {D}/colour.ppm 0 0\npage\n", {}, 2,
                 {"line 1: drawing before the first 'page' line"}, {}}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

}  // namespace
