#include "job_script.h"

#include <sstream>

namespace player {
namespace {

std::string Trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return "";
    }
    std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

bool ParseJobScript(const std::string& text, JobScript& script, std::string& error) {
    script = JobScript{};
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "page") {
            std::string extra;
            if (words >> extra) {
                error = "line " + std::to_string(lineNumber) + ": 'page' takes no arguments";
                return false;
            }
            script.pages.push_back(ScriptPage{lineNumber});
            continue;
        }
        error = "line " + std::to_string(lineNumber) + ": unknown command '" + command + "'";
        return false;
    }
    if (script.pages.empty()) {
        error = "the job has no pages (a page starts with a 'page' line)";
        return false;
    }
    return true;
}

const char* DemoJobText() {
    return "# The built-in demo job.\n"
           "page\n"
           "page\n"
           "page\n"
           "page\n";
}

}  // namespace player
