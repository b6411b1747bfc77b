// Job scripts: one drawing call a line, pages separated by "page" lines.
#pragma once

#include <string>
#include <vector>

namespace player {

struct ScriptPage {
    int line = 0;  // the script line that starts the page
};

struct JobScript {
    std::vector<ScriptPage> pages;
};

// Reads a script from its text; false with "line N: ..." in error.
bool ParseJobScript(const std::string& text, JobScript& script, std::string& error);

// The built-in demo job.
const char* DemoJobText();

}  // namespace player
