// Text from outside input: setting strings must be valid UTF-8, a ROP must
// be a byte, and whatever a message quotes from a script reaches the
// terminal with its control bytes escaped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "job_script.h"
#include "printable.h"
#include "settings_fields.h"

namespace {

struct Text {
    const char* name;
    std::string value;
    std::u16string stored;  // empty: refused
};

void PrintTo(const Text& text, std::ostream* os) { *os << text.name; }

class SettingText : public ::testing::TestWithParam<Text> {};

TEST_P(SettingText, IsStoredWholeOrRefused) {
    const Text& c = GetParam();
    vdra::DRIVER_DEVMODE dm{};
    const std::u16string before = u"before";
    std::memcpy(dm.dmPrivate.wszWatermarkText, before.c_str(), (before.size() + 1) * sizeof(char16_t));
    std::string error;
    const bool set = player::SetField(dm, "wszWatermarkText", c.value, error);
    const std::u16string got(dm.dmPrivate.wszWatermarkText);
    if (c.stored.empty()) {
        EXPECT_FALSE(set);
        EXPECT_NE(error.find("bad value"), std::string::npos) << error;
        EXPECT_EQ(got, before) << "a refused value leaves the field alone";
    } else {
        EXPECT_TRUE(set) << error;
        EXPECT_EQ(got, c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, SettingText,
    ::testing::Values(Text{"Ascii", "DRAFT", u"DRAFT"}, Text{"TwoBytes", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
                      Text{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                      Text{"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Text{"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                      Text{"LongestThatFits", std::string(49, 'w'), std::u16string(49, u'w')},
                      Text{"TooLong", std::string(50, 'w'), u""}, Text{"OverlongNul", std::string("\xC0\x80"), u""},
                      Text{"OverlongSlash", "\xC0\xAF", u""}, Text{"OverlongThree", "\xE0\x80\xAF", u""},
                      Text{"OverlongFour", "\xF0\x80\x80\xAF", u""}, Text{"HighSurrogate", "\xED\xA0\x80", u""},
                      Text{"LowSurrogate", "\xED\xBF\xBF", u""}, Text{"PastTheLast", "\xF4\x90\x80\x80", u""},
                      Text{"FiveBytes", "\xF8\x88\x80\x80\x80", u""}, Text{"StrayContinuation", "a\x80", u""},
                      Text{"CutShort", "\xE2\x82", u""}, Text{"EmbeddedNul", std::string("ab\0cd", 5), u""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SettingNumbers, ANulInsideIsRefused) {
    vdra::DRIVER_DEVMODE dm{};
    std::string error;
    EXPECT_FALSE(player::SetField(dm, "dmCopies",
                                  std::string("2\0"
                                              "9",
                                              3),
                                  error));
    EXPECT_EQ(dm.dmPublic.dmCopies, 0);
    EXPECT_TRUE(player::SetField(dm, "dmCopies", "2", error)) << error;
    EXPECT_EQ(dm.dmPublic.dmCopies, 2);
}

struct Rop {
    const char* words;
    int rop3;  // -1: the line is refused
};

TEST(RectangleRop, IsOneByteInHexadecimal) {
    const Rop cases[] = {{"rop CC", 0xCC}, {"rop ff", 0xFF}, {"rop 0", 0x00}, {"rop 5A", 0x5A},
                         {"rop -1", -1},   {"rop +1", -1},   {"rop 100", -1}, {"rop 0x", -1},
                         {"rop G1", -1},   {"rop", -1},      {"rop 1 2", -1}, {"raster CC", -1}};
    for (const Rop& c : cases) {
        player::JobScript script;
        std::string error;
        const bool parsed =
            player::ParseJobScript(std::string("page\nrect 10 10 50 50 ") + c.words + "\n", script, error);
        if (c.rop3 < 0) {
            EXPECT_FALSE(parsed) << c.words;
            EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
        } else {
            ASSERT_TRUE(parsed) << c.words << ": " << error;
            ASSERT_EQ(script.pages.at(0).shapes.size(), 1u);
            EXPECT_EQ(script.pages[0].shapes[0].rop3, c.rop3) << c.words;
        }
    }
}

TEST(PrintableText, EscapesWhatATerminalWouldObey) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text", "plain text"},
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"\x1B[2J", "\\x1B[2J"},
        {"two\nlines\r", "two\\x0Alines\\x0D"},
        {"tab\there", "tab\\x09here"},
        {"del\x7F", "del\\x7F"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},  // CSI as a C1 control in UTF-8
        {"\xFF\xFE", "\\xFF\\xFE"},
        {"\xC0\x80", "\\xC0\\x80"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {std::string("nul\0!", 5), "nul\\x00!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player::Printable(c.text), c.shown);
    }
}

struct PlayerResult {
    int status;
    std::string err;
};

PlayerResult PlayScript(const std::string& text) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vdra-clean-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "job.txt", std::ios::binary) << text;
    const std::string command = std::string(VDRA_BIN_DIR) + "/vdraprint --driver vdra5a -o " +
                                (dir / "out.prn").string() + " " + (dir / "job.txt").string() + " 2>&1 >/dev/null";
    PlayerResult run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe != nullptr) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
            run.err.append(buffer, n);
        }
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::remove_all(dir);
    return run;
}

// The player's one line of error output holds no control byte, whatever
// the script put into what it quotes.
TEST(PlayerMessages, QuoteScriptTextWithControlBytesEscaped) {
    const struct {
        std::string script;
        std::string quoted;
    } cases[] = {
        {"page\n\x1B[2Jclear 1 2\n", "unknown command '\\x1B[2Jclear'"},
        {"page\ntext resident \"Courier\" 12 1 1 \"x\" \x1B]0;x\x07\n", "unexpected '\\x1B]0;x\\x07' after"},
        {"page\nset wszWatermarkText=\x1B[5m\xC0\x80\npage\n", "bad value '\\x1B[5m\\xC0\\x80'"},
        {"page\nimage \"pic\x1B[1m.ppm\" 0 0\n", "pic\\x1B[1m.ppm"},
        {"page\nrect 1 1 9 9 rop -1\n", "line 2: rect takes"},
    };
    for (const auto& c : cases) {
        const PlayerResult run = PlayScript(c.script);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.quoted), std::string::npos) << run.err;
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
        for (std::size_t i = 0; i + 1 < run.err.size(); ++i) {
            const auto byte = static_cast<unsigned char>(run.err[i]);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "a control byte at " << i << " of " << run.err;
        }
    }
}

}  // namespace
