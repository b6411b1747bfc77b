#include "script_pictures.h"

#include <map>
#include <memory>
#include <utility>

namespace player {

bool LoadScriptPictures(JobScript& script, std::string& error) {
    std::map<std::string, std::shared_ptr<const Picture>> byName;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<const Picture>> byFile;
    for (ScriptPage& page : script.pages) {
        for (ImageCall& call : page.images) {
            if (auto found = byName.find(call.file); found != byName.end()) {
                call.picture = found->second;
                continue;
            }
            std::pair<std::uint64_t, std::uint64_t> identity;
            const bool known = standin::FileIdentity(call.file, identity.first, identity.second);
            if (auto found = byFile.find(identity); known && found != byFile.end()) {
                call.picture = found->second;
                byName.emplace(call.file, call.picture);
                continue;
            }
            auto picture = std::make_shared<Picture>();
            std::string reason;
            if (!standin::LoadImageBitmap(call.file, picture->bitmap, picture->kind, reason)) {
                error = "line " + std::to_string(call.line) + ": " + reason;
                return false;
            }
            picture->width = picture->bitmap.surface->sizlBitmap.cx;
            picture->height = picture->bitmap.surface->sizlBitmap.cy;
            call.picture = picture;
            byName.emplace(call.file, picture);
            if (known) {
                byFile.emplace(identity, picture);
            }
        }
    }
    return true;
}

}  // namespace player
