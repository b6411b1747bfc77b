// The decoder on streams from an independent writer: Ghostscript's pxlmono
// and pxlcolor devices, run at test time on a small PostScript file. A
// decoder that only accepted our own encoder's habits would fail here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pclxl/xl_wire.h"
#include "pclxl_decoder.h"

namespace {

namespace fs = std::filesystem;
namespace op = vdra::pclxl::op;

bool GhostscriptPresent() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

class Ghostscript : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vdra-pclxl-gs-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The stream the device writes for a PostScript file of the data folder.
    std::vector<std::uint8_t> Render(const std::string& device, const std::string& file) {
        fs::path out = dir_ / (device + ".pxl");
        fs::path in = fs::path(VDRA_PCLXL_TEST_DATA) / file;
        std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -sOutputFile='" + out.string() +
                              "' '" + in.string() + "' > '" + (dir_ / "gs.log").string() + "' 2>&1";
        int rc = std::system(command.c_str());
        EXPECT_EQ(rc, 0) << "gs failed: " << command;
        std::ifstream stream(out, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
};

TEST_P(Ghostscript, StreamDecodesCleanly) {
    ASSERT_TRUE(GhostscriptPresent())
        << "Ghostscript (the 'gs' command) is not installed; this test needs the Debian package 'ghostscript' "
           "to write the foreign PCL XL streams it decodes";
    std::vector<std::uint8_t> bytes = Render(GetParam(), "shapes.ps");
    ASSERT_FALSE(bytes.empty());
    xlcheck::Decoded d = xlcheck::DecodeJob(bytes);
    ASSERT_TRUE(d.ok()) << d.Report();
    EXPECT_EQ(d.pages, 2u);
    ASSERT_TRUE(d.hasHeader);
    EXPECT_GE(d.header.protocolClass, 1);
    // The file draws text, paths, images and a clip; each must have come
    // through the decoder, data and all.
    std::vector<std::uint8_t> ops = d.Operators();
    for (std::uint8_t expected : {op::BeginFontHeader, op::ReadChar, op::Text, op::BezierPath, op::LinePath,
                                  op::PaintPath, op::ReadImage, op::SetClipReplace, op::SetLineDash}) {
        EXPECT_NE(std::find(ops.begin(), ops.end(), expected), ops.end()) << xlcheck::OperatorName(expected);
    }
    std::size_t withData = 0;
    for (const xlcheck::Operation& o : d.operations) {
        withData += o.hasData ? 1 : 0;
    }
    EXPECT_GT(withData, 20u);
}

// Short curves and lines go out as relative point lists, an encoding this
// driver never writes.
TEST_P(Ghostscript, RelativeCurvesAndLinesDecodeCleanly) {
    ASSERT_TRUE(GhostscriptPresent()) << "Ghostscript (the 'gs' command) is not installed";
    std::vector<std::uint8_t> bytes = Render(GetParam(), "curves.ps");
    ASSERT_FALSE(bytes.empty());
    xlcheck::Decoded d = xlcheck::DecodeJob(bytes);
    ASSERT_TRUE(d.ok()) << d.Report();
    EXPECT_EQ(d.pages, 1u);
    std::vector<std::uint8_t> ops = d.Operators();
    EXPECT_NE(std::find(ops.begin(), ops.end(), op::BezierRelPath), ops.end());
    for (const xlcheck::Operation& o : d.operations) {
        if (o.op == op::BezierRelPath) {
            EXPECT_TRUE(o.hasData);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Decoder, Ghostscript, ::testing::Values("pxlmono", "pxlcolor"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
