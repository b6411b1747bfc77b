// The page model on a stream of another writer: Ghostscript's pxlmono
// device draws a small PostScript page, and the page the model draws from
// it has the ink where the PostScript put it. A model that only knew our
// encoder's habits would fail here. And direct grey pixels of every depth
// read as a printer reads them, written here byte by byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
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

// A 4 x 1 direct grey image at (2, 1) of the given depth (0 1-bit, 1
// 4-bit, 2 8-bit) and row, drawn with a black brush and ROP3 0xE2 (the
// brush where the source is set, the page where it is clear).
std::vector<std::uint8_t> DirectGreyImage(std::uint8_t depth, const std::vector<std::uint8_t>& row) {
    // clang-format off
    std::vector<std::uint8_t> s = {
        0xC0, 0x01, 0xF8, 0x03, 0x6A,                                            // SetColorSpace eGray
        0xC0, 0x00, 0xF8, 0x09, 0x63,                                            // SetBrushSource GrayLevel 0
        0xC0, 0xE2, 0xF8, 0x2C, 0x7B,                                            // SetROP 0xE2
        0xD3, 0x02, 0x00, 0x01, 0x00, 0xF8, 0x4C, 0x6B,                          // SetCursor (2, 1)
        0xC0, 0x00, 0xF8, 0x64, 0xC0, depth, 0xF8, 0x62, 0xC1, 0x04, 0x00, 0xF8, 0x6C,
        0xC1, 0x01, 0x00, 0xF8, 0x6B, 0xD1, 0x04, 0x00, 0x01, 0x00, 0xF8, 0x67, 0xB0,  // BeginImage
        0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65,
        0xC0, 0x01, 0xF8, 0x6E, 0xC2, static_cast<std::uint8_t>(row.size()), 0x00, 0x00, 0x00, 0xF8, 0x6F,
        0xB1, 0xFB, static_cast<std::uint8_t>(row.size()),  // ReadImage and its data
    };
    // clang-format on
    s.insert(s.end(), row.begin(), row.end());
    s.push_back(0xB2);  // EndImage
    return s;
}

// Direct grey of fewer than 8 bits spans black to white as 8-bit grey does:
// 1-bit 0 and 1 are 0 and 255, 4-bit 0..15 are 0..255 in steps of 17.
TEST(XlPageModel, DirectGreyPixelsOfEveryDepthSpanBlackToWhite) {
    struct Case {
        const char* name;
        std::uint8_t depth;
        std::vector<std::uint8_t> row;
        std::uint8_t grey[4];
    };
    const Case cases[] = {
        {"1-bit", 0, {0xA0}, {255, 0, 255, 0}},
        {"4-bit", 1, {0x0F, 0x81}, {0, 255, 136, 17}},
        {"8-bit", 2, {0x00, 0x40, 0x80, 0xFF}, {0, 64, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xlcheck::Decoded body = xlcheck::DecodeBody(DirectGreyImage(c.depth, c.row));
        ASSERT_TRUE(body.ok()) << body.Report();
        const xlcheck::PageModel model = xlcheck::BuildPageModel(body);
        ASSERT_TRUE(model.ok()) << model.Report();
        ASSERT_EQ(model.images.size(), 1u);
        const xlcheck::ImageMark& image = model.images[0];
        ASSERT_EQ(image.pixels.width, 4u);
        ASSERT_EQ(image.pixels.height, 1u);
        const xlcheck::Raster page = xlcheck::RenderPage(model, 0, 8, 3);
        for (std::size_t x = 0; x < 4; ++x) {
            EXPECT_EQ(image.pixels.At(x, 0), c.grey[x]) << "pixel " << x;
            // A black brush through 0xE2 on white paper: the source's
            // complement.
            EXPECT_EQ(page.At(2 + x, 1), 255 - c.grey[x]) << "page at " << 2 + x;
        }
        EXPECT_EQ(page.At(1, 1), 255);
        EXPECT_EQ(page.At(6, 1), 255);
        EXPECT_EQ(page.At(3, 0), 255);
    }
}

}  // namespace
