// The raster page model on a stream another program writes: Ghostscript
// renders one PostScript page both as PCL5e (ljet4: delta-row and PackBits
// rows, y offsets) and as a plain bitmap, and the page the model decodes
// from the PCL must be that bitmap. Ghostscript is a required tool here.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "programs.h"
#include "raster_page.h"

namespace {

namespace fs = std::filesystem;
using rastercheck::MonoBitmap;

// A raw PBM (P4) as Ghostscript writes it: header lines, '#' comments.
std::optional<MonoBitmap> ReadPbm(const std::vector<std::uint8_t>& bytes) {
    // Starts behind the two bytes of the magic number, which is checked below before the first
    // call of number.
    std::size_t at = 2;
    // Reads the next decimal number of the header and leaves at on the byte behind it. A comment
    // is skipped up to its newline, which the outer loop then takes as white space. Without a
    // digit there is no number, and the caller gives up.
    auto number = [&]() -> std::optional<int> {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else {
                ++at;
            }
        }
        int v = 0;
        bool any = false;
        while (at < bytes.size() && std::isdigit(bytes[at])) {
            v = v * 10 + (bytes[at++] - '0');
            any = true;
        }
        return any ? std::optional<int>(v) : std::nullopt;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '4') return std::nullopt;
    auto w = number();
    auto h = number();
    if (!w || !h) return std::nullopt;
    // Exactly one white space byte separates the height from the pixels. Skipping more would eat
    // pixel bytes that happen to look like blanks.
    ++at;
    MonoBitmap out(*w, *h);
    if (bytes.size() - at < out.bits.size()) return std::nullopt;
    // P4 packs 8 pixels to a byte, the leftmost in the high bit and 1 for black, with each row
    // filled up to a whole byte, so the data is copied without any conversion.
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), out.bits.size(), out.bits.begin());
    return out;
}

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

Box InkBox(const MonoBitmap& b) {
    int left = b.width, top = b.height, right = -1, bottom = -1;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (b.Black(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
}

TEST(RasterReaderOnGhostscript, Ljet4PageIsTheRenderedPage) {
    const auto gs = programs::FindProgram("gs");
    ASSERT_TRUE(gs) << "Ghostscript (the 'gs' command, Debian package 'ghostscript') writes the foreign stream";
    const fs::path dir = fs::temp_directory_path() / ("vdra-raster-gs-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string input = std::string(VDRA_RASTER_TEST_DATA) + "/raster_shapes.ps";
    const std::vector<std::string> common = {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-r600"};
    auto render = [&](const std::string& device, const fs::path& out) {
        std::vector<std::string> args = common;
        args.push_back("-sDEVICE=" + device);
        args.push_back("-sOutputFile=" + out.string());
        args.push_back(input);
        return programs::RunProgram(*gs, args);
    };
    ASSERT_EQ(render("ljet4", dir / "page.pcl"), 0);
    ASSERT_EQ(render("pbmraw", dir / "page.pbm"), 0);
    const std::vector<std::uint8_t> pcl = programs::ReadFile(dir / "page.pcl");
    const std::optional<MonoBitmap> reference = ReadPbm(programs::ReadFile(dir / "page.pbm"));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    ASSERT_TRUE(reference);

    rastercheck::RasterModel model = rastercheck::ModelRaster(pcl, rastercheck::PageOptions{1600, 1200, 600});
    ASSERT_TRUE(model.ok()) << model.Report();
    ASSERT_EQ(model.pages.size(), 1u);
    ASSERT_FALSE(model.images.empty());
    bool delta = false;
    bool packbits = false;
    for (const rastercheck::RasterImage& image : model.images) {
        for (int mode : image.modes) {
            delta = delta || mode == 3;
            packbits = packbits || mode == 2;
        }
    }
    EXPECT_TRUE(delta && packbits) << "the stream should exercise delta and PackBits rows";
    // The printer's page lies at an offset from the rendered sheet: compare
    // the inked parts.
    const Box a = InkBox(*reference);
    const Box b = InkBox(model.pages[0]);
    ASSERT_GT(a.width, 0);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(rastercheck::DescribeDifference(reference->Crop(a.left, a.top, a.width, a.height),
                                              model.pages[0].Crop(b.left, b.top, b.width, b.height)),
              "");
}

}  // namespace
