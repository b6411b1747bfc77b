// Text jobs through the job player and the built libraries, read back by
// the stream reader: the soft font defines exactly the characters the text
// uses, and they are printed where the engine placed them, in vector and in
// raster mode.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pcl_page_model.h"
#include "platform/standin.h"
#include "test_fonts.h"
#include "turned_text.h"

namespace {

struct PlayerRun {
    int status = -1;
    std::string messages;
    std::string bytes;
};

PlayerRun Play(const std::string& driver, const std::string& script, const std::vector<std::string>& settings) {
    const std::string stem = std::filesystem::temp_directory_path() / ("vdra-text-" + std::to_string(::getpid()));
    const std::string scriptPath = stem + ".txt";
    const std::string output = stem + ".prn";
    std::ofstream(scriptPath) << script;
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
    std::filesystem::remove(scriptPath, ignored);
    std::filesystem::remove(output, ignored);
    return run;
}

bool Is(const pclreader::Token& token, char parameterized, char group, char letter) {
    return token.kind == pclreader::TokenKind::PclEscape && token.parameterized == parameterized &&
           token.group == group && !token.parameters.empty() && token.parameters.back().Key() == letter;
}

int ValueOf(const pclreader::Token& token, char letter) {
    for (const pclreader::PclParameter& p : token.parameters) {
        if (p.Key() == letter) {
            return p.IntValue();
        }
    }
    return -1;
}

// The laid-out positions and the glyph codes the soft font uses.
struct Layout {
    std::vector<LONG> xs;
    std::set<int> codes;
};

Layout LayOut(const std::u16string& text, double points, POINTL origin) {
    Layout layout;
    standin::TrueTypeFontConfig config;
    config.path = testfonts::DejaVuSans();
    config.pixelsPerEm = standin::PixelsPerEm(points, 600);
    FONTOBJ* font = standin::CreateTrueTypeFont(config);
    EXPECT_NE(font, nullptr);
    if (font == nullptr) {
        return layout;
    }
    standin::FontStringConfig strings;
    strings.origin = origin;
    STROBJ* string = standin::CreateTextString(font, text, strings);
    for (ULONG i = 0; i < string->cGlyphs; ++i) {
        layout.xs.push_back(string->pgp[i].ptl.x);
        layout.codes.insert(static_cast<int>(string->pgp[i].hg) + 29);
    }
    standin::DeleteStringObject(string);
    standin::DeleteFontObject(font);
    return layout;
}

class TextJobs : public ::testing::TestWithParam<const char*> {};

TEST_P(TextJobs, TheSoftFontHoldsTheTextsCharactersAtTheEnginesPlaces) {
    const std::u16string text = u"Hello, world";
    const std::string script = "page\ntext truetype \"" + testfonts::DejaVuSans() + "\" 10 600 2400 \"Hello, world\"\n";
    const PlayerRun run = Play("vdra5a", script, {GetParam()});
    ASSERT_EQ(run.status, 0) << run.messages;
    const pclreader::PageModel model = pclreader::ReadPrintStream(run.bytes);
    EXPECT_TRUE(model.ok()) << pclreader::Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 1u);

    const Layout expected = LayOut(text, 10, POINTL{600, 2400});
    std::set<int> defined;
    std::vector<LONG> placed;
    bool rowSeen = false;
    for (std::size_t i = 0; i < model.tokens.size(); ++i) {
        const pclreader::Token& token = model.tokens[i];
        if (Is(token, '*', 'c', 'E')) {
            defined.insert(ValueOf(token, 'E'));
        }
        if (Is(token, '*', 'p', 'Y') && token.parameters.size() == 1 && ValueOf(token, 'Y') == 2400) {
            rowSeen = true;
        }
        // A character follows its cursor column.
        if (Is(token, '*', 'p', 'X') && token.parameters.size() == 1 && i + 1 < model.tokens.size()) {
            const pclreader::Token& next = model.tokens[i + 1];
            if (next.kind == pclreader::TokenKind::Text || Is(next, '&', 'p', 'X') || Is(next, '&', 't', 'P') ||
                Is(next, '*', 'p', 'Y')) {
                placed.push_back(ValueOf(token, 'X'));
            }
        }
    }
    EXPECT_EQ(defined, expected.codes);
    EXPECT_EQ(placed, expected.xs);
    EXPECT_TRUE(rowSeen);
}

INSTANTIATE_TEST_SUITE_P(Modes, TextJobs, ::testing::Values("iGraphicsMode=0", "iGraphicsMode=1"));

TEST_P(TextJobs, TheDemoJobCarriesTextOnEveryPage) {
    const PlayerRun run = Play("vdra5a", "", {GetParam()});
    ASSERT_EQ(run.status, 0) << run.messages;
    const pclreader::PageModel model = pclreader::ReadPrintStream(run.bytes);
    EXPECT_TRUE(model.ok()) << pclreader::Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 4u);
    for (std::size_t n = 0; n < model.pages.size(); ++n) {
        int characters = 0;
        int labels = 0;
        for (std::size_t i = model.pages[n].firstToken; i < model.pages[n].endToken; ++i) {
            const pclreader::Token& token = model.tokens[i];
            characters += token.kind == pclreader::TokenKind::Text ? static_cast<int>(token.text.size()) : 0;
            labels += token.kind == pclreader::TokenKind::HpglCommand && token.mnemonic == "LB" ? 1 : 0;
        }
        EXPECT_GT(characters + labels, 20) << "page " << n + 1;
        // The turned and the cut text of the landscape page are labels.
        if (n == 1) {
            EXPECT_GT(labels, 20);
        }
    }
}

TEST(TextJobScripts, TextAcrossABandEdgePrintsEachPartInItsBand) {
    const std::string lines[] = {"text truetype \"" + testfonts::DejaVuSans() + "\" 24 600 1110 \"Edge\"",
                                 "text resident \"Courier\" 24 600 1110 \"Edge\""};
    for (const std::string& line : lines) {
        const PlayerRun run = Play("vdra5a", "page\n" + line + "\n", {"iGraphicsMode=1"});
        ASSERT_EQ(run.status, 0) << run.messages;
        const pclreader::PageModel model = pclreader::ReadPrintStream(run.bytes);
        EXPECT_TRUE(model.ok()) << pclreader::Describe(model.errors);
        std::vector<std::vector<int>> windows;
        int labels = 0;
        int characters = 0;
        for (const pclreader::Token& token : model.tokens) {
            if (token.kind == pclreader::TokenKind::HpglCommand && token.mnemonic == "IW" &&
                token.numbers.size() == 4) {
                windows.push_back({static_cast<int>(token.numbers[1].value), static_cast<int>(token.numbers[3].value)});
            }
            labels += token.kind == pclreader::TokenKind::HpglCommand && token.mnemonic == "LB" ? 1 : 0;
            characters += token.kind == pclreader::TokenKind::Text ? 1 : 0;
        }
        // The two bands' windows, the four glyphs labelled in each.
        EXPECT_EQ(windows, (std::vector<std::vector<int>>{{0, 1100}, {1100, 2200}})) << line;
        EXPECT_EQ(labels, 8) << line;
        EXPECT_EQ(characters, 0) << line;
    }
}

// The characters of a PCL5e stream: HP-GL/2 labels at the pen, through the
// input window in force, and PCL text at the cursor, which no window clips.
// A character after the first of a text run or a label has no place of its
// own here.
std::vector<turnedtext::Printed> PrintedCharacters(const std::vector<pclreader::Token>& tokens) {
    std::vector<turnedtext::Printed> printed;
    constexpr LONG kUnplaced = -0x7FFFFFFF;
    RECTL window = turnedtext::kNoClip;
    POINTL pen{};
    POINTL cursor{};
    bool sixteenBit = false;
    auto print = [&](POINTL at, const std::string& bytes, std::size_t width, RECTL clip) {
        for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
            unsigned code = static_cast<std::uint8_t>(bytes[i]);
            if (width == 2) {
                code = code << 8 | static_cast<std::uint8_t>(bytes[i + 1]);
            }
            printed.push_back(i == 0 ? turnedtext::Printed{at.x, at.y, code, clip}
                                     : turnedtext::Printed{kUnplaced, kUnplaced, code, clip});
        }
    };
    for (const pclreader::Token& token : tokens) {
        if (token.kind == pclreader::TokenKind::HpglCommand) {
            const std::vector<pclreader::Number>& n = token.numbers;
            if (token.mnemonic == "IN" || (token.mnemonic == "IW" && n.empty())) {
                window = turnedtext::kNoClip;
            } else if (token.mnemonic == "IW" && n.size() == 4) {
                window = RECTL{static_cast<LONG>(n[0].value), static_cast<LONG>(n[1].value),
                               static_cast<LONG>(n[2].value), static_cast<LONG>(n[3].value)};
            } else if (token.mnemonic == "PA" && n.size() >= 2) {
                pen = POINTL{static_cast<LONG>(n[n.size() - 2].value), static_cast<LONG>(n.back().value)};
            } else if (token.mnemonic == "LM") {
                sixteenBit = !n.empty() && n[0].value == 1;
            } else if (token.mnemonic == "LB") {
                print(pen, token.text, sixteenBit ? 2 : 1, window);
            }
        } else if (token.kind == pclreader::TokenKind::PclEscape && token.parameterized == '*' && token.group == 'p') {
            for (const pclreader::PclParameter& p : token.parameters) {
                (p.Key() == 'X' ? cursor.x : cursor.y) = p.IntValue();
            }
        } else if (token.kind == pclreader::TokenKind::Text) {
            print(cursor, token.text, 1, turnedtext::kNoClip);
        } else if (const pclreader::PclParameter* data = pclreader::FindParameter(token, '&', 'p', 'X')) {
            print(cursor, std::string(data->data.begin(), data->data.end()), 1, turnedtext::kNoClip);
        }
    }
    return printed;
}

// Turned strings across band edges print each glyph once, in vector mode
// and in raster mode alike: every ink pixel of a glyph inside exactly one
// input window of its labels, no character anywhere else, and each
// character of the soft font defined once.
TEST_P(TextJobs, TurnedTextPrintsEachGlyphOnce) {
    const std::vector<turnedtext::Glyph> glyphs = turnedtext::LayOut(testfonts::DejaVuSans());
    ASSERT_EQ(glyphs.size(), std::size(turnedtext::kCases) * (std::size(turnedtext::kText) - 1));
    ASSERT_EQ(turnedtext::CasesInOneBand(glyphs), std::vector<std::size_t>{});
    const PlayerRun run = Play("vdra5a", turnedtext::Script(testfonts::DejaVuSans()), {GetParam()});
    ASSERT_EQ(run.status, 0) << run.messages;
    const pclreader::PageModel model = pclreader::ReadPrintStream(run.bytes);
    ASSERT_TRUE(model.ok()) << pclreader::Describe(model.errors);
    ASSERT_EQ(model.pages.size(), 1u);
    const std::vector<std::string> faults = turnedtext::Faults(glyphs, PrintedCharacters(model.tokens), 29);
    EXPECT_EQ(faults, std::vector<std::string>{});
    std::map<int, int> definitions;
    for (const pclreader::Token& token : model.tokens) {
        if (const pclreader::PclParameter* code = pclreader::FindParameter(token, '*', 'c', 'E')) {
            ++definitions[code->IntValue()];
        }
    }
    std::map<int, int> once;
    for (const turnedtext::Glyph& glyph : glyphs) {
        once[static_cast<int>(glyph.hg) + 29] = 1;
    }
    EXPECT_EQ(definitions, once);
}

TEST(TextJobScripts, PclXlPrintsTrueTypeTextItself) {
    // The other driver prints the same text as a soft font of its own: the
    // engine is not asked to draw it.
    const std::string script = "page\ntext truetype \"" + testfonts::DejaVuSans() + "\" 10 600 600 \"Hi\"\n";
    const PlayerRun run = Play("vdraxa", script, {});
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages.find("refused DrvTextOut"), std::string::npos) << run.messages;
    EXPECT_FALSE(run.bytes.empty());
}

TEST(TextJobScripts, OptionsAndTheirErrors) {
    const std::string font = "\"" + testfonts::DejaVuSans() + "\"";
    struct Case {
        std::string line;
        std::string message;  // empty: the job prints
    };
    const Case cases[] = {
        {"text truetype " + font + " 12 600 600 \"a\" angle 45 bold italic face \"Arial\"", ""},
        {"text truetype " + font + " 12 600 600 \"a\" angle", "angle takes degrees"},
        {"text truetype " + font + " 12 600 600 \"a\" angle 9999", "angle takes degrees"},
        {"text truetype " + font + " 12 600 600 \"a\" face", "face takes a name"},
        {"text truetype " + font + " 12 600 600 \"a\" face \"\"", "face takes a name"},
        {"text truetype " + font + " 12 600 600 \"a\" shadow", "unexpected 'shadow'"},
        {"text resident \"Courier\" 12 600 600 \"a\" bold", "unexpected 'bold'"},
        {"text truetype \"no-such-font.ttf\" 12 600 600 \"a\"", "line 2: "},
    };
    for (const Case& c : cases) {
        const PlayerRun run = Play("vdra5a", "page\n" + c.line + "\n", {});
        if (c.message.empty()) {
            EXPECT_EQ(run.status, 0) << c.line << "\n" << run.messages;
        } else {
            EXPECT_NE(run.status, 0) << c.line;
            EXPECT_NE(run.messages.find(c.message), std::string::npos) << c.line << "\n" << run.messages;
        }
    }
}

// A resident string keeps the size the job asked for whatever the page's
// orientation and resolution: the select string's height (and, for a fixed
// pitch, its pitch) is that of portrait text at 600 dpi.
TEST(TextJobScripts, ResidentTextKeepsItsSizeOnALandscapePage) {
    struct Case {
        std::vector<std::string> settings;
        std::string face;
        std::string points;
        std::string height;  // the value of ESC(s#V as written
        int pitch;           // ESC(s#H, 0 for none
    };
    const Case cases[] = {
        {{}, "Courier", "10", "10.0", 12},
        {{"dmOrientation=2"}, "Courier", "10", "10.0", 12},
        {{"dmOrientation=2", "dmPrintQuality=300"}, "Courier", "10", "10.0", 12},
        {{"dmOrientation=2", "dmPaperSize=9"}, "Courier", "12", "12.0", 10},
        {{"dmOrientation=2"}, "Arial", "14", "14.0", 0},
        {{"dmOrientation=2", "iGraphicsMode=1"}, "Arial", "12", "12.0", 0},
    };
    for (const Case& c : cases) {
        std::string what = c.face + " " + c.points;
        for (const std::string& setting : c.settings) {
            what += " " + setting;
        }
        SCOPED_TRACE(what);
        const PlayerRun run =
            Play("vdra5a", "page\ntext resident \"" + c.face + "\" " + c.points + " 600 1200 \"Size\"\n", c.settings);
        ASSERT_EQ(run.status, 0) << run.messages;
        const pclreader::PageModel model = pclreader::ReadPrintStream(run.bytes);
        ASSERT_TRUE(model.ok()) << pclreader::Describe(model.errors);
        std::vector<std::string> heights;
        std::vector<int> pitches;
        for (const pclreader::Token& token : model.tokens) {
            if (!Is(token, '(', 's', 'V') && !Is(token, '(', 's', 'H')) {
                continue;
            }
            for (const pclreader::PclParameter& p : token.parameters) {
                if (p.Key() == 'V' && p.value) {
                    heights.push_back(p.value->text);
                } else if (p.Key() == 'H') {
                    pitches.push_back(p.IntValue());
                }
            }
        }
        EXPECT_EQ(heights, std::vector<std::string>{c.height});
        EXPECT_EQ(pitches, c.pitch == 0 ? std::vector<int>{} : std::vector<int>{c.pitch});
    }
}

}  // namespace
