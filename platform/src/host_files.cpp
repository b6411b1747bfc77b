// Files the engine side reads and writes: the job script, the output
// folder, where the driver libraries lie.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/standin.h"

namespace standin {

// Finds the running program's folder through the /proc link, falling back to the current folder,
// and offers helpers that read a whole file and make the folders above one, reporting failure
// through an error text.
std::string ExecutableDirectory() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return ".";
    }
    return self.parent_path().string();
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream buffer;
    // An empty file sets the fail state of buffer, not of in, so it still gives empty contents and
    // success.
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    contents = buffer.str();
    return true;
}

bool MakeParentDirectories(const std::string& filePath, std::string& error) {
    std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    if (parent.empty()) {
        return true;
    }
    std::error_code ec;
    // The return value would be false for folders already there; only ec tells a failure.
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        error = "cannot create folder " + parent.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace standin
