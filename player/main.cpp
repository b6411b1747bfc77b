// vdraprint: plays one print job through one driver library, as the
// graphics engine would, and writes what the driver sends to the spooler.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/variant.h"
#include "engine.h"
#include "job_script.h"
#include "platform/standin.h"
#include "printable.h"
#include "script_pictures.h"
#include "settings_fields.h"
#include "watermark_notice.h"

namespace {

constexpr int kUsageError = 2;
// Far beyond any script written by hand or by a program for one job.
constexpr std::uint64_t kScriptLimit = std::uint64_t{256} << 20;

const char* const kUsage =
    "usage: vdraprint --driver NAME [--set FIELD=VALUE]... [-o FILE] [--progress] [JOB]\n"
    "  NAME   vdra5a, vdra5b, vdra5c (PCL5e) or vdraxa, vdraxb, vdraxc (PCL XL)\n"
    "  FIELD  a public dm... field or a private setting, e.g. dmCopies=2 or iPagesPerSheet=4\n"
    "  FILE   where the print stream goes (default out/NAME.prn; - the standard output)\n"
    "  JOB    a job script; without one the built-in demo job is played\n";

int Interrupted();

// Bad input: a setting, a script, a picture or an option. A signal that
// came in meanwhile is what ended the job, whatever failed after it.
int UsageError(const std::string& message) {
    if (standin::Interrupted()) {
        return Interrupted();
    }
    std::fprintf(stderr, "vdraprint: %s\n", player::Printable(message).c_str());
    return kUsageError;
}

// An option's value; one that is missing or is the next option is none.
bool IsOptionValue(const std::string& value) { return value.size() < 2 || value[0] != '-'; }

int Interrupted() {
    std::fprintf(stderr, "vdraprint: the job was interrupted by signal %d; no output written\n", standin::JobSignal());
    return 128 + standin::JobSignal();
}

}  // namespace

int main(int argc, char** argv) {
    standin::CatchJobSignals();
    player::JobOptions options;
    std::string scriptPath;
    bool outputGiven = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&](std::string& out) {
            if (i + 1 >= args.size() || !IsOptionValue(args[i + 1])) {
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
                return UsageError("-o needs a file name (- for the standard output)");
            }
            if (options.outputPath.empty()) {
                return UsageError("-o names no file (- for the standard output)");
            }
            outputGiven = true;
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
        return UsageError("unknown driver '" + options.driver + "' (vdra5a, vdra5b, vdra5c, vdraxa, vdraxb or vdraxc)");
    }
    std::string error;
    if (!outputGiven) {
        // The default's folder is the player's own; a folder the user names
        // must be there.
        options.outputPath = "out/" + options.driver + ".prn";
        if (!standin::MakeParentDirectories(options.outputPath, error)) {
            std::fprintf(stderr, "vdraprint: %s\n", player::Printable(error).c_str());
            return 1;
        }
    }

    vdra::DRIVER_DEVMODE dm;
    if (!player::BuildDevmode(options, dm, error)) {
        return UsageError(error);
    }
    // Both drivers print the demo's drawing.
    std::string text = player::DemoJobText(true);
    if (!scriptPath.empty()) {
        if (!standin::ReadWholeFile(scriptPath, text, error, kScriptLimit)) {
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
    for (const std::string& notice : player::UndrawnWatermarkNotices(options.driver, dm, script)) {
        std::fprintf(stderr, "vdraprint: %s\n", notice.c_str());
    }
    if (!player::LoadScriptPictures(script, error)) {
        return UsageError((scriptPath.empty() ? std::string("demo job") : scriptPath) + ": " + error);
    }
    if (standin::Interrupted()) {
        return Interrupted();
    }
    if (player::PlayJob(options, dm, script, error) != 0) {
        if (standin::Interrupted()) {
            return Interrupted();
        }
        std::fprintf(stderr, "vdraprint: %s; no output written\n", player::Printable(error).c_str());
        return 1;
    }
    std::fprintf(stderr, "vdraprint: %zu page(s) written to %s\n", script.pages.size(),
                 player::Printable(options.outputPath == "-" ? "the standard output" : options.outputPath).c_str());
    return 0;
}
