#include "script_pictures.h"

#include <map>
#include <memory>

namespace player {

bool LoadScriptPictures(JobScript& script, std::string& error) {
    std::map<std::string, std::shared_ptr<const standin::Image>> read;
    for (ScriptPage& page : script.pages) {
        for (ImageCall& call : page.images) {
            auto found = read.find(call.file);
            if (found != read.end()) {
                call.image = found->second;
                continue;
            }
            auto image = std::make_shared<standin::Image>();
            std::string reason;
            if (!standin::LoadImageFile(call.file, *image, reason)) {
                error = "line " + std::to_string(call.line) + ": " + reason;
                return false;
            }
            call.image = image;
            read.emplace(call.file, image);
        }
    }
    return true;
}

}  // namespace player
