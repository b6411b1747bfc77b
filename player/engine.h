// The engine's side of one print job through one driver library.
#pragma once

#include <string>
#include <vector>

#include "common/devmode_private.h"
#include "job_script.h"

namespace player {

struct JobOptions {
    std::string driver;      // deliverable name, e.g. vdra5a
    std::string outputPath;  // the spooler stream goes here
    std::vector<std::pair<std::string, std::string>> settings;
    std::string documentName = "vdraprint job";
    bool progress = false;
};

bool IsDriverName(const std::string& name);

// Builds the record an application would hand to the driver: the defaults
// of the driver's variant and the code page, then each setting.
bool BuildDevmode(const JobOptions& options, vdra::DRIVER_DEVMODE& dm, std::string& error);

// Checks the settings a script changes between pages.
bool CheckScriptSettings(const JobScript& script, const vdra::DRIVER_DEVMODE& dm, std::string& error);

// Plays the job; returns 0 on success, 1 when the job failed (the message
// says why), and leaves no partial output behind on failure.
int PlayJob(const JobOptions& options, const vdra::DRIVER_DEVMODE& dm, const JobScript& script, std::string& error);

}  // namespace player
