// Job scripts are outside input: mangled forms of the demo job either parse
// or give an error that says where, and a script that parses plays through
// the drivers without a crash; vdraprint ends with a status of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "job_script.h"
#include "platform/standin.h"

namespace {

// Bytes a script is made of, and a few that are not.
constexpr char kAlphabet[] = " \t\n0123456789-+.eE\"\\#MLCZ=abcdefghijklmnopqrstuvwxyz\x01\xff";

std::string Mangle(std::mt19937& random, const std::string& text) {
    std::string out = text;
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < edits && !out.empty(); ++i) {
        const std::size_t at = random() % out.size();
        switch (random() % 6) {
            case 0:
                out[at] = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
                break;
            case 1:
                out.erase(at, 1 + random() % 8);
                break;
            case 2:
                out.insert(at, 1, kAlphabet[random() % (sizeof(kAlphabet) - 1)]);
                break;
            case 3: {
                const char* numbers[] = {
                    "99999999999999999999", "-2147483648", "2147483647", "1e308", "-1", "0", "nan", "65536"};
                out.insert(at, numbers[random() % std::size(numbers)]);
                break;
            }
            case 4:
                out.resize(at);
                break;
            default: {
                // A line again, somewhere else.
                std::size_t start = out.rfind('\n', at);
                start = start == std::string::npos ? 0 : start + 1;
                std::size_t end = out.find('\n', at);
                end = end == std::string::npos ? out.size() : end + 1;
                out.insert(random() % (out.size() + 1), out.substr(start, end - start));
                break;
            }
        }
    }
    return out;
}

TEST(JobScripts, SettingsTakeAWordOrAQuotedText) {
    struct Case {
        std::string line;
        std::string value;  // of the change; empty when the line is refused
    };
    const Case cases[] = {
        {"set dmCopies=2", "2"},
        {"set wszWatermarkFont=\"MS Mincho\"", "MS Mincho"},
        {"set  wszWatermarkText=\"say \\\"hi\\\" \"  ", "say \"hi\" "},
        {"set wszWatermarkFont=\"MS Mincho", ""},
        {"set wszWatermarkFont=\"MS\" Mincho", ""},
        {"set dmCopies=2 3", ""},
        {"set dmCopies 2", ""},
        {"set =2", ""},
    };
    for (const Case& c : cases) {
        player::JobScript script;
        std::string error;
        const bool parsed = player::ParseJobScript("page\n" + c.line + "\npage\n", script, error);
        EXPECT_EQ(parsed, !c.value.empty()) << c.line << ": " << error;
        if (parsed) {
            ASSERT_EQ(script.pages.size(), 2u);
            ASSERT_EQ(script.pages[1].settings.size(), 1u);
            EXPECT_EQ(script.pages[1].settings[0].value, c.value) << c.line;
        } else {
            EXPECT_NE(error.find("line 2: set takes"), std::string::npos) << error;
        }
    }
}

TEST(JobScripts, AMangledScriptParsesOrNamesItsLine) {
    std::mt19937 random(0x5C41);
    int parsed = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = Mangle(random, player::DemoJobText(true));
        player::JobScript script;
        std::string error;
        if (player::ParseJobScript(text, script, error)) {
            ++parsed;
            EXPECT_TRUE(error.empty()) << error;
        } else {
            const bool named = error.rfind("line ", 0) == 0 || error.rfind("the job ", 0) == 0;
            EXPECT_TRUE(named) << error << "\n--- script ---\n" << text;
        }
    }
    EXPECT_GT(parsed, 100) << "the mangling should leave some scripts whole";
    EXPECT_LT(parsed, 3900) << "the mangling should break most scripts";
    standin::ResetForTest();
}

int RunPlayer(const std::string& arguments) {
    const std::string command = std::string(VDRA_BIN_DIR) + "/vdraprint " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JobScripts, AScriptThatParsesPlaysWithoutACrash) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vdra-mangled-scripts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::mt19937 random(0x9A1E);
    int played = 0;
    for (int i = 0; played < 24 && i < 2000; ++i) {
        const std::string text = Mangle(random, player::DemoJobText(true));
        player::JobScript script;
        std::string error;
        if (!player::ParseJobScript(text, script, error)) {
            continue;
        }
        const std::filesystem::path file = folder / ("job" + std::to_string(played) + ".txt");
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        for (const char* driver : {"vdra5a", "vdraxa"}) {
            const std::filesystem::path out = folder / (std::string(driver) + ".prn");
            const int status =
                RunPlayer(std::string("--driver ") + driver + " -o " + out.string() + " " + file.string());
            // 0 printed, 1 a call the driver refused, 2 a setting the script
            // names that is not one; never a signal or a sanitizer's abort.
            EXPECT_TRUE(status >= 0 && status <= 2) << driver << " gave " << status << " for\n" << text;
        }
        ++played;
    }
    EXPECT_EQ(played, 24);
    std::filesystem::remove_all(folder);
    standin::ResetForTest();
}

}  // namespace
