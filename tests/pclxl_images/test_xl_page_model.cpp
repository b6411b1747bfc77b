// The page model on a stream of another writer: Ghostscript's pxlmono
// device draws a small PostScript page, and the page the model draws from
// it has the ink where the PostScript put it. A model that only knew our
// encoder's habits would fail here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pclxl_decoder.h"
#include "pclxl_page_model.h"

namespace {

namespace fs = std::filesystem;

bool GhostscriptPresent() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

// A black square of one inch at one inch from the top left corner, a grey
// one beside it, and an 8 x 1 image of a ramp (black to white, an inch
// wide) below them; at 600 dpi.
constexpr char kPage[] =
    "%!PS\n<< /PageSize [612 792] >> setpagedevice\n"
    "0 setgray 72 648 72 72 rectfill\n"
    "0.5 setgray 216 648 72 72 rectfill\n"
    "gsave 72 504 translate 72 36 scale\n"
    "8 1 8 [8 0 0 -1 0 1] {<00244A6D92B6DBFF>} image grestore\n"
    "showpage\n";

TEST(XlPageModel, AForeignStreamDrawsWhereItsPostScriptDid) {
    ASSERT_TRUE(GhostscriptPresent())
        << "Ghostscript (the 'gs' command) is not installed; this test needs the Debian package 'ghostscript'";
    const fs::path dir = fs::temp_directory_path() / ("vdra-xl-model-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "page.ps") << kPage;
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -r600 -sDEVICE=pxlmono -sOutputFile='" +
                                (dir / "page.pxl").string() + "' '" + (dir / "page.ps").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "page.pxl", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(dir, ignored);

    const xlcheck::Decoded job = xlcheck::DecodeJob(bytes);
    ASSERT_TRUE(job.ok()) << job.Report();
    const xlcheck::PageModel model = xlcheck::BuildPageModel(job);
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_EQ(model.pages, 1u);
    const xlcheck::Raster page = xlcheck::RenderPage(model, 0, 2500, 2500);
    // The squares: x 600 to 1200 and 1800 to 2400, y 600 to 1200.
    EXPECT_LT(page.At(900, 900), 60);
    EXPECT_EQ(page.At(1500, 900), 255);
    EXPECT_GT(page.At(2100, 900), 60);
    EXPECT_LT(page.At(2100, 900), 200);
    EXPECT_EQ(page.At(900, 1300), 255);
    // The ramp: y 2100 to 2400, darker on the left than on the right.
    EXPECT_LT(page.At(620, 2250), 60);
    EXPECT_GT(page.At(1180, 2250), 200);
    EXPECT_EQ(page.At(300, 300), 255);
}

}  // namespace
