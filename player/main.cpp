// vdraprint: plays one print job through one driver library, as the
// graphics engine would, and writes what the driver sends to the spooler.
#include <cstdio>
#include <string>
#include <vector>

#include "common/variant.h"
#include "engine.h"
#include "job_script.h"
#include "platform/standin.h"
#include "settings_fields.h"

namespace {

constexpr int kUsageError = 2;

const char* const kUsage =
    "usage: vdraprint --driver NAME [--set FIELD=VALUE]... [-o FILE] [--progress] [JOB]\n"
    "  NAME   vdra5a, vdra5b, vdra5c (PCL5e) or vdraxa, vdraxb, vdraxc (PCL XL)\n"
    "  FIELD  a public dm... field or a private setting, e.g. dmCopies=2 or iPagesPerSheet=4\n"
    "  FILE   where the print stream goes (default out/NAME.prn)\n"
    "  JOB    a job script; without one the built-in demo job is played\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "vdraprint: %s\n", message.c_str());
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    player::JobOptions options;
    std::string scriptPath;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                return false;
            }
            out = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--driver") {
            if (!takeValue(options.driver)) {
                return UsageError("--driver needs a name");
            }
        } else if (arg == "--set") {
            std::string setting;
            std::string name;
            std::string value;
            if (!takeValue(setting) || !player::SplitSetting(setting, name, value)) {
                return UsageError("--set needs FIELD=VALUE");
            }
            options.settings.emplace_back(name, value);
        } else if (arg == "-o") {
            if (!takeValue(options.outputPath)) {
                return UsageError("-o needs a file name");
            }
        } else if (arg == "--progress") {
            options.progress = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option " + arg + " (see --help)");
        } else if (scriptPath.empty()) {
            scriptPath = arg;
        } else {
            return UsageError("only one job script can be played at a time");
        }
    }
    if (options.driver.empty()) {
        return UsageError("no driver named (see --help)");
    }
    if (!player::IsDriverName(options.driver)) {
        return UsageError("unknown driver '" + options.driver +
                          "' (vdra5a, vdra5b, vdra5c, vdraxa, vdraxb or vdraxc)");
    }
    if (options.outputPath.empty()) {
        options.outputPath = "out/" + options.driver + ".prn";
    }

    std::string error;
    vdra::DRIVER_DEVMODE dm;
    if (!player::BuildDevmode(options, dm, error)) {
        return UsageError(error);
    }
    // The PCL XL driver prints no drawing calls yet.
    std::string text = player::DemoJobText(vdra::FindVariant(options.driver)->language == vdra::DriverLanguage::Pcl5e);
    if (!scriptPath.empty()) {
        if (!standin::ReadWholeFile(scriptPath, text, error)) {
            return UsageError(error);
        }
        options.documentName = scriptPath;
    }
    player::JobScript script;
    if (!player::ParseJobScript(text, script, error)) {
        return UsageError((scriptPath.empty() ? std::string("demo job") : scriptPath) + ": " + error);
    }
    if (!player::CheckScriptSettings(script, dm, error)) {
        return UsageError((scriptPath.empty() ? std::string("demo job") : scriptPath) + ": " + error);
    }
    if (player::PlayJob(options, dm, script, error) != 0) {
        std::fprintf(stderr, "vdraprint: %s; no output written\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "vdraprint: %zu page(s) written to %s\n", script.pages.size(), options.outputPath.c_str());
    return 0;
}
