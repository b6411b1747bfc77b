// A stream another program writes: Ghostscript's ljet4 device turns a
// two-page PostScript file into PCL5e at test time, and the reader must take
// all of it. Ghostscript is a required tool here; without it the test fails.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pcl_page_model.h"
#include "programs.h"

namespace {

using namespace pclreader;

// Runs Ghostscript on a two-page PostScript file and checks the page model that read_print_stream
// builds from the PCL it writes. TempDir owns the folder for the output: its constructor makes the
// folder, and its destructor removes it with all it holds, also when an assertion leaves the test
// early. The test goes from tool to folder, input, run and output, and asserts each stage before
// the next one uses it, so a failure names the stage that broke and not a page that looks wrong.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pcl-reader-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer. On failure path_ stays empty, which the test asserts against and the
        // destructor takes as nothing to remove.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec and does not throw, since an
        // exception leaving a destructor would end the whole test program.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // Two owners of one path would both remove the folder, the first while the other still uses
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(GhostscriptLjet4, TwoPagePostScriptReadsAsTwoLetterPages) {
    const std::optional<std::filesystem::path> gs = programs::FindProgram("gs");
    ASSERT_TRUE(gs) << "gs is not on PATH: this test needs the Debian package ghostscript, which the set-up script "
                       "installs";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
    const std::filesystem::path output = dir.path() / "two_pages.pcl";
    const std::filesystem::path input = std::filesystem::path(PCL_READER_DATA_DIR) / "two_pages.ps";
    ASSERT_TRUE(std::filesystem::exists(input)) << input;

    const int status = programs::RunProgram(*gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ljet4", "-r600",
                                                  "-sOutputFile=" + output.string(), input.string()});
    ASSERT_EQ(status, 0) << "gs failed on " << input;
    const std::vector<std::uint8_t> bytes = programs::ReadFile(output);
    ASSERT_FALSE(bytes.empty()) << "gs wrote nothing";

    const PageModel model = ReadPrintStream(bytes);
    ASSERT_TRUE(model.ok()) << Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 2u);

    bool resolution_600 = false;
    for (const Token& token : model.tokens) {
        const PclParameter* r = FindParameter(token, '*', 't', 'R');
        if (r != nullptr && r->IntValue() == 600) resolution_600 = true;
    }
    EXPECT_TRUE(resolution_600) << "no ESC*t600R in the stream";

    for (std::size_t i = 0; i < model.pages.size(); ++i) {
        SCOPED_TRACE(i);
        const Page& page = model.pages[i];
        EXPECT_TRUE(page.marked);
        EXPECT_EQ(page.end, PageEnd::FormFeed);
        EXPECT_EQ(page.setup.paperSize, 2) << "Letter";
        EXPECT_EQ(page.setup.orientation, 0);
        // Delta-row rows that repeat the row above carry no data, so most
        // rows of the filled box are empty.
        std::size_t rows = 0;
        std::size_t rows_with_data = 0;
        for (std::size_t t = page.firstToken; t < page.endToken; ++t) {
            const PclParameter* row = FindParameter(model.tokens[t], '*', 'b', 'W');
            if (row == nullptr) continue;
            ++rows;
            if (!row->data.empty()) ++rows_with_data;
        }
        EXPECT_GT(rows, 1000u) << "each page draws in raster rows";
        EXPECT_GT(rows_with_data, 0u);
    }
}

}  // namespace
