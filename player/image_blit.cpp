#include "image_blit.h"

#include "common/ddi.h"
#include "script_pictures.h"

namespace player {
namespace {

constexpr ROP4 kSourceCopy = 0xCCCC;

// Right and bottom edges are exclusive: a target whose bottom is 0 misses a surface whose top is
// 0.
bool Intersects(const RECTL& a, const RECTL& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

bool ImageBlits::Draw(SURFOBJ* pso, const ImageCall& call, LONG bandTop, RECTL surface, std::string& message) {
    const std::string where = "line " + std::to_string(call.line) + ": ";
    if (call.picture == nullptr || call.picture->bitmap.surface == nullptr) {
        message = where + "the picture " + call.file + " was not read";
        return false;
    }
    const Picture& picture = *call.picture;
    RECTL target{call.x, call.y - bandTop, call.x + picture.width, call.y - bandTop + picture.height};
    // A band the picture does not reach gets no call.
    if (!Intersects(target, surface)) {
        return true;
    }
    auto bitBlt = m_ddi.Get<decltype(&DrvBitBlt)>(INDEX_DrvBitBlt);
    CLIPOBJ clip{};
    clip.iDComplexity = DC_TRIVIAL;
    clip.rclBounds = surface;
    POINTL source{0, 0};
    if (bitBlt == nullptr || !bitBlt(pso, picture.bitmap.surface, nullptr, &clip, picture.bitmap.xlate, &target,
                                     &source, nullptr, nullptr, nullptr, kSourceCopy)) {
        message = where + "the driver refused DrvBitBlt for the picture " + call.file;
        return false;
    }
    return true;
}

}  // namespace player
