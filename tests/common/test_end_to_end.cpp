// The built driver libraries as the engine meets them: loaded by name,
// their exports, and the job player's call sequence.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/ddi.h"
#include "common/variant.h"
#include "platform/fonts.h"
#include "platform/standin.h"

namespace {

// Each name doubles as data for the tests. The character at index 4 tells the two families apart
// ('5' in vdra5a, 'x' in vdraxa), and TearDown takes exactly six characters of the name, so a new
// entry has to keep both properties.
const char* const kDrivers[] = {"vdra5a", "vdra5b", "vdra5c", "vdraxa", "vdraxb", "vdraxc"};

// clang-format off
const char* const kExports[] = {
    "DllEntryPoint",   "DrvEnableDriver",  "DrvDisableDriver",   "DrvQueryDriverInfo", "DrvEnablePDEV",
    "DrvCompletePDEV", "DrvResetPDEV",     "DrvDisablePDEV",     "DrvEnableSurface",   "DrvDisableSurface",
    "DrvStartBanding", "DrvNextBand",      "DrvStartDoc",        "DrvStartPage",       "DrvSendPage",
    "DrvEndDoc",       "DrvBitBlt",        "DrvStretchBlt",      "DrvCopyBits",        "DrvLineTo",
    "DrvStrokePath",   "DrvFillPath",      "DrvStrokeAndFillPath", "DrvRealizeBrush",  "DrvTextOut",
    "DrvGetGlyphMode", "DrvQueryFont",     "DrvQueryFontTree",   "DrvQueryFontData",
};
// clang-format on

struct RunResult {
    int status;
    std::string output;
};

// The environment is a list of NAME=VALUE words for the shell, each followed
// by a space.
RunResult RunPlayer(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + std::string(VDRA_BIN_DIR) + "/vdraprint " + arguments + " 2>&1";
    RunResult result{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        result.output += buffer;
    }
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class LoadedDriver : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        standin::ResetForTest();
        // The snapshot is taken after the reset and before the load, so that what loading itself
        // acquires is part of the comparison.
        before_ = standin::TakeSnapshot();
        std::string error;
        // A failed load skips the test body, but gtest still calls TearDown, which then unloads
        // library_ in whatever state the load left it.
        ASSERT_TRUE(standin::LoadDriverLibrary(VDRA_BIN_DIR, GetParam(), library_, error)) << error;
    }
    void TearDown() override {
        standin::UnloadDriverLibrary(library_);
        // The registry is asked with UTF-16 names. The iterator pair widens the six characters one
        // by one, which is enough because the names are plain ASCII.
        EXPECT_EQ(standin::FindModule(std::u16string(GetParam(), GetParam() + 6).c_str()), nullptr)
            << "the module leaves the registry with its library";
        EXPECT_EQ(before_, standin::TakeSnapshot()) << standin::DescribeDifference(before_, standin::TakeSnapshot());
    }
    // F comes from decltype of the declaration in the header, so the call has the declared
    // signature. Nothing compares that with the library at run time, and a name that is not found
    // comes back as a null pointer.
    template <typename F>
    F Symbol(const char* name) {
        return reinterpret_cast<F>(standin::DriverSymbol(library_, name));
    }
    standin::DriverLibrary library_;
    standin::AccountSnapshot before_{};
};

TEST_P(LoadedDriver, ExportsTheEntryPointsAndNoMore) {
    for (const char* name : kExports) {
        EXPECT_NE(standin::DriverSymbol(library_, name), nullptr) << name;
    }
    EXPECT_EQ(standin::DriverSymbol(library_, "DrvDitherColor"), nullptr) << "reached through the table only";
    EXPECT_EQ(standin::DriverSymbol(library_, "FillPclDevCaps"), nullptr);
}

TEST_P(LoadedDriver, RunsTheFrameSequence) {
    const vdra::VARIANT_FACTS* variant = vdra::FindVariant(GetParam());
    ASSERT_NE(variant, nullptr);
    const bool pcl5e = variant->language == vdra::DriverLanguage::Pcl5e;
    auto entry = Symbol<decltype(&DllEntryPoint)>("DllEntryPoint");
    auto enableDriver = Symbol<decltype(&DrvEnableDriver)>("DrvEnableDriver");
    auto disableDriver = Symbol<decltype(&DrvDisableDriver)>("DrvDisableDriver");
    auto enablePdev = Symbol<decltype(&DrvEnablePDEV)>("DrvEnablePDEV");
    auto completePdev = Symbol<decltype(&DrvCompletePDEV)>("DrvCompletePDEV");
    auto enableSurface = Symbol<decltype(&DrvEnableSurface)>("DrvEnableSurface");
    auto disableSurface = Symbol<decltype(&DrvDisableSurface)>("DrvDisableSurface");
    auto disablePdev = Symbol<decltype(&DrvDisablePDEV)>("DrvDisablePDEV");
    auto startDoc = Symbol<decltype(&DrvStartDoc)>("DrvStartDoc");

    ASSERT_TRUE(entry(reinterpret_cast<HINSTANCE>(library_.module), 1, nullptr));
    DRVENABLEDATA ded{};
    ASSERT_TRUE(enableDriver(0x30000, sizeof(ded), &ded));
    EXPECT_EQ(ded.c, pcl5e ? 26u : 25u);
    HANDLE job = standin::CreateJob(standin::JobConfig{});
    HDEV hdev = standin::CreateDevice();
    GDIINFO gdi{};
    DEVINFO devinfo{};
    std::u16string port = u"LPT1:";
    DHPDEV pdev = enablePdev(nullptr, port.data(), 0, nullptr, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi),
                             sizeof(devinfo), &devinfo, hdev, nullptr, job);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(devinfo.cFonts, 78u);
    standin::SetDevicePdev(hdev, pdev);
    completePdev(pdev, hdev);
    HSURF hsurf = enableSurface(pdev);
    ASSERT_NE(hsurf, nullptr);
    // A document start writes nothing; disabling in mid-document releases
    // what the document holds (the accounting checks it).
    std::u16string name = u"doc";
    EXPECT_TRUE(startDoc(standin::SurfaceObject(hsurf), name.data(), 1));
    EXPECT_TRUE(standin::JobBytes(job).empty());
    // The resident fonts answer by their face names.
    auto queryFont = Symbol<decltype(&DrvQueryFont)>("DrvQueryFont");
    ULONG_PTR id = 0;
    const struct {
        ULONG face;
        const char16_t* name;
    } faces[] = {{1, u"Coronet"}, {28, u"Courier"}, {78, u"ZapfDingbats"}};
    for (const auto& f : faces) {
        IFIMETRICS* ifi = queryFont(pdev, 0, f.face, &id);
        ASSERT_NE(ifi, nullptr) << f.face;
        const auto* face = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
        EXPECT_EQ(std::u16string(face), f.name);
    }
    EXPECT_EQ(queryFont(pdev, 0, 79, &id), nullptr);
    disableSurface(pdev);
    disablePdev(pdev);
    disableDriver();
    entry(reinterpret_cast<HINSTANCE>(library_.module), 0, nullptr);
    standin::DeleteDevice(hdev);
    standin::CloseJob(job, false);
}

INSTANTIATE_TEST_SUITE_P(Drivers, LoadedDriver, ::testing::ValuesIn(kDrivers));

// The player knows the libraries from the variant table: it lists each
// deliverable once, and nothing else.
TEST(VariantTable, ListsEveryDriverLibrary) {
    ASSERT_EQ(std::size(vdra::kVariants), std::size(kDrivers));
    for (const char* driver : kDrivers) {
        EXPECT_NE(vdra::FindVariant(driver), nullptr) << driver;
    }
}

TEST(Player, RejectsBadInvocationsWithStatus2) {
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"", "no driver named"},
        {"--driver vdra9z", "unknown driver 'vdra9z'"},
        {"--driver ../vdra5a", "unknown driver"},
        {"--driver vdra5a --set dmCopiez=2", "unknown setting 'dmCopiez'"},
        {"--driver vdra5a --set dmCopies=two", "bad value 'two' for setting dmCopies"},
        {"--driver vdra5a --set iZoom=99999999999", "bad value"},
        {"--driver vdra5a --set noequals", "--set needs FIELD=VALUE"},
        {"--driver vdra5a /nonexistent/job.txt", "/nonexistent/job.txt: cannot be opened"},
    };
    for (const Case& c : cases) {
        RunResult result = RunPlayer(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n" << result.output;
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << "one line: " << result.output;
    }
}

// A file or folder of this test process's own in the temporary folder, so
// that two runs side by side do not share it.
std::filesystem::path TempPath(const std::string& name) {
    // Only the path is built, for example 1234-demo.prn; nothing is created. Tests within one
    // process share the prefix and must choose different names.
    return std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
}

// A file that cannot be opened is not reported here; the path is returned all the same and the
// player's run then misses its expectations. Opening with "w" replaces earlier text, so a loop may
// reuse one name. The caller removes the file.
std::filesystem::path WriteScript(const char* name, const char* text) {
    std::filesystem::path script = TempPath(name);
    FILE* f = std::fopen(script.c_str(), "w");
    if (f != nullptr) {
        std::fputs(text, f);
        std::fclose(f);
    }
    return script;
}

TEST(Player, AsksTheDriverForResidentFontsAsTheEngineDoes) {
    std::filesystem::path script =
        WriteScript("vdra-resident-text.txt", "page\ntext resident \"Courier\" 12 300 600 \"Hello\"\n");
    std::filesystem::path out = TempPath("vdra-resident-text.prn");
    std::filesystem::remove(out);
    for (const char* driver : kDrivers) {
        // The face is found through the driver's own font queries, and both
        // drivers print the text.
        RunResult played = RunPlayer(std::string("--driver ") + driver + " -o " + out.string() + " " + script.string());
        EXPECT_EQ(played.status, 0) << driver << "\n" << played.output;
        EXPECT_EQ(played.output.find("refused"), std::string::npos) << played.output;
        EXPECT_TRUE(std::filesystem::exists(out));
        std::filesystem::remove(out);
        // With TrueType handling other than automatic no resident font is
        // offered: the string is left out and the job prints.
        RunResult left = RunPlayer(std::string("--driver ") + driver + " --set TrueTypeMode=1 -o " + out.string() +
                                   " " + script.string());
        EXPECT_EQ(left.status, 0) << driver << "\n" << left.output;
        EXPECT_NE(left.output.find("the font \"Courier\" is not available"), std::string::npos) << left.output;
        std::filesystem::remove(out);
    }
    const std::filesystem::path unknownFace =
        WriteScript("vdra-resident-bad.txt", "page\ntext resident \"NoSuchFace\" 12 1 1 \"x\"\n");
    RunResult unknown = RunPlayer("--driver vdra5a -o " + out.string() + " " + unknownFace.string());
    EXPECT_EQ(unknown.status, 0) << unknown.output;
    EXPECT_NE(unknown.output.find("\"NoSuchFace\" is not available"), std::string::npos);
    const std::filesystem::path beforePage =
        WriteScript("vdra-resident-malformed.txt", "text resident \"Courier\" 12 1 1 \"x\"\n");
    RunResult malformed = RunPlayer("--driver vdra5a " + beforePage.string());
    EXPECT_EQ(malformed.status, 2);
    EXPECT_NE(malformed.output.find("line 1: drawing before the first 'page' line"), std::string::npos);
    for (const std::filesystem::path& file : {out, script, unknownFace, beforePage}) {
        std::filesystem::remove(file);
    }
}

TEST(Player, RejectsBadSettingChangesByLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The three middle cases end with another page, so that the fault in the setting itself is
    // reported. Without that page the rule of the last case, a setting after the last page, would
    // apply as well.
    const Case cases[] = {
        {"set dmCopies=2\npage\n", "line 1: settings before the first page belong on the command line"},
        {"page\nset dmCopiez=2\npage\n", "line 2: unknown setting 'dmCopiez'"},
        {"page\nset dmCopies=two\npage\n", "line 2: bad value 'two'"},
        {"page\nset dmCopies\npage\n", "line 2: set takes one FIELD=VALUE"},
        {"page\nset dmCopies=2\n", "line 2: a setting after the last page changes nothing"},
    };
    for (const Case& c : cases) {
        std::filesystem::path script = WriteScript("vdra-bad-set.txt", c.script);
        RunResult result = RunPlayer("--driver vdraxa " + script.string());
        EXPECT_EQ(result.status, 2) << c.script << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.script << "\n" << result.output;
        std::filesystem::remove(script);
    }
}

TEST(Player, RejectsABadScriptByLine) {
    std::filesystem::path script = TempPath("vdra-bad-script.txt");
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("page\n# fine\nfrobnicate 1 2\n", f);
        std::fclose(f);
    }
    RunResult result = RunPlayer("--driver vdra5a " + script.string());
    std::filesystem::remove(script);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("line 3: unknown command 'frobnicate'"), std::string::npos) << result.output;
}

TEST(Player, PlaysTheDemoJobThroughEveryDriver) {
    std::filesystem::path out = TempPath("vdra-e2e-demo") / "demo.prn";
    std::filesystem::remove_all(out.parent_path());
    std::filesystem::create_directories(out.parent_path());
    for (const char* driver : kDrivers) {
        RunResult result = RunPlayer(std::string("--driver ") + driver + " -o " + out.string());
        EXPECT_EQ(result.status, 0) << driver << "\n" << result.output;
        ASSERT_TRUE(std::filesystem::exists(out)) << driver;
        EXPECT_GT(std::filesystem::file_size(out), 500u) << driver;
        // Nothing but the output stays in its folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.parent_path()),
                                std::filesystem::directory_iterator()),
                  1)
            << driver;
        std::filesystem::remove(out);
    }
    std::filesystem::remove_all(out.parent_path());
}

int Count(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

TEST(Player, TheDemoJobHasAWatermarkedPage) {
    std::filesystem::path out = TempPath("vdra-e2e-demo-watermark") / "demo.prn";
    std::filesystem::remove_all(out.parent_path());
    std::filesystem::create_directories(out.parent_path());
    for (const char* driver : {"vdra5a", "vdraxc"}) {
        RunResult result = RunPlayer(std::string("--driver ") + driver + " -o " + out.string());
        ASSERT_EQ(result.status, 0) << driver << "\n" << result.output;
        EXPECT_EQ(result.output.find("matches none"), std::string::npos) << result.output;
        std::string bytes;
        std::string error;
        ASSERT_TRUE(standin::ReadWholeFile(out.string(), bytes, error)) << error;
        // The label, or the text's two-byte codes; the last page only.
        const std::string text = driver[4] == '5' ? std::string("LBDRAFT\x03;") : std::string("D\0R\0A\0F\0T\0", 10);
        EXPECT_EQ(Count(bytes, text), 1) << driver;
        std::filesystem::remove(out);
    }
    std::filesystem::remove_all(out.parent_path());
}

TEST(Player, SaysWhenTheWatermarkFaceMatchesNoFont) {
    std::filesystem::path out = TempPath("vdra-e2e-watermark") / "job.prn";
    std::filesystem::remove_all(out.parent_path());
    struct Case {
        std::string settings;
        bool told;
    };
    // The default face is one of the settings dialog's that no printer
    // font has; a face is told once however many pages ask for it.
    const Case cases[] = {
        {"--set bWatermark=1", true},
        {"--set bWatermark=1 --set wszWatermarkFont=Arial", false},
        {"--set bWatermark=1 --set wszWatermarkFont=SymbolPS", false},
        {"--set bWatermark=1 --set 'wszWatermarkFont=MS \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf'", false},
        {"--set bWatermark=1 --set wszWatermarkFont=Arial7", true},
        {"--set wszWatermarkFont=Arial7", false},
    };
    for (const char* driver : {"vdra5a", "vdraxb"}) {
        for (const Case& c : cases) {
            RunResult result = RunPlayer(std::string("--driver ") + driver + " " + c.settings + " -o " + out.string());
            const std::size_t at = result.output.find("matches none of the printer's fonts: no watermark is drawn");
            EXPECT_EQ(at != std::string::npos, c.told) << driver << " " << c.settings << "\n" << result.output;
            if (c.told) {
                EXPECT_EQ(result.output.find("matches none", at + 1), std::string::npos) << result.output;
            }
        }
    }
    std::filesystem::remove_all(out.parent_path());
}

TEST(Player, TakesTheJapaneseAdvancesOfTheWatermark) {
    std::filesystem::path out = TempPath("vdra-e2e-advances") / "job.prn";
    std::filesystem::remove_all(out.parent_path());
    RunResult taken = RunPlayer(
        "--driver vdraxa --set aiWatermarkAdvances[0]=1 --set aiWatermarkAdvances[30]=300 "
        "--set bUiNoXlWatermarkText=1 -o " +
        out.string());
    EXPECT_EQ(taken.output.find("unknown setting"), std::string::npos) << taken.output;
    for (const char* name :
         {"aiWatermarkAdvances[31]", "aiWatermarkAdvances[]", "aiWatermarkAdvances[x]", "aiWatermarkAdvances[100]"}) {
        RunResult refused = RunPlayer(std::string("--driver vdraxa --set ") + name + "=1 -o " + out.string());
        EXPECT_EQ(refused.status, 2) << name;
        EXPECT_NE(refused.output.find("unknown setting"), std::string::npos) << refused.output;
    }
    std::filesystem::remove_all(out.parent_path());
}

TEST(Player, TracesThePclXlDriverToStandardErrorWhenAsked) {
    std::filesystem::path out = TempPath("vdra-e2e-trace") / "demo.prn";
    std::filesystem::remove_all(out.parent_path());
    std::filesystem::create_directories(out.parent_path());
    const std::string arguments = "--driver vdraxa -o " + out.string();
    RunResult traced = RunPlayer(arguments, "VDRA_TRACE=1 ");
    EXPECT_EQ(traced.status, 0) << traced.output;
    EXPECT_NE(traced.output.find("vdrax: Exiting DrvStartPage\n"), std::string::npos) << traced.output;
    const auto bytes = std::filesystem::file_size(out);

    RunResult quiet = RunPlayer(arguments, "VDRA_TRACE=0 ");
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("vdrax: "), std::string::npos) << quiet.output;
    EXPECT_EQ(std::filesystem::file_size(out), bytes) << "the trace stays off the print stream";
    std::filesystem::remove_all(out.parent_path());
}

TEST(Player, LeavesNoOutputWhenTheDriverRefusesTheDocument) {
    std::filesystem::path out = TempPath("vdra-e2e") / "demo.prn";
    std::filesystem::remove_all(out.parent_path());
    std::filesystem::create_directories(out.parent_path());
    // Reverse order needs a folder for its page store, which cannot be made
    // under a temporary folder that does not exist.
    const std::string missing = (TempPath("vdra-e2e-missing") / "none").string();
    for (const char* name : {"TMP", "TEMP"}) {
        ASSERT_EQ(::setenv(name, missing.c_str(), 1), 0);
    }
    for (const char* driver : kDrivers) {
        RunResult result = RunPlayer(std::string("--driver ") + driver + " --set bReversePrint=1 -o " + out.string());
        EXPECT_EQ(result.status, 1) << driver << "\n" << result.output;
        EXPECT_NE(result.output.find("DrvStartDoc failed"), std::string::npos) << result.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << driver;
        EXPECT_TRUE(std::filesystem::is_empty(out.parent_path())) << driver << ": a temporary file stayed";
    }
    for (const char* name : {"TMP", "TEMP"}) {
        ::unsetenv(name);
    }
    std::filesystem::remove_all(out.parent_path());
}

}  // namespace
