// Text jobs through the player and the PCL XL drivers, in vector and raster
// mode and in every TrueType mode: the job decodes with its schema, every
// SetFont names a resident font or one whose header came first, every
// character group is closed, the outline soft fonts rebuild into fonts that
// FreeType opens, and glyph images put ink where the text stands.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pclxl/xl_device_fonts.h"
#include "pclxl/xl_wire.h"
#include "pclxl_decoder.h"
#include "pclxl_page_model.h"
#include "test_fonts.h"
#include "turned_text.h"
#include "xl_softfont_reader.h"

namespace {

namespace fs = std::filesystem;
namespace op = vdra::pclxl::op;

struct PlayerRun {
    int status = -1;
    std::string messages;
    std::vector<std::uint8_t> bytes;
};

PlayerRun Play(const std::string& driver, const std::string& script, const std::vector<std::string>& settings) {
    const std::string stem = (fs::temp_directory_path() / ("vdra-xl-text-" + std::to_string(::getpid()))).string();
    const std::string scriptPath = stem + ".txt";
    const std::string output = stem + ".pxl";
    if (!script.empty()) {
        std::ofstream(scriptPath) << script;
    }
    std::string command = std::string(VDRA_BIN_DIR) + "/vdraprint --driver " + driver + " -o " + output;
    for (const std::string& setting : settings) {
        command += " --set " + setting;
    }
    command += (script.empty() ? std::string() : " " + scriptPath) + " 2>&1";
    PlayerRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        run.messages += buffer;
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(output, std::ios::binary);
    run.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove(scriptPath, ignored);
    fs::remove(output, ignored);
    return run;
}

xlcheck::DecodeOptions WithResidentFonts() {
    xlcheck::DecodeOptions options;
    for (const auto& name : vdra::pclxl::XLDeviceFontNames) {
        options.residentFonts.emplace_back(name, vdra::pclxl::XL_FONT_NAME_LENGTH);
    }
    return options;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A page of every kind of text, and a page of seven fonts (sizes in the
// bitmap form), so that the cache of five evicts.
std::string TextScript() {
    const std::string sans = Quoted(testfonts::DejaVuSans());
    const std::string mono = Quoted(testfonts::DejaVuSansMono());
    const std::string serif = Quoted(testfonts::DejaVu("DejaVuSerif.ttf"));
    std::string s = "page\n";
    s += "text resident \"Courier\" 12 300 400 \"Resident Courier\"\n";
    s += "text resident \"Arial\" 14 300 600 \"Resident Arial \xe2\x82\xac 5\"\n";
    s += "text truetype " + sans + " 12 300 800 \"TrueType \xc3\xa9\xc3\x85 fi\"\n";
    s += "text truetype " + sans + " 12 300 1000 \"Bold and italic\" bold italic\n";
    s += "text truetype " + mono + " 10 300 1200 \"Turned\" angle 30\n";
    s += "text truetype " + serif + " 16 300 1600 \"Underlined\" underline\n";
    s += "text truetype " + sans + " 12 300 1800 \"CG Times by its face\" face \"CG Times\"\n";
    s += "text truetype " + sans + " 20 300 1150 \"Across a band edge\"\n";
    s += "page\n";
    for (int i = 0; i < 7; ++i) {
        const std::string& font = i % 3 == 0 ? sans : i % 3 == 1 ? mono : serif;
        s += "text truetype " + font + " " + std::to_string(8 + 2 * i) + " 300 " + std::to_string(400 + 250 * i) +
             " \"Font " + std::to_string(i) + "\"\n";
    }
    s += "text truetype " + sans + " 8 300 2400 \"Font 0 again\"\n";
    return s;
}

struct Mode {
    const char* name;
    std::vector<std::string> settings;
};

class XlTextJobs : public ::testing::TestWithParam<Mode> {};

TEST_P(XlTextJobs, PrintTheirTextWithFontsThePrinterHas) {
    const PlayerRun run = Play("vdraxa", TextScript(), GetParam().settings);
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages.find("refused"), std::string::npos) << run.messages;
    const xlcheck::Decoded job = xlcheck::DecodeJob(run.bytes, WithResidentFonts());
    ASSERT_TRUE(job.ok()) << job.Report();
    const bool twoUp = std::find(GetParam().settings.begin(), GetParam().settings.end(), "iPagesPerSheet=2") !=
                       GetParam().settings.end();
    EXPECT_EQ(job.pages, twoUp ? 1u : 2u);
    int texts = 0;
    int images = 0;
    int begins = 0;
    int ends = 0;
    for (const xlcheck::Operation& o : job.operations) {
        texts += o.op == op::Text ? 1 : 0;
        images += o.op == op::BeginImage ? 1 : 0;
        begins += o.op == op::BeginChar ? 1 : 0;
        ends += o.op == op::EndChar ? 1 : 0;
    }
    EXPECT_EQ(begins, ends);
    const bool graphics = std::find(GetParam().settings.begin(), GetParam().settings.end(), "TrueTypeMode=3") !=
                          GetParam().settings.end();
    // Outside the automatic mode no resident font is offered, and the two
    // resident strings are left out.
    const bool automatic = std::none_of(GetParam().settings.begin(), GetParam().settings.end(),
                                        [](const std::string& s) { return s.rfind("TrueTypeMode=", 0) == 0; });
    const int strings = automatic ? 16 : 14;
    if (graphics) {
        EXPECT_EQ(texts, 0);
        EXPECT_GT(images, 60);
    } else {
        // Raster mode prints a string that crosses a band edge in each band.
        EXPECT_GE(texts, strings);
        EXPECT_LE(texts, strings + 4);
    }
    // Every outline soft font rebuilds into a font FreeType opens, with the
    // glyphs it got.
    const xlfonts::Reading fonts = xlfonts::ReadSoftFonts(job);
    EXPECT_TRUE(fonts.errors.empty()) << fonts.errors.front();
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const xlfonts::SoftFont& font : fonts.fonts) {
        if (font.scaling != 1) {
            EXPECT_FALSE(font.bitmaps.empty() && font.glyphs.empty()) << font.name;
            continue;
        }
        sfnt::Bytes file;
        std::string error;
        ASSERT_TRUE(xlfonts::Reassemble(font, file, error)) << font.name << ": " << error;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face), 0)
            << font.name;
        FT_Set_Pixel_Sizes(face, 0, 64);
        for (const xlfonts::TrueTypeChar& c : font.glyphs) {
            EXPECT_EQ(FT_Load_Glyph(face, c.glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0) << font.name;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

INSTANTIATE_TEST_SUITE_P(Modes, XlTextJobs,
                         ::testing::Values(Mode{"Vector", {}}, Mode{"Raster", {"iGraphicsMode=1"}},
                                           Mode{"Outline", {"TrueTypeMode=1"}}, Mode{"Bitmap", {"TrueTypeMode=2"}},
                                           Mode{"Graphics", {"TrueTypeMode=3"}},
                                           Mode{"GraphicsRaster", {"TrueTypeMode=3", "iGraphicsMode=1"}},
                                           Mode{"Substituted", {"bFontSubstitution=1"}},
                                           Mode{"TwoUp", {"TrueTypeMode=2", "iPagesPerSheet=2"}}),
                         [](const ::testing::TestParamInfo<Mode>& mode) { return std::string(mode.param.name); });

// Turned strings across band edges print each glyph once, in vector mode
// and in raster mode alike: every ink pixel of a glyph inside exactly one
// clip of the characters printed for it, no character anywhere else, and
// each character of a soft font defined once.
TEST(XlTextJobScripts, TurnedTextPrintsEachGlyphOnce) {
    const std::vector<turnedtext::Glyph> glyphs = turnedtext::LayOut(testfonts::DejaVuSans());
    ASSERT_EQ(glyphs.size(), std::size(turnedtext::kCases) * (std::size(turnedtext::kText) - 1));
    ASSERT_EQ(turnedtext::CasesInOneBand(glyphs), std::vector<std::size_t>{});
    for (const char* raster : {"iGraphicsMode=0", "iGraphicsMode=1"}) {
        SCOPED_TRACE(raster);
        const PlayerRun run = Play("vdraxa", turnedtext::Script(testfonts::DejaVuSans()), {raster});
        ASSERT_EQ(run.status, 0) << run.messages;
        const xlcheck::Decoded job = xlcheck::DecodeJob(run.bytes, WithResidentFonts());
        ASSERT_TRUE(job.ok()) << job.Report();
        const xlcheck::PageModel model = xlcheck::BuildPageModel(job);
        ASSERT_TRUE(model.ok()) << model.Report();
        ASSERT_EQ(model.pages, 1u);
        std::map<std::size_t, RECTL> clips;
        for (const xlcheck::TextMark& text : model.texts) {
            const xlcheck::ClipState& clip = text.clip;
            // A clip path is not read here: nothing prints through it.
            clips[text.operation] = clip.kind == xlcheck::ClipState::Kind::Page ? turnedtext::kNoClip
                                    : clip.kind == xlcheck::ClipState::Kind::Rectangle
                                        ? RECTL{static_cast<LONG>(clip.box[0]), static_cast<LONG>(clip.box[1]),
                                                static_cast<LONG>(clip.box[2]), static_cast<LONG>(clip.box[3])}
                                        : RECTL{};
        }
        std::vector<turnedtext::Printed> printed;
        for (const xlfonts::TextRun& text : xlfonts::ReadTextRuns(job)) {
            for (std::size_t i = 0; i < text.codes.size(); ++i) {
                printed.push_back(turnedtext::Printed{static_cast<LONG>(text.x[i]), static_cast<LONG>(text.y[i]),
                                                      text.codes[i], clips[text.operation]});
            }
        }
        const std::vector<std::string> faults = turnedtext::Faults(glyphs, printed, 0);
        EXPECT_EQ(faults, std::vector<std::string>{});
        std::map<std::string, int> definitions;
        for (const std::string& event : xlfonts::ReadSoftFonts(job).events) {
            if (event.rfind("char ", 0) == 0) {
                ++definitions[event];
            }
        }
        EXPECT_FALSE(definitions.empty());
        for (const auto& [event, times] : definitions) {
            EXPECT_EQ(times, 1) << event;
        }
    }
}

TEST(XlTextJobScripts, GlyphImagesInkTheTextAndNothingElse) {
    const std::string script = "page\ntext truetype " + Quoted(testfonts::DejaVuSans()) + " 24 200 400 \"MMMM\"\n";
    for (const char* raster : {"iGraphicsMode=0", "iGraphicsMode=1"}) {
        const PlayerRun run = Play("vdraxa", script, {"TrueTypeMode=3", raster});
        ASSERT_EQ(run.status, 0) << run.messages;
        const xlcheck::Decoded job = xlcheck::DecodeJob(run.bytes);
        ASSERT_TRUE(job.ok()) << job.Report();
        const xlcheck::PageModel model = xlcheck::BuildPageModel(job);
        ASSERT_TRUE(model.ok()) << model.Report();
        // Each glyph is a 1-bit image whose set bits take the brush's grey
        // (ROP3 0xE2) and whose clear bits leave the page.
        std::size_t inside = 0;
        std::size_t outside = 0;
        ASSERT_EQ(model.images.size(), 4u);
        for (const xlcheck::ImageMark& image : model.images) {
            EXPECT_EQ(image.rop, 0xE2);
            EXPECT_EQ(image.colorDepth, 0);
            EXPECT_EQ(image.brush.grey, 0);
            for (std::size_t y = 0; y < image.pixels.height; ++y) {
                for (std::size_t x = 0; x < image.pixels.width; ++x) {
                    if (image.pixels.At(x, y) == 0) {
                        continue;
                    }
                    const long long px = image.x + static_cast<long long>(x);
                    const long long py = image.y + static_cast<long long>(y);
                    // 24 pt at 600 dpi: capitals about 145 pixels above the
                    // baseline at 400, four of them in about 700 pixels.
                    const bool text = px >= 200 && px < 1000 && py >= 220 && py < 420;
                    (text ? inside : outside) += 1;
                }
            }
        }
        EXPECT_GT(inside, 10000u) << raster;
        EXPECT_EQ(outside, 0u) << raster;
        // And on the page: the brush's black where the glyphs are set,
        // white paper everywhere else.
        const xlcheck::Raster page = xlcheck::RenderPage(model, 0, 1200, 600);
        std::size_t black = 0;
        std::size_t between = 0;
        std::size_t stray = 0;
        for (std::size_t y = 0; y < page.height; ++y) {
            for (std::size_t x = 0; x < page.width; ++x) {
                const std::uint8_t grey = page.At(x, y);
                const bool text = x >= 200 && x < 1000 && y >= 220 && y < 420;
                if (!text) {
                    stray += grey != 255 ? 1 : 0;
                } else if (grey == 0) {
                    ++black;
                } else if (grey != 255) {
                    ++between;
                }
            }
        }
        EXPECT_GT(black, 10000u) << raster;
        EXPECT_LE(black, inside) << raster;
        EXPECT_EQ(between, 0u) << raster;
        EXPECT_EQ(stray, 0u) << raster;
    }
}

// A resident string keeps the size the job asked for whatever the page's
// orientation and resolution: its SetFont's CharSize is the points at the
// job's resolution, as in portrait.
TEST(XlTextJobScripts, ResidentTextKeepsItsSizeOnALandscapePage) {
    struct Case {
        std::vector<std::string> settings;
        std::string face;
        std::string points;
        float charSize;
    };
    const Case cases[] = {
        {{}, "Courier", "10", 10.0f * 600.0f / 72.0f},
        {{"dmOrientation=2"}, "Courier", "10", 10.0f * 600.0f / 72.0f},
        {{"dmOrientation=2", "dmPrintQuality=300"}, "Courier", "10", 10.0f * 300.0f / 72.0f},
        {{"dmOrientation=2", "dmPaperSize=9"}, "Arial", "14", 14.0f * 600.0f / 72.0f},
        {{"dmOrientation=2", "iGraphicsMode=1"}, "Arial", "12", 100.0f},
    };
    for (const Case& c : cases) {
        std::string what = c.face + " " + c.points;
        for (const std::string& setting : c.settings) {
            what += " " + setting;
        }
        SCOPED_TRACE(what);
        const PlayerRun run =
            Play("vdraxa", "page\ntext resident \"" + c.face + "\" " + c.points + " 600 1200 \"Size\"\n", c.settings);
        ASSERT_EQ(run.status, 0) << run.messages;
        const xlcheck::Decoded job = xlcheck::DecodeJob(run.bytes, WithResidentFonts());
        ASSERT_TRUE(job.ok()) << job.Report();
        std::vector<float> sizes;
        for (const xlcheck::Operation& o : job.operations) {
            if (o.op == op::SetFont) {
                const xlcheck::Value* size = o.Get(vdra::pclxl::attr::CharSize);
                ASSERT_NE(size, nullptr);
                sizes.push_back(size->Real(0));
            }
        }
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_FLOAT_EQ(sizes[0], c.charSize);
    }
}

TEST(XlTextJobScripts, TheDemoPrintsItsTextInBothModes) {
    for (const char* raster : {"iGraphicsMode=0", "iGraphicsMode=1"}) {
        const PlayerRun run = Play("vdraxa", "", {raster});
        ASSERT_EQ(run.status, 0) << run.messages;
        EXPECT_EQ(run.messages.find("refused"), std::string::npos) << run.messages;
        const xlcheck::Decoded job = xlcheck::DecodeJob(run.bytes, WithResidentFonts());
        ASSERT_TRUE(job.ok()) << job.Report();
        int texts = 0;
        for (const xlcheck::Operation& o : job.operations) {
            texts += o.op == op::Text ? 1 : 0;
        }
        EXPECT_GE(texts, 8) << raster;
    }
}

}  // namespace
